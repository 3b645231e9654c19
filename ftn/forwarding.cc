/*
 * Sets up the passing on of files at start-up and later checks the sender of a ticket against the
 * tables loaded then. Start-up reads the link lines, judges the settings, parses the links, reads
 * the forwarding table against them, and makes the ticket directory last. Directories are compared
 * as trails, the lists of names their paths resolve to, so that one lying inside another shows as
 * a common beginning.
 */
#include "ftn/forwarding.h"

#include <algorithm>
#include <vector>

#include "core/work_directory.h"
#include "core/work_files.h"
#include "ftn/ftn_settings.h"
#include "ftn/table_problems.h"
#include "platform/foreign_files.h"
#include "platform/primitives.h"

namespace qv {
namespace {

using Trail = std::vector<std::string>;

// The size test must come first, since std::equal reads as many names from `inner` as `outer` has.
// Equal trails lie in each other, and an empty `outer` holds everything.
bool liesIn(const Trail& inner, const Trail& outer) {
  return inner.size() >= outer.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

bool overlap(const Trail& one, const Trail& other) {
  return liesIn(one, other) || liesIn(other, one);
}

// OUTB.002 beside OUTB: the mail program's outbound of zone 2, whose flow
// files are the board's as much as those of OUTB.
bool isZoneSibling(const std::string& name, const std::string& outboundName) {
  const std::size_t dot = outboundName.size();
  // At least one byte must follow the dot: "OUTB." is no sibling of "OUTB".
  if (name.size() <= dot + 1 || name.compare(0, dot, outboundName) != 0 || name[dot] != '.')
    return false;
  const std::string_view zone = std::string_view(name).substr(dot + 1);
  // One to four hexadecimal digits in capitals, enough for any 16-bit zone, as FFFF is 65535.
  return zone.size() <= 4 && zone.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
}

// For an outbound C, FTN, OUTB the parent index is 2: a trail C, FTN, OUTB.002, IN shares the
// first two names and has a sibling as its third, so it clashes though neither directory holds the
// other. An empty outbound trail must return first, because size() - 1 would wrap and back() needs
// an element.
bool overlapsOutbounds(const Trail& outbound, const Trail& other) {
  if (outbound.empty() || overlap(outbound, other)) return true;
  const std::size_t parent = outbound.size() - 1;
  return other.size() > parent && std::equal(outbound.begin(), outbound.end() - 1, other.begin()) &&
         isZoneSibling(other[parent], outbound.back());
}

// Where received files, the program's own files and the BBS's programs lie:
// a flow file there could be a received file, and a ticket there a file
// that another step takes as its own.
std::vector<Trail> guardedDirectories(const RunContext& context, const Settings& settings,
                                      const AreaTable& areas) {
  std::vector<std::string> paths = {settings.INBOUND, context.startDirectory,
                                    workDirectory(context), settings.WCDIR, settings.QWKDIR};
  for (const AreaEntry& area : areas.areas) paths.push_back(area.targetDirectory);
  std::vector<Trail> guarded;
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    // A guarded path that does not resolve is left out, as there is nothing to compare with.
    if (std::optional<Trail> trail = hostDirectoryTrail(path)) guarded.push_back(std::move(*trail));
  }
  return guarded;
}

void judgeGuardedDirectories(const RunContext& context, const Settings& settings,
                             const AreaTable& areas, const FtnSettings& judged,
                             BoardFindings& findings, const SettingLines& lines) {
  if (judged.outbound.empty() && judged.ticout.empty()) return;
  const std::vector<Trail> guarded = guardedDirectories(context, settings, areas);
  // The clash test is passed in because only the outbound has zone siblings to consider; for
  // tickets plain overlap is enough. Unlike a guarded path, a judged one that does not resolve is
  // refused.
  auto refused = [&](const std::string& path, bool (*clash)(const Trail&, const Trail&)) {
    if (path.empty()) return false;
    const std::optional<Trail> trail = hostDirectoryTrail(path);
    return !trail || std::any_of(guarded.begin(), guarded.end(),
                                 [&](const Trail& other) { return clash(*trail, other); });
  };
  if (refused(judged.outbound, overlapsOutbounds))
    findings.problem(lines.of("OUTBOUND"), improperSetting("OUTBOUND"));
  if (refused(judged.ticout, overlap))
    findings.problem(lines.of("TICOUT"), improperSetting("TICOUT"));
}

// TICOUT itself is made; the directory it lies in must be there.
void makeTicketDirectory(const std::string& ticout) {
  // Expects a judged path such as "C:\FTN\OUTB\TICS", which splits at 11 into "C:\FTN\OUTB" and
  // "TICS". For "C:\TICOUT" the cut is 2, and the parent keeps its backslash as "C:\", since "C:"
  // alone would not name the root.
  const std::size_t cut = ticout.rfind('\\');
  const std::string parent = cut <= 2 ? ticout.substr(0, 3) : ticout.substr(0, cut);
  foreignSubdirectory(foreignDirectory(parent), ticout.substr(cut + 1));
}

}  // namespace

FtnSettings judgeForwardingSettings(const RunContext& context, const Settings& settings,
                                    const AreaTable& areas, bool linksPresent,
                                    BoardFindings& findings, const SettingLines& lines) {
  FtnSettings judged;
  const std::string improper = improperFtnSetting(settings.ADDRESS, settings.OUTBOUND,
                                                  settings.TICOUT, linksPresent, judged);
  // The directory checks below need well-formed paths, so an improper text ends the judging here
  // with empty settings.
  if (!improper.empty()) {
    findings.problem(lines.of(improper), improperSetting(improper));
    return {};
  }
  judgeGuardedDirectories(context, settings, areas, judged, findings, lines);
  if (linksPresent && isExistingFile(startDirectoryFile(context, kPasswordTableName)))
    findings.problem({kLinkTableName}, tableProblemsReport({kBothSenderTables}));
  return judged;
}

std::optional<Forwarding> startForwarding(const RunContext& context, const Settings& settings,
                                          const AreaTable& areas) {
  bool linksPresent = false;
  // Whether the link table exists decides if ADDRESS and OUTBOUND are required, so it is read
  // before the settings are judged.
  const std::vector<std::string> linkLines = readTableLines(context, kLinkTableName, linksPresent);
  RunFindings findings(context);
  const FtnSettings judged =
      judgeForwardingSettings(context, settings, areas, linksPresent, findings, SettingLines{});
  const LinkTableReading links = linksPresent ? parseLinkTable(linkLines) : LinkTableReading{};
  if (!links.problems.empty()) reportTableProblems(context, links.problems);
  // Read even without a link table: the links are then empty, and an address in QUORVANE.FWD is
  // reported as not in QUORVANE.LNK instead of being passed over.
  const ForwardTableReading forwardAreas = readForwardTable(context, links.table, areas);
  if (!forwardAreas.problems.empty()) reportTableProblems(context, forwardAreas.problems);
  if (!linksPresent) return std::nullopt;
  // Made only after both tables and the settings have been judged, so a refused start leaves no
  // new directory. With a link table, proper settings include an address, which the dereference
  // below relies on.
  makeTicketDirectory(judged.ticout);
  return Forwarding{*judged.address, judged.outbound, judged.ticout, links.table,
                    forwardAreas.table};
}

std::string linkSenderProblem(const Forwarding& forwarding, std::string_view tag,
                              std::string_view from, std::string_view password) {
  const std::optional<FtnAddress> sender = parseFtnAddress(from);
  // The text is compared as a parsed address, so "2:5020/3.0@fidonet" finds the link 2:5020/3. A
  // link found here also means that `sender` holds a value, which the lines below use.
  const Link* link = sender ? forwarding.links.find(*sender) : nullptr;
  if (link == nullptr) return std::string("sender not in ") + kLinkTableName;
  if (!passwordMatches(*link, password)) return "wrong password";
  const ForwardArea* area = forwarding.areas.find(tag);
  // An area without an entry in the forwarding table takes a ticket from any link with the right
  // password.
  if (area != nullptr &&
      std::find(area->links.begin(), area->links.end(), *sender) == area->links.end())
    return "From " + ftnAddressText(*sender) + " is not a link of area " + std::string(tag);
  return {};
}

}  // namespace qv
