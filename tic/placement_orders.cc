#include "tic/placement_orders.h"

#include <algorithm>
#include <limits>
#include <set>

#include "board/area_table.h"
#include "board/table_lines.h"
#include "core/work_files.h"
#include "platform/primitives.h"
#include "tic/ticket.h"

namespace qv {

bool hasPlacementOrders(const RunContext& context) {
  return isExistingFile(startDirectoryFile(context, kOrderNoteName));
}

void notePlacementOrder(const RunContext& context, const std::string& tag, const std::string& file,
                        const PlacementOrder& order, bool& noteExists) {
  if (order.source == file && order.drops.empty() && !noteExists) return;
  const std::string notePath = startDirectoryFile(context, kOrderNoteName);
  // One line of names without blanks: the tag, the file, the source and
  // the names to delete.
  std::string line = tag + " " + file + " " + order.source;
  for (const std::string& drop : order.drops) line += " " + drop;
  File note = File::open(notePath, FileMode::append);
  note.writeLine(line);
  note.close();
  noteExists = true;
}

// A placed file's line: this mark and the file's DOS path, two words, which
// an order's line never is.
constexpr std::string_view kPlacedMark = "+";

PlacementOrders readPlacementOrders(const RunContext& context,
                                    std::vector<std::string>& placedTargets) {
  const std::string notePath = startDirectoryFile(context, kOrderNoteName);
  PlacementOrders orders;
  if (!isExistingFile(notePath)) return orders;
  // Read line by line and only orders beyond the plain move kept, which
  // the lookup gives for a file with none: the orders take memory for the
  // tickets that asked for more, not for every ticket since the first.
  File note = File::open(notePath, FileMode::input);
  while (!note.atEnd()) {
    const std::vector<std::string> words =
        splitWords(note.readLine(), std::numeric_limits<int>::max(), ' ');
    if (words.size() == 2 && words[0] == kPlacedMark) placedTargets.push_back(words[1]);
    if (words.size() < 3) continue;
    std::pair<std::string, std::string> key{words[0], words[1]};
    if (words.size() == 3 && words[2] == words[1]) {
      orders.erase(key);
      continue;
    }
    orders[std::move(key)] = PlacementOrder{words[2], {words.begin() + 3, words.end()}};
  }
  note.close();
  return orders;
}

void notePlacedTarget(const RunContext& context, const std::string& target) {
  File note = File::open(startDirectoryFile(context, kOrderNoteName), FileMode::append);
  note.writeLine(std::string(kPlacedMark) + " " + target);
  note.close();
}

void deletePlacementOrders(const RunContext& context) {
  deleteWhetherPresent(startDirectoryFile(context, kOrderNoteName));
}

std::string replacesProblem(const std::string& pattern) {
  std::string asName = pattern;
  std::replace_if(
      asName.begin(), asName.end(), [](char c) { return c == '*' || c == '?'; }, 'X');
  if (!isPlainDosName(asName)) return "not a plain DOS file name";
  const std::string namePart = pattern.substr(0, pattern.find('.'));
  if (namePart.find_first_not_of("*?") == std::string::npos)
    return "its name part is wildcards alone";
  return {};
}

std::vector<std::string> filesToReplace(const AreaTable& areas, const std::string& directory,
                                        const std::string& pattern, const std::string& file) {
  // Every list file the table's areas may have, wherever they lie.
  std::set<std::string> lists;
  for (const AreaEntry& area : areas.areas) lists.insert(upperCaseAscii(areaListName(area.tag)));
  std::vector<std::string> names;
  for (std::string name = findFirstFile(directory + pattern); !name.empty();
       name = findNextFile()) {
    if (!isPlainDosName(name) || name == upperCaseAscii(file) || lists.contains(name) ||
        name.starts_with("QUORVANE."))
      continue;
    names.push_back(name);
  }
  return names;
}

}  // namespace qv
