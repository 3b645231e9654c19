#include "tic/scan_list.h"

#include <set>
#include <string>

#include "board/area_walk.h"
#include "core/work_directory.h"
#include "core/work_files.h"
#include "placement/moves.h"
#include "platform/name_lookup.h"
#include "platform/primitives.h"
#include "tic/handed_off.h"
#include "tic/placement_orders.h"
#include "tic/undo_note.h"

namespace qv {
namespace {

// The scan list stays open for the step, each line one write; it is closed
// before anything could replace or delete the file under it.
struct ScanList {
  const std::string& SCANLIST;
  std::string hostPath;
  File file;

  void append(const std::string& path) {
    if (!file.isOpen()) file = File::open(SCANLIST, FileMode::append);
    file.writeLine(path);
  }
  void closeBefore(const std::string& changedHostPath) {
    if (changedHostPath == hostPath) file.close();
  }
};

// The lines join a list that still waits there for a batch job, which
// imports both runs' files at once; a list already taken is gone by now.
void appendToTargetList(const std::string& listPath, const std::string& targetList) {
  if (hostPathOf(listPath) == hostPathOf(targetList)) return;
  File list = File::open(listPath, FileMode::binary);
  const std::string lines = list.readBytes(static_cast<std::size_t>(list.length()));
  list.close();
  File target = File::open(targetList, FileMode::append);
  target.writeText(lines);
  target.close();
  deleteMatching(listPath);
}

// The host paths of the files this step placed, which no older-version
// deletion of a later ticket may take.
using PlacedFiles = std::set<std::string>;

// Once the file is in place, the older versions its ticket named go.
void deleteOlderVersions(const AreaEntry& area, const PlacementOrder& order,
                         const PlacedFiles& placed, ScanList& scanList) {
  for (const std::string& drop : order.drops) {
    const std::string path = area.targetDirectory + drop;
    const std::string hostPath = hostPathOf(path);
    if (placed.contains(hostPath)) continue;
    scanList.closeBefore(hostPath);
    deleteWhetherPresent(path);
  }
}

// The area's list in the work directory names its files in columns 1 to
// 12. A listed file that never arrived still gets its scan-list line; the
// move then places nothing. A noted order may name another source for the
// file and older versions to delete.
void placeAreaFiles(const RunContext& context, const AreaEntry& area, ScanList& scanList,
                    const PlacementOrders& orders, PlacedFiles& placed) {
  const std::string listName = areaListName(area.tag);
  const std::string listPath = workFilePath(context, listName);
  if (!hasContentElseDelete(listPath)) return;
  // Until the list leaves the work directory the area is one step: a run
  // stopped inside it leaves the lengths of the scan list and of the list in
  // the target directory for the next run to cut back to, and that run
  // places the area again (files already moved are found moved).
  const std::string targetList = area.targetDirectory + listName;
  noteStepStart(context, listPath, {scanList.SCANLIST, targetList});
  File list = File::open(listPath, FileMode::input);
  while (!list.atEnd()) {
    const std::string fileName = trimRight(leftPart(list.readLine(), 12));
    const ScopedLookupCache oneLookPerName;
    if (!area.isPassthrough()) scanList.append(area.targetDirectory + fileName);
    const auto noted = orders.find({upperCaseAscii(area.tag), fileName});
    const PlacementOrder order =
        noted == orders.end() ? PlacementOrder{fileName, {}} : noted->second;
    const std::string target = area.targetDirectory + fileName;
    scanList.closeBefore(hostPathOf(target));
    if (moveIntoDirectory(context, order.source, area.targetDirectory, fileName)) {
      placed.insert(hostPathOf(target));
      deleteOlderVersions(area, order, placed, scanList);
    } else if (!order.drops.empty() && isExistingFile(target) && !isExistingFile(order.source)) {
      // Only a file that arrived has older versions noted: with its source
      // gone and the file in the directory, a run that stopped after the
      // move placed it, and the deletions that it did not get to follow.
      deleteOlderVersions(area, order, placed, scanList);
    }
  }
  list.close();
  scanList.closeBefore(hostPathOf(targetList));
  appendToTargetList(listPath, targetList);
}

}  // namespace

void processScanList(const RunContext& context, const std::string& inbound,
                     const std::string& SCANLIST) {
  const ScopedDirectory here(inbound);
  const PlacementOrders orders = readPlacementOrders(context);
  PlacedFiles placed;
  ScanList scanList{SCANLIST, {}, {}};
  try {
    scanList.hostPath = hostPathOf(SCANLIST);
  } catch (const DosError&) {
    // A path that leads nowhere fails where it is first written.
  }
  notePlacedLists(context);
  forEachArea(context, [&](const AreaEntry& area) {
    placeAreaFiles(context, area, scanList, orders, placed);
    noteStepDone(context);
  });
  scanList.file.close();
  deletePlacementOrders(context);
}

}  // namespace qv
