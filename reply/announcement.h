// The announcement message text REPLY.MSG, made from TEMP.MSG.
#pragma once

#include <cstdint>

#include "board/settings.h"
#include "core/run_context.h"

namespace qv {

/// The QWK format's block: the BBS-ID block, the header and every piece of
/// the message text are this long.
inline constexpr std::int64_t kQwkBlockSize = 128;

/// With BBSID set and TEMP.MSG in INBOUND holding entries: REPLY.MSG there, lines ended by 0xE3
/// and filled with spaces to whole blocks of kQwkBlockSize.
void composeAnnouncement(const RunContext& context, const Settings& settings);

}  // namespace qv
