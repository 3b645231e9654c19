// What a ticket asks of the placing of its file beyond the plain move: a
// source under another name (a second copy of the name that the mail
// program kept) and older versions to delete once the file is in place.
// Noted in the start directory, where no received file can forge it, so
// that a run that stops before placing leaves the orders to the next run.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "board/area_table.h"
#include "core/run_context.h"

namespace qv {

struct PlacementOrder {
  std::string source;              // the file in the inbound directory to place
  std::vector<std::string> drops;  // names in the area's directory to delete after
};

/// Area tag and file name to the order of the ticket noted last for them.
using PlacementOrders = std::map<std::pair<std::string, std::string>, PlacementOrder>;

/// Whether the note QUORVANE.PLC exists, asked once per scan.
bool hasPlacementOrders(const RunContext& context);

/// Appends one ticket's order to QUORVANE.PLC in one piece when it asks for
/// more than the plain move or when the note already holds orders
/// (`noteExists`, which a written order sets), whose order for the same tag
/// and file this one then replaces.
void notePlacementOrder(const RunContext& context, const std::string& tag, const std::string& file,
                        const PlacementOrder& order, bool& noteExists);

/// The noted orders that ask for more than the plain move of the file
/// under its own name, and in `placedTargets` the DOS paths that
/// notePlacedTarget noted; none without a note.
PlacementOrders readPlacementOrders(const RunContext& context,
                                    std::vector<std::string>& placedTargets);

/// Notes in QUORVANE.PLC that the placing put a file at `target` (a DOS
/// path), so that a run which finishes a stopped placing deletes it as no
/// older version.
void notePlacedTarget(const RunContext& context, const std::string& target);

/// Deletes the note once the files are placed.
void deletePlacementOrders(const RunContext& context);

/// Why a Replaces pattern is refused, in words that never quote it; empty
/// when it is a plain DOS file name, "*" and "?" allowed, whose name part is
/// not wildcards alone.
std::string replacesProblem(const std::string& pattern);

/// The files of `directory` (with its backslash) that `pattern` matches,
/// in name order: plain DOS names only, never `file`, a list file of the
/// area table or one of the program's own QUORVANE.* files. Ends a directory
/// search in progress.
std::vector<std::string> filesToReplace(const AreaTable& areas, const std::string& directory,
                                        const std::string& pattern, const std::string& file);

}  // namespace qv
