// The area table QUORVANE.BBS: one area per line, four words.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "board/findings.h"
#include "core/error_log.h"
#include "core/run_context.h"
#include "platform/primitives.h"

namespace qv {

struct AreaEntry {
  std::string tag;
  std::string description;      // underscores stand for spaces
  std::string targetDirectory;  // full path ending with a backslash
  std::string fileArea;         // file-area number, or "P"/"p" for passthrough

  /// A passthrough area's files are placed but neither announced nor added
  /// to the file database. Only a fileArea of exactly "P" or "p" makes one; a
  /// number, a longer word beginning with P and an empty word do not.
  bool isPassthrough() const { return fileArea == "P" || fileArea == "p"; }
};

/// The area lines of the table in file order, as read once at start-up,
/// with the first area of each tag at hand for the tickets that name it.
struct AreaTable {
  std::vector<AreaEntry> areas;  // added by add(), which keeps the index
  std::vector<int> lines;        // each area's line in QUORVANE.BBS; 0: none
  // Each area's target directory as the table's reading looked at it;
  // nothing for an area added otherwise, a target that cannot be entered or
  // one without its closing backslash.
  std::vector<std::optional<DirectoryLook>> targets;
  std::unordered_map<std::string, std::size_t> firstByTag;

  void add(AreaEntry area, int line = 0);
  /// The first area whose tag equals `tag` byte for byte; nullptr for none.
  const AreaEntry* find(std::string_view tag) const;
};

/// The report of a missing or empty table.
Problem missingAreaTable();

/// Reads the area lines of the table, which exists: a line without four
/// words is a problem (and no area), a target directory that cannot be
/// entered a failure (76 for a missing one), and one without its closing
/// backslash says so in place of the path cut by one letter. Returns the
/// areas read, with the start drive and directory current.
AreaTable readAreaTable(const RunContext& context, BoardFindings& findings);

/// Start-up check: the table exists, every area line has four words, and
/// every target directory can be entered. Returns the areas, with the start
/// drive and directory current.
AreaTable checkAreaTable(const RunContext& context);

/// Raises, as making each area's list in its target directory would, for a
/// tag that makes no file name (64) and a directory where the program may
/// make no file (70, 75), in table order; makes nothing. Run only once the
/// settings and the directories have passed their checks.
void requireWritableTargets(const AreaTable& areas);

/// Deletes the list an earlier run left in each of `areas`' target
/// directories (the areas whose lists the run's records name) once a batch
/// job has imported it (`oldListTaken` of the area), every spelling of it, so
/// that the batch job never imports it twice; a list that still waits for one
/// is kept, so that none is lost, and only an empty one goes. The directories
/// of other areas are not looked at.
void removeOldAreaLists(
    const AreaTable& areas, const std::function<bool(const AreaEntry&)>& oldListTaken =
                                [](const AreaEntry&) { return true; });

}  // namespace qv
