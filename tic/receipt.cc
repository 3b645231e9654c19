#include "tic/receipt.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "board/area_walk.h"
#include "core/work_directory.h"
#include "core/work_files.h"
#include "platform/primitives.h"

namespace qv {
namespace {

// The file name in columns 1 to 12, the description from column 14. A plain
// DOS name has at most 12 characters, so column 13 always holds a space.
// The line goes to the list in one write: half a line left by a run stopped
// dead would run into the next run's line and lose both file names.
void appendAreaListLine(const RunContext& context, const Ticket& ticket, ReceiptFiles& files) {
  const std::size_t descriptionColumn = 14;
  std::string& line = files.text;
  line.assign(ticket.file);
  line.resize(std::max(line.size(), descriptionColumn - 1), ' ');
  line += ticket.desc;
  const std::string listName = areaListName(ticket.area);
  std::string listKey = upperCaseAscii(listName);
  auto list = files.areaLists.find(listKey);
  if (list == files.areaLists.end()) {
    if (files.areaLists.size() >= files.listsOpenAtMost) files.areaLists.clear();
    list = files.areaLists
               .emplace(std::move(listKey),
                        File::open(workFilePath(context, listName), FileMode::append))
               .first;
  }
  list->second.writeLine(line);
  if (!files.keepOpen) files.areaLists.erase(list);
}

void appendReceiptLogEntry(const RunContext& context, const std::string& REPORT,
                           ReceiptFiles& files, const Ticket& ticket,
                           const std::string& displayDescription, const std::string& sizeNote,
                           const std::vector<std::string>& replacedFiles) {
  // The entry goes to the log in one write, so that a run stopped dead
  // leaves no half entry.
  std::string& entry = files.text;
  entry.clear();
  appendReceiptEntryHead(context, entry);
  appendTexts(entry,
              {"    Received file in Area ", ticket.area, " [", displayDescription,
               "]\r\n    File: ", ticket.file, sizeNote, "\r\n    Desc: ", ticket.desc, "\r\n"});
  for (const std::string& replaced : replacedFiles)
    appendTexts(entry, {"    Replaces: ", replaced, "\r\n"});
  if (!files.log.isOpen()) files.log = File::open(REPORT, FileMode::append);
  files.log.writeText(entry);
  if (!files.keepOpen) files.log.close();
}

// A console row's columns and its area and file name, made room for at once.
constexpr std::size_t kRowRoom = 80;

}  // namespace

void appendReceiptEntryHead(const RunContext& context, std::string& entry) {
  appendTexts(entry, {"\r\n--- ", context.productName, " ", context.version, "\r\n    ", dateText(),
                      " at ", timeText(), "\r\n"});
}

void showReceiptRow(const std::string& ticketName, const Ticket& ticket,
                    const std::string& sizeNote) {
  // The row goes to the console in one write.
  TextLines row;
  row.reserve(kRowRoom + ticketName.size() + sizeNote.size());
  row.write(ticketName);
  row.tabTo(20);
  row.write(ticket.area);
  row.tabTo(35);
  row.write(ticket.file);
  row.tabTo(50);
  row.writeLine(sizeNote);
  File console = File::open("CONS:", FileMode::output);
  console.writeLines(row);
  console.close();
}

const File* ReceiptFiles::heldList(const std::string& tag) const {
  const auto list = areaLists.find(upperCaseAscii(areaListName(tag)));
  return list == areaLists.end() ? nullptr : &list->second;
}

void showProcessingHead() {
  File console = File::open("CONS:", FileMode::output);
  console.writeText(std::string(79, '-') + "\r\nProcessing \r\n");
  console.close();
}

void showTicketRow(const std::string& ticketName, const std::string& text) {
  TextLines row;
  row.reserve(kRowRoom + ticketName.size() + text.size());
  row.write(ticketName);
  row.tabTo(20);
  row.writeLine(text);
  File console = File::open("CONS:", FileMode::output);
  console.writeLines(row);
  console.close();
}

ResolvedArea recordReceipt(const RunContext& context, const AreaEntry& area,
                           const std::string& REPORT, ReceiptFiles& files, const Ticket& ticket,
                           const std::string& ticketName, const std::string& sizeNote,
                           const std::vector<std::string>& replacedFiles) {
  appendAreaListLine(context, ticket, files);
  showReceiptRow(ticketName, ticket, sizeNote);
  ResolvedArea resolved{.passthrough = area.isPassthrough(),
                        .displayDescription = replaceAll(area.description, "_", " ")};
  appendReceiptLogEntry(context, REPORT, files, ticket, resolved.displayDescription, sizeNote,
                        replacedFiles);
  return resolved;
}

}  // namespace qv
