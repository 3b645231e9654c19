// The announcement of a received file: a PASS.MSG line for a passthrough
// area, else a TEMP.MSG entry and, with BULL set, a bulletin entry.
#pragma once

#include <string>
#include <string_view>

#include "core/run_context.h"
#include "platform/files.h"
#include "tic/receipt.h"
#include "tic/ticket.h"

namespace qv {

/// How far the announcements have got. The bulletin is begun anew, with
/// its header, at the first ordinary ticket of a run, unless entries of
/// earlier runs still wait in TEMP.MSG for a batch job: then it goes on from
/// them. The bulletin and TEMP.MSG stay open from their first entry until
/// closeBulletin (with `keepOpen`); each entry is one write either way.
struct AnnounceState {
  bool keepOpen = true;
  bool earlierEntries = false;  // TEMP.MSG held entries when the run began
  bool begun = false;
  int pageLines = 0;  // lines since the last "@PAUSE@", counted 3 per entry
  File bulletin;
  File messageText;
  // The entry being composed, and the bulletin's with its header or pause
  // prompt; their buffers are reused from ticket to ticket.
  std::string entry;
  TextLines bulletinEntry;
};

/// Before the first ticket: notes whether TEMP.MSG holds entries that no
/// batch job has taken; then the bulletin that shows them goes on, its
/// closing block cut off again and its paging counted on.
void resumeAnnouncements(const RunContext& context, const std::string& BULL, AnnounceState& state);

/// Announces one ticket. `firstOfRun` (the first ticket processed in this
/// run) makes PASS.MSG anew and keeps the empty line off the front of its
/// TEMP.MSG entry, unless TEMP.MSG holds entries of earlier runs. Both files lie in the work
/// directory.
void announceTicket(const RunContext& context, const std::string& BULL, const Ticket& ticket,
                    const std::string& sizeNote, bool firstOfRun, const ResolvedArea& area,
                    AnnounceState& state);

/// The pause prompt's line, without its line end.
inline constexpr std::string_view kPausePrompt = "@PAUSE@";

/// The closing block that ends the bulletin of every run, in one piece.
std::string bulletinClosingBlock(const RunContext& context);

/// The bulletin's header, as a bulletin begun anew starts with it.
std::string bulletinHeader();

/// Lays one entry's lines onto `out` as the bulletin shows them: after the
/// header while the bulletin is not `begun`, else followed by a pause prompt
/// once the page is full; `begun` and `pageLines` go on from there.
void layOutBulletinEntry(TextLines& out, std::string_view entry, bool& begun, int& pageLines);

/// With BULL set, appends the closing block to the bulletin, whether or not
/// this run wrote an entry; with BULL empty does nothing. Closes both files.
void closeBulletin(const RunContext& context, const std::string& BULL, AnnounceState& state);

}  // namespace qv
