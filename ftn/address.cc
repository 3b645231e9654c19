/*
 * Turns the text of an FTN address into four 16-bit numbers and back. The parser checks and drops
 * the domain first, then takes zone, net, node and point from the left; each takeNumber call cuts
 * its digits and the closing byte off the same view, so the calls must keep that order. Writing
 * leaves out a zero point, so equal addresses give one text.
 */
#include "ftn/address.h"

#include <charconv>

#include "platform/text.h"

namespace qv {
namespace {

// The decimal number that `text` begins with, up to the byte `end` (or the
// end of the text when `end` is 0); advances past it. False for no digits,
// a value beyond 65535 or another byte before `end`.
bool takeNumber(std::string_view& text, char end, std::uint16_t& value) {
  const std::size_t stop = end == '\0' ? text.size() : text.find(end);
  // Stop is 0 both for "2:/3" at the net and for the empty rest after the dot of "2:5020/3.".
  if (stop == 0 || stop == std::string_view::npos) return false;
  const std::string_view digits = text.substr(0, stop);
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  unsigned long number = 0;
  const auto read = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // A number too long for unsigned long comes back as an error and 65536 fails the range test, so
  // the cast below never loses bits.
  if (read.ec != std::errc() || number > 65535) return false;
  value = static_cast<std::uint16_t>(number);
  text.remove_prefix(end == '\0' ? stop : stop + 1);
  return true;
}

bool isDomain(std::string_view domain) {
  if (domain.empty()) return false;
  for (char c : domain) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '-' && c != '_') return false;
  }
  return true;
}

}  // namespace

std::optional<FtnAddress> parseFtnAddress(std::string_view text) {
  const std::size_t at = text.find('@');
  if (at != std::string_view::npos) {
    // With a closing "@" the domain is empty and refused; a second "@" lands in the domain, where
    // it is no permitted byte.
    if (!isDomain(text.substr(at + 1))) return std::nullopt;
    text = text.substr(0, at);
  }
  FtnAddress address;
  if (!takeNumber(text, ':', address.zone) || address.zone == 0) return std::nullopt;
  if (!takeNumber(text, '/', address.net)) return std::nullopt;
  // In "2:5020/3.1.2" the node ends at the first dot, and the point "1.2" then fails on its own
  // dot.
  const bool hasPoint = text.find('.') != std::string_view::npos;
  if (!takeNumber(text, hasPoint ? '.' : '\0', address.node)) return std::nullopt;
  if (hasPoint && !takeNumber(text, '\0', address.point)) return std::nullopt;
  return address;
}

std::string ftnAddressText(const FtnAddress& address) {
  std::string text;
  appendDecimal(text, address.zone);
  text += ':';
  appendDecimal(text, address.net);
  text += '/';
  appendDecimal(text, address.node);
  if (address.point != 0) {
    text += '.';
    appendDecimal(text, address.point);
  }
  return text;
}

}  // namespace qv
