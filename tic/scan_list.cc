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
#include "tic/undo_note.h"
#include "tic/unplaced.h"

namespace qv {
namespace {

// The lines of an area's list, gathered into writes of about this size: an
// area may list tens of thousands of files, and its lines are not held whole.
constexpr std::size_t kGatheredWrite = 64 * 1024;

// The scan list stays open for the step. An area's lines are gathered and
// written at its end, before the step of the area ends (a stop in between
// cuts them back with the rest), in writes of whole lines; the file is
// closed, its lines written, before anything could replace or delete it.
struct ScanList {
  const std::string& SCANLIST;
  std::string hostPath;
  File file;
  std::string gathered;

  void append(std::string_view path) {
    gathered += path;
    gathered += "\r\n";
    if (gathered.size() >= kGatheredWrite) write();
  }
  void write() {
    if (gathered.empty()) return;
    if (!file.isOpen()) file = File::open(SCANLIST, FileMode::append);
    file.writeText(gathered);
    gathered.clear();
  }
  void closeBefore(const std::string& changedHostPath) {
    if (changedHostPath != hostPath) return;
    write();
    file.close();
  }
};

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

// The list goes into the target directory. Where no list waits there and
// every file it names was placed, its lines are the target list's lines: on
// one file system it takes its place whole by a rename, which also ends the
// area's step at once. Otherwise its lines are copied, as into a waiting
// list; so too into a list that another program has put there meanwhile.
void placeList(const std::string& listPath, const std::vector<std::size_t>& unplaced,
               const std::string& targetList, bool listWaits) {
  if (!listWaits && unplaced.empty()) {
    try {
      if (renameOnHostFileSystem(listPath, targetList)) return;
    } catch (const DosError& failure) {
      if (failure.number() != kFileAlreadyExists) throw;
    }
  }
  appendToTargetList(listPath, unplaced, targetList);
}

// The host paths of the files this placing placed, and a stopped placing
// that it finishes, which no older-version deletion of a later ticket may
// take. Only a file whose name is one of the orders' older versions could be
// such a deletion's target (one host file is one name in capitals), so only
// those are kept, and noted in QUORVANE.PLC for a run that finishes this
// placing: the record grows with the older versions named, not with the
// files placed.
class PlacedFiles {
 public:
  PlacedFiles(const RunContext& context, const PlacementOrders& orders,
              const std::vector<std::string>& placedTargets)
      : context_(context) {
    for (const auto& [key, order] : orders)
      for (const std::string& drop : order.drops)
        dropNames_.insert(upperCaseAscii(drop.substr(drop.find_last_of(":\\") + 1)));
    for (const std::string& target : placedTargets) {
      try {
        hostPaths_.insert(hostPathOf(target));
      } catch (const DosError&) {
        // A directory gone since holds no file to keep.
      }
    }
  }
  // Whether the file `name` must be kept once placed; its host name is
  // `name` in some spelling, so the name alone tells.
  bool mayBeDropped(std::string_view name) const {
    return dropNames_.contains(upperCaseAscii(name));
  }
  // The file `name`, placed as `target`.
  void note(std::string_view name, const std::string& target) {
    if (!mayBeDropped(name) || !hostPaths_.insert(hostPathOf(target)).second) return;
    notePlacedTarget(context_, target);
  }
  bool contains(const std::string& hostPath) const { return hostPaths_.contains(hostPath); }

