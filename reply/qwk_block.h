// The QWK format's unit, shared by the message text and the message file.
#pragma once

#include <cstdint>

namespace qv {

/// The BBS-ID block, the header and every piece of the message text are this
/// long.
inline constexpr std::int64_t kQwkBlockSize = 128;

}  // namespace qv
