// Packing the reply packet.
#pragma once

#include "board/settings.h"

namespace qv {

/// Runs "PACKER BBSID.REP BBSID.MSG >NUL" in INBOUND through the command
/// interpreter, the names as replyBaseName gives them, when BBSID is set and
/// BBSID.MSG holds bytes; WCDIR goes first on the command's QUORVANE_DOS_PATH.
/// When the packer leaves no packet with content, the error log names the
/// command and its exit status and the run ends with status 1: the placed
/// files and the composed message wait for the next run's hand-off.
void packReply(const RunContext& context, const Settings& settings);

}  // namespace qv
