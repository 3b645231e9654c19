// Placing the received files and the area lists in the areas' directories.
#pragma once

#include <string>

#include "core/run_context.h"
#include "tic/claimed_files.h"

namespace qv {

/// For every area of the table: moves each file its list names from the
/// inbound directory, and then the list from the work directory, into the
/// area's directory, appending the ordinary areas' new paths to SCANLIST.
/// A file in `claimed` is placed only as its ticket's check found it; when
/// it changed, it stays in the inbound directory, is left out of the lists,
/// and its ticket is set aside ("File changed while it was placed").
void processScanList(const RunContext& context, const std::string& inbound,
                     const std::string& SCANLIST, const ClaimedFiles& claimed);

}  // namespace qv
