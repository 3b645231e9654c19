// How the board's three tables (settings, area table, password table) are
// read line by line: which lines carry nothing, and how a line splits into
// words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

/// True for the lines every table passes over: an empty line and one whose
/// very first character is ";". An indented ";" is no comment.
bool isSkippedTableLine(std::string_view line);

/// The words of a line, split at runs of `separator` (no other character
/// separates; separators at either end are ignored), at most `maxWords`:
/// the words past them are dropped.
std::vector<std::string> splitWords(std::string_view line, int maxWords = 10, char separator = ' ');

/// The words of a line, split at runs of blanks and tabs, however many.
std::vector<std::string> splitBlankAndTabWords(std::string_view line);

}  // namespace qv
