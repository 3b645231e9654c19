#include "board/table_lines.h"

#include <climits>

#include "platform/text.h"

namespace qv {

bool isSkippedTableLine(std::string_view line) {
  return line.empty() || line.front() == ';';
}

std::vector<std::string> splitWords(std::string_view line, int maxWords, char separator) {
  std::vector<std::string> words;
  bool inWord = false;
  for (char c : line) {
    if (c == separator) {
      inWord = false;
      continue;
    }
    if (!inWord) {
      if (static_cast<int>(words.size()) == maxWords) break;
      words.emplace_back();
      inWord = true;
    }
    words.back() += c;
  }
  return words;
}

std::vector<std::string> splitBlankAndTabWords(std::string_view line) {
  // A tab separates words as a blank does; a line never holds more words
  // than it has bytes.
  return splitWords(replaceAll(line, "\t", " "), INT_MAX, ' ');
}

}  // namespace qv
