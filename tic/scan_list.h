// Placing the received files and the area lists in the areas' directories.
#pragma once

#include <functional>
#include <string>

#include "board/area_table.h"
#include "core/run_context.h"
#include "tic/claimed_files.h"

namespace qv {

/// For every area of `areas`, in their order: moves each file its list names from the
/// inbound directory, and then the list from the work directory, into the
/// area's directory, appending the ordinary areas' new paths to SCANLIST.
/// A file in `claimed` is placed only as its ticket's check found it; when
/// it changed, it stays in the inbound directory, is left out of the lists,
/// and its ticket is set aside ("File changed while it was placed").
/// `placed` hears of each file in its area's directory (the area, the file's
/// name and its DOS path there) once it is placed, whether by this run or,
/// when the area's placing is done again, by a run stopped inside it.
using FilePlaced = std::function<void(const AreaEntry& area, const std::string& fileName,
                                      const std::string& target)>;
void processScanList(const RunContext& context, const AreaTable& areas, const std::string& inbound,
                     const std::string& SCANLIST, const CheckedFiles& claimed,
                     const FilePlaced& placed = {});

}  // namespace qv
