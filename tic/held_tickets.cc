/*
 * Keeps, from one run to the next, the moment each waiting ticket was first held. Reading turns
 * each well-formed line of the note into a map entry; writing builds the whole note from the map
 * again, so a ticket the caller leaves out is forgotten. The length of a wait is a difference in
 * hundredths of a second, with dates first turned into day numbers.
 */
#include "tic/held_tickets.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/work_files.h"
#include "platform/primitives.h"

namespace qv {
namespace {

// "YYYY-MM-DD HH:MM:SS.hh"
constexpr std::size_t kInstantLength = 22;

// The form the run's clock is given in, so that the note reads back exactly.
std::string instantText(const ClockInstant& instant) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%02d", instant.year,
                instant.month, instant.day, instant.hour, instant.minute, instant.second,
                instant.hundredths);
  return text;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t dayNumber(int year, int month, int day) {
  // The year is counted from March, so that a leap day falls at its end. 1970-01-01 gives y 1969,
  // era 4, yearOfEra 369, dayOfYear 306 and dayOfEra 135080: 584388 + 135080 - 719468 is 0.
  const std::int64_t y = month <= 2 ? year - 1 : year;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

std::int64_t hundredthsOf(const ClockInstant& instant) {
  const std::int64_t seconds = dayNumber(instant.year, instant.month, instant.day) * 86400 +
                               instant.hour * 3600 + instant.minute * 60 + instant.second;
  return seconds * 100 + instant.hundredths;
}

}  // namespace

HeldTickets readHeldTickets(const RunContext& context) {
  const std::string notePath = startDirectoryFile(context, kHeldNoteName);
  HeldTickets tickets;
  if (!isExistingFile(notePath)) return tickets;
  for (const std::string& line : readTextLines(notePath)) {
    // The instant is of fixed length, so a ticket name with a blank reads back whole.
    ClockInstant since;
    // A line of 23 characters or fewer has no name after the blank. The length is tested first, so
    // the index stays inside the line.
    if (line.size() <= kInstantLength + 1 || line[kInstantLength] != ' ' ||
        !parseClockInstant(line.substr(0, kInstantLength), since))
      continue;
    tickets[line.substr(kInstantLength + 1)] = since;
  }
  return tickets;
}

void writeHeldTickets(const RunContext& context, const HeldTickets& tickets) {
  const std::string notePath = startDirectoryFile(context, kHeldNoteName);
  if (tickets.empty()) {
    deleteWhetherPresent(notePath);
    return;
  }
  std::string note;
  for (const auto& [ticketName, since] : tickets)
    note += instantText(since) + " " + ticketName + "\r\n";
  File noteFile = File::open(notePath, FileMode::output);
  noteFile.writeText(note);
  noteFile.close();
}

bool waitedLongerThan(const ClockInstant& since, const ClockInstant& now, int days) {
  // Exactly `days` days is not yet longer: for 1 day the difference must exceed 8640000
  // hundredths.
  return hundredthsOf(now) - hundredthsOf(since) > static_cast<std::int64_t>(days) * 86400 * 100;
}

}  // namespace qv
