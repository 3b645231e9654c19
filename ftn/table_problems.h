// Reading the board's FTN tables line by line, and reporting what is wrong
// with them at start-up.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "board/findings.h"
#include "core/error_log.h"
#include "core/run_context.h"

namespace qv {

// In the start directory: the links, and the areas they carry.
inline constexpr const char* kLinkTableName = "QUORVANE.LNK";
inline constexpr const char* kForwardTableName = "QUORVANE.FWD";

/// Every line of the table `name` in the start directory, a UTF-8
/// byte-order mark in front passed over; `present` false, and no line, when
/// there is no such file (nothing is created to find out).
std::vector<std::string> readTableLines(const RunContext& context, std::string_view name,
                                        bool& present);

/// "NAME line N: REASON".
std::string tableProblem(std::string_view name, std::size_t lineNumber, std::string_view reason);

/// The report that ends start-up as the area table's check does: a beep,
/// the problems on the console with "Please correct this problem and try
/// again.", the first in the error log with the others as its continuation
/// lines, the pause, status 1. `problems` holds at least one.
Problem tableProblemsReport(const std::vector<std::string>& problems);

/// Ends start-up with tableProblemsReport.
[[noreturn]] void reportTableProblems(const RunContext& context,
                                      const std::vector<std::string>& problems);

/// Each problem ("NAME line N: REASON") a finding of its own at its line.
void noteTableProblems(const std::vector<std::string>& problems, BoardFindings& findings);

}  // namespace qv
