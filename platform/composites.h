// The compositions of primitives that several steps rely on: asking whether a
// file is there and has content, and deleting what may or may not be there.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos_error.h"

namespace qv {

/// The presence test: the length of the file `name` (links followed), 0 for
/// a missing or empty file, a directory or a link that leads nowhere.
/// Nothing is opened or created to find out.
std::int64_t presentLength(std::string_view name, const Where& where = Where::current());

/// The presence test for a file that must not stay behind empty: true when
/// it holds bytes; otherwise an empty file (or a link that leads nowhere) is
/// deleted.
bool hasContentElseDelete(std::string_view name, const Where& where = Where::current());

/// True when `name` is an existing normal file; nothing is created to find
/// out, so an empty file and a missing one stay as they are.
bool isExistingFile(std::string_view name, const Where& where = Where::current());

/// The length of the existing normal file `name`, or -1 when there is none;
/// nothing is created to find out.
std::int64_t existingLength(std::string_view name, const Where& where = Where::current());

/// Gives `name` back the length that existingLength took earlier: a longer
/// file is cut to it, and -1 deletes the file. A file that is shorter (or
/// missing while a length was taken) stays as it is; whoever cuts back makes
/// such a file anew.
void cutBackTo(std::string_view name, std::int64_t length, const Where& where = Where::current());

/// Deletes the file `name` whether it exists or not. Nothing is created to
/// find out (a stop in between would leave it behind), and a directory search
/// in progress goes on undisturbed.
void deleteWhetherPresent(std::string_view name, const Where& where = Where::current());

}  // namespace qv
