// The settings file QUORVANE.CFG and the values a run works with.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "board/findings.h"
#include "core/error_log.h"
#include "core/run_context.h"

namespace qv {

/// The fifteen settings in key order, then the optional checks of received
/// files, as written and then judged, then the settings of forwarding, kept
/// as written (judged with the link table).
struct Settings {
  std::string BBSID, UPLOADER, REPLY, SUBJECT, CONF, HEADER, CLOSER, TAGLINE, PACKER, INBOUND,
      QWKDIR, WCDIR, SCANLIST, REPORT, BULL;
  std::string CHECK;     // "YES" or "NO": a file must match its ticket's Size and Crc
  std::string HOLD;      // days a ticket waits for its file, "1" to "99"; empty: no waiting
  std::string REPLACES;  // "YES" or "NO": a ticket's Replaces line deletes older versions
  std::string ADDRESS;   // the board's FTN address
  std::string OUTBOUND;  // the mail program's outbound of the board's zone
  std::string TICOUT;    // where outgoing tickets wait
};

/// A key of QUORVANE.CFG and the field it sets.
struct SettingKey {
  const char* name;
  std::string Settings::*field;
};

/// Every key, in the order they are recognised.
extern const std::array<SettingKey, 21> kSettingKeys;

/// The name of the reply's message file and packet without extension: BBSID
/// in capitals, as the host spells every file the program makes, without
/// trailing blanks, which no file name holds.
std::string replyBaseName(const Settings& settings);

/// The line of QUORVANE.CFG that gave each key its value (the last one to
/// name it), 0 for a key the file does not name.
struct SettingLines {
  std::array<int, 21> lines{};  // in the order of kSettingKeys
  /// The setting's place in QUORVANE.CFG.
  BoardPlace of(std::string_view key) const;
};

/// The report of an improper setting ("Improper KEY variable.").
Problem improperSetting(std::string_view key);

/// The number of days of HOLD; 0 when tickets do not wait.
int holdDays(const Settings& settings);

/// The report of a missing or empty QUORVANE.CFG.
Problem missingSettings();

/// Reads QUORVANE.CFG, which exists, in the current (start) directory and
/// notes each key's line in `lines`. A malformed line is a failure (5), and
/// the lines after it are read on.
Settings readSettingsFile(BoardFindings& findings, SettingLines& lines);

/// Reads QUORVANE.CFG in the current (start) directory. A missing or empty file
/// is reported and ends the run; a malformed line raises 5.
Settings readSettings(const RunContext& context);

/// Applies the fifteen rules in key order, then those of CHECK, HOLD and
/// REPLACES: defaults, cleared reply settings, and the report of the first
/// improper setting, which ends the run. CHECK and REPLACES come out as
/// "YES" or "NO", HOLD as empty or a number of days without leading zeros.
void validateSettings(const RunContext& context, Settings& settings);

/// validateSettings, each improper setting a problem at its line.
void judgeSettings(const RunContext& context, Settings& settings, BoardFindings& findings,
                   const SettingLines& lines);

}  // namespace qv
