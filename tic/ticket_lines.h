// How a ticket's text splits into lines and a line into its keyword and
// value, as the field's processors write them: shared by the reader and by
// whatever passes a ticket's lines on.
#pragma once

#include <string_view>

#include "platform/text.h"

namespace qv {

/// Hands each line of a ticket's text to `visit` without its end, as readLine
/// splits them (CR LF, CR or LF alone ends a line; Ctrl-Z ends the text; a
/// UTF-8 byte-order mark in front is passed over). `visit` returns false to
/// stop.
template <typename Visit>
void forEachTicketLine(std::string_view text, Visit visit) {
  text = text.substr(0, text.find('\x1A'));
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t lineEnd = findAnyOf(text, "\r\n", position);
    if (!visit(text.substr(position, lineEnd - position))) return;
    if (lineEnd == std::string_view::npos) return;
    position = lineEnd + 1;
    if (text[lineEnd] == '\r' && position < text.size() && text[position] == '\n') ++position;
  }
}

/// Whether a keyword as written is `capitals`, a-z taken as A-Z: keywords
/// are read without regard to case.
bool isTicketKeyword(std::string_view word, std::string_view capitals);

}  // namespace qv
