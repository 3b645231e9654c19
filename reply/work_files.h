// The file composites the reply steps and the placing of files share.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

/// The presence test: opens `name` in mode binary (which creates a missing
/// file), takes its length and closes it. True when the file holds bytes;
/// otherwise the file, missing or empty, is deleted so that nothing is left.
bool hasContentElseDelete(std::string_view name);

/// Deletes `name` whether it exists or not (the open makes sure it does).
void deleteWhetherPresent(std::string_view name);

/// At most this many bytes of a file are read and written at a time.
inline constexpr std::int64_t kCopyPieceSize = 32000;

/// Copies `length` bytes from the position of `sourceFile` to the position of
/// `targetFile`, both open in mode binary, in pieces of kCopyPieceSize.
void copyInPieces(int sourceFile, int targetFile, std::int64_t length);

}  // namespace qv
