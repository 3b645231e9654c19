// The run's work directory QVWORK under the start directory: the areas' lists
// while the run builds them, the message texts, the QWK message file and the
// reply packet before delivery. Nothing a sender can name lies there, so no
// received file can stand in for one of them.
#pragma once

#include <string>
#include <string_view>

#include "core/run_context.h"

namespace qv {

inline constexpr const char* kWorkDirectoryName = "QVWORK";

/// The work directory by its full path ("C:\BBS\QVWORK").
std::string workDirectory(const RunContext& context);

/// A file of the work directory by its full path.
std::string workFilePath(const RunContext& context, std::string_view name);

/// Makes the work directory when it is missing; what a stopped run left
/// there stays for this run to take up.
void prepareWorkDirectory(const RunContext& context);

}  // namespace qv
