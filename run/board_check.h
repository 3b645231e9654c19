// "quorvane check": every problem of a board's tables and setup at once,
// found by the run's own readers and judges, with nothing written.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/run_context.h"

namespace qv {

/// Checks the board of the start directory on the started platform and
/// prints one line per problem on standard output ("FILE(LINE): text", or
/// "FILE: text" where no line applies), or "No problems found.".
/// `lostDrives` are the drives (letter and root) whose variables name no
/// directory.
/// Writes no file and no log entry, pauses and beeps not; returns 0 when
/// there is no problem, else 1.
int checkBoard(const RunContext& context,
               const std::vector<std::pair<char, std::string>>& lostDrives);

}  // namespace qv
