// Packing the reply packet.
#pragma once

#include "board/settings.h"

namespace qv {

/// Runs "PACKER BBSID.REP BBSID.MSG >NUL" in INBOUND through the command
/// interpreter, the names in capitals, when BBSID is set and BBSID.MSG holds
/// bytes; WCDIR goes first on the command's QUORVANE_DOS_PATH.
void packReply(const Settings& settings);

}  // namespace qv
