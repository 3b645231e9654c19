#include "tic/unplaced.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "core/work_directory.h"
#include "core/work_files.h"
#include "platform/primitives.h"
#include "tic/announce.h"
#include "tic/held_tickets.h"
#include "tic/set_aside.h"
#include "tic/undo_note.h"

namespace qv {
namespace {

// The area tag in capitals, as list names fold it, and the file name.
using FileKey = std::pair<std::string, std::string>;

struct TicketEntries {
  std::string ticketName;
  FileKey key;
  EntryStarts starts;
};

// The next blank-ended word of `rest`, taken off its front.
std::string_view takeWord(std::string_view& rest) {
  const std::size_t blank = rest.find(' ');
  const std::string_view word = rest.substr(0, blank);
  rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
  return word;
}

template <typename Number>
bool readNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && !text.empty();
}

// A line: the three starts, the page count, the received file as the
// ticket's check found it (device, inode, length, modification time and its
// inbound name, "*" for none), the file, the tag's length, the tag and the
// ticket name; a ticket's tag may hold any byte but a line end.
struct EntriesLine {
  TicketEntries ticket;
  FileState checked;
  std::string_view source;
};

bool readEntriesLine(std::string_view rest, EntriesLine& line) {
  std::size_t tagLength = 0;
  TicketEntries& ticket = line.ticket;
  if (!readNumber(takeWord(rest), ticket.starts.receiptLog) ||
      !readNumber(takeWord(rest), ticket.starts.entries) ||
      !readNumber(takeWord(rest), ticket.starts.bulletin) ||
      !readNumber(takeWord(rest), ticket.starts.pageLines) ||
      !readNumber(takeWord(rest), line.checked.device) ||
      !readNumber(takeWord(rest), line.checked.inode) ||
      !readNumber(takeWord(rest), line.checked.length) ||
      !readNumber(takeWord(rest), line.checked.modified))
    return false;
  line.source = takeWord(rest);
  ticket.key.second = takeWord(rest);
  if (!readNumber(takeWord(rest), tagLength) || rest.size() < tagLength + 2) return false;
  ticket.key.first = upperCaseAscii(rest.substr(0, tagLength));
  ticket.ticketName = rest.substr(tagLength + 1);
  return true;
}

std::vector<TicketEntries> readEntriesRecord(const std::string& path) {
  std::vector<TicketEntries> tickets;
  if (!isExistingFile(path)) return tickets;
  for (const std::string& text : readClosedLines(path)) {
    EntriesLine line;
    if (readEntriesLine(text, line)) tickets.push_back(std::move(line.ticket));
  }
  return tickets;
}

// File and tag, then a tab and the reason to set the ticket aside.
std::map<FileKey, std::string> readUnplacedNote(const std::string& path) {
  std::map<FileKey, std::string> files;
  for (const std::string& line : readClosedLines(path)) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    const std::size_t tab = line.find('\t', blank);
    const std::string tag =
        line.substr(blank + 1, tab == std::string::npos ? tab : tab - blank - 1);
    files[{tag, line.substr(0, blank)}] = tab == std::string::npos ? "" : line.substr(tab + 1);
  }
  return files;
}

// What becomes of a file: from `at` on it holds `tail` and nothing more.
struct Cut {
  std::string path;  // full DOS path
  std::int64_t at = 0;
  std::string tail;
};

// What becomes of a ticket: back under its name, or set aside for `reason`.
struct TicketBack {
  std::string ticketName;
  std::string reason;
};

struct TakeBack {
  std::vector<Cut> cuts;
  std::vector<TicketBack> tickets;
};

enum class EntryFile { receiptLog, entries, bulletin };

// Where a ticket's entries begin in one of the files, and whether they go.
struct Piece {
  std::int64_t at;
  bool goes;
  int pageLines;
};

