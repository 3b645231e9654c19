/*
 * Turns the text of QUORVANE.CFG into a Settings value in two passes. Reading splits each line at
 * its first "=" and stores the raw text through a table that pairs key names with member pointers,
 * noting the line number at the same index. Judging then fills in defaults, normalises values and
 * reports improper ones, so it has to run before the values are used. Both passes send what they
 * find to a BoardFindings, which lets the same rules serve a run, where an improper setting ends
 * it, and a caller that wants every finding with its line.
 */
#include "board/settings.h"

#include <cstdint>
#include <string_view>

#include "board/table_lines.h"
#include "core/error_log.h"
#include "core/work_files.h"
#include "platform/primitives.h"

namespace qv {

// The keys in the order they are recognised.
const std::array<SettingKey, 21> kSettingKeys = {{
    {"BBSID", &Settings::BBSID},       {"UPLOADER", &Settings::UPLOADER},
    {"REPLY", &Settings::REPLY},       {"SUBJECT", &Settings::SUBJECT},
    {"CONF", &Settings::CONF},         {"HEADER", &Settings::HEADER},
    {"CLOSER", &Settings::CLOSER},     {"TAGLINE", &Settings::TAGLINE},
    {"PACKER", &Settings::PACKER},     {"INBOUND", &Settings::INBOUND},
    {"QWKDIR", &Settings::QWKDIR},     {"WCDIR", &Settings::WCDIR},
    {"SCANLIST", &Settings::SCANLIST}, {"REPORT", &Settings::REPORT},
    {"BULL", &Settings::BULL},         {"CHECK", &Settings::CHECK},
    {"HOLD", &Settings::HOLD},         {"REPLACES", &Settings::REPLACES},
    {"ADDRESS", &Settings::ADDRESS},   {"OUTBOUND", &Settings::OUTBOUND},
    {"TICOUT", &Settings::TICOUT},
}};

namespace {

// Nothing around the key is trimmed: "BBSID =x" names no setting and is
// passed over like any unknown key, as is a line that starts with "=".
void storeSetting(Settings& settings, SettingLines& lines, const std::string& line, int number,
                  BoardFindings& findings) {
  // Positions count from 1 and 0 means not found. For "CONF=12", equals is 5, the key is the first
  // 4 characters and the value starts at position 6. Later "=" signs stay in the value.
  const long equals = findText(1, line, "=");
  if (equals == 0) {
    const BoardPlace place{kSettingsName, number};
    findings.failure(place,
                     DosError(kIllegalCall, Where::current(), Doing::readingSettings,
                              "a line without \"=\": " + line),
                     "Line is neither KEY=value, nor empty, nor a comment beginning with \";\".");
    return;
  }
  // Capitals let "conf=12" set CONF, since the table's names are all in capitals.
  const std::string key = upperCase(leftPart(line, equals - 1));
  for (std::size_t i = 0; i < kSettingKeys.size(); ++i) {
    if (compareText(key, kSettingKeys[i].name)) {
      // The value keeps its blanks and letter case. A repeated key overwrites both value and line
      // number, so a finding points at the line that took effect.
      settings.*kSettingKeys[i].field = midPart(line, equals + 1);
      lines.lines[i] = number;
      return;
    }
  }
}

// An optional value that is missing or too long is replaced whole, never cut.
void defaultUnlessFits(std::string& value, std::size_t limit, const char* fallback) {
  // The limit itself still fits: with 25, a text of 25 characters stays and one of 26 gives way to
  // the fallback.
  if (value.empty() || value.size() > limit) value = fallback;
}

// YES or NO in any letter case; empty is NO.
void judgeYesOrNo(std::string& value, std::string_view key, BoardFindings& findings,
                  const SettingLines& lines) {
  const std::string capitals = upperCaseAscii(value);
  if (capitals.empty() || capitals == "NO")
    value = "NO";
  else if (capitals == "YES")
    value = "YES";
  else
    findings.problem(lines.of(key), improperSetting(key));
}

// A whole number of days from 1 to 99, of one or two digits; empty is off.
void judgeHoldDays(std::string& value, BoardFindings& findings, const SettingLines& lines) {
  // Empty text would pass the digits test below and make std::stoi throw, so it leaves first.
  if (value.empty()) return;
  // At most two characters, all digits, means std::stoi can neither throw nor overflow. "100" and
  // "-1" fail here; "0" and "00" fail the zero test.
  const bool digits =
      value.size() <= 2 && value.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || std::stoi(value) == 0) {
    findings.problem(lines.of("HOLD"), improperSetting("HOLD"));
    return;
  }
  // Drops a leading zero: "07" becomes "7".
  value = std::to_string(std::stoi(value));
}

}  // namespace

