#include "tic/scan_list.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "board/area_walk.h"
#include "core/error_log.h"
#include "core/work_directory.h"
#include "core/work_files.h"
#include "placement/moves.h"
#include "platform/name_lookup.h"
#include "platform/primitives.h"
#include "tic/handed_off.h"
#include "tic/placement_orders.h"
#include "tic/set_aside.h"
#include "tic/ticket.h"
#include "tic/undo_note.h"

namespace qv {
namespace {

// The scan list stays open for the step, each line one write; it is closed
// before anything could replace or delete the file under it.
struct ScanList {
  const std::string& SCANLIST;
  std::string hostPath;
  File file;

  void append(std::string_view path) {
    if (!file.isOpen()) file = File::open(SCANLIST, FileMode::append);
    file.writeLine(path);
  }
  void closeBefore(const std::string& changedHostPath) {
    if (changedHostPath == hostPath) file.close();
  }
};

// The lines of an area's list, gathered into writes of about this size: an
// area may list tens of thousands of files, and its lines are not held whole.
constexpr std::size_t kGatheredWrite = 64 * 1024;

// The lines of the files placed (all but the `unplaced` line numbers, in
// rising order) join a list that still waits there for a batch job, which
// imports both runs' files at once; a list already taken is gone by now.
void appendToTargetList(const std::string& listPath, const std::vector<std::size_t>& unplaced,
                        const std::string& targetList) {
  File list = File::open(listPath, FileMode::input);
  File target = File::open(targetList, FileMode::append);
  std::string gathered;
  gathered.reserve(kGatheredWrite);
  std::string line;
  auto skipped = unplaced.begin();
  for (std::size_t number = 0; !list.atEnd(); ++number) {
    list.readLineInto(line);
    if (skipped != unplaced.end() && *skipped == number) {
      ++skipped;
      continue;
    }
    gathered += line;
    gathered += "\r\n";
    if (gathered.size() >= kGatheredWrite) {
      target.writeText(gathered);
      gathered.clear();
    }
  }
  target.writeText(gathered);
  target.close();
  list.close();
  deleteMatching(listPath);
}

// The host paths of the files this step placed, which no older-version
// deletion of a later ticket may take. Only a file whose name is one of the
// orders' older versions could be such a deletion's target (one host file is
// one name in capitals), so only those are kept: the record grows with the
// older versions named, not with the files placed.
class PlacedFiles {
 public:
  explicit PlacedFiles(const PlacementOrders& orders) {
    for (const auto& [key, order] : orders)
      for (const std::string& drop : order.drops)
        dropNames_.insert(upperCaseAscii(drop.substr(drop.find_last_of(":\\") + 1)));
  }
  // The file `name`, placed as `target`; its host name is `name` in some
  // spelling, so the name alone tells whether it must be kept.
  void note(std::string_view name, const std::string& target) {
    if (dropNames_.contains(upperCaseAscii(name))) hostPaths_.insert(hostPathOf(target));
  }
  bool contains(const std::string& hostPath) const { return hostPaths_.contains(hostPath); }

