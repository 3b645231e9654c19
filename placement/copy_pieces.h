// The copy in pieces that the message file and the moves across drives share.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

/// At most this many bytes of a file are read and written at a time.
inline constexpr std::int64_t kCopyPieceSize = 32000;

/// Copies `length` bytes from the position of `sourceFile` to the position of
/// `targetFile`, both open in mode binary, in pieces of kCopyPieceSize.
void copyInPieces(int sourceFile, int targetFile, std::int64_t length);

}  // namespace qv
