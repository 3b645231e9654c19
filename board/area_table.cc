#include "board/area_table.h"

#include <utility>

#include "board/area_walk.h"
#include "core/error_log.h"
#include "core/work_files.h"
#include "platform/primitives.h"

namespace qv {
namespace {

[[noreturn]] void reportMissingTable(const RunContext& context) {
  reportProblem(context, Problem{.consoleLines = {"QUORVANE.BBS is not in the current directory!",
                                                  "Please correct this problem and try again."},
                                 .logText = "No QUORVANE.BBS in current directory.",
                                 .continuationLines = {},
                                 .beep = true,
                                 .pauseSeconds = 5,
                                 .restoreStartDirectory = false});
}

// The only report without a beep.
[[noreturn]] void reportImproperLine(const RunContext& context) {
  reportProblem(
      context,
      Problem{.consoleLines = {"Your QUORVANE.BBS must have exactly four parameters for each line.",
                               "Please correct this problem and try again."},
              .logText = "QUORVANE.BBS contains improper parameters.",
              .continuationLines =
                  {" The four parameters are (1) File Area (2) Description (3) Target Directory",
                   " and (4) Makewild File Area Number. See the example below.",
                   " KRS_WC3 VUDIV_Wildcat_Utilities C:\\WC30\\KRSWC3\\ 35"},
              .beep = false,
              .pauseSeconds = 5,
              .restoreStartDirectory = false});
}

// Entering the directory proves it exists (76 otherwise).
void probeTargetDirectory(const AreaEntry& area) {
  const ScopedDirectory target(targetDirectoryPath(area));
}

}  // namespace

void AreaTable::add(AreaEntry area) {
  firstByTag.emplace(area.tag, areas.size());
  areas.push_back(std::move(area));
}

const AreaEntry* AreaTable::find(std::string_view tag) const {
  const auto first = firstByTag.find(std::string(tag));
  return first == firstByTag.end() ? nullptr : &areas[first->second];
}

AreaTable checkAreaTable(const RunContext& context) {
  if (!hasContentElseDelete(areaTablePath(context))) reportMissingTable(context);
  AreaTable table;
  forEachAreaLine(context, [&](const std::vector<std::string>& words) {
    if (words.size() != 4) reportImproperLine(context);
    table.add(areaEntryFromWords(words));
    probeTargetDirectory(table.areas.back());
  });
  return table;
}

void removeOldAreaLists(const AreaTable& areas,
                        const std::function<bool(const AreaEntry&)>& oldListTaken) {
  for (const AreaEntry& area : areas.areas) {
    const ScopedDirectory target(targetDirectoryPath(area));
    // Made and deleted, not only deleted when there: the open also proves
    // that the tag makes a file name and that the list can be written there.
    const std::string listName = areaListName(area.tag);
    if (!oldListTaken(area)) {
      hasContentElseDelete(listName);
      continue;
    }
    File::open(listName, FileMode::binary).close();
    deleteMatching(listName);
  }
}

}  // namespace qv
