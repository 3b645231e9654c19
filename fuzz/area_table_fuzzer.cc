// The area-table reader: QUORVANE.BBS of the fuzz bytes in the start
// directory, checked as at start-up (which enters every target directory the
// table names and deletes the old area lists there), then walked; and
// splitWords against a plain model.
#include <set>
#include <string>
#include <vector>

#include "board/area_table.h"
#include "board/area_walk.h"
#include "board/table_lines.h"
#include "fuzz/fuzz_tree.h"
#include "platform/dos_fs.h"

namespace {

// The words are the runs of characters other than the separator, the first
// `maxWords` of them.
std::vector<std::string> modelWords(std::string_view line, int maxWords, char separator) {
  std::vector<std::string> words;
  std::size_t at = line.find_first_not_of(separator);
  while (at != std::string_view::npos && static_cast<int>(words.size()) < maxWords) {
    const std::size_t end = line.find(separator, at);
    words.emplace_back(line.substr(at, end - at));
    at = line.find_first_not_of(separator, end);
  }
  return words;
}

void checkSplitWords(std::string_view line, int maxWords, char separator) {
  if (qv::splitWords(line, maxWords, separator) != modelWords(line, maxWords, separator))
    qv::fuzzing::fail("splitWords differs from the model");
}

// Target directories on both drives, old lists to delete, and files that are
// no area list and must survive whatever the table says.
const std::vector<std::string> kDirectories = {"c/BBS", "c/FILES/NEW", "d/AREA/SUB"};
const std::vector<qv::fuzzing::TreeFile> kFiles = {
    {"c/BBS/QUORVANE.CFG", "INBOUND=C:\\IN\r\n"},
    {"c/FILES/OLDAREA.BBS", "old list\r\n"},
    {"c/FILES/NEW/KEEP.ZIP", "PK"},
    {"d/AREA/DAREA.BBS", "old list\r\n"},
    {"d/AREA/SUB/KEEP.TXT", "keep"},
};

bool isAreaListName(const std::string& path) {
  return path.ends_with(".BBS");
}

// The check deletes area lists only; it leaves no file of its own behind but
// the error log of a report.
void checkFilesAfterwards() {
  std::set<std::string> before;
  for (const qv::fuzzing::TreeFile& file : kFiles) before.insert(file.relative);
  before.insert("c/BBS/QUORVANE.BBS");
  for (const std::string& path : qv::fuzzing::treeFiles("c"))
    if (!before.contains(path) && path != "c/BBS/QUORVANE.ERR")
      qv::fuzzing::fail("a file was left behind: " + path);
  for (const std::string& path : qv::fuzzing::treeFiles("d"))
    if (!before.contains(path)) qv::fuzzing::fail("a file was left behind: " + path);
  for (const qv::fuzzing::TreeFile& file : kFiles)
    if (!isAreaListName(file.relative) && qv::fuzzing::readTreeFile(file.relative) != file.bytes)
      qv::fuzzing::fail("a file that is no area list was changed: " + file.relative);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qv;
  const std::string_view bytes = fuzzing::bytesOf(data, size);
  checkSplitWords(bytes, static_cast<int>(size % 13), ' ');
  if (!bytes.empty()) checkSplitWords(bytes.substr(1), 10, bytes[0]);

  std::vector<fuzzing::TreeFile> files = kFiles;
  files.push_back({"c/BBS/QUORVANE.BBS", std::string(bytes)});
  fuzzing::startFreshRun(kDirectories, files, "BBS");
  fuzzing::runReader([] {
    const RunContext context = recordRunContext();
    const AreaTable areas = checkAreaTable(context);
    if (currentDirectory() != context.startDirectory)
      fuzzing::fail("the check did not return to the start directory");
    // The old lists go once the settings have passed their checks as well.
    removeOldAreaLists(areas);
    // Every step after the check walks the table and enters the areas.
    forEachArea(context, [](const AreaEntry& area) { changeDirectory(targetDirectoryPath(area)); });
  });
  checkFilesAfterwards();
  return 0;
}
