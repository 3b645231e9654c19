/*
 * Gathers what is wrong with the board's settings, tables, directories and command interpreter,
 * prints it sorted by place, and turns it into an exit status. The settings and tables are read
 * first, because the later checks use their values and line numbers. The readers and judges report
 * through one collector that returns to them, so a bad line does not keep later ones from being
 * looked at. Checks that weigh the settings against the area table run only when both files have
 * content. Remarks about what could not be checked are held apart and leave the exit status alone.
 */
#include "run/board_check.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "board/area_table.h"
#include "board/area_walk.h"
#include "board/findings.h"
#include "board/own_directories.h"
#include "board/passwords.h"
#include "board/settings.h"
#include "core/work_files.h"
#include "ftn/forwarding.h"
#include "ftn/table_problems.h"
#include "platform/dos_setup.h"
#include "platform/primitives.h"
#include "platform/program_search.h"
#include "platform/setup.h"
#include "tic/ticket.h"

namespace qv {
namespace {

struct Finding {
  BoardPlace place;
  std::string text;
};

// Every finding noted, none acted on: a check goes on past each one.
class CheckFindings final : public BoardFindings {
 public:
  // Only the first console line is kept, so a Problem passed here needs at least one.
  void problem(const BoardPlace& place, const Problem& report) override {
    note(place, report.consoleLines.front());
  }
  void failure(const BoardPlace& place, const DosError&, const std::string& text) override {
    note(place, text);
  }
  void remark(const BoardPlace& place, const std::string& text) override { note(place, text); }
  void note(const BoardPlace& place, const std::string& text) { found.push_back({place, text}); }

