#include "board/table_lines.h"

#include <algorithm>
#include <climits>

#include "platform/text.h"

namespace qv {

bool isSkippedTableLine(std::string_view line) {
  return line.empty() || line.front() == ';';
}

std::vector<std::string> splitWords(std::string_view line, int maxWords, char separator) {
  std::vector<std::string> words;
  words.reserve(4);  // a table line's usual count, in one allocation
  std::size_t at = line.find_first_not_of(separator);
  while (at != std::string_view::npos && static_cast<int>(words.size()) < maxWords) {
    const std::size_t end = std::min(line.find(separator, at), line.size());
    words.emplace_back(line.substr(at, end - at));
    at = line.find_first_not_of(separator, end);
  }
  return words;
}

std::vector<std::string> splitBlankAndTabWords(std::string_view line) {
  // A tab separates words as a blank does; a line never holds more words
  // than it has bytes.
  return splitWords(replaceAll(line, "\t", " "), INT_MAX, ' ');
}

}  // namespace qv