 private:
  const RunContext& context_;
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

// Places one listed file; false when that failed. A failure is the file's
// own (a disk that refuses it, a directory that changed since the ticket was
// read): the file stays in the inbound directory, whatever a copy left half
// done goes, the error log names the operation and its path, the file is
// noted as not placed, and the run goes on with the other files.
// A file that a ticket of this run took is placed only as its check found
// it; else it is noted as not placed, for its ticket to be set aside.
bool placeFile(const RunContext& context, const AreaEntry& area, const PlacementOrder& order,
               const std::string& fileName, const std::string& target, ScanList& scanList,
               PlacedFiles& placed, const std::optional<CheckedFiles::Claim>& claim) {
  try {
    scanList.closeBefore(hostPathOf(target));
    // A file that a stopped run had already moved is gone from the inbound:
    // the placing that run began is finished below, as without a check.
    const bool checked =
        claim && !(claim->byStoppedRun && inspectEntry(order.source).kind == EntryKind::missing);
    const MoveOutcome outcome =
        checked ? placeCheckedFile(context, order.source, area.targetDirectory, fileName,
                                   claim->checked)
        : moveIntoDirectory(context, order.source, area.targetDirectory, fileName)
            ? MoveOutcome::placed
            : MoveOutcome::nothing;
    if (outcome == MoveOutcome::changed) {
      noteUnplacedFile(context, area.tag, fileName, "File changed while it was placed");
      return false;
    }
    if (outcome == MoveOutcome::placed) {
      placed.note(fileName, target);
      deleteOlderVersions(area, order, placed, scanList);
    } else if ((placed.mayBeDropped(fileName) || !order.drops.empty()) && isExistingFile(target) &&
               !isExistingFile(order.source)) {
      // With its source gone and the file in the directory, a run that
      // stopped after the move placed it: it is kept as this placing's own,
      // and the deletions that run did not get to follow (only a file that
      // arrived has older versions noted).
      placed.note(fileName, target);
      deleteOlderVersions(area, order, placed, scanList);
    }
    return true;
  } catch (const DosError& failure) {
    // Placed after all when the failure came after the move.
    if (!isExistingFile(order.source)) return true;
    abandonInterruptedMove(context, area.targetDirectory);
    noteUnplacedFile(context, area.tag, fileName);
    // Named by where the file was to go, whichever step of the move failed.
    writeErrorEntry(context, "File " + fileName + " not placed: moving a file: " + target +
                                 ": error " + std::to_string(failure.number()));
    writeConsoleLines({"Not placed: " + fileName});
    return false;
  }
}

// The area's list in the work directory names its files in columns 1 to
// 12. A listed file that never arrived still gets its scan-list line; the
// move then places nothing. A noted order may name another source for the
// file and older versions to delete.
void placeAreaFiles(const RunContext& context, const AreaEntry& area, ScanList& scanList,
                    const PlacementOrders& orders, const CheckedFiles& claimed, PlacedFiles& placed,
                    PlacedLists& placedLists, StepNote& note, const FilePlaced& filePlaced) {
  const std::string listName = areaListName(area.tag);
  const std::string listPath = workFilePath(context, listName);
  if (!hasContentElseDelete(listPath)) return;
  const std::string targetList = area.targetDirectory + listName;
  // The lines join only a list that a run placed there and no batch job has
  // taken; any other spelling of it found there goes first, so that the
  // file-database program never imports what it found there.
  const bool listWaits = placedLists.holds(area);
  if (!listWaits) {
    for (std::size_t spellings = spellingCount(targetList); spellings > 0; --spellings)
      deleteAnyMatching(targetList);
    notePlacedList(context, area, placedLists);
  }
  // Until the list leaves the work directory the area is one step: a run
  // stopped inside it leaves the lengths of the scan list and of the list in
  // the target directory for the next run to cut back to, and that run
  // places the area again (files already moved are found moved).
  note.start(listPath, hostEntryIdentity(listPath),
             {appendedFile(scanList.SCANLIST, &scanList.file), appendedFile(targetList),
              appendedFile(unplacedNotePath(context))});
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
  scanList.write();
  scanList.closeBefore(hostPathOf(targetList));
  placeList(listPath, unplaced, targetList, listWaits);
}

}  // namespace

void processScanList(const RunContext& context, const AreaTable& areas, const std::string& inbound,
                     const std::string& SCANLIST, const CheckedFiles& claimed,
                     const FilePlaced& filePlaced) {
  const ScopedDirectory here(inbound);
  std::vector<std::string> placedTargets;
  const PlacementOrders orders = readPlacementOrders(context, placedTargets);
  PlacedFiles placed(context, orders, placedTargets);
  ScanList scanList{SCANLIST, {}, {}, {}};
  try {
    scanList.hostPath = hostPathOf(SCANLIST);
  } catch (const DosError&) {
    // A path that leads nowhere fails where it is first written.
  }
  PlacedLists placedLists = readPlacedLists(context);
  StepNote note(context);
  // Each name is asked of the host once while the files are placed: a file
  // that appears from outside meanwhile is seen by the next run.
  const ScopedLookupCache oneLookPerName;
  // Only the areas whose lists the work directory holds have files to place.
  const std::string workLists = listFiles(workFilePath(context, "*.BBS"));
  std::set<std::string_view> listed;
  for (std::size_t from = 0; from < workLists.size();) {
    const std::size_t end = workLists.find('\0', from);
    listed.insert(std::string_view(workLists).substr(from, end - from));
    from = end + 1;
  }
  for (const AreaEntry& area : areas.areas) {
    if (!listed.contains(upperCaseAscii(areaListName(area.tag)))) continue;
    placeAreaFiles(context, area, scanList, orders, claimed, placed, placedLists, note, filePlaced);
  }
  note.finish();
  scanList.file.close();
  placedLists.note.close();
  deletePlacementOrders(context);
}

}  // namespace qv
