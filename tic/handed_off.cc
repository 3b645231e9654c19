#include "tic/handed_off.h"

#include "core/work_directory.h"
#include "core/work_files.h"
#include "platform/primitives.h"
#include "tic/undo_note.h"

namespace qv {
namespace {

// The mail program takes the packet out of QWKDIR when it imports it; one
// still there after the batch job ran was not imported. Without a BBS ID no
// packet carries the entries.
bool deliveredPacketWaits(const Settings& settings) {
  if (settings.BBSID.empty()) return false;
  return isExistingFile(settings.QWKDIR + packetFileName(replyBaseName(settings)));
}

}  // namespace

bool targetListsTaken(const RunContext& context) {
  // Before the first run that makes it, no list waits.
  if (!isDirectory(workDirectory(context))) return true;
  return isExistingFile(workFilePath(context, kHandedOffNoteName)) ||
         !isExistingFile(workFilePath(context, kPlacedNoteName));
}

void forgetHandedOffWork(const RunContext& context, const Settings& settings) {
  const std::string handedOff = workFilePath(context, kHandedOffNoteName);
  if (!isExistingFile(handedOff)) return;
  // Before the note goes, so that a stop here never leaves entries that a
  // packet already took.
  if (!deliveredPacketWaits(settings)) deleteWhetherPresent(workFilePath(context, kEntriesMessage));
  deleteWhetherPresent(workFilePath(context, kPlacedNoteName));
  deleteMatching(handedOff);
}

void notePlacedLists(const RunContext& context) {
  const std::string placed = workFilePath(context, kPlacedNoteName);
  if (isExistingFile(placed)) return;
  File note = File::open(placed, FileMode::output);
  note.close();
}

bool hasWaitingWork(const RunContext& context, const AreaTable& areas) {
  if (hasUnfinishedStep(context) || !findFirstFile(kWorkNamePattern).empty() ||
      existingLength(workFilePath(context, kEntriesMessage)) > 0)
    return true;
  if (!isExistingFile(workFilePath(context, kPlacedNoteName))) return false;
  for (const AreaEntry& area : areas.areas)
    if (!area.isPassthrough() && existingLength(area.targetDirectory + areaListName(area.tag)) > 0)
      return true;
  return false;
}

}  // namespace qv
