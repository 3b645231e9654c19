#include "board/area_table.h"

#include <utility>

#include "board/area_walk.h"
#include "core/error_log.h"
#include "core/work_files.h"
#include "platform/primitives.h"

namespace qv {
namespace {

// The only report without a beep.
Problem improperLine() {
  return Problem{
      .consoleLines = {"Your QUORVANE.BBS must have exactly four parameters for each line.",
                       "Please correct this problem and try again."},
      .logText = "QUORVANE.BBS contains improper parameters.",
      .continuationLines =
          {" The four parameters are (1) File Area (2) Description (3) Target Directory",
           " and (4) Makewild File Area Number. See the example below.",
           " KRS_WC3 VUDIV_Wildcat_Utilities C:\\WC30\\KRSWC3\\ 35"},
      .beep = false,
      .pauseSeconds = 5,
      .restoreStartDirectory = false};
}

std::string unenterable(const AreaEntry& area, const DosError& failure) {
  const std::string& target = area.targetDirectory;
  if (!target.ends_with('\\')) return "Target directory " + target + " has no closing backslash.";
  if (failure.number() == kPathNotFound) return "Target directory " + target + " does not exist.";
  return "Target directory " + target + " cannot be entered: error " +
         std::to_string(failure.number()) + " (" + std::string(errorText(failure.number())) + ").";
}

// A look at the directory proves it exists (76 otherwise), as entering it
// would, without leaving the start directory.
std::optional<DirectoryLook> probeTargetDirectory(const AreaEntry& area, const BoardPlace& place,
                                                  BoardFindings& findings) {
  std::optional<DirectoryLook> look;
  try {
    look = lookAtDirectory(targetDirectoryPath(area));
  } catch (const DosError& failure) {
    findings.failure(place, failure, unenterable(area, failure));
    return look;
  }
  // A path cut by one letter may still name a directory, just not this one:
  // its look stands for nothing the area's target is judged by.
  if (!area.targetDirectory.ends_with('\\')) {
    findings.remark(place,
                    "Target directory " + area.targetDirectory + " has no closing backslash.");
    return std::nullopt;
  }
  return look;
}

// A tag of letters, digits and the like makes a file name on every host; one
// with a wildcard, a separator or a control byte is tried as the list itself
// would be made, so that it fails as that would.
bool makesPlainFileName(std::string_view tag) {
  for (char c : tag) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || std::string_view("*?/:\\").find(c) != std::string_view::npos)
      return false;
  }
  return !tag.empty();
}

void requireListName(const AreaEntry& area) {
  if (makesPlainFileName(area.tag)) return;
  const ScopedDirectory target(targetDirectoryPath(area));
  const std::string listName = areaListName(area.tag);
  File::open(listName, FileMode::binary).close();
  deleteMatching(listName);
}

}  // namespace

void AreaTable::add(AreaEntry area, int line) {
  firstByTag.emplace(area.tag, areas.size());
  areas.push_back(std::move(area));
  lines.push_back(line);
  targets.emplace_back();
}

// The pointer leads into the `areas` vector, so a later add() may leave it dangling.
const AreaEntry* AreaTable::find(std::string_view tag) const {
  const auto first = firstByTag.find(std::string(tag));
  return first == firstByTag.end() ? nullptr : &areas[first->second];
}

Problem missingAreaTable() {
  return Problem{.consoleLines = {"QUORVANE.BBS is not in the current directory!",
                                  "Please correct this problem and try again."},
                 .logText = "No QUORVANE.BBS in current directory.",
                 .continuationLines = {},
                 .beep = true,
                 .pauseSeconds = 5,
                 .restoreStartDirectory = false};
}

AreaTable readAreaTable(const RunContext& context, BoardFindings& findings) {
  AreaTable table;
  forEachAreaLine(context, [&](const std::vector<std::string>& words, int line) {
    const BoardPlace place{kAreaTableName, line};
    if (words.size() != 4) {
      findings.problem(place, improperLine());
      return;
    }
    table.add(areaEntryFromWords(words), line);
    table.targets.back() = probeTargetDirectory(table.areas.back(), place, findings);
  });
  return table;
}

AreaTable checkAreaTable(const RunContext& context) {
  RunFindings findings(context);
  if (!hasContentElseDelete(areaTablePath(context)))
    findings.problem({kAreaTableName}, missingAreaTable());
  return readAreaTable(context, findings);
}

void requireWritableTargets(const AreaTable& areas) {
  for (std::size_t i = 0; i < areas.areas.size(); ++i) {
    const AreaEntry& area = areas.areas[i];
    requireListName(area);
    // The reading's look stands for a directory that let files be made;
    // any other is asked again, and raises as making the list would.
    const std::optional<DirectoryLook>& look = areas.targets[i];
    if (look && look->writeRefusal == 0) continue;
    requireWritableDirectory(area.targetDirectory, areaListName(area.tag));
  }
}

void removeOldAreaLists(const AreaTable& areas,
                        const std::function<bool(const AreaEntry&)>& oldListTaken) {
  for (const AreaEntry& area : areas.areas) {
    requireListName(area);
    const std::string list = area.targetDirectory + areaListName(area.tag);
    if (!oldListTaken(area)) {
      hasContentElseDelete(list);
      continue;
    }
    // Every spelling: none may reach the file database again.
    deleteAnyMatching(list);
  }
}

}  // namespace qv
