// The announcement of a received file: a PASS.MSG line for a passthrough
// area, else a TEMP.MSG entry and, with BULL set, a bulletin entry.
#pragma once

#include <string>

#include "core/run_context.h"
#include "platform/files.h"
#include "tic/receipt.h"
#include "tic/ticket.h"

namespace qv {

/// How far the run's announcements have got. The bulletin is begun anew,
/// with its header, at the first ordinary ticket of the run. The bulletin
/// and TEMP.MSG stay open from their first entry until closeBulletin (with
/// `keepOpen`); each entry is one write either way.
struct AnnounceState {
  bool keepOpen = true;
  bool begun = false;
  int pageLines = 0;  // lines since the last "@PAUSE@", counted 3 per entry
  File bulletin;
  File messageText;
};

/// Announces one ticket. `firstOfRun` (the first ticket processed in this
/// run) makes PASS.MSG anew and keeps the empty line off the front of its
/// TEMP.MSG entry. Both files lie in the work directory.
void announceTicket(const RunContext& context, const std::string& BULL, const Ticket& ticket,
                    const std::string& sizeNote, bool firstOfRun, const ResolvedArea& area,
                    AnnounceState& state);

/// With BULL set, appends the closing block to the bulletin, whether or not
/// this run wrote an entry; with BULL empty does nothing. Closes both files.
void closeBulletin(const RunContext& context, const std::string& BULL, AnnounceState& state);

}  // namespace qv
