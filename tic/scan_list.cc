#include "tic/scan_list.h"

#include <string>

#include "board/area_walk.h"
#include "board/passthrough.h"
#include "placement/moves.h"
#include "platform/primitives.h"

namespace qv {
namespace {

void appendScanListLine(const std::string& SCANLIST, const std::string& path) {
  File list = File::open(SCANLIST, FileMode::append);
  list.writeLine(path);
  list.close();
}

// The area's list in the inbound directory names its files in columns 1 to
// 12. A listed file that never arrived still gets its scan-list line; the
// move then places nothing.
void placeAreaFiles(const RunContext& context, const AreaEntry& area, const std::string& SCANLIST) {
  const std::string listName = area.tag + ".BBS";
  if (!hasContentElseDelete(listName)) return;
  File list = File::open(listName, FileMode::input);
  while (!list.atEnd()) {
    const std::string fileName = trimRight(leftPart(list.readLine(), 12));
    if (!isPassthrough(area)) appendScanListLine(SCANLIST, area.targetDirectory + fileName);
    moveIntoDirectory(context, fileName, area.targetDirectory);
  }
  list.close();
  moveIntoDirectory(context, listName, area.targetDirectory);
}

}  // namespace

void processScanList(const RunContext& context, const std::string& SCANLIST) {
  forEachArea(context, [&](const AreaEntry& area) { placeAreaFiles(context, area, SCANLIST); });
}

}  // namespace qv
