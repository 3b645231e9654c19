// The QWK reply message file BBSID.MSG.
#pragma once

#include "config/settings.h"

namespace qv {

/// With BBSID set and REPLY.MSG present: BBSID.MSG of the BBS-ID block, the
/// message header and the text blocks.
void writeQwkReply(const Settings& settings);

}  // namespace qv
