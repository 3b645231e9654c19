// The area table QUORVANE.BBS: one area per line, four words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/run_context.h"

namespace qv {

struct AreaEntry {
  std::string tag;
  std::string description;      // underscores stand for spaces
  std::string targetDirectory;  // full path ending with a backslash
  std::string fileArea;         // file-area number, or "P"/"p" for passthrough
};

/// The words of a line, split at runs of `separator` (no other character
/// separates; separators at either end are ignored), at most `maxWords`:
/// the words past them are dropped.
std::vector<std::string> splitWords(std::string_view line, int maxWords = 10, char separator = ' ');

/// Start-up check: the table exists, every area line has four words, every
/// target directory can be entered, and old area lists there are deleted.
/// Returns with the start drive and directory current.
void checkAreaTable(const RunContext& context);

}  // namespace qv
