#include "placement/copy_pieces.h"

#include <algorithm>

#include "platform/primitives.h"

namespace qv {

void copyInPieces(File& source, File& target, std::int64_t length) {
  // Counting down the length taken at the start ends the copy even when the
  // source comes back short.
  for (std::int64_t remaining = length; remaining > 0; remaining -= kCopyPieceSize) {
    const auto pieceSize = static_cast<std::size_t>(std::min(remaining, kCopyPieceSize));
    target.writeBytes(source.readBytes(pieceSize));
  }
}

}  // namespace qv
