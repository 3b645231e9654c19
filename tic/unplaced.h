// A received file that cannot be placed is announced nowhere. The scan
// notes where each ticket's entries begin in the receipt log, TEMP.MSG and
// the bulletin (QUORVANE.ENT in the work directory); the placing notes each
// file that stays in the inbound directory (QUORVANE.NPL); after the placing
// those files' entries are taken out, the bulletin laid out again from the
// entries that remain, and their tickets go back under their names for the
// next run, which tries again. A stop never leaves half of it: the new ends
// of the files are noted whole (QUORVANE.CUT) before any file changes, and
// the next run finishes them before its scan.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "board/settings.h"
#include "core/run_context.h"
#include "platform/files.h"
#include "tic/claimed_files.h"
#include "tic/ticket.h"

namespace qv {

/// Where a ticket's entries begin, before its step appends them: -1 for a
/// file it writes no entry to; and the bulletin's page count then.
struct EntryStarts {
  std::int64_t receiptLog = -1;
  std::int64_t entries = -1;  // TEMP.MSG
  std::int64_t bulletin = -1;
  int pageLines = 0;
};

/// The scan's record QUORVANE.ENT, held open from its first line to the
/// end of the scan. It is one of the files a ticket's step appends to.
class EntriesRecord {
 public:
  explicit EntriesRecord(const RunContext& context);
  const std::string& path() const { return path_; }
  const File& file() const { return file_; }
  /// One line in one write: the ticket, its area and file, `starts`, and
  /// the received file under its inbound name `source` as its check found
  /// it (`source` empty: none arrived).
  void note(const std::string& ticketName, const Ticket& ticket, const EntryStarts& starts,
            std::string_view source, const FileState& checked);
  void close() { file_.close(); }

 private:
  std::string path_;
  File file_;
  std::string line_;
};

/// With INBOUND current, before the scan: the files that the tickets of a
/// run stopped before the end of its placing took, so that no ticket of this
/// run takes them; the number of lines the record holds from that run.
std::size_t addStoppedRunClaims(const RunContext& context, ClaimedFiles& claimed);

/// Once the scan is done: every file of the record that a ticket took, as
/// its check found it, so that the placing places only those very files;
/// the first `stoppedRunLines` lines are of a run stopped before the end of
/// its placing. Room is made for `claims` claims of `nameBytes` bytes of
/// names, as the scan counted them.
CheckedFiles readCheckedFiles(const RunContext& context, std::size_t stoppedRunLines,
                              std::size_t claims, std::size_t nameBytes);

/// QUORVANE.NPL, one of the files the placing of an area appends to.
std::string unplacedNotePath(const RunContext& context);

/// While an area is placed: the file `file` of area `tag` stays in the
/// inbound directory, so that its entries are taken out before the hand-off
/// and its ticket goes back under its name, or, with `setAsideReason`, is
/// set aside with that reason.
void noteUnplacedFile(const RunContext& context, const std::string& tag, const std::string& file,
                      const std::string& setAsideReason = {});

/// In INBOUND, once every area is placed: takes the entries of
/// the noted files out of the REPORT log, TEMP.MSG and BULL, gives their
/// tickets back their names (noted in QUORVANE.HLD from the first run that
/// could not place them) or sets them aside, and drops the records. True
/// when a file could not be placed.
bool takeBackUnplacedFiles(const RunContext& context, const Settings& settings);

/// With INBOUND current, before the scan: finishes what a stopped
/// takeBackUnplacedFiles noted whole; a note cut short goes, and the files
/// are as they were.
void finishTakingBack(const RunContext& context);

/// The days a ticket whose file could not be placed is tried again: HOLD,
/// or 7 without it.
int placingDays(const Settings& settings);

/// The key under which QUORVANE.HLD notes since when the ticket's file could
/// not be placed, apart from the tickets that wait for their file.
std::string unplacedTicketKey(const std::string& ticketName);

}  // namespace qv