// The entries from the first that goes to the end, without those that go:
// each ticket's entries end where the next one's begin, the last ones where
// the file ends, or the bulletin's closing block begins. A TEMP.MSG entry
// that comes first in the file has no empty line before it; the bulletin is
// laid out again from the first entry that goes, its header and pause
// prompts where a run without those entries would have put them. False when
// nothing goes, or when the file no longer holds what the record says.
bool cutOf(const RunContext& context, EntryFile kind, const std::string& path,
           const std::vector<Piece>& pieces, Cut& cut) {
  std::size_t first = 0;
  while (first < pieces.size() && !pieces[first].goes) ++first;
  if (first == pieces.size()) return false;
  const std::int64_t base = pieces[first].at;
  const std::int64_t length = existingLength(path);
  if (length < base) return false;
  File file = File::open(path, FileMode::binary);
  file.seekTo(base);
  const std::string rest = file.readBytes(static_cast<std::size_t>(length - base));
  file.close();
  std::int64_t end = length;
  std::string closing;
  if (kind == EntryFile::bulletin) {
    closing = bulletinClosingBlock(context);
    if (rest.ends_with(closing))
      end -= static_cast<std::int64_t>(closing.size());
    else
      closing.clear();
  }
  for (std::size_t i = first; i < pieces.size(); ++i)
    if (pieces[i].at < (i == first ? base : pieces[i - 1].at) || pieces[i].at > end) return false;
  auto chunk = [&](std::size_t i) {
    const std::int64_t to = i + 1 < pieces.size() ? pieces[i + 1].at : end;
    return std::string_view(rest).substr(static_cast<std::size_t>(pieces[i].at - base),
                                         static_cast<std::size_t>(to - pieces[i].at));
  };
  const std::string header = bulletinHeader();
  const std::string pause = std::string(kPausePrompt) + "\r\n";
  bool leadingLine = chunk(first).starts_with("\r\n");
  bool begun = !chunk(first).starts_with(header);
  int pageLines = pieces[first].pageLines;
  TextLines laidOut;
  cut.tail.clear();
  for (std::size_t i = first; i < pieces.size(); ++i) {
    if (pieces[i].goes) continue;
    std::string_view entry = chunk(i);
    if (kind == EntryFile::entries && !leadingLine && entry.starts_with("\r\n")) {
      entry.remove_prefix(2);
      leadingLine = true;
    }
    if (kind != EntryFile::bulletin) {
      cut.tail += entry;
      continue;
    }
    if (entry.starts_with(header)) entry.remove_prefix(header.size());
    if (entry.ends_with(pause)) entry.remove_suffix(pause.size());
    layOutBulletinEntry(laidOut, entry, begun, pageLines);
  }
  if (kind == EntryFile::bulletin) cut.tail = laidOut.text() + closing;
  cut.path = fullDosPath(path);
  cut.at = base;
  return true;
}

// Since when each ticket given back could not be placed: the first run
// that gave it back noted it, next to the tickets that wait for their file.
void noteTicketsBack(const RunContext& context, const std::vector<TicketBack>& tickets) {
  if (tickets.empty() && !isExistingFile(startDirectoryFile(context, kHeldNoteName))) return;
  const HeldTickets before = readHeldTickets(context);
  HeldTickets after;
  bool changed = false;
  for (const auto& [key, since] : before) {
    if (key.starts_with(unplacedTicketKey("")))
      changed = true;
    else
      after[key] = since;
  }
  const ClockInstant now = readClock();
  for (const TicketBack& ticket : tickets) {
    if (!ticket.reason.empty()) continue;
    const std::string key = unplacedTicketKey(ticket.ticketName);
    const auto noted = before.find(key);
    after[key] = noted == before.end() ? now : noted->second;
    changed = true;
  }
  if (changed) writeHeldTickets(context, after);
}

// A cut as a header line and its bytes; a ticket as a line; END closes a
// note that was written whole.
constexpr std::string_view kCutLine = "CUT ";
constexpr std::string_view kBackLine = "BACK ";
constexpr std::string_view kNoteEnd = "END\r\n";

std::string noteText(const TakeBack& takeBack) {
  std::string text;
  for (const Cut& cut : takeBack.cuts) {
    text += kCutLine;
    appendDecimal(text, cut.at);
    text += ' ';
    appendDecimal(text, static_cast<std::int64_t>(cut.tail.size()));
    text += ' ';
    text += cut.path;
    text += "\r\n";
    text += cut.tail;
  }
  for (const TicketBack& ticket : takeBack.tickets) {
    text += kBackLine;
    text += ticket.reason;
    text += '\t';
    text += ticket.ticketName;
    text += "\r\n";
  }
  text += kNoteEnd;
  return text;
}

