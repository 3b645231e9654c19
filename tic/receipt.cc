#include "tic/receipt.h"

#include <algorithm>
#include <vector>

#include "board/area_walk.h"
#include "core/work_files.h"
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
  File list = File::open(areaListName(ticket.area), FileMode::append);
  list.writeLine(line + ticket.desc);
  list.close();
}

void appendReceiptLogEntry(const RunContext& context, const std::string& REPORT,
                           const Ticket& ticket, const std::string& displayDescription,
                           const std::string& sizeNote,
                           const std::vector<std::string>& replacedFiles) {
  // The entry goes to the log in one write, so that a run stopped dead
  // leaves no half entry.
  std::string entry = "\r\n--- " + context.productName + " " + context.version + "\r\n" + "    " +
                      dateText() + " at " + timeText() + "\r\n" + "    Received file in Area " +
                      ticket.area + " [" + displayDescription + "]\r\n" +
                      "    File: " + ticket.file + sizeNote + "\r\n" + "    Desc: " + ticket.desc +
                      "\r\n";
  for (const std::string& replaced : replacedFiles) entry += "    Replaces: " + replaced + "\r\n";
  File log = File::open(REPORT, FileMode::append);
  log.writeText(entry);
  log.close();
}

}  // namespace

void showReceiptRow(const std::string& ticketName, const Ticket& ticket,
                    const std::string& sizeNote) {
  File console = File::open("CONS:", FileMode::output);
  console.writeText(ticketName);
  console.tabTo(20);
  console.writeText(ticket.area);
  console.tabTo(35);
  console.writeText(ticket.file);
  console.tabTo(50);
  console.writeLine(sizeNote);
  console.close();
}

AreaLookup lookupArea(const AreaTable& areas, const std::string& tag) {
  if (const AreaEntry* found = areas.find(tag)) return AreaLookup{*found, true};
  // An area the table lacks takes nothing from another line: its list and
  // file stay in the inbound directory, and it is announced.
  return AreaLookup{AreaEntry{tag, tag, "", ""}, false};
}

void showProcessingHead() {
  File console = File::open("CONS:", FileMode::output);
  console.writeLine(std::string(79, '-'));
  console.writeLine("Processing ");
  console.close();
}

void showTicketRow(const std::string& ticketName, const std::string& text) {
  File console = File::open("CONS:", FileMode::output);
  console.writeText(ticketName);
  console.tabTo(20);
  console.writeLine(text);
  console.close();
}

ResolvedArea recordReceipt(const RunContext& context, const AreaTable& areas,
                           const std::string& REPORT, const Ticket& ticket,
                           const std::string& ticketName, const std::string& sizeNote,
                           const std::vector<std::string>& replacedFiles) {
  const AreaLookup lookup = lookupArea(areas, ticket.area);
  const AreaEntry& entry = lookup.entry;
  appendAreaListLine(ticket);
  showReceiptRow(ticketName, ticket, sizeNote);
  const std::string displayDescription = replaceAll(entry.description, "_", " ");
  appendReceiptLogEntry(context, REPORT, ticket, displayDescription, sizeNote, replacedFiles);
  return ResolvedArea{entry, displayDescription, !lookup.found};
}

}  // namespace qv
