// The copy in pieces of the QWK message file.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/files.h"

namespace qv {

/// At most this many bytes of a file are read and written at a time.
inline constexpr std::int64_t kCopyPieceSize = 32000;

/// Copies `length` bytes from the position of `source` to the position of
/// `target`, both open in mode binary, in pieces of kCopyPieceSize.
void copyInPieces(File& source, File& target, std::int64_t length);

}  // namespace qv
