// The QWK reply message file BBSID.MSG.
#pragma once

#include "board/settings.h"

namespace qv {

/// With BBSID set and REPLY.MSG present in INBOUND: BBSID.MSG there, of the BBS-ID block, the
/// message header and the text blocks; REPLY.MSG is then deleted. A text
/// whose block count needs more than the header's six digits raises 15.
void writeQwkReply(const RunContext& context, const Settings& settings);

}  // namespace qv
