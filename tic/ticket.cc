#include "tic/ticket.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/work_files.h"
#include "platform/primitives.h"
#include "tic/ticket_lines.h"
#include "tic/ticket_text.h"

namespace qv {
namespace {

// The keywords the run reads. A keyword is matched without regard to case
// and ends at the first blank or tab, as the field's processors write and
// read them; a line without that separator is no keyword line.
enum class Keyword { none, area, file, desc, from, pw, size, crc, replaces };

struct KeywordName {
  std::string_view capitals;
  Keyword keyword;
};

constexpr std::array<KeywordName, 8> kKeywords = {{{"AREA", Keyword::area},
                                                   {"FILE", Keyword::file},
                                                   {"DESC", Keyword::desc},
                                                   {"FROM", Keyword::from},
                                                   {"PW", Keyword::pw},
                                                   {"SIZE", Keyword::size},
                                                   {"CRC", Keyword::crc},
                                                   {"REPLACES", Keyword::replaces}}};

Keyword keywordOf(std::string_view word) {
  for (const KeywordName& name : kKeywords)
    if (isTicketKeyword(word, name.capitals)) return name.keyword;
  return Keyword::none;
}

void takeField(TicketReading& reading, std::string_view line) {
  const std::size_t separator = line.find_first_of(" \t");
  if (separator == std::string_view::npos) return;
  const Keyword keyword = keywordOf(line.substr(0, separator));
  if (keyword == Keyword::none) return;
  // Everything after the one separator byte: a description keeps its own
  // leading blanks.
  const std::string_view value = line.substr(separator + 1);
  Ticket& ticket = reading.ticket;
  switch (keyword) {
    case Keyword::area:
      ticket.area = upperCase(trimBlanksAndTabs(value).substr(0, 8));
      reading.hasArea = true;
      break;
    case Keyword::file:
      ticket.file = upperCase(trimBlanksAndTabs(value));
      reading.hasFile = true;
      break;
    case Keyword::desc:
      // A control byte of the description would reach callers' screens, break
      // a list line the BBS imports (a bare LF), or end the text early (NUL).
      ticket.desc = blankControlBytes(std::string(value.substr(0, 70)));
      break;
    case Keyword::from:
      ticket.from = trimBlanksAndTabs(value);
      break;
    case Keyword::pw:
      ticket.password = trimBlanksAndTabs(value);
      break;
    case Keyword::size:
      ticket.size = trimBlanksAndTabs(value);
      reading.hasSize = true;
      break;
    case Keyword::crc:
      ticket.crc = trimBlanksAndTabs(value);
      reading.hasCrc = true;
      break;
    case Keyword::replaces:
      ticket.replaces = upperCase(trimBlanksAndTabs(value));
      reading.hasReplaces = true;
      break;
    case Keyword::none:
      break;
  }
}

// The mail tosser's own files: packets, and bundles named by eight
// hexadecimal digits, a day of the week and one digit or letter (0000FFFF.MO0).
bool isMailPacketName(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = name.substr(dot + 1);
  if (extension == "PKT") return true;
  if (base.size() != 8 || extension.size() != 3) return false;
  for (char c : base)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  constexpr std::array<std::string_view, 7> kDays = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
  const auto last = static_cast<unsigned char>(extension[2]);
  const bool dayPrefix =
      std::find(kDays.begin(), kDays.end(), extension.substr(0, 2)) != kDays.end();
  return dayPrefix && (std::isdigit(last) || (last >= 'A' && last <= 'Z'));
}

}  // namespace

bool isRunFileName(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = name.substr(dot + 1);
  constexpr std::array<std::string_view, 3> kRunExtensions = {"TIC", "QVN", "BAD"};
  for (std::string_view runExtension : kRunExtensions)
    if (extension == runExtension) return true;
  // X.B01 to X.B99: further set-aside names.
  return extension.size() == 3 && extension[0] == 'B' &&
         std::isdigit(static_cast<unsigned char>(extension[1])) &&
         std::isdigit(static_cast<unsigned char>(extension[2]));
}

TicketReading parseTicket(std::string_view text) {
  TicketReading reading;
  forEachTicketLine(text, [&reading](std::string_view line) {
    if (line.size() > kMaxTextLength) {
      reading.lineTooLong = true;
      return false;
    }
    takeField(reading, line);
    return true;
  });
  return reading;
}

TicketReading readTicket(const std::string& ticketName) {
  std::string text;
  return readTicket(ticketName, text);
}

TicketReading readTicket(const std::string& ticketName, std::string& text) {
  // Read whole in binary mode: a line too long for a text must set the
  // ticket aside, not end the run.
  File file = File::openPlain(ticketName);
  const std::int64_t length = file.plainLength();
  if (length > kMaxTicketBytes) {
    file.close();
    TicketReading reading;
    reading.fileTooLarge = true;
    reading.read = file.plainFile();
    return reading;
  }
  text.resize(static_cast<std::size_t>(length));
  text.resize(file.readBytesInto(text.data(), text.size()));
  file.close();
  TicketReading reading = parseTicket(text);
  reading.read = file.plainFile();
  return reading;
}

std::string placementClash(const Ticket& ticket, const AreaEntry& area, const AreaTable& areas) {
  // The copy of a move across file systems bears this name until it is whole.
  bool clashes = ticket.file == kCopyName;
  // Only a name that ends as every area's list does can be one.
  const bool listLike = ticket.file.ends_with(areaListName(""));
  for (const AreaEntry& other : areas.areas) {
    if (clashes || !listLike) break;
    clashes = upperCaseAscii(areaListName(other.tag)) == ticket.file &&
              (upperCaseAscii(other.targetDirectory) == upperCaseAscii(area.targetDirectory) ||
               sameHostEntry(other.targetDirectory, area.targetDirectory));
  }
  return clashes ? "File has a name the run uses for its own files" : std::string();
}

// The target's facts, asked without ending the run: a directory that has
// gone since start-up is the placing step's to report.
std::string targetProblem(const std::string& target) {
  try {
    // Counted first: the directory's listing then tells of the entry too.
    const std::size_t spellings = spellingCount(target);
    if (inspectEntry(target).kind == EntryKind::directory)
      return "File names a directory in its area's directory";
    if (spellings > 1) return "File is there twice in its area's directory, in two spellings";
    if (isReadOnlyFile(target)) return "File's older copy in its area's directory is read-only";
  } catch (const DosError&) {
  }
  return {};
}

std::string placingProblem(const Ticket& ticket, const AreaEntry& area) {
  std::string target;
  appendTexts(target, {area.targetDirectory, ticket.file});
  if (std::string problem = targetProblem(target); !problem.empty()) return problem;
  if (isUnreadableFile(ticket.file)) return "File cannot be read";
  return {};
}

bool canNameAreaList(std::string_view tag) {
  return isPlainDosName(areaListName(tag));
}

bool canBeTicketArea(std::string_view tag) {
  return tag.size() <= 8 && upperCase(tag) == tag;
}

std::string ticketProblem(const TicketReading& reading) {
  if (reading.fileTooLarge) return "larger than " + std::to_string(kMaxTicketBytes) + " bytes";
  if (reading.lineTooLong) return "a line longer than " + std::to_string(kMaxTextLength) + " bytes";
  if (!reading.hasArea) return "no Area line";
  if (!reading.hasFile) return "no File line";
  if (!isPlainDosName(reading.ticket.file)) return "File is not a plain DOS file name";
  if (isRunFileName(reading.ticket.file)) return "File has a name the run uses for its own files";
  if (isMailPacketName(reading.ticket.file)) return "File is a mail packet";
  if (!canNameAreaList(reading.ticket.area)) return "Area cannot make a file name";
  return {};
}

std::string sizeNoteOf(std::int64_t length) {
  return " (" + std::to_string(length) + " bytes)";
}

std::string receivedFileProblem(const std::string& file) {
  switch (inspectEntry(file).kind) {
    case EntryKind::missing:
    case EntryKind::plainFile:
      return {};
    case EntryKind::symbolicLink:
      return "File is a symbolic link";
    case EntryKind::linkedFile:
      return "File has more than one link";
    case EntryKind::directory:
      return "File names a directory";
    case EntryKind::fifo:
      return "File is a FIFO";
    case EntryKind::device:
      return "File is a device";
    case EntryKind::other:
      break;
  }
  return "File is not a regular file";
}

std::string renamedTicket(const std::string& ticketName, std::string_view extension) {
  return leftPart(ticketName, static_cast<long>(ticketName.size()) - 4) + std::string(extension);
}

}  // namespace qv
