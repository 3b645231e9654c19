/*
 * Compares INBOUND and each area's target with the directories and files the program uses, by host
 * identity rather than spelling. Paths become identities first, then INBOUND is judged, then the
 * areas in table order. Through refuseUnsafeDirectories the first problem ends the run; with a
 * BoardFindings that returns from problem(), judging goes on and one area can yield two problems.
 */
#include "board/own_directories.h"

#include <string>
#include <vector>

#include "board/area_walk.h"
#include "core/error_log.h"
#include "core/work_directory.h"
#include "core/work_files.h"
#include "platform/primitives.h"

namespace qv {
namespace {

Problem areaReport(const AreaEntry& area, const std::string& consoleText,
                   const std::string& logText) {
  const std::string name = "Area " + area.tag + " in QUORVANE.BBS ";
  return Problem{.consoleLines = {name + consoleText, "Please correct this problem and try again."},
                 .logText = name + logText,
                 .continuationLines = {},
                 .beep = true,
                 .pauseSeconds = 5,
                 .restoreStartDirectory = false};
}

// The directory a file path names; "." for a plain name, which lies in the
// start directory where the checks run.
std::string directoryOf(const std::string& path) {
  // The cut keeps the separator: C:\WC\RUNLATER.TXT gives C:\WC\, and C:RUNLATER.TXT gives C:.
  const std::size_t cut = path.find_last_of(":\\");
  return cut == std::string::npos ? std::string(".") : path.substr(0, cut + 1);
}

// Each path is looked up once however many it is compared with; empty text
// names nothing.
using Identities = std::vector<HostEntryIdentity>;

HostEntryIdentity identityOf(const std::string& path) {
  return path.empty() ? HostEntryIdentity{} : hostEntryIdentity(path);
}

Identities identitiesOf(const std::vector<std::string>& paths) {
  Identities identities;
  for (const std::string& path : paths) identities.push_back(identityOf(path));
  return identities;
}

bool isAny(const HostEntryIdentity& path, const Identities& others) {
  for (const HostEntryIdentity& other : others) {
    // Two entries that exist mostly differ by their inodes, told at once.
    if (path.exists && other.exists && path.inode != other.inode) continue;
    // An equal inode number proves nothing alone, since each file system numbers its own entries;
    // sameHostEntry decides, also when either path does not exist.
    if (sameHostEntry(path, other)) return true;
  }
  return false;
}

// An own file by the directory that holds it and its name in capitals, so
// that an area's list is told apart from it without a look into the area's
// directory, whose size then costs nothing.
struct OwnFile {
  HostEntryIdentity directory;
  std::string capitals;
};

std::vector<OwnFile> ownFilesOf(const std::vector<std::string>& paths) {
  std::vector<OwnFile> files;
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    const std::size_t cut = path.find_last_of(":\\");
    files.push_back({identityOf(directoryOf(path)),
                     upperCaseAscii(cut == std::string::npos ? path : path.substr(cut + 1))});
  }
  return files;
}

bool isOwnFile(const HostEntryIdentity& directory, const std::string& name,
               const std::vector<OwnFile>& ownFiles) {
  const std::string capitals = upperCaseAscii(name);
  // Name and directory must both match: RUNLATER.BBS does not clash with RUNLATER.TXT, nor with a
  // RUNLATER.BBS elsewhere.
  for (const OwnFile& own : ownFiles)
    if (own.capitals == capitals && sameHostEntry(directory, own.directory)) return true;
  return false;
}

}  // namespace

void refuseUnsafeDirectories(const RunContext& context, const Settings& settings,
                             const AreaTable& areas) {
  RunFindings findings(context);
  // Empty SettingLines suffice here, because RunFindings ignores the place.
  judgeOwnDirectories(context, settings, areas, findings, SettingLines{});
}

void judgeOwnDirectories(const RunContext& context, const Settings& settings,
                         const AreaTable& areas, BoardFindings& findings,
                         const SettingLines& lines) {
  const Identities programDirectories = identitiesOf(
      {context.startDirectory, workDirectory(context), settings.WCDIR, settings.QWKDIR});
  // Keeps the order of areas.areas, since the last loop reads both by one index. areas.targets
  // must have an element for each area; where it holds no look, the target is looked up as
  // written.
  Identities targets;
  for (std::size_t i = 0; i < areas.areas.size(); ++i) {
    const std::optional<DirectoryLook>& look = areas.targets[i];
    targets.push_back(look ? look->identity : identityOf(areas.areas[i].targetDirectory));
  }
  const HostEntryIdentity inbound = identityOf(settings.INBOUND);
  if (isAny(inbound, programDirectories) || isAny(inbound, targets))
    findings.problem(lines.of("INBOUND"), improperSetting("INBOUND"));

  const std::vector<OwnFile> ownFiles = ownFilesOf(
      {startDirectoryFile(context, kSettingsName), startDirectoryFile(context, kAreaTableName),
       startDirectoryFile(context, kPasswordTableName), startDirectoryFile(context, kErrorLogName),
       settings.REPORT, settings.BULL, settings.SCANLIST});
  // Areas are held to more than INBOUND was: the directories of REPORT, BULL and SCANLIST count
  // too. Empty settings are left out, as directoryOf would turn them into "." and refuse the
  // current directory.
  Identities areaRefused = programDirectories;
  for (const std::string& path : {settings.REPORT, settings.BULL, settings.SCANLIST})
    if (!path.empty()) areaRefused.push_back(identityOf(directoryOf(path)));
  for (std::size_t i = 0; i < areas.areas.size(); ++i) {
    const AreaEntry& area = areas.areas[i];
    const BoardPlace place{kAreaTableName, i < areas.lines.size() ? areas.lines[i] : 0};
    // Asked before the directory test, so that an area QUORVANE in C:\BBS\, which fails both, is
    // first reported for the file it would overwrite.
    if (isOwnFile(targets[i], areaListName(area.tag), ownFiles))
      findings.problem(place, areaReport(area, "would overwrite one of Quorvane's own files!",
                                         "would overwrite one of Quorvane's own files"));
    if (isAny(targets[i], areaRefused))
      findings.problem(place, areaReport(area, "may not use that directory!",
                                         "may not use its target directory"));
  }
}

}  // namespace qv
