// What a batch job has taken and what still waits for one. Lists placed in
// the target directories, and the announcement entries, stay until the
// batch job of a run has imported them: its last line before it returns to
// the start directory writes a note, and only the run after it forgets them.
// A run that stops, fails, or ends before its hand-off so leaves them for the
// next hand-off, which imports them once. The entries also stay while the
// packet made of them still waits in the QWK directory (the mail program ran
// but did not import it): the next packet holds them again and replaces it.
#pragma once

#include <set>
#include <string>

#include "board/area_table.h"
#include "board/settings.h"
#include "core/run_context.h"

namespace qv {

/// True when the lists in the target directories may go at start-up: a
/// batch job has taken them, or no run has placed any since the last one did.
bool targetListsTaken(const RunContext& context);

/// With INBOUND current: after a batch job ran, the announcement entries go
/// unless their packet still waits in QWKDIR, then the notes of both.
void forgetHandedOffWork(const RunContext& context, const Settings& settings);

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

/// With INBOUND current: true when an earlier run left work that only the
/// later steps of a run finish: a step to do again, tickets done with but not
/// yet handed off, announcement entries, or lists of ordinary areas placed
/// for a batch job that never ran. A run that finds no ticket goes on then.
bool hasWaitingWork(const RunContext& context, const AreaTable& areas);

}  // namespace qv
