// The mail program's outbound as FTS-5005 lays it out (the BinkleyTerm
// style): where a link's flow file and busy flag lie, and sending a file to a
// link by two lines of its flow file, written only while the board holds the
// link's busy flag.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ftn/address.h"
#include "ftn/link_table.h"
#include "platform/foreign_files.h"

namespace qv {

/// Where a link's files wait, relative to OUTBOUND, in small letters as the
/// mail program names them.
struct OutboundPlace {
  std::string
      zoneSuffix;  // "" in the board's own zone, else ".002": three hex digits, four above 4095
  std::string pointDirectory;  // "139c0003.pnt" for a point of 5020/3, else ""
  std::string baseName;        // net and node as four hex digits each, or a point as eight
};

OutboundPlace outboundPlace(const FtnAddress& link, std::uint16_t ownZone);

/// ".flo", ".hlo", ".clo", ".dlo" or ".ilo".
std::string_view flowExtension(Flavour flavour);

/// How long, in all, the sends of one run may wait for busy flags that
/// live processes hold; each wait spends from it.
struct BusyBudget {
  int millisecondsLeft = 0;
};

struct FlowSend {
  bool sent = false;  // false: the link stayed busy beyond the budget; nothing written
  /// The DOS paths of busy flags removed as stale: their process id names
  /// no running process (or this one, which holds none between sends).
  std::vector<std::string> staleFlagsRemoved;
};

/// One file to send and its ticket, by their full host paths.
struct FlowPair {
  std::string fileHostPath;
  std::string ticketHostPath;
};

/// Appends to the link's flow file (of its flavour; an existing one in any
/// letter case, else made in small letters) for each pair the line of the
/// file to send and the line "^" and its ticket (sent, then deleted by the
/// mail program), each ended by CR LF, all in one write, while holding the
/// link's busy flag: made exclusively, holding this process's id, removed
/// right after. A flag of any letter case counts. Directories on the way
/// are made when missing. A flag held by a live process (or holding no
/// process id) is waited for in steps of 100 ms while `budget` lasts. With
/// no pair, the flag is taken and given back alone: a stale one goes.
FlowSend appendFlowLines(const ForeignDirectory& outbound, std::uint16_t ownZone, const Link& link,
                         const std::vector<FlowPair>& pairs, BusyBudget& budget);

/// The same for one file and its ticket.
FlowSend appendFlowLines(const ForeignDirectory& outbound, std::uint16_t ownZone, const Link& link,
                         std::string_view fileHostPath, std::string_view ticketHostPath,
                         BusyBudget& budget);

/// The link's flow file (of its flavour, in any letter case) as it is now;
/// empty when there is none. Directories on the way are made when missing,
/// as for a send.
std::string flowFileText(const ForeignDirectory& outbound, std::uint16_t ownZone, const Link& link);

}  // namespace qv
