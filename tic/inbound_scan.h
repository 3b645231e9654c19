// The inbound scan: every ticket in the inbound directory, one after another.
#pragma once

#include "board/area_table.h"
#include "board/settings.h"
#include "core/run_context.h"

namespace qv {

/// Processes every "*.TIC" in INBOUND, with INBOUND current while it does;
/// with no ticket, reports it and ends the run.
void scanInbound(const RunContext& context, const Settings& settings, const AreaTable& areas);

}  // namespace qv