// False for a note cut short.
bool readNote(std::string_view text, TakeBack& takeBack) {
  if (!text.ends_with(kNoteEnd)) return false;
  text.remove_suffix(kNoteEnd.size());
  while (!text.empty()) {
    const std::size_t lineEnd = text.find("\r\n");
    if (lineEnd == std::string_view::npos) return false;
    std::string_view line = text.substr(0, lineEnd);
    text.remove_prefix(lineEnd + 2);
    if (line.starts_with(kCutLine)) {
      line.remove_prefix(kCutLine.size());
      Cut cut;
      std::size_t size = 0;
      if (!readNumber(takeWord(line), cut.at) || !readNumber(takeWord(line), size) ||
          text.size() < size)
        return false;
      cut.path = line;
      cut.tail = text.substr(0, size);
      text.remove_prefix(size);
      takeBack.cuts.push_back(std::move(cut));
    } else if (line.starts_with(kBackLine)) {
      line.remove_prefix(kBackLine.size());
      const std::size_t tab = line.find('\t');
      if (tab == std::string_view::npos) return false;
      takeBack.tickets.push_back(
          {std::string(line.substr(tab + 1)), std::string(line.substr(0, tab))});
    } else {
      return false;
    }
  }
  return true;
}

// The ticket takes its name back from its work name; a ticket of that name
// that arrived meanwhile keeps it, and this one is set aside. Done again
// after a stop, it finds the ticket back already.
void giveTicketBack(const RunContext& context, const TicketBack& ticket) {
  const std::string workName = renamedTicket(ticket.ticketName, kWorkNameExtension);
  if (isExistingFile(workName)) {
    if (isExistingFile(ticket.ticketName)) {
      setAsideTicket(context, workName, "File could not be placed");
      return;
    }
    renameFile(workName, ticket.ticketName);
  } else if (ticket.reason.empty() || !isExistingFile(ticket.ticketName)) {
    return;
  }
  if (!ticket.reason.empty()) setAsideTicket(context, ticket.ticketName, ticket.reason);
}

// Every step can be done again: a file already cut holds the same bytes
// after it, and a ticket given back stays so.
void carryOut(const RunContext& context, const TakeBack& takeBack) {
  for (const Cut& cut : takeBack.cuts) {
    File file = File::open(cut.path, FileMode::binary);
    file.writeBytesAt(cut.at, cut.tail);
    file.truncateTo(cut.at + static_cast<std::int64_t>(cut.tail.size()));
    file.close();
  }
  for (const TicketBack& ticket : takeBack.tickets) giveTicketBack(context, ticket);
  deleteWhetherPresent(unplacedNotePath(context));
  deleteWhetherPresent(workFilePath(context, kEntriesNoteName));
  deleteWhetherPresent(workFilePath(context, kCutNoteName));
}

}  // namespace

EntriesRecord::EntriesRecord(const RunContext& context)
    : path_(workFilePath(context, kEntriesNoteName)) {}

void EntriesRecord::note(const std::string& ticketName, const Ticket& ticket,
                         const EntryStarts& starts, std::string_view source,
                         const FileState& checked) {
  line_.clear();
  for (const std::int64_t number :
       {starts.receiptLog, starts.entries, starts.bulletin, std::int64_t{starts.pageLines}}) {
    appendDecimal(line_, number);
    line_ += ' ';
  }
  for (const std::uint64_t number : {checked.device, checked.inode}) {
    appendDecimal(line_, number);
    line_ += ' ';
  }
  for (const std::int64_t number : {checked.length, checked.modified}) {
    appendDecimal(line_, number);
    line_ += ' ';
  }
  appendTexts(line_, {source.empty() ? std::string_view("*") : source, " ", ticket.file, " "});
  appendDecimal(line_, static_cast<std::int64_t>(ticket.area.size()));
  appendTexts(line_, {" ", ticket.area, " ", ticketName, "\r\n"});
  if (!file_.isOpen()) file_ = File::open(path_, FileMode::append);
  file_.writeText(line_);
}

std::size_t addStoppedRunClaims(const RunContext& context, ClaimedFiles& claimed) {
  const std::string path = workFilePath(context, kEntriesNoteName);
  if (!isExistingFile(path)) return 0;
  std::size_t lines = 0;
  forEachClosedLine(path, [&](std::string_view text) {
    ++lines;
    EntriesLine line;
    if (readEntriesLine(text, line) && line.source != "*")
      claimed.add(line.source, line.ticket.ticketName);
  });
  return lines;
}

