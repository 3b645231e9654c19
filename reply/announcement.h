// The announcement message text REPLY.MSG, made from TEMP.MSG.
#pragma once

#include "board/settings.h"
#include "core/run_context.h"

namespace qv {

/// With BBSID set and TEMP.MSG in INBOUND holding entries: REPLY.MSG there,
/// lines ended by 0xE3 and filled with spaces to whole blocks of
/// kQwkBlockSize.
void composeAnnouncement(const RunContext& context, const Settings& settings);

}  // namespace qv
