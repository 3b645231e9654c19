// The settings of forwarding in QUORVANE.CFG: the board's own address, the
// mail program's outbound, and where outgoing tickets wait.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ftn/address.h"

namespace qv {

struct FtnSettings {
  std::optional<FtnAddress> address;  // ADDRESS
  std::string outbound;  // OUTBOUND: a full DOS path without a closing backslash; empty: none
  std::string ticout;    // TICOUT: the same; OUTBOUND\TICS when not set
};

/// Judges the texts of ADDRESS, OUTBOUND and TICOUT as written (blanks
/// around them no part of them) in that order, with `linkTablePresent`
/// telling whether QUORVANE.LNK exists, which needs ADDRESS and OUTBOUND.
/// ADDRESS must parse as an FTN address; OUTBOUND and TICOUT must be full
/// DOS paths (drive, ":\", 8.3 names; one closing backslash is dropped), and
/// OUTBOUND's last name has no extension, since the outbounds of other zones
/// are named by it with the zone as theirs. The key ("ADDRESS", "OUTBOUND"
/// or "TICOUT") of the first improper one, for "Improper KEY variable.";
/// empty when all are proper, `judged` then holding them.
std::string improperFtnSetting(std::string_view address, std::string_view outbound,
                               std::string_view ticout, bool linkTablePresent, FtnSettings& judged);

}  // namespace qv
