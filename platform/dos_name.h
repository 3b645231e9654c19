// What DOS takes as the name of one file or directory.
#pragma once

#include <string_view>

namespace qv {

/// True for a plain DOS file name of the current directory: a name part of
/// 1 to 8 and an optional extension of 1 to 3 characters that DOS allows in
/// names, no path, drive, wildcard, blank or control byte, and no device
/// name of DOS or of DOSBox (CON, NUL, LPT1, EMMXXXX0 and the others).
bool isPlainDosName(std::string_view name);

}  // namespace qv
