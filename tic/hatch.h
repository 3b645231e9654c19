// Files the board itself hatches into a file echo. Each waits in a directory
// of its own in QVWORK\HATCHES, which no caller's file can reach: a copy of
// the operator's file under its name and its ticket HATCH.TIC, until a run
// has taken the ticket and placed the file. A scan takes them first, each
// from its own directory; no name in the inbound directory leads to them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/run_context.h"

namespace qv {

inline constexpr const char* kHatchTicketName = "HATCH.TIC";

/// A hatch as the operator asked for it, judged: `tag` as the area table
/// has it, `file` the DOS name in capitals, `desc` in code page 437,
/// `replaces` in capitals (empty: none), `address` the board's as tickets
/// write it.
struct Hatch {
  std::string tag;
  std::string hostFile;  // the operator's file, a host path
  std::string file;
  std::string desc;
  std::string replaces;
  std::string address;
};

/// The hatch's ticket, each line ended by CR LF: Area, File, Desc, Replaces
/// (when given), Origin and From (the board's address), Size, Crc (eight
/// upper-case hexadecimal digits) and Created.
std::string hatchTicketText(const RunContext& context, const Hatch& hatch, std::int64_t size,
                            std::uint32_t crc);

/// Makes the hatch in the first empty directory of QVWORK\HATCHES, else in
/// a new one: the operator's file is copied in, then the ticket is written
/// whole under a work name beside the directories and renamed into its
/// place, so that a stop leaves no ticket of a file not yet whole.
void makeHatch(const RunContext& context, const Hatch& hatch);

/// The full paths of the directories whose ticket waits for a scan, in
/// their order.
std::vector<std::string> waitingHatches(const RunContext& context);

/// After the placing: a hatch whose ticket has its work name and whose file
/// has gone leaves its directory empty for the next one, and a copy that a
/// stopped hatch left without its ticket goes. A ticket set aside, and a
/// file that could not be placed, stay for the operator.
void clearDoneHatches(const RunContext& context);

}  // namespace qv
