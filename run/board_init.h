// "quorvane init": a new board's settings file and area table, with the
// directories they name, made in the start directory.
#pragma once

#include "core/run_context.h"

namespace qv {

/// Writes QUORVANE.CFG and QUORVANE.BBS in the start directory S, each with
/// comment lines that explain it, and makes the directories they name:
/// INBOUND S\INBOUND, WCDIR the parent of S (its drive's root at a root),
/// QWKDIR WCDIR\QWK\, one area EXAMPLE in S\FILES\EXAMPLE\. Prints what it
/// made and the next steps, and returns 0. Where either file exists in any
/// spelling, writes nothing, says so and returns 1.
int initBoard(const RunContext& context);

}  // namespace qv
