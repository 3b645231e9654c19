// What a run records at start and never changes.
#pragma once

#include <string>
#include <string_view>

namespace qv {

struct RunContext {
  std::string productName = "Quorvane";
  std::string version = "1.03";
  std::string noticeLine = "TIC file processor for Wildcat! bulletin boards.";
  /// "C:\BBS\TIC", or "C:\" at a drive's root.
  std::string startDirectory;
  char startDrive = 'C';
};

/// The context of a run started in the current directory.
RunContext recordRunContext();

/// A file of the start directory by its full path: one backslash between,
/// none when the start directory is a drive's root.
std::string startDirectoryFile(const RunContext& context, std::string_view name);

}  // namespace qv
