// Packing the reply packet and moving files between directories.
#pragma once

#include <string_view>

#include "config/settings.h"

namespace qv {

/// Runs "PACKER BBSID.REP BBSID.MSG >NUL" through the command interpreter.
void packReply(const Settings& settings);

/// Moves `fileName` (trailing blanks dropped) from the current directory into
/// `directory` (ending with a backslash): rename on one drive, else a copy in
/// pieces of at most 32,000 bytes and a delete. A missing or empty source
/// places nothing.
void moveIntoDirectory(std::string_view fileName, std::string_view directory);

}  // namespace qv
