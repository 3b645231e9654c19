#include "tic/handed_off.h"

#include <utility>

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

// The key of an area's list: its path in capitals, as the note names it.
std::string listKey(const AreaEntry& area) {
  return upperCaseAscii(area.targetDirectory + areaListName(area.tag));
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

bool PlacedLists::holds(const AreaEntry& area) const {
  return every || paths.contains(listKey(area));
}

PlacedLists readPlacedLists(const RunContext& context) {
  const std::string notePath = workFilePath(context, kPlacedNoteName);
  PlacedLists lists;
  if (!isExistingFile(notePath)) return lists;
  for (std::string& line : readClosedLines(notePath)) lists.paths.insert(std::move(line));
  lists.every = lists.paths.empty();
  return lists;
}

void notePlacedList(const RunContext& context, const AreaEntry& area, PlacedLists& lists) {
  if (lists.holds(area)) return;
  File note = File::open(workFilePath(context, kPlacedNoteName), FileMode::append);
  note.writeLine(listKey(area));
  note.close();
  lists.paths.insert(listKey(area));
}

AreaTable areasWithPlacedLists(const AreaTable& areas, const PlacedLists& lists) {
  AreaTable placed;
  for (const AreaEntry& area : areas.areas)
    if (lists.holds(area)) placed.add(area);
  return placed;
}

bool hasWaitingWork(const RunContext& context, const AreaTable& areas) {
  if (hasUnfinishedStep(context) || !findFirstFile(kWorkNamePattern).empty() ||
      existingLength(workFilePath(context, kEntriesMessage)) > 0)
    return true;
  const PlacedLists lists = readPlacedLists(context);
  for (const AreaEntry& area : areasWithPlacedLists(areas, lists).areas)
    if (!area.isPassthrough() && existingLength(area.targetDirectory + areaListName(area.tag)) > 0)
      return true;
  return false;
}

}  // namespace qv
