// Passing a received file on to the links of its area: which links get it,
// and the ticket each one gets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_context.h"
#include "ftn/address.h"

namespace qv {

/// The links of the area that get the file of a received ticket (its text):
/// every one except the ticket's From, its Origin and every address of its
/// Seenby lines; in the area's order.
std::vector<FtnAddress> forwardingLinks(const std::vector<FtnAddress>& areaLinks,
                                        std::string_view receivedText);

/// Which facts of the placed file a received ticket (its text) lacks, so
/// that its forwarded tickets take them from the file: no Size line or Crc
/// line with a value.
struct MissingFacts {
  bool size = false;
  bool crc = false;
};
MissingFacts missingPlacedFacts(std::string_view receivedText);

/// What one link's ticket says beyond the received lines.
struct ForwardFacts {
  FtnAddress ownAddress;              // ADDRESS
  FtnAddress link;                    // the link it goes to
  std::string linkPassword;           // its password in QUORVANE.LNK
  std::vector<FtnAddress> areaLinks;  // every link of the area
  std::int64_t placedSize = 0;        // the placed file's length, where missingPlacedFacts says
  std::uint32_t placedCrc = 0;        // and its CRC-32, likewise
  std::int64_t unixTime = 0;          // the run's clock
};

/// The bytes of the ticket that passes a received ticket (its text) on to
/// one link, each line ended by CR LF: every received line in its order
/// except From, To, Pw, Created, Path, Seenby and Magic (keywords in any
/// case), and Size or Crc without a value; then Size and Crc of the placed
/// file where the received ticket has none; "From ADDRESS", "To LINK",
/// "Created by PRODUCT VERSION"; the received Path lines, then the board's
/// own; the Seenby lines: the received addresses, ADDRESS and every link of
/// the area, each once, in numerical order (a received one that does not
/// read as an address after them, as it came); last "Pw PASSWORD".
std::string composeForwardedTicket(const RunContext& context, std::string_view receivedText,
                                   const ForwardFacts& facts);

/// "Path ADDRESS UNIXTIME DAY MON DD HH:MM:SS YYYY UTC", the moment in UTC.
std::string pathLine(const FtnAddress& ownAddress, std::int64_t unixTime);

}  // namespace qv
