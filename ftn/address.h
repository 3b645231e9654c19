// FTN addresses (zone:net/node, with an optional .point and @domain) as the
// tables, tickets and the outbound name them.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

/// One system of the network. A domain names the network and adds nothing
/// within it, so it is not kept: 2:5020/3, 2:5020/3.0 and 2:5020/3@fidonet
/// are one address. Ordered as numbers, zone first, point last.
struct FtnAddress {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;
  auto operator<=>(const FtnAddress&) const = default;
};

/// Reads zone:net/node, zone:net/node.point, either followed by @domain:
/// decimal numbers of 0 to 65535, the zone at least 1, a domain of letters,
/// digits, "-" and "_". Nothing for any other text (blanks included).
std::optional<FtnAddress> parseFtnAddress(std::string_view text);

/// zone:net/node, with .point only when it is not 0, without domain.
std::string ftnAddressText(const FtnAddress& address);

}  // namespace qv
