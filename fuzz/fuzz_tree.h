// What every fuzz target shares: one temporary host tree per process that
// serves as the drives C: and D: (and no other), the platform started afresh
// over it for each input, and a watch that fails the input when the program
// names any host path outside the tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::fuzzing {

/// A file the tree holds before the reader runs.
struct TreeFile {
  std::string relative;  // "c/BBS/QUORVANE.CFG"
  std::string bytes;
};

/// Empties the drives, makes the directories (tree-relative, "c/BBS") and the
/// files, then starts the platform with C: = tree/c, D: = tree/d, the start
/// directory tree/c/<startRelative>, a fixed clock, no waits and the display
/// in the tree. The first call makes the tree and sends standard output to
/// /dev/null, since the reports write to the console.
void startFreshRun(const std::vector<std::string>& directories, const std::vector<TreeFile>& files,
                   std::string_view startRelative);

/// Runs the reader with the host-path watch armed. The ways a run ends on bad
/// input are expected: a DosError and the RunEnded of a report are caught.
/// Afterwards every file is closed, and the tree's top must hold nothing but
/// the drives and the display; any breach aborts the process.
void runReader(const std::function<void()>& reader);

/// The bytes of a tree-relative file; nothing when it is missing.
std::optional<std::string> readTreeFile(std::string_view relative);
/// Every regular file under the tree-relative directory, as sorted
/// tree-relative paths.
std::vector<std::string> treeFiles(std::string_view relative);

/// Reports a broken property of the code under test and aborts, so that
/// libFuzzer keeps the input.
[[noreturn]] void fail(const std::string& what);

/// The fuzz bytes as text.
inline std::string_view bytesOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace qv::fuzzing
