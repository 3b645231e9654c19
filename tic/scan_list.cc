#include "tic/scan_list.h"

#include <set>
#include <string>

#include "board/area_walk.h"
#include "core/work_files.h"
#include "placement/moves.h"
#include "platform/primitives.h"
#include "tic/placement_orders.h"

namespace qv {
namespace {

void appendScanListLine(const std::string& SCANLIST, const std::string& path) {
  File list = File::open(SCANLIST, FileMode::append);
  list.writeLine(path);
  list.close();
}

// The host paths of the files this step placed, which no older-version
// deletion of a later ticket may take.
using PlacedFiles = std::set<std::string>;

// Once the file is in place, the older versions its ticket named go.
void deleteOlderVersions(const AreaEntry& area, const PlacementOrder& order,
                         const PlacedFiles& placed) {
  for (const std::string& drop : order.drops) {
    const std::string path = area.targetDirectory + drop;
    if (!placed.contains(hostPathOf(path))) deleteWhetherPresent(path);
  }
}

// The area's list in the inbound directory names its files in columns 1 to
// 12. A listed file that never arrived still gets its scan-list line; the
// move then places nothing. A noted order may name another source for the
// file and older versions to delete.
void placeAreaFiles(const RunContext& context, const AreaEntry& area, const std::string& SCANLIST,
                    const PlacementOrders& orders, PlacedFiles& placed) {
  const std::string listName = areaListName(area.tag);
  if (!hasContentElseDelete(listName)) return;
  File list = File::open(listName, FileMode::input);
  while (!list.atEnd()) {
    const std::string fileName = trimRight(leftPart(list.readLine(), 12));
    if (!area.isPassthrough()) appendScanListLine(SCANLIST, area.targetDirectory + fileName);
    const auto noted = orders.find({area.tag, fileName});
    const PlacementOrder order =
        noted == orders.end() ? PlacementOrder{fileName, {}} : noted->second;
    const std::string target = area.targetDirectory + fileName;
    if (moveIntoDirectory(context, order.source, area.targetDirectory, fileName)) {
      placed.insert(hostPathOf(target));
      deleteOlderVersions(area, order, placed);
    } else if (!order.drops.empty() && isExistingFile(target) && !isExistingFile(order.source)) {
      // Only a file that arrived has older versions noted: with its source
      // gone and the file in the directory, a run that stopped after the
      // move placed it, and the deletions that it did not get to follow.
      deleteOlderVersions(area, order, placed);
    }
  }
  list.close();
  moveIntoDirectory(context, listName, area.targetDirectory);
}

}  // namespace

void processScanList(const RunContext& context, const std::string& inbound,
                     const std::string& SCANLIST) {
  const ScopedDirectory here(inbound);
  const PlacementOrders orders = readPlacementOrders(context);
  PlacedFiles placed;
  forEachArea(context, [&](const AreaEntry& area) {
    placeAreaFiles(context, area, SCANLIST, orders, placed);
  });
  deletePlacementOrders(context);
}

}  // namespace qv
