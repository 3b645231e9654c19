// The inbound scan: every ticket in the inbound directory, one after another.
#pragma once

#include "board/area_table.h"
#include "board/settings.h"
#include "core/run_context.h"
#include "tic/claimed_files.h"

namespace qv {

/// Processes every "*.TIC" in INBOUND, with INBOUND current while it does;
/// with no ticket, reports it and ends the run. The files its tickets took,
/// for the placing.
ClaimedFiles scanInbound(const RunContext& context, const Settings& settings,
                         const AreaTable& areas);

}  // namespace qv
