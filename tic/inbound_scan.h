// The inbound scan: every ticket in the inbound directory, one after another.
#pragma once

#include "board/settings.h"
#include "core/run_context.h"

namespace qv {

/// Makes INBOUND current, processes every "*.TIC" there and leaves INBOUND
/// current; with no ticket, reports it and ends the run.
void scanInbound(const RunContext& context, const Settings& settings);

}  // namespace qv
