/*
 * Turns the lines of the link table into links plus a list of problem texts. Reading and parsing
 * are separate steps, so the parser works on lines in memory. Each line is judged alone, and a
 * rejected one costs neither the others nor the run.
 */
#include "ftn/link_table.h"

#include <array>

#include "board/table_lines.h"
#include "ftn/table_problems.h"
#include "platform/text.h"

namespace qv {
namespace {

struct FlavourName {
  std::string_view capitals;
  Flavour flavour;
};
constexpr std::array<FlavourName, 5> kFlavours = {{{"NORMAL", Flavour::normal},
                                                   {"HOLD", Flavour::hold},
                                                   {"CRASH", Flavour::crash},
                                                   {"DIRECT", Flavour::direct},
                                                   {"IMMEDIATE", Flavour::immediate}}};

}  // namespace

std::optional<Flavour> parseFlavour(std::string_view word) {
  // The word is folded before the comparison, so the names in kFlavours must stay in capitals to
  // be found at all.
  const std::string capitals = upperCaseAscii(word);
  for (const FlavourName& name : kFlavours)
    if (capitals == name.capitals) return name.flavour;
  return std::nullopt;
}

// The result points into `links`, so adding a link may leave it dangling.
const Link* LinkTable::find(const FtnAddress& address) const {
  for (const Link& link : links)
    if (link.address == address) return &link;
  return nullptr;
}

LinkTableReading parseLinkTable(const std::vector<std::string>& lines) {
  LinkTableReading reading;
  reading.table.present = true;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (isSkippedTableLine(lines[i])) continue;
    // Skipped lines count too, so i + 1 is the line's number in the file.
    auto problem = [&](std::string_view reason) {
      reading.problems.push_back(tableProblem(kLinkTableName, i + 1, reason));
    };
    const std::vector<std::string> words = splitBlankAndTabWords(lines[i]);
    if (words.size() != 3) {
      problem("not three words (address password flavour)");
      continue;
    }
    const std::optional<FtnAddress> address = parseFtnAddress(words[0]);
    const std::optional<Flavour> flavour = parseFlavour(words[2]);
    // The first fault found is the one reported. Only accepted links are searched for duplicates:
    // an address whose earlier line had an unknown flavour may still be given again.
    if (!address) {
      problem("bad address " + words[0]);
    } else if (!flavour) {
      problem("unknown flavour " + words[2]);
    } else if (reading.table.find(*address)) {
      problem("address " + words[0] + " twice");
    } else {
      reading.table.links.push_back({*address, words[1], *flavour});
    }
  }
  return reading;
}

LinkTableReading readLinkTable(const RunContext& context) {
  bool present = false;
  const std::vector<std::string> lines = readTableLines(context, kLinkTableName, present);
  if (!present) return {};
  return parseLinkTable(lines);
}

bool passwordMatches(const Link& link, std::string_view password) {
  return upperCase(link.password) == upperCase(password);
}

}  // namespace qv
