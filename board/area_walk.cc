/*
 * Finds the area table through the start directory and feeds its lines, split into words, to a
 * callback. forEachArea runs on forEachAreaLine, so both skip the same lines.
 */
#include "board/area_walk.h"

#include "platform/primitives.h"

namespace qv {

std::string areaTablePath(const RunContext& context) {
  return startDirectoryFile(context, kAreaTableName);
}

AreaEntry areaEntryFromWords(const std::vector<std::string>& words) {
  auto word = [&](std::size_t number) {
    return number <= words.size() ? words[number - 1] : std::string();
  };
  return AreaEntry{word(1), word(2), word(3), word(4)};
}

std::string targetDirectoryPath(const AreaEntry& area) {
  const std::string& target = area.targetDirectory;
  // The cast comes before the subtraction, so an empty target gives -1, not a huge unsigned count.
  std::string path = leftPart(target, static_cast<long>(target.size()) - 1);
  if (path.size() == 2 && path[1] == ':') return target;
  return path;
}

void forEachAreaLine(
    const RunContext& context,
    const std::function<void(const std::vector<std::string>& words, int line)>& visit) {
  File table = File::open(areaTablePath(context), FileMode::input);
  table.skipByteOrderMark();
  for (int number = 1; !table.atEnd(); ++number) {
    const std::string line = table.readLine();
    if (isSkippedTableLine(line)) continue;
    visit(splitWords(line, 10, ' '), number);
  }
  table.close();
}

void forEachArea(const RunContext& context,
                 const std::function<void(const AreaEntry& area)>& visit) {
  forEachAreaLine(context, [&](const std::vector<std::string>& words, int) {
    visit(areaEntryFromWords(words));
  });
}

}  // namespace qv
