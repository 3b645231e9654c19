// Placing the received files and the area lists in the areas' directories.
#pragma once

#include <string>

#include "core/run_context.h"

namespace qv {

/// For every area of the table: moves each file its list names from the
/// inbound directory, and then the list from the work directory, into the
/// area's directory, appending the ordinary areas' new paths to SCANLIST.
/// Returns false when a file could not be placed and stays in the inbound
/// directory, so that the run's end tells the mail program.
bool processScanList(const RunContext& context, const std::string& inbound,
                     const std::string& SCANLIST);

}  // namespace qv
