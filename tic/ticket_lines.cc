/*
 * Matches a word against a keyword of equal length, folding only the word's a-z, so `capitals`
 * must be upper-case.
 */
#include "tic/ticket_lines.h"

namespace qv {

bool isTicketKeyword(std::string_view word, std::string_view capitals) {
  if (word.size() != capitals.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != capitals[i]) return false;
  }
  return true;
}

}  // namespace qv
