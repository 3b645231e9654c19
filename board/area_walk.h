// How every reader of the area table QUORVANE.BBS finds it, walks its areas
// and enters an area's target directory.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "board/area_table.h"
#include "board/table_lines.h"
#include "core/run_context.h"
#include "core/work_files.h"

namespace qv {

/// The table's full path: the start directory and QUORVANE.BBS joined by one
/// backslash, none at a drive's root. Reaches the table from any current
/// directory.
std::string areaTablePath(const RunContext& context);

/// Words 1 to 4 of a split line as an area; missing words stay empty.
AreaEntry areaEntryFromWords(const std::vector<std::string>& words);

/// The directory to enter for an area: its target directory without the
/// closing backslash. A drive's root ("C:\") is kept whole, since cutting it
/// to "C:" would name the drive's current directory instead of its root.
/// A one-character target gives empty text.
std::string targetDirectoryPath(const AreaEntry& area);

/// Opens the table by its full path, splits every line
/// that isSkippedTableLine passes (splitWords, 10 words, a space) and hands
/// the words and the line's number (from 1, every line counted) to `visit`
/// in file order, then closes the table. A missing table raises 53. `visit`
/// may change drives and directories.
void forEachAreaLine(
    const RunContext& context,
    const std::function<void(const std::vector<std::string>& words, int line)>& visit);

/// forEachAreaLine with each line's words taken as an AreaEntry.
void forEachArea(const RunContext& context,
                 const std::function<void(const AreaEntry& area)>& visit);

}  // namespace qv
