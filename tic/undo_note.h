// Exactly once for the appends of one step. Before a ticket's first append,
// and before one area's files are placed, the lengths of the files the step
// appends to are noted with the file whose going ends the step (the ticket,
// which takes its work name; the area's list in the inbound directory, which
// is deleted). A run that finds the note with that file still there was
// stopped inside the step: it cuts the files back, and the step is done
// again whole.
#pragma once

#include <string>
#include <vector>

#include "core/run_context.h"

namespace qv {

/// Notes the lengths of `appendedFiles` (missing ones as missing) and
/// `doneWhenGone`, all DOS paths from the current directory, in one write.
void noteStepStart(const RunContext& context, const std::string& doneWhenGone,
                   const std::vector<std::string>& appendedFiles);

/// The step ended: its note goes.
void noteStepDone(const RunContext& context);

/// With the directory current that the steps ran in: undoes the appends of
/// a step that a stopped or failed run left part done, then drops the note.
/// A note cut short was written before anything was appended.
void undoUnfinishedStep(const RunContext& context);

/// True while a note is there.
bool hasUnfinishedStep(const RunContext& context);

}  // namespace qv
