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

[[noreturn]] void reportArea(const RunContext& context, const AreaEntry& area,
                             const std::string& consoleText, const std::string& logText) {
  const std::string name = "Area " + area.tag + " in QUORVANE.BBS ";
  reportProblem(context, Problem{.consoleLines = {name + consoleText,
                                                  "Please correct this problem and try again."},
                                 .logText = name + logText,
                                 .continuationLines = {},
                                 .beep = true,
                                 .pauseSeconds = 5,
                                 .restoreStartDirectory = false});
}

// The directory a file path names; "." for a plain name, which lies in the
// start directory where the checks run.
std::string directoryOf(const std::string& path) {
  const std::size_t cut = path.find_last_of(":\\");
  return cut == std::string::npos ? std::string(".") : path.substr(0, cut + 1);
}

bool isAny(const std::string& path, const std::vector<std::string>& others) {
  for (const std::string& other : others)
    if (!other.empty() && sameHostEntry(path, other)) return true;
  return false;
}

}  // namespace

void refuseUnsafeDirectories(const RunContext& context, const Settings& settings,
                             const AreaTable& areas) {
  const std::vector<std::string> programDirectories = {
      context.startDirectory, workDirectory(context), settings.WCDIR, settings.QWKDIR};
  std::vector<std::string> inboundRefused = programDirectories;
  for (const AreaEntry& area : areas.areas) inboundRefused.push_back(area.targetDirectory);
  if (isAny(settings.INBOUND, inboundRefused)) reportImproperSetting(context, "INBOUND");

  const std::vector<std::string> ownFiles = {startDirectoryFile(context, kSettingsName),
                                             startDirectoryFile(context, kAreaTableName),
                                             startDirectoryFile(context, kPasswordTableName),
                                             startDirectoryFile(context, kErrorLogName),
                                             settings.REPORT,
                                             settings.BULL,
                                             settings.SCANLIST};
  std::vector<std::string> areaRefused = programDirectories;
  for (const std::string& path : {settings.REPORT, settings.BULL, settings.SCANLIST})
    if (!path.empty()) areaRefused.push_back(directoryOf(path));
  for (const AreaEntry& area : areas.areas) {
    if (isAny(area.targetDirectory + areaListName(area.tag), ownFiles))
      reportArea(context, area, "would overwrite one of Quorvane's own files!",
                 "would overwrite one of Quorvane's own files");
    if (isAny(area.targetDirectory, areaRefused))
      reportArea(context, area, "may not use that directory!", "may not use its target directory");
  }
}

}  // namespace qv
