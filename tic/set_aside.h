// Setting a ticket aside: it takes a name that no run processes again and
// stays in the inbound directory for the operator, its file as it is.
#pragma once

#include <string>

#include "core/run_context.h"

namespace qv {

/// With the inbound directory current: renames the ticket `ticketName` to
/// the first free of X.BAD, X.B01 to X.B99 (or leaves it when none is free),
/// writes the error-log entry with `reason` and shows the ticket's row.
void setAsideTicket(const RunContext& context, const std::string& ticketName,
                    const std::string& reason);

}  // namespace qv
