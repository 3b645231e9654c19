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

[[noreturn]] void reportMissingSettings(const RunContext& context) {
  reportProblem(context, Problem{.consoleLines = {"QUORVANE.CFG is not in the current directory.",
                                                  "Please correct this problem and try again."},
                                 .logText = "No QUORVANE.CFG in current directory.",
                                 .continuationLines = {},
                                 .beep = true,
                                 .pauseSeconds = 5,
                                 .restoreStartDirectory = false});
}

// Nothing around the key is trimmed: "BBSID =x" names no setting and is
// passed over like any unknown key, as is a line that starts with "=".
void storeSetting(Settings& settings, const std::string& line) {
  const long equals = findText(1, line, "=");
  if (equals == 0)
    raise(kIllegalCall, Where::current(), Doing::readingSettings, "a line without \"=\": " + line);
  const std::string key = upperCase(leftPart(line, equals - 1));
  for (const SettingKey& known : kSettingKeys) {
    if (compareText(key, known.name)) {
      settings.*known.field = midPart(line, equals + 1);
      return;
    }
  }
}

// An optional value that is missing or too long is replaced whole, never cut.
void defaultUnlessFits(std::string& value, std::size_t limit, const char* fallback) {
  if (value.empty() || value.size() > limit) value = fallback;
}

// YES or NO in any letter case; empty is NO.
void judgeYesOrNo(const RunContext& context, std::string& value, std::string_view key) {
  const std::string capitals = upperCaseAscii(value);
  if (capitals.empty() || capitals == "NO")
    value = "NO";
  else if (capitals == "YES")
    value = "YES";
  else
    reportImproperSetting(context, key);
}

// A whole number of days from 1 to 99, of one or two digits; empty is off.
void judgeHoldDays(const RunContext& context, std::string& value) {
  if (value.empty()) return;
  const bool digits =
      value.size() <= 2 && value.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || std::stoi(value) == 0) reportImproperSetting(context, "HOLD");
  value = std::to_string(std::stoi(value));
}

}  // namespace

void reportImproperSetting(const RunContext& context, std::string_view key) {
  const std::string name(key);
  reportProblem(context, Problem{.consoleLines = {"Improper " + name + " variable.",
                                                  "Please correct this problem and try again."},
                                 .logText = "Improper " + name + " variable in QUORVANE.CFG",
                                 .continuationLines = {},
                                 .beep = true,
                                 .pauseSeconds = 5,
                                 .restoreStartDirectory = false});
}

std::string replyBaseName(const Settings& settings) {
  return upperCaseAscii(trimRight(settings.BBSID));
}

int holdDays(const Settings& settings) {
  return settings.HOLD.empty() ? 0 : std::stoi(settings.HOLD);
}

Settings readSettings(const RunContext& context) {
  if (!hasContentElseDelete(kSettingsName)) reportMissingSettings(context);
  Settings settings;
  File file = File::open(kSettingsName, FileMode::input);
  file.skipByteOrderMark();
  while (!file.atEnd()) {
    const std::string line = file.readLine();
    if (isSkippedTableLine(line)) continue;
    storeSetting(settings, line);
  }
  file.close();
  return settings;
}

void validateSettings(const RunContext& context, Settings& settings) {
  if (settings.BBSID.size() > 8) reportImproperSetting(context, "BBSID");
  defaultUnlessFits(settings.UPLOADER, 25, "SYSOP");
  defaultUnlessFits(settings.REPLY, 25, "ALL");
  defaultUnlessFits(settings.SUBJECT, 25, "New Files!");
  if (settings.BBSID.empty())
    settings.CONF.clear();
  else if (settings.CONF.empty() || settings.CONF.size() > 7)
    reportImproperSetting(context, "CONF");
  defaultUnlessFits(settings.HEADER, 65, "The following files have been received:");
  defaultUnlessFits(settings.CLOSER, 65, "Now available for download from this BBS.");
  defaultUnlessFits(settings.TAGLINE, 60, "The simple TIC processor for Wildcat!");
  if (settings.PACKER.empty()) settings.PACKER = "PKZIP";
  if (settings.INBOUND.empty()) reportImproperSetting(context, "INBOUND");
  if (settings.BBSID.empty())
    settings.QWKDIR.clear();
  else if (settings.QWKDIR.empty())
    reportImproperSetting(context, "QWKDIR");
  // The packet's path is QWKDIR and the packet name joined without a
  // separator; without its closing backslash the packet would land beside
  // the QWK directory, where the mail program never looks.
  else if (!settings.QWKDIR.ends_with('\\'))
    settings.QWKDIR += '\\';
  if (settings.WCDIR.empty()) reportImproperSetting(context, "WCDIR");
  if (settings.SCANLIST.empty()) settings.SCANLIST = settings.WCDIR + "\\RUNLATER.TXT";
  if (settings.REPORT.empty()) settings.REPORT = startDirectoryFile(context, kReceiptLogName);
  judgeYesOrNo(context, settings.CHECK, "CHECK");
  judgeHoldDays(context, settings.HOLD);
  judgeYesOrNo(context, settings.REPLACES, "REPLACES");
}

}  // namespace qv
