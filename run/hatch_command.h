// quorvane hatch: the board publishes a file of its own into a file echo.
#pragma once

#include <string_view>
#include <vector>

namespace qv {

/// The usage of the hatch command, for the program's usage line.
inline constexpr const char* kHatchUsage = "hatch AREA FILE DESCRIPTION [--replaces PATTERN]";

/// True when `words`, the arguments after "hatch", have the command's
/// form; otherwise the usage line goes to standard error.
bool hatchWordsFit(const std::vector<std::string_view>& words);

/// `words` are the arguments after "hatch", which fit, on the started
/// platform. Judges them against the board in the start directory, writing
/// nothing: an area QUORVANE.BBS lacks, a FILE that is no readable
/// regular host file with bytes or whose name is no plain DOS name of a
/// received file, a description that is empty, over 70 characters or holds
/// one code page 437 lacks, a Replaces pattern the run would refuse, or no
/// FTN address in ADDRESS: one line on standard error and status 1. Else
/// it makes the hatch and does a run that takes it first, and returns the
/// run's status.
int hatchCommand(const std::vector<std::string_view>& words);

}  // namespace qv
