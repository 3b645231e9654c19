// The file numbers each step opens its files under. Two files open at the same
// time never share a number; the fatal-error handler's log is always 7.
#pragma once

namespace qv {

inline constexpr int kConsoleFile = 1;
inline constexpr int kAreaTableFile = 2;
inline constexpr int kSettingsFile = 3;
inline constexpr int kTicketFile = 4;
inline constexpr int kAreaListFile = 5;
inline constexpr int kReceiptLogFile = 6;
inline constexpr int kErrorLogFile = 7;
inline constexpr int kMessageWorkFile = 8;  // PASS.MSG and TEMP.MSG while tickets are announced
inline constexpr int kBulletinFile = 9;
inline constexpr int kScanListFile = 10;
inline constexpr int kReplySourceFile = 11;
inline constexpr int kReplyTargetFile = 12;
inline constexpr int kMoveSourceFile = 13;
inline constexpr int kMoveTargetFile = 14;
inline constexpr int kBatchFile = 15;
inline constexpr int kPresenceFile = 16;  // open, take the length, close
inline constexpr int kPasswordTableFile = 17;

}  // namespace qv
