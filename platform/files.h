// The file table: numbers 1 to 20, each naming one open file or the console
// device "CONS:" from openFile to closeFile. Writes go to the host at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_error.h"

namespace qv {

enum class FileMode { input, output, append, binary };

inline constexpr int kFirstFileNumber = 1;
inline constexpr int kLastFileNumber = 20;

/// Opens `name` (a DOS path, letters a-z folded) in `mode` under `fileNumber`.
/// input: must exist (53). output: created or emptied. append: created, or
/// written from the first Ctrl-Z of its last 256 bytes, else from its end.
/// binary: read-write from 0, created with length 0; read-only files open for
/// reading only. "CONS:" is the console (mode output only, else 54).
/// Raises 55 for a number already open, 64 for an empty or wildcard name,
/// 76 for a missing directory of the path, 75 for refused access.
void openFile(std::string_view name, FileMode mode, int fileNumber,
              const Where& where = Where::current());
/// A number that is not open is ignored.
void closeFile(int fileNumber);
/// Closes every open number (the end of a run, the hand-off).
void closeAllFiles();

/// Current length in bytes; the position stays.
std::int64_t fileLength(int fileNumber, const Where& where = Where::current());
/// input: no byte left or the next is Ctrl-Z. binary: the last readBytes was
/// short. output and append raise 54.
bool endOfFile(int fileNumber, const Where& where = Where::current());
/// The next line without its end: CR ends it (an LF right after is skipped),
/// Ctrl-Z ends the file unconsumed. Nothing left raises 62; a line over the
/// text limit raises 15; a file not in mode input raises 54.
std::string readLine(int fileNumber, const Where& where = Where::current());

void writeText(int fileNumber, std::string_view text, const Where& where = Where::current());
/// writeText then endLine in one host write, so a stop between calls leaves no half line.
void writeLine(int fileNumber, std::string_view text, const Where& where = Where::current());
/// n spaces, n taken modulo 256.
void writeSpaces(int fileNumber, long n, const Where& where = Where::current());
/// Pads so that the next byte lands in the 1-based column; when the line is
/// already past it, CR LF first. Columns outside 1 to 256 count as 1.
void tabTo(int fileNumber, int column, const Where& where = Where::current());
void endLine(int fileNumber, const Where& where = Where::current());
/// numberText and one space.
void writeNumber(int fileNumber, double number, int digits, const Where& where = Where::current());

/// Mode binary only: up to n bytes from the position, fewer at the end.
std::string readBytes(int fileNumber, std::size_t n, const Where& where = Where::current());
/// Mode binary only: the bytes at the position, extending the file.
void writeBytes(int fileNumber, std::string_view bytes, const Where& where = Where::current());
/// 0-based; negative raises 63.
void seekTo(int fileNumber, std::int64_t offset, const Where& where = Where::current());

}  // namespace qv
