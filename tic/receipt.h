// A ticket's area looked up, its file listed for the area, its console row
// and its entry in the receipt log.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "board/area_table.h"
#include "core/run_context.h"
#include "platform/files.h"
#include "tic/ticket.h"

namespace qv {

/// What the announcement needs of a ticket's area: whether it is a
/// passthrough area, and the description that is shown for it.
struct ResolvedArea {
  bool passthrough = false;
  std::string displayDescription;  // every "_" of the description a space
};

/// The files a scan appends to for the receipts: the REPORT log and the area
/// lists, each kept open from its first entry until the scan ends (with
/// `keepOpen`, and no more lists at once than filesToKeepOpen allows).
struct ReceiptFiles {
  bool keepOpen = true;
  File log;
  // By the list's name, a-z folded as file names are: tags that differ only
  // in case share one list file, which one File then appends to.
  std::map<std::string, File> areaLists;
  // How many lists may be open at once, asked of the host once per scan.
  std::size_t listsOpenAtMost = filesToKeepOpen();
  // A list line or log entry being composed; its buffer is reused.
  std::string text;

  /// The list of `tag` while it is held open, else nullptr.
  const File* heldList(const std::string& tag) const;
};

/// Appends the first two lines of an entry of the receipt log: a blank line
/// and the dashed product line, then the date and time, each ended by CR LF.
void appendReceiptEntryHead(const RunContext& context, std::string& entry);

/// The console's head of the ticket rows: 79 "-" and "Processing ".
void showProcessingHead();

/// One console row: the ticket name, then `text` from column 20.
void showTicketRow(const std::string& ticketName, const std::string& text);

/// The ticket's console row: its name, then area, file and `note` from
/// columns 20, 35 and 50 (a sizeNote's parenthesis so stands in column 51).
void showReceiptRow(const std::string& ticketName, const Ticket& ticket, const std::string& note);

/// With `area`, the table's line for the ticket's area: appends the
/// ticket's line to the area's list (tag + ".BBS" in the work directory),
/// shows its console row and appends its six-line entry to the REPORT log,
/// with a "Replaces:" line for each of `replacedFiles`. The files are opened
/// into `files` at their first entry and stay open for the caller's later
/// entries; each entry is one write.
ResolvedArea recordReceipt(const RunContext& context, const AreaEntry& area,
                           const std::string& REPORT, ReceiptFiles& files, const Ticket& ticket,
                           const std::string& ticketName, const std::string& sizeNote,
                           const std::vector<std::string>& replacedFiles = {});

}  // namespace qv