 private:
  std::set<std::string> dropNames_;
  std::set<std::string> hostPaths_;
};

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

// The ticket whose file was not the one its check found when it was to be
// placed takes its own name again and is set aside from there.
void setAsideChangedFileTicket(const RunContext& context, const std::string& ticketName) {
  renameFile(renamedTicket(ticketName, kWorkNameExtension), ticketName);
  setAsideTicket(context, ticketName, "File changed while it was placed");
}

// Places one listed file; false when that failed. A failure is the file's
// own (a disk that refuses it, a directory that changed since the ticket was
// read): the file stays in the inbound directory, whatever a copy left half
// done goes, the error log names the operation and its path, and the run
// goes on with the other files.
// A file that a ticket of this run took is placed only as its check found
// it; else its ticket is set aside.
bool placeFile(const RunContext& context, const AreaEntry& area, const PlacementOrder& order,
               const std::string& fileName, const std::string& target, ScanList& scanList,
               PlacedFiles& placed, const std::optional<ClaimedFiles::Claim>& claim) {
  try {
    scanList.closeBefore(hostPathOf(target));
    const MoveOutcome outcome =
        claim ? placeCheckedFile(context, order.source, area.targetDirectory, fileName,
                                 claim->checked)
        : moveIntoDirectory(context, order.source, area.targetDirectory, fileName)
            ? MoveOutcome::placed
            : MoveOutcome::nothing;
    if (outcome == MoveOutcome::changed) {
      setAsideChangedFileTicket(context, std::string(claim->ticket));
      return false;
    }
    if (outcome == MoveOutcome::placed) {
      placed.note(fileName, target);
      deleteOlderVersions(area, order, placed, scanList);
    } else if (!order.drops.empty() && isExistingFile(target) && !isExistingFile(order.source)) {
      // Only a file that arrived has older versions noted: with its source
      // gone and the file in the directory, a run that stopped after the
      // move placed it, and the deletions that it did not get to follow.
      deleteOlderVersions(area, order, placed, scanList);
    }
    return true;
  } catch (const DosError& failure) {
    // Placed after all when the failure came after the move.
    if (!isExistingFile(order.source)) return true;
    abandonInterruptedMove(context, area.targetDirectory);
    writeErrorEntry(context, "File " + fileName + " of area " + area.tag +
                                 " left in the inbound directory: error " +
                                 std::to_string(failure.number()) + " in " + failure.what());
    return false;
  }
}

// The area's list in the work directory names its files in columns 1 to
// 12. A listed file that never arrived still gets its scan-list line; the
// move then places nothing. A noted order may name another source for the
// file and older versions to delete.
void placeAreaFiles(const RunContext& context, const AreaEntry& area, ScanList& scanList,
                    const PlacementOrders& orders, const ClaimedFiles& claimed, PlacedFiles& placed,
                    StepNote& note, const FilePlaced& filePlaced) {
  const std::string listName = areaListName(area.tag);
  const std::string listPath = workFilePath(context, listName);
  if (!hasContentElseDelete(listPath)) return;
  // Until the list leaves the work directory the area is one step: a run
  // stopped inside it leaves the lengths of the scan list and of the list in
  // the target directory for the next run to cut back to, and that run
  // places the area again (files already moved are found moved).
  const std::string targetList = area.targetDirectory + listName;
  note.start(listPath, hostEntryIdentity(listPath),
             {appendedFile(scanList.SCANLIST, &scanList.file), appendedFile(targetList)});
  // Each name is asked of the host once while the area's files are placed:
  // a file that appears from outside meanwhile is seen at the next area.
  const ScopedLookupCache oneLookPerName;
  File list = File::open(listPath, FileMode::input);
  const std::string orderTag = upperCaseAscii(area.tag);
  std::vector<std::size_t> unplaced;  // line numbers of the files that stay
  std::string line;
  std::string target;  // the file's path in the target directory
  for (std::size_t number = 0; !list.atEnd(); ++number) {
    list.readLineInto(line);
    const std::string fileName = trimRight(leftPart(line, 12));
    const auto noted = orders.find({orderTag, fileName});
    const PlacementOrder order =
        noted == orders.end() ? PlacementOrder{fileName, {}} : noted->second;
    target.assign(area.targetDirectory).append(fileName);
    if (!placeFile(context, area, order, fileName, target, scanList, placed,
                   claimed.find(upperCaseAscii(order.source)))) {
      unplaced.push_back(number);
      continue;
    }
    if (!area.isPassthrough()) scanList.append(target);
    if (filePlaced && !isExistingFile(order.source) && isExistingFile(target))
      filePlaced(area, fileName, target);
  }
  list.close();
  scanList.closeBefore(hostPathOf(targetList));
  appendToTargetList(listPath, unplaced, targetList);
}

}  // namespace

void processScanList(const RunContext& context, const std::string& inbound,
                     const std::string& SCANLIST, const ClaimedFiles& claimed,
                     const FilePlaced& filePlaced) {
  const ScopedDirectory here(inbound);
  const PlacementOrders orders = readPlacementOrders(context);
  PlacedFiles placed(orders);
  ScanList scanList{SCANLIST, {}, {}};
  try {
    scanList.hostPath = hostPathOf(SCANLIST);
  } catch (const DosError&) {
    // A path that leads nowhere fails where it is first written.
  }
  notePlacedLists(context);
  StepNote note(context);
  forEachArea(context, [&](const AreaEntry& area) {
    placeAreaFiles(context, area, scanList, orders, claimed, placed, note, filePlaced);
  });
  note.finish();
  scanList.file.close();
  deletePlacementOrders(context);
}

}  // namespace qv
