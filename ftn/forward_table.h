// The forwarding table QUORVANE.FWD: for each area, the links that carry it.
#pragma once

#include <string>
#include <vector>

#include "board/area_table.h"
#include "core/run_context.h"
#include "ftn/address.h"
#include "ftn/link_table.h"

namespace qv {

struct ForwardArea {
  std::string tag;                // as QUORVANE.BBS spells it
  std::vector<FtnAddress> links;  // in the order given, each once, each in QUORVANE.LNK
};

struct ForwardTable {
  bool present = false;  // QUORVANE.FWD exists
  std::vector<ForwardArea> areas;

  /// The area of that tag, byte for byte as the area table finds one;
  /// nullptr for an area without links.
  const ForwardArea* find(std::string_view tag) const;
};

struct ForwardTableReading {
  ForwardTable table;
  std::vector<std::string> problems;  // "QUORVANE.FWD line N: REASON", in line order
};

/// The table from its lines (line 1 first), with the line rules of
/// QUORVANE.LNK: a tag, then at least one link address. A tag that
/// QUORVANE.BBS lacks or that an earlier line gave, a line without an
/// address, an address that does not parse, one not in QUORVANE.LNK, and
/// one given twice on a line are named in problems, and their line is left
/// out.
ForwardTableReading parseForwardTable(const std::vector<std::string>& lines, const LinkTable& links,
                                      const AreaTable& areas);

/// Reads QUORVANE.FWD of the start directory when it exists; without it the
/// table is not present and has no problem.
ForwardTableReading readForwardTable(const RunContext& context, const LinkTable& links,
                                     const AreaTable& areas);

}  // namespace qv
