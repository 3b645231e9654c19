// The inbound scan: every ticket in the inbound directory, one after another.
#pragma once

#include "board/area_table.h"
#include "board/settings.h"
#include "core/run_context.h"
#include "ftn/forwarding.h"
#include "tic/claimed_files.h"

namespace qv {

/// Processes every "*.TIC" in INBOUND, with INBOUND current while it does;
/// with no ticket, reports it and ends the run. With `forwarding` its link
/// table takes the senders of tickets, else QUORVANE.PWD where it exists,
/// and the text of each ticket taken for an area of its forwarding table is
/// noted for the forwarding of its file. The files its tickets took, as
/// their checks found them, for the placing.
CheckedFiles scanInbound(const RunContext& context, const Settings& settings,
                         const AreaTable& areas, const std::optional<Forwarding>& forwarding);

}  // namespace qv
