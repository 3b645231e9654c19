// What a batch job has taken and what still waits for one. Lists placed in
// the target directories, and the announcement entries, stay until the
// batch job of a run has imported them: the interpreter records each line of
// the batch job as it ends, with its errorlevel, and only the run after it
// forgets what the record shows done. A list goes once its WCFILE line ended
// with errorlevel 0; the entries once the TOMCAT line ended and the packet
// made of them is gone from the QWK directory (one still there was not
// imported: the next packet holds the entries again and replaces it). A run
// that stops, fails, or ends before its hand-off, and a batch job cut short
// or run by an interpreter that keeps no record, so leave the rest for the
// next hand-off, which imports it once.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "board/area_table.h"
#include "board/settings.h"
#include "core/run_context.h"

namespace qv {

/// What the record file of a batch job shows.
struct BatchJobRecord {
  bool mailImportEnded = false;            // its TOMCAT line ended, whatever its errorlevel
  std::vector<std::string> importedLists;  // the lists (after "/D:", in capitals) of the
                                           // WCFILE lines that ended with errorlevel 0
  std::vector<std::string> failedLines;    // "COMMAND (errorlevel N)" of each line above 0
};

/// The record's lines, each "LEVEL COMMAND" closed by CR LF; a last line cut
/// short and lines of another form say nothing.
BatchJobRecord readBatchJobRecord(const std::string& dosPath);

/// For start-up: whether the list of an area in its target directory may go:
/// no run has placed any since the last batch job, or the record of the last
/// batch job shows that list imported (a passthrough area's list: that a
/// batch job ran).
std::function<bool(const AreaEntry&)> takenTargetLists(const RunContext& context);

/// With INBOUND current: after a batch job ran, the announcement entries go
/// when its record shows them taken, each failed line gets an error-log
/// entry "Batch job line failed: COMMAND (errorlevel N)", the note of placed
/// lists goes when no ordinary area's list waits any more, and then the
/// record.
void forgetHandedOffWork(const RunContext& context, const Settings& settings,
                         const AreaTable& areas);

/// The lists that runs placed in the target directories and that no batch
/// job has taken, as QUORVANE.PND names them: each list's DOS path in
/// capitals. A note that names none, as an older version wrote it, holds
/// `every` list of the table.
struct PlacedLists {
  bool every = false;
  std::set<std::string> paths;

  bool holds(const AreaEntry& area) const;
};

/// The note's lists; none without a note.
PlacedLists readPlacedLists(const RunContext& context);

/// Before the area's list is placed: notes it in QUORVANE.PND (and in
/// `lists`) unless it is held already.
void notePlacedList(const RunContext& context, const AreaEntry& area, PlacedLists& lists);

/// The table's areas whose lists `lists` holds, in table order.
AreaTable areasWithPlacedLists(const AreaTable& areas, const PlacedLists& lists);

/// True when lists of ordinary areas placed for a batch job wait in their
/// target directories, so that the run hands off even with nothing to
/// announce.
bool listsWaitForBatchJob(const RunContext& context, const AreaTable& areas);

/// With INBOUND current: true when an earlier run left work that only the
/// later steps of a run finish: a step to do again, tickets done with but not
/// yet handed off, announcement entries, or lists of ordinary areas placed
/// for a batch job that has not imported them. A run that finds no ticket
/// goes on then.
bool hasWaitingWork(const RunContext& context, const AreaTable& areas);

}  // namespace qv
