// Tickets that wait for their file: when a run first held each, noted in
// the start directory, where no received file can forge the note.
#pragma once

#include <map>
#include <string>

#include "core/run_context.h"
#include "platform/clock.h"

namespace qv {

/// Ticket name to the clock's reading when a run first held it.
using HeldTickets = std::map<std::string, ClockInstant>;

/// The note QUORVANE.HLD of the start directory, a line per ticket: the
/// instant as QUORVANE_CLOCK writes it, a blank, the ticket name. No note
/// gives no ticket; a line of another form is passed over.
HeldTickets readHeldTickets(const RunContext& context);

/// Writes the note anew, in one piece, with exactly these tickets; with none
/// it deletes the note.
void writeHeldTickets(const RunContext& context, const HeldTickets& tickets);

/// True when more than `days` whole days lie between `since` and `now`.
bool waitedLongerThan(const ClockInstant& since, const ClockInstant& now, int days);

}  // namespace qv
