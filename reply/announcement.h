// The announcement message text REPLY.MSG, made from TEMP.MSG.
#pragma once

#include "config/settings.h"
#include "driver/run_context.h"

namespace qv {

/// With BBSID set and TEMP.MSG holding entries: REPLY.MSG, lines ended by 0xE3
/// and filled with spaces to whole 128-byte blocks.
void composeAnnouncement(const RunContext& context, const Settings& settings);

}  // namespace qv
