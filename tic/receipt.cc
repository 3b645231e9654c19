#include "tic/receipt.h"

#include <algorithm>
#include <vector>

#include "board/area_walk.h"
#include "core/file_numbers.h"
#include "platform/primitives.h"

namespace qv {
namespace {

// The file name in columns 1 to 12, the description from column 14. A plain
// DOS name has at most 12 characters, so column 13 always holds a space.
// The line goes to the list in one write: half a line left by a run stopped
// dead would run into the next run's line and lose both file names.
void appendAreaListLine(const Ticket& ticket) {
  const std::size_t descriptionColumn = 14;
  std::string line = ticket.file;
  line.resize(std::max(line.size(), descriptionColumn - 1), ' ');
  openFile(ticket.area + ".BBS", FileMode::append, kAreaListFile);
  writeLine(kAreaListFile, line + ticket.desc);
  closeFile(kAreaListFile);
}

// The ticket name, then area, file and sizeNote from columns 20, 35 and 50;
// sizeNote's parenthesis so stands in column 51.
void showReceiptRow(const std::string& ticketName, const Ticket& ticket,
                    const std::string& sizeNote) {
  openFile("CONS:", FileMode::output, kConsoleFile);
  writeText(kConsoleFile, ticketName);
  tabTo(kConsoleFile, 20);
  writeText(kConsoleFile, ticket.area);
  tabTo(kConsoleFile, 35);
  writeText(kConsoleFile, ticket.file);
  tabTo(kConsoleFile, 50);
  writeLine(kConsoleFile, sizeNote);
  closeFile(kConsoleFile);
}

void appendReceiptLogEntry(const RunContext& context, const std::string& REPORT,
                           const Ticket& ticket, const std::string& displayDescription,
                           const std::string& sizeNote) {
  // The entry goes to the log in one write, so that a run stopped dead
  // leaves no half entry.
  const std::string entry = "\r\n--- " + context.productName + " " + context.version + "\r\n" +
                            "    " + dateText() + " at " + timeText() + "\r\n" +
                            "    Received file in Area " + ticket.area + " [" + displayDescription +
                            "]\r\n" + "    File: " + ticket.file + sizeNote + "\r\n" +
                            "    Desc: " + ticket.desc + "\r\n";
  openFile(REPORT, FileMode::append, kReceiptLogFile);
  writeText(kReceiptLogFile, entry);
  closeFile(kReceiptLogFile);
}

}  // namespace

AreaLookup lookupArea(const RunContext& context, const std::string& tag) {
  AreaLookup lookup;
  openFile(areaTablePath(context), FileMode::input, kAreaTableFile);
  while (!endOfFile(kAreaTableFile)) {
    const std::vector<std::string> words = splitWords(readLine(kAreaTableFile), 10, ' ');
    if (!words.empty() && words.front() == tag) {
      lookup.entry = areaEntryFromWords(words);
      lookup.found = true;
      break;
    }
  }
  closeFile(kAreaTableFile);
  // An area the table lacks takes nothing from the last line read: its list
  // and file stay in the inbound directory, and it is announced.
  if (!lookup.found) lookup.entry = AreaEntry{tag, tag, "", ""};
  return lookup;
}

void showProcessingHead() {
  openFile("CONS:", FileMode::output, kConsoleFile);
  writeLine(kConsoleFile, std::string(79, '-'));
  writeLine(kConsoleFile, "Processing ");
  closeFile(kConsoleFile);
}

void showTicketRow(const std::string& ticketName, const std::string& text) {
  openFile("CONS:", FileMode::output, kConsoleFile);
  writeText(kConsoleFile, ticketName);
  tabTo(kConsoleFile, 20);
  writeLine(kConsoleFile, text);
  closeFile(kConsoleFile);
}

ResolvedArea recordReceipt(const RunContext& context, const std::string& REPORT,
                           const Ticket& ticket, const std::string& ticketName,
                           const std::string& sizeNote) {
  const AreaEntry entry = lookupArea(context, ticket.area).entry;
  appendAreaListLine(ticket);
  showReceiptRow(ticketName, ticket, sizeNote);
  const std::string displayDescription = replaceAll(entry.description, "_", " ");
  appendReceiptLogEntry(context, REPORT, ticket, displayDescription, sizeNote);
  return ResolvedArea{entry, displayDescription};
}

}  // namespace qv
