// What start-up hands the run for passing received files on to the board's
// links: present only on a board with the link table QUORVANE.LNK.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "board/area_table.h"
#include "board/findings.h"
#include "board/settings.h"
#include "core/run_context.h"
#include "ftn/address.h"
#include "ftn/forward_table.h"
#include "ftn/ftn_settings.h"
#include "ftn/link_table.h"

namespace qv {

struct Forwarding {
  FtnAddress address;    // ADDRESS, the board's own
  std::string outbound;  // OUTBOUND: binkd's outbound of the board's zone, a full DOS path
  std::string ticout;    // TICOUT: where outgoing tickets wait, a full DOS path that exists
  LinkTable links;       // QUORVANE.LNK
  ForwardTable areas;    // QUORVANE.FWD; not present when the board has none
};

/// The report of a board with both tables of senders.
inline constexpr const char* kBothSenderTables = "Use QUORVANE.LNK or QUORVANE.PWD, not both.";

/// Judges ADDRESS, OUTBOUND and TICOUT, with `linksPresent` telling whether
/// QUORVANE.LNK exists: the first improper text, else the directories they
/// name, which may not be, hold or lie in the inbound, an area's directory,
/// the start directory, QVWORK, WCDIR or QWKDIR (OUTBOUND's siblings of
/// other zones included), compared as the host resolves them, letter case
/// aside; then a board with both QUORVANE.LNK and QUORVANE.PWD. Each a
/// problem at its setting's line. The settings as judged.
FtnSettings judgeForwardingSettings(const RunContext& context, const Settings& settings,
                                    const AreaTable& areas, bool linksPresent,
                                    BoardFindings& findings, const SettingLines& lines);

/// After the settings and directories are judged: reads QUORVANE.LNK and
/// QUORVANE.FWD and judges ADDRESS, OUTBOUND and TICOUT. Without the link
/// table and these settings nothing; any problem ends start-up with its
/// report. TICOUT is made when missing.
std::optional<Forwarding> startForwarding(const RunContext& context, const Settings& settings,
                                          const AreaTable& areas);

/// Why the link table refuses a ticket for the area `tag` from `from` with
/// the password `password`: a sender that is not a link, a wrong password,
/// or, for an area of QUORVANE.FWD, a sender that is not one of its links.
/// Empty when the ticket is taken. The text never holds a password.
std::string linkSenderProblem(const Forwarding& forwarding, std::string_view tag,
                              std::string_view from, std::string_view password);

}  // namespace qv
