// The files a board of a whole run starts from, written into a temporary
// tree: the settings and the area table in the start directory, the
// directories they name, and tickets in the inbound directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "testing/temp_tree.h"

namespace qv::testing {

struct BoardFiles {
  std::string start = "c/BBS";             // the start directory, tree-relative
  std::string settings{};                  // QUORVANE.CFG, in "\n" lines
  std::string areaTable{};                 // QUORVANE.BBS, in "\n" lines
  std::vector<std::string> directories{};  // tree-relative, made where missing
};

/// Writes the settings and the area table in DOS form and makes the
/// directories.
void writeBoardFiles(const ScopedTempTree& tree, const BoardFiles& board);

/// The ticket `name` in C:\IN, its "\n" lines in DOS form.
void writeTicket(const ScopedTempTree& tree, std::string_view name, std::string_view lines);

}  // namespace qv::testing