BoardPlace SettingLines::of(std::string_view key) const {
  for (std::size_t i = 0; i < kSettingKeys.size(); ++i)
    if (key == kSettingKeys[i].name) return {kSettingsName, lines[i]};
  return {kSettingsName, 0};
}

Problem improperSetting(std::string_view key) {
  const std::string name(key);
  return Problem{.consoleLines = {"Improper " + name + " variable.",
                                  "Please correct this problem and try again."},
                 .logText = "Improper " + name + " variable in QUORVANE.CFG",
                 .continuationLines = {},
                 .beep = true,
                 .pauseSeconds = 5,
                 .restoreStartDirectory = false};
}

Problem missingSettings() {
  return Problem{.consoleLines = {"QUORVANE.CFG is not in the current directory.",
                                  "Please correct this problem and try again."},
                 .logText = "No QUORVANE.CFG in current directory.",
                 .continuationLines = {},
                 .beep = true,
                 .pauseSeconds = 5,
                 .restoreStartDirectory = false};
}

std::string replyBaseName(const Settings& settings) {
  return upperCaseAscii(trimRight(settings.BBSID));
}

// Needs a judged HOLD: std::stoi throws on raw text such as "abc".
int holdDays(const Settings& settings) {
  return settings.HOLD.empty() ? 0 : std::stoi(settings.HOLD);
}

Settings readSettingsFile(BoardFindings& findings, SettingLines& lines) {
  Settings settings;
  File file = File::open(kSettingsName, FileMode::input);
  // A byte order mark left in place would become part of the first key, which would then match no
  // name.
  file.skipByteOrderMark();
  // Skipped lines count too, so the numbers agree with those an editor shows.
  for (int number = 1; !file.atEnd(); ++number) {
    const std::string line = file.readLine();
    if (isSkippedTableLine(line)) continue;
    storeSetting(settings, lines, line, number, findings);
  }
  file.close();
  return settings;
}

Settings readSettings(const RunContext& context) {
  RunFindings findings(context);
  if (!hasContentElseDelete(kSettingsName)) findings.problem({kSettingsName}, missingSettings());
  SettingLines lines;
  return readSettingsFile(findings, lines);
}

void validateSettings(const RunContext& context, Settings& settings) {
  RunFindings findings(context);
  judgeSettings(context, settings, findings, SettingLines{});
}

void judgeSettings(const RunContext& context, Settings& settings, BoardFindings& findings,
                   const SettingLines& lines) {
  auto improper = [&](std::string_view key) {
    findings.problem(lines.of(key), improperSetting(key));
  };
  // BBSID becomes the base name of the .MSG and .REP files, and a DOS base name holds at most
  // eight characters.
  if (settings.BBSID.size() > 8) improper("BBSID");
  defaultUnlessFits(settings.UPLOADER, 25, "SYSOP");
  defaultUnlessFits(settings.REPLY, 25, "ALL");
  defaultUnlessFits(settings.SUBJECT, 25, "New Files!");
  // An empty BBSID turns replies off: CONF and, further down, QWKDIR are cleared rather than
  // required. Otherwise CONF needs 1 to 7 characters.
  if (settings.BBSID.empty())
    settings.CONF.clear();
  else if (settings.CONF.empty() || settings.CONF.size() > 7)
    improper("CONF");
  defaultUnlessFits(settings.HEADER, 65, "The following files have been received:");
  defaultUnlessFits(settings.CLOSER, 65, "Now available for download from this BBS.");
  defaultUnlessFits(settings.TAGLINE, 60, "The simple TIC processor for Wildcat!");
  // PACKER has no length limit; only an empty one gets the default.
  if (settings.PACKER.empty()) settings.PACKER = "PKZIP";
  if (settings.INBOUND.empty()) improper("INBOUND");
  if (settings.BBSID.empty())
    settings.QWKDIR.clear();
  else if (settings.QWKDIR.empty())
    improper("QWKDIR");
  // The packet's path is QWKDIR and the packet name joined without a
  // separator; without its closing backslash the packet would land beside
  // the QWK directory, where the mail program never looks.
  else if (!settings.QWKDIR.ends_with('\\'))
    settings.QWKDIR += '\\';
  if (settings.WCDIR.empty()) improper("WCDIR");
  // Comes after the check of WCDIR because the default is built from it: "C:\WC" gives
  // "C:\WC\RUNLATER.TXT".
  if (settings.SCANLIST.empty()) settings.SCANLIST = settings.WCDIR + "\\RUNLATER.TXT";
  // The default is a full path, so it still names the same file after the current directory
  // changes.
  if (settings.REPORT.empty()) settings.REPORT = startDirectoryFile(context, kReceiptLogName);
  judgeYesOrNo(settings.CHECK, "CHECK", findings, lines);
  judgeHoldDays(settings.HOLD, findings, lines);
  judgeYesOrNo(settings.REPLACES, "REPLACES", findings, lines);
}

}  // namespace qv
