// The system clock as the program reads it: date and time of day texts.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

/// One reading of the clock, local time, with hundredths of a second.
struct ClockInstant {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

/// Reads "YYYY-MM-DD HH:MM:SS.hh"; false when the text is not of that form.
bool parseClockInstant(const std::string& text, ClockInstant& instant);

/// The clock now: the fixed instant when one is set, else host local time.
ClockInstant readClock();

/// The moment a local-time reading names, in seconds since 1970 UTC, as the
/// host's time zone converts it (the hundredths dropped); for the Unix times
/// that other FTN programs read.
std::int64_t unixTimeOf(const ClockInstant& instant);

/// MM-DD-YYYY.
std::string dateText();
/// HH:MM:SS, rounded to the nearest second; the carry never moves the date.
std::string timeText();
/// The two texts of one instant, for tests of the carry rule.
std::string dateTextOf(const ClockInstant& instant);
std::string timeTextOf(const ClockInstant& instant);

}  // namespace qv
