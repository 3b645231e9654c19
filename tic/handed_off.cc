#include "tic/handed_off.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "board/table_lines.h"
#include "core/error_log.h"
#include "core/work_directory.h"
#include "core/work_files.h"
#include "platform/primitives.h"
#include "platform/text.h"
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

// The lists of ordinary areas that the note names and that still wait in
// their target directories, their imports not yet recorded.
std::vector<std::string> waitingOrdinaryLists(const RunContext& context, const AreaTable& areas) {
  std::vector<std::string> waiting;
  for (const AreaEntry& area : areasWithPlacedLists(areas, readPlacedLists(context)).areas)
    if (!area.isPassthrough() && existingLength(area.targetDirectory + areaListName(area.tag)) > 0)
      waiting.push_back(listKey(area));
  return waiting;
}

// Rewritten in place: a stop while it is written leaves it empty, which
// names every list, so no list that still waits is forgotten.
void writePlacedLists(const RunContext& context, const std::vector<std::string>& paths) {
  const std::string notePath = workFilePath(context, kPlacedNoteName);
  if (paths.empty()) {
    deleteWhetherPresent(notePath);
    return;
  }
  std::string text;
  for (const std::string& path : paths) appendTexts(text, {path, "\r\n"});
  File note = File::open(notePath, FileMode::output);
  note.writeText(text);
  note.close();
}

}  // namespace

BatchJobRecord readBatchJobRecord(const std::string& dosPath) {
  BatchJobRecord record;
  for (const std::string& line : readClosedLines(dosPath)) {
    const std::size_t blank = line.find(' ');
    const std::string_view digits = std::string_view(line).substr(0, blank);
    if (blank == std::string::npos || digits.empty() || digits.size() > 3 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
      continue;
    const int level = std::stoi(std::string(digits));
    const std::string_view command = std::string_view(line).substr(blank + 1);
    const std::vector<std::string> words = splitBlankAndTabWords(command);
    const std::string program = words.empty() ? std::string{} : upperCaseAscii(words[0]);
    if (level > 0)
      record.failedLines.push_back(std::string(command) + " (errorlevel " + std::to_string(level) +
                                   ")");
    if (program == "TOMCAT") record.mailImportEnded = true;
    if (program != "WCFILE" || level > 0) continue;
    for (const std::string& word : words)
      if (upperCaseAscii(word.substr(0, 3)) == "/D:")
        record.importedLists.push_back(upperCaseAscii(word.substr(3)));
  }
  return record;
}

std::function<bool(const AreaEntry&)> takenTargetLists(const RunContext& context) {
  // Before the first run that makes it, no list waits.
  if (!isDirectory(workDirectory(context)) ||
      !isExistingFile(workFilePath(context, kPlacedNoteName)))
    return [](const AreaEntry&) { return true; };
  const std::string recordPath = workFilePath(context, kBatchRecordName);
  if (!isExistingFile(recordPath)) return [](const AreaEntry&) { return false; };
  const BatchJobRecord record = readBatchJobRecord(recordPath);
  return [imported = record.importedLists](const AreaEntry& area) {
    return area.isPassthrough() ||
           std::find(imported.begin(), imported.end(), listKey(area)) != imported.end();
  };
}

void forgetHandedOffWork(const RunContext& context, const Settings& settings,
                         const AreaTable& areas) {
  const std::string recordPath = workFilePath(context, kBatchRecordName);
  if (!isExistingFile(recordPath)) return;
  const BatchJobRecord record = readBatchJobRecord(recordPath);
  // Before the record goes, so that a stop here never leaves entries that a
  // packet already took.
  const bool announcementTaken =
      settings.BBSID.empty() || (record.mailImportEnded && !deliveredPacketWaits(settings));
  if (announcementTaken) deleteWhetherPresent(workFilePath(context, kEntriesMessage));
  for (const std::string& line : record.failedLines)
    writeErrorEntry(context, "Batch job line failed: " + line);
  // The lists imported went at start-up; the note keeps those still waiting.
  writePlacedLists(context, waitingOrdinaryLists(context, areas));
  deleteMatching(recordPath);
}

bool PlacedLists::holds(const AreaEntry& area) const {
  return every || (!paths.empty() && paths.contains(listKey(area)));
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
  if (!lists.note.isOpen())
    lists.note = File::open(workFilePath(context, kPlacedNoteName), FileMode::append);
  lists.note.writeLine(listKey(area));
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
  return listsWaitForBatchJob(context, areas);
}

bool listsWaitForBatchJob(const RunContext& context, const AreaTable& areas) {
  return !waitingOrdinaryLists(context, areas).empty();
}

}  // namespace qv
