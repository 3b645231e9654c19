// Packing the reply packet and moving files between directories.
#pragma once

#include <string_view>

#include "config/settings.h"

namespace qv {

/// Runs "PACKER BBSID.REP BBSID.MSG >NUL" through the command interpreter,
/// the names in capitals, when BBSID is set and BBSID.MSG holds bytes.
void packReply(const Settings& settings);

/// Moves `fileName` (trailing blanks dropped) from the current directory into
/// `directory` (ending with a backslash): rename on one drive, else a copy in
/// pieces of at most 32,000 bytes and a delete; an older target is replaced
/// whole. A missing or empty source places nothing (an empty one is deleted),
/// and a file that already lies in `directory` stays as it is.
void moveIntoDirectory(std::string_view fileName, std::string_view directory);

}  // namespace qv