CheckedFiles readCheckedFiles(const RunContext& context, std::size_t stoppedRunLines,
                              std::size_t claims, std::size_t nameBytes) {
  CheckedFiles checked;
  const std::string path = workFilePath(context, kEntriesNoteName);
  if (!isExistingFile(path)) return checked;
  checked.reserve(claims, nameBytes);
  std::size_t lines = 0;
  forEachClosedLine(path, [&](std::string_view text) {
    EntriesLine line;
    if (readEntriesLine(text, line) && line.source != "*")
      checked.add(line.source, line.checked, lines < stoppedRunLines);
    ++lines;
  });
  checked.sort();
  return checked;
}

std::string unplacedNotePath(const RunContext& context) {
  return workFilePath(context, kUnplacedNoteName);
}

void noteUnplacedFile(const RunContext& context, const std::string& tag, const std::string& file,
                      const std::string& setAsideReason) {
  File note = File::open(unplacedNotePath(context), FileMode::append);
  note.writeLine(file + " " + upperCaseAscii(tag) +
                 (setAsideReason.empty() ? "" : "\t" + setAsideReason));
  note.close();
}

bool takeBackUnplacedFiles(const RunContext& context, const Settings& settings) {
  const ScopedDirectory inbound(settings.INBOUND);
  const std::string recordPath = workFilePath(context, kEntriesNoteName);
  const std::string unplacedPath = unplacedNotePath(context);
  if (!isExistingFile(unplacedPath)) {
    deleteWhetherPresent(recordPath);
    noteTicketsBack(context, {});
    return false;
  }
  const std::map<FileKey, std::string> unplaced = readUnplacedNote(unplacedPath);
  const std::vector<TicketEntries> tickets = readEntriesRecord(recordPath);
  TakeBack takeBack;
  std::set<std::string> ticketsBack;
  std::vector<Piece> pieces[3];
  for (const TicketEntries& ticket : tickets) {
    const auto found = unplaced.find(ticket.key);
    const bool goes = found != unplaced.end();
    if (goes && ticketsBack.insert(ticket.ticketName).second)
      takeBack.tickets.push_back({ticket.ticketName, found->second});
    const std::int64_t starts[3] = {ticket.starts.receiptLog, ticket.starts.entries,
                                    ticket.starts.bulletin};
    for (int kind = 0; kind < 3; ++kind)
      if (starts[kind] >= 0) pieces[kind].push_back({starts[kind], goes, ticket.starts.pageLines});
  }
  const std::string paths[3] = {settings.REPORT, workFilePath(context, kEntriesMessage),
                                settings.BULL};
  for (int kind = 0; kind < 3; ++kind) {
    Cut cut;
    if (!paths[kind].empty() &&
        cutOf(context, static_cast<EntryFile>(kind), paths[kind], pieces[kind], cut))
      takeBack.cuts.push_back(std::move(cut));
  }
  noteTicketsBack(context, takeBack.tickets);
  // Noted whole before any file changes; the records go once it is.
  File note = File::open(workFilePath(context, kCutNoteName), FileMode::output);
  note.writeText(noteText(takeBack));
  note.close();
  carryOut(context, takeBack);
  // A file that changed while it was placed only sets its ticket aside, as
  // any other bad ticket does; a file the disk refused is a failure.
  return std::any_of(takeBack.tickets.begin(), takeBack.tickets.end(),
                     [](const TicketBack& ticket) { return ticket.reason.empty(); });
}

void finishTakingBack(const RunContext& context) {
  const std::string notePath = workFilePath(context, kCutNoteName);
  if (!isExistingFile(notePath)) return;
  File note = File::open(notePath, FileMode::binary);
  const std::string text = note.readBytes(static_cast<std::size_t>(note.length()));
  note.close();
  TakeBack takeBack;
  if (readNote(text, takeBack))
    carryOut(context, takeBack);
  else
    deleteMatching(notePath);
}

int placingDays(const Settings& settings) {
  const int days = holdDays(settings);
  return days > 0 ? days : 7;
}

std::string unplacedTicketKey(const std::string& ticketName) {
  return "*" + ticketName;
}

}  // namespace qv
