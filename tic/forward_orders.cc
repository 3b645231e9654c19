/*
 * Stores ticket texts as records with a stated length in one growing note and reads them back into
 * a map. The length, not a mark, ends a text, so a text may hold line breaks of its own. Reading
 * goes from record to record and stops at the first one that is not whole, keeping those before
 * it.
 */
#include "tic/forward_orders.h"

#include <charconv>

#include "core/work_directory.h"
#include "core/work_files.h"
#include "platform/primitives.h"

namespace qv {

std::string forwardOrdersPath(const RunContext& context) {
  return workFilePath(context, kForwardOrdersName);
}

void noteForwardOrder(const RunContext& context, File& note, const std::string& tag,
                      const std::string& file, std::string_view text) {
  text = text.substr(0, text.find('\x1A'));
  std::string record;
  appendTexts(record, {tag, " ", file, " "});
  // Counted after the cut, so that it matches the bytes written: text "AB" gives "TAG FILE 2", a
  // line end and AB.
  appendDecimal(record, static_cast<std::int64_t>(text.size()));
  appendTexts(record, {"\r\n", text});
  if (!note.isOpen()) note = File::open(forwardOrdersPath(context), FileMode::append);
  note.writeText(record);
}

ForwardOrders readForwardOrders(const RunContext& context) {
  ForwardOrders orders;
  const std::string path = forwardOrdersPath(context);
  if (!isExistingFile(path)) return orders;
  File note = File::open(path, FileMode::binary);
  const std::string bytes = note.readBytes(static_cast<std::size_t>(note.length()));
  note.close();
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t lineEnd = bytes.find("\r\n", at);
    if (lineEnd == std::string::npos) break;
    const std::string_view head(bytes.data() + at, lineEnd - at);
    const std::size_t first = head.find(' ');
    const std::size_t second = head.find(' ', first + 1);
    std::size_t length = 0;
    // Without a usable length the next record cannot be found, hence the stop instead of a skip.
    if (first == std::string_view::npos || second == std::string_view::npos ||
        std::from_chars(head.data() + second + 1, head.data() + head.size(), length).ec !=
            std::errc{} ||
        length > bytes.size() - (lineEnd + 2))
      break;
    // Assignment lets a later order for the same area and file replace an earlier one.
    orders[{upperCaseAscii(head.substr(0, first)),
            upperCaseAscii(head.substr(first + 1, second - first - 1))}] =
        ForwardOrder{static_cast<std::int64_t>(at), bytes.substr(lineEnd + 2, length)};
    at = lineEnd + 2 + length;
  }
  return orders;
}

}  // namespace qv
