// What a batch job has taken and what still waits for one. Lists placed in
// the target directories, and the announcement entries, stay until the
// batch job of a run has imported them: its last line before it returns to
// the start directory writes a note, and only the run after it forgets them.
// A run that stops, fails, or ends before its hand-off so leaves them for the
// next hand-off, which imports them once. The entries also stay while the
// packet made of them still waits in the QWK directory (the mail program ran
// but did not import it): the next packet holds them again and replaces it.
#pragma once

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

/// Before the first list is placed: lists wait in the target directories.
void notePlacedLists(const RunContext& context);

/// With INBOUND current: true when an earlier run left work that only the
/// later steps of a run finish: a step to do again, tickets done with but not
/// yet handed off, announcement entries, or lists of ordinary areas placed
/// for a batch job that never ran. A run that finds no ticket goes on then.
bool hasWaitingWork(const RunContext& context, const AreaTable& areas);

}  // namespace qv
