/*
 * Builds the forwarding table line by line, checking tags against the area table and addresses
 * against the link table, so both must be read before it. A line enters the table only when it
 * raised no problem, and parsing goes on after a bad line so that one pass names them all.
 */
#include "ftn/forward_table.h"

#include <algorithm>

#include "board/table_lines.h"
#include "ftn/table_problems.h"

namespace qv {

// The pointer leads into the vector of areas and holds only while that vector is unchanged.
const ForwardArea* ForwardTable::find(std::string_view tag) const {
  for (const ForwardArea& area : areas)
    if (area.tag == tag) return &area;
  return nullptr;
}

ForwardTableReading parseForwardTable(const std::vector<std::string>& lines, const LinkTable& links,
                                      const AreaTable& areas) {
  ForwardTableReading reading;
  reading.table.present = true;
  std::vector<std::string> tagsGiven;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (isSkippedTableLine(lines[i])) continue;
    auto problem = [&](const std::string& reason) {
      reading.problems.push_back(tableProblem(kForwardTableName, i + 1, reason));
    };
    const std::vector<std::string> words = splitBlankAndTabWords(lines[i]);
    // Reached by a line of blanks alone, which counts as a faulty line and not as a skipped one.
    if (words.empty()) {
      problem("no area tag");
      continue;
    }
    const std::string& tag = words.front();
    if (std::find(tagsGiven.begin(), tagsGiven.end(), tag) != tagsGiven.end()) {
      problem("area " + tag + " twice");
      continue;
    }
    // Noted before the other checks, so a tag whose first line is refused still makes a later line
    // with it a repeat.
    tagsGiven.push_back(tag);
    if (!areas.find(tag)) {
      problem("area " + tag + " not in QUORVANE.BBS");
      continue;
    }
    if (words.size() == 1) {
      problem("area " + tag + " has no link");
      continue;
    }
    ForwardArea area{tag, {}};
    // One bad address drops the whole line: "NEWS 2:5020/3 2:5020/9" with only 2:5020/3 linked
    // adds a problem, and NEWS gets no entry at all.
    const std::size_t problemsBefore = reading.problems.size();
    for (std::size_t w = 1; w < words.size(); ++w) {
      const std::optional<FtnAddress> address = parseFtnAddress(words[w]);
      if (!address) {
        problem("bad address " + words[w]);
      } else if (!links.find(*address)) {
        // Compared as parsed numbers, so 2:5020/3 and 2:5020/3.0 on one line are a repeat; the
        // report quotes the word as written.
        problem(words[w] + " not in QUORVANE.LNK");
      } else if (std::find(area.links.begin(), area.links.end(), *address) != area.links.end()) {
        problem("address " + words[w] + " twice");
      } else {
        area.links.push_back(*address);
      }
    }
    if (reading.problems.size() == problemsBefore) reading.table.areas.push_back(std::move(area));
  }
  return reading;
}

ForwardTableReading readForwardTable(const RunContext& context, const LinkTable& links,
                                     const AreaTable& areas) {
  bool present = false;
  const std::vector<std::string> lines = readTableLines(context, kForwardTableName, present);
  if (!present) return {};
  return parseForwardTable(lines, links, areas);
}

}  // namespace qv
