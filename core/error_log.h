// The error log QUORVANE.ERR in the start directory, and the two ways a run
// ends on a problem: an expected problem reported in words, and a numbered
// failure handled by number.
#pragma once

#include <string>
#include <vector>

#include "core/run_context.h"

namespace qv {

/// Writes the four header lines when QUORVANE.ERR in the current directory is
/// missing or empty; a longer log is left as it is.
void prepareErrorLog(const RunContext& context);

/// Appends one stamped entry (date, two spaces, time, two spaces, text) and
/// its continuation lines as they are.
void writeErrorEntry(const RunContext& context, const std::string& text,
                     const std::vector<std::string>& continuationLines = {});

/// An expected problem and how its report ends the run.
struct Problem {
  std::vector<std::string> consoleLines;
  std::string logText;
  std::vector<std::string> continuationLines;
  bool beep = true;
  int pauseSeconds = 5;
  bool restoreStartDirectory = false;
};

/// Beep, console lines, log entry, pause, start directory when asked; ends
/// the run with status 1.
[[noreturn]] void reportProblem(const RunContext& context, const Problem& problem);

/// Logs "Error <n> at address <place> " with the explanation of the number
/// and, when `failedOperation` is given, one line more that names the
/// operation and its DOS path; tells the display to look at the log, beeps,
/// pauses and ends the run with status 2, also when the log itself cannot be
/// written.
[[noreturn]] void handleFatalError(const RunContext& context, int errorNumber, int errorPlace,
                                   const std::string& failedOperation = {});

/// Writes the lines to the console device, each ended by CR LF.
void writeConsoleLines(const std::vector<std::string>& lines);

}  // namespace qv