  // In the order of noting, which the stable sort in print keeps for findings at the same place.
  // Anything in here makes checkBoard return 1.
  std::vector<Finding> found;
};

std::string errorWords(const DosError& failure) {
  return "error " + std::to_string(failure.number()) + " (" +
         std::string(errorText(failure.number())) + ")";
}

// A step that meets a numbered failure (an unreadable table) is noted as
// one, and the check goes on with the next step.
void guarded(CheckFindings& findings, const BoardPlace& place, const std::function<void()>& step) {
  // Only DosError is caught; another exception leaves the check. Results the step had not yet
  // assigned keep their earlier values, so a table that fails to read stays empty for the steps
  // after it.
  try {
    step();
  } catch (const DosError& failure) {
    findings.note(place, place.file + " cannot be read: " + errorWords(failure) + ".");
  }
}

// Why the directory `path` cannot serve as `what`; empty when it can.
std::string directoryProblem(const std::string& what, const std::string& path) {
  if (!isFullDosPath(path))
    return what + " " + path + " is no full path with its drive letter, such as C:\\WC.";
  try {
    if (isDirectory(path)) return {};
  } catch (const DosError& failure) {
    // The two not-found errors fall through to the same words as a plain false from isDirectory;
    // other numbers mean the directory may exist but cannot be looked at.
    if (failure.number() != kPathNotFound && failure.number() != kFileNotFound)
      return what + " " + path + " cannot be reached: " + errorWords(failure) + ".";
  }
  return what + " " + path + " does not exist.";
}

// The directory of a file path, without its closing backslash but at a root.
std::string directoryOfFile(const std::string& path) {
  // "C:\WC\SCAN.LST" has its last backslash at index 5 and gives "C:\WC". "C:\SCAN.LST" has it at
  // index 2, where three characters are kept to give the root "C:\". Without a backslash the path
  // comes back whole.
  const std::size_t cut = path.find_last_of('\\');
  if (cut == std::string::npos) return path;
  return path.substr(0, cut == 2 ? 3 : cut);
}

// "C:\QWK\" becomes "C:\QWK", while the three characters of "C:\" stay, since the root needs its
// backslash.
std::string withoutClosingBackslash(const std::string& path) {
  return path.size() > 3 && path.ends_with('\\') ? path.substr(0, path.size() - 1) : path;
}

void checkNamedDirectories(const Settings& settings, const SettingLines& lines,
                           CheckFindings& findings) {
  auto check = [&](const char* key, const std::string& what, const std::string& path) {
    if (std::string problem = directoryProblem(what, path); !problem.empty())
      findings.note(lines.of(key), problem);
  };
  if (!settings.INBOUND.empty()) check("INBOUND", "INBOUND directory", settings.INBOUND);
  if (!settings.QWKDIR.empty())
    check("QWKDIR", "QWKDIR directory", withoutClosingBackslash(settings.QWKDIR));
  if (!settings.WCDIR.empty()) check("WCDIR", "WCDIR directory", settings.WCDIR);
  // A default lies in WCDIR or the start directory, which are checked as such.
  for (const char* key : {"SCANLIST", "REPORT", "BULL"}) {
    const BoardPlace place = lines.of(key);
    if (place.line == 0) continue;
    // The table pairs each key's name with a pointer to its Settings member, which lets the value
    // be fetched by name.
    for (const SettingKey& known : kSettingKeys)
      if (std::string_view(known.name) == key && !(settings.*known.field).empty())
        check(key, std::string("The directory of ") + key, directoryOfFile(settings.*known.field));
  }
}

// "12" and "p" pass; "", "-1" and "1A" do not. The size of the number is not limited here.
bool isFileAreaWord(const std::string& word) {
  return word == "P" || word == "p" ||
         (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos);
}

void checkAreas(const AreaTable& table, CheckFindings& findings) {
  // areas and lines run in parallel, one line number per entry, and firstByTag must hold the tag
  // of every entry, or at() throws.
  for (std::size_t i = 0; i < table.areas.size(); ++i) {
    const AreaEntry& area = table.areas[i];
    const BoardPlace place{kAreaTableName, table.lines[i]};
    const std::size_t first = table.firstByTag.at(area.tag);
    if (first != i)
      findings.note(place, "Tag " + area.tag + " appears twice; tickets reach only line " +
                               std::to_string(table.lines[first]) + ".");
    if (area.tag.size() > 8)
      findings.note(place, "Tag " + area.tag +
                               " is over 8 characters; no ticket reaches it, as tickets' tags "
                               "are cut to 8.");
    else if (!canBeTicketArea(area.tag))
      findings.note(place, "Tag " + area.tag +
                               " holds small letters; no ticket reaches it, as tickets' tags "
                               "are taken in capitals.");
    else if (!canNameAreaList(area.tag))
      findings.note(place, "Tag " + area.tag + " makes no list name: " + areaListName(area.tag) +
                               " is no DOS file name.");
    if (!isFileAreaWord(area.fileArea))
      findings.note(place, "File area " + area.fileArea + " is neither a number nor P.");
    try {
      // Only a directory that exists is tested for writing.
      const std::string directory = targetDirectoryPath(area);
      if (isDirectory(directory) && !isWritableDirectory(directory))
        findings.note(place, "Target directory " + area.targetDirectory +
                                 " cannot be written by this account.");
    } catch (const DosError&) {
      // Reading the table has named it already.
    }
  }
}

// The forwarding settings and the link tables, by start-up's own judges.
void checkForwarding(const RunContext& context, const Settings& settings, const AreaTable& areas,
                     const SettingLines& lines, CheckFindings& findings) {
  bool linksPresent = false;
  // This call sets linksPresent, so it has to come before the judging. Without a link table the
  // forward table is still read, against an empty set of links.
  const std::vector<std::string> linkLines = readTableLines(context, kLinkTableName, linksPresent);
  judgeForwardingSettings(context, settings, areas, linksPresent, findings, lines);
  const LinkTableReading links = linksPresent ? parseLinkTable(linkLines) : LinkTableReading{};
  noteTableProblems(links.problems, findings);
  noteTableProblems(readForwardTable(context, links.table, areas).problems, findings);
}

// The file name of a host path: what tells qvcmd from another interpreter.
std::string programName(const std::string& hostPath) {
  // "/usr/bin/qvcmd" gives "qvcmd"; a name without a slash is returned as it is.
  const std::size_t slash = hostPath.find_last_of('/');
  return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

// COMSPEC is started as the host starts a program: a path as written, a
// bare name from the PATH exactly as spelt.
bool namesProgram(const std::string& comspec) {
  if (comspec.find('/') != std::string::npos) return isHostProgram(comspec);
  // A hit counts only when its file name equals the setting byte for byte.
  const std::string found = findOnHostPath(comspec);
  return !found.empty() && programName(found) == comspec;
}

void checkComspec(const std::string& comspec, CheckFindings& findings) {
  if (comspec.empty())
    findings.note({"COMSPEC"}, "Not set; a run cannot pack or hand off to the batch job.");
  else if (!namesProgram(comspec))
    findings.note({"COMSPEC"}, comspec + " names no program this account can run.");
}

// The packer as qvcmd finds it for the run: its first word, with WCDIR
// first on the DOS path.
void checkPacker(const Settings& settings, const SettingLines& lines, CheckFindings& findings,
                 std::vector<Finding>& notes) {
  const std::string& comspec = platformSetup().comspec;
  // checkComspec has already noted the empty value, so nothing is added here.
  if (comspec.empty()) return;
  if (programName(comspec) != "qvcmd") {
    // Goes to the notes, not the findings: another interpreter is no fault in itself and must not
    // change the exit status.
    notes.push_back({lines.of("PACKER"), "COMSPEC is not qvcmd, so the packer cannot be checked."});
    return;
  }
  DosSetup dos;
  try {
    dos = dosSetupFromEnvironment(platformSetup());
  } catch (const HostSetupError& problem) {
    findings.note({"qvcmd"}, std::string(problem.what()) + ".");
    return;
  }
  // Changes this local copy only. WCDIR goes in front because packReply hands it over as the
  // program directory, so the search here matches the one at run time.
  dos.path.insert(dos.path.begin(), settings.WCDIR);
  // A setting such as "PKZIP -a" is looked up as "PKZIP". When splitting yields no words, the
  // setting is used as it stands.
  const std::vector<std::string> words = splitWords(settings.PACKER);
  const std::string program = words.empty() ? settings.PACKER : words.front();
  const FoundCommand found = findCommand(program, dos.path);
  if (found.kind == FoundCommand::Kind::none)
    findings.note(lines.of("PACKER"),
                  "PACKER " + program +
                      " names no program that qvcmd finds: none on the PATH, and no " +
                      "NAME.COM or NAME.EXE on QUORVANE_DOS_PATH.");
  else if (found.kind == FoundCommand::Kind::dosProgram && dos.emulator.empty())
    findings.note(lines.of("PACKER"), "PACKER " + program + " is the DOS program " + found.dosPath +
                                          ", and QUORVANE_DOS is not set.");
}

// Lower ranks print first. Places that are no board file, such as COMSPEC and qvcmd, share the
// last rank.
int fileRank(const std::string& file) {
  if (file.starts_with("QUORVANE_DRIVE_")) return 0;
  if (file == kSettingsName) return 1;
  if (file == kAreaTableName) return 2;
  if (file == kPasswordTableName) return 3;
  if (file == kLinkTableName) return 4;
  if (file == kForwardTableName) return 5;
  return 6;
}

void print(std::vector<Finding> found) {
  std::stable_sort(found.begin(), found.end(), [](const Finding& a, const Finding& b) {
    const int rankA = fileRank(a.place.file), rankB = fileRank(b.place.file);
    return rankA != rankB ? rankA < rankB : a.place.line < b.place.line;
  });
  for (const Finding& finding : found) {
    std::string where = finding.place.file;
    if (finding.place.line != 0) where += "(" + std::to_string(finding.place.line) + ")";
    std::printf("%s: %s\n", where.c_str(), finding.text.c_str());
  }
}

}  // namespace

int checkBoard(const RunContext& context,
               const std::vector<std::pair<char, std::string>>& lostDrives) {
  CheckFindings findings;
  std::vector<Finding> notes;
  // Drive D gives the place "QUORVANE_DRIVE_D", whose prefix fileRank recognises and sorts to the
  // top.
  for (const auto& [letter, root] : lostDrives)
    findings.note({std::string("QUORVANE_DRIVE_") + letter}, root + " names no directory.");

  Settings settings;
  SettingLines lines;
  // An empty settings file is treated as a missing one.
  const bool haveSettings = presentLength(kSettingsName) > 0;
  if (!haveSettings) {
    findings.problem({kSettingsName}, missingSettings());
  } else {
    guarded(findings, {kSettingsName}, [&] {
      // Reading and judging share one guard, so settings that could not be read are not judged.
      settings = readSettingsFile(findings, lines);
      judgeSettings(context, settings, findings, lines);
    });
  }
  AreaTable areas;
  const bool haveTable = presentLength(kAreaTableName) > 0;
  if (!haveTable)
    findings.problem({kAreaTableName}, missingAreaTable());
  else
    guarded(findings, {kAreaTableName}, [&] { areas = readAreaTable(context, findings); });
  if (haveSettings && haveTable)
    guarded(findings, {kSettingsName},
            [&] { judgeOwnDirectories(context, settings, areas, findings, lines); });
  if (haveSettings) checkNamedDirectories(settings, lines, findings);
  // Runs without a condition: a missing or unreadable table leaves areas empty and the loop does
  // nothing.
  checkAreas(areas, findings);
  guarded(findings, {kPasswordTableName}, [&] { readPasswordTable(context, findings); });
  if (haveSettings && haveTable)
    guarded(findings, {kLinkTableName},
            [&] { checkForwarding(context, settings, areas, lines, findings); });
  checkComspec(platformSetup().comspec, findings);
  // packReply does nothing without a BBSID, so the packer matters only when one is set.
  if (haveSettings && !settings.BBSID.empty()) checkPacker(settings, lines, findings, notes);

  // Taken before the notes are joined. With a single note and no finding, the note is printed,
  // then "No problems found.", and the result is 0.
  const bool problems = !findings.found.empty();
  std::vector<Finding> all = findings.found;
  all.insert(all.end(), notes.begin(), notes.end());
  print(all);
  if (!problems) std::puts("No problems found.");
  return problems ? 1 : 0;
}

}  // namespace qv
