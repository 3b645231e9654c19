// The names of the files a run reads, makes and leaves behind, spelt once for
// every step that uses them.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// In the start directory: the board's tables, the logs and the note of a
// move across drives in progress.
inline constexpr const char* kSettingsName = "QUORVANE.CFG";
inline constexpr const char* kAreaTableName = "QUORVANE.BBS";
inline constexpr const char* kPasswordTableName = "QUORVANE.PWD";
inline constexpr const char* kErrorLogName = "QUORVANE.ERR";
inline constexpr const char* kReceiptLogName = "QUORVANE.LOG";
inline constexpr const char* kMoveNoteName = "QUORVANE.MOV";
inline constexpr const char* kHeldNoteName = "QUORVANE.HLD";   // tickets waiting for their file
inline constexpr const char* kOrderNoteName = "QUORVANE.PLC";  // placements beyond the plain move

// In the work directory:
// A step of a ticket or of placing one area in progress: the lengths of the
// files it appends to, for the next run to cut them back and do it again.
inline constexpr const char* kUndoNoteName = "QUORVANE.UND";
// Area lists placed in the target directories that no batch job has taken
// yet; and the batch job's record, one line per batch line as it ended with
// its errorlevel ("0 WCFILE /D:..."), appended by the interpreter.
inline constexpr const char* kPlacedNoteName = "QUORVANE.PND";
inline constexpr const char* kBatchRecordName = "QUORVANE.HND";
// From the scan to the end of the placing: where each ticket's entries begin
// in the receipt log, TEMP.MSG and the bulletin; the files that could not be
// placed; and, while their entries are taken out, the new ends of those files.
inline constexpr const char* kEntriesNoteName = "QUORVANE.ENT";
inline constexpr const char* kUnplacedNoteName = "QUORVANE.NPL";
inline constexpr const char* kCutNoteName = "QUORVANE.CUT";
// Forwarding: the received text of each ticket whose file goes on to links,
// from its reading until the placing has ended; the sends of each placed
// file, noted before they begin and as each one is done; the sends kept for
// the next run because the link was busy; and the pass-through files that
// wait in their directories until the mail program has sent their tickets.
// QUORVANE.KPN and QUORVANE.PAN are the next versions of the last two
// while they are written.
inline constexpr const char* kForwardOrdersName = "QUORVANE.FWQ";
inline constexpr const char* kSendNoteName = "QUORVANE.SND";
inline constexpr const char* kKeptSendsName = "QUORVANE.KPT";
inline constexpr const char* kKeptSendsNextName = "QUORVANE.KPN";
inline constexpr const char* kPassingFilesName = "QUORVANE.PAS";
inline constexpr const char* kPassingFilesNextName = "QUORVANE.PAN";

// In a target directory while a file is copied into it from another drive.
inline constexpr const char* kCopyName = "QUORVANE.CPY";

// In the inbound directory: the tickets, what becomes of them, and the
// message work files.
inline constexpr const char* kTicketPattern = "*.TIC";
inline constexpr const char* kWorkNameExtension = ".QVN";  // a ticket done with
inline constexpr const char* kWorkNamePattern = "*.QVN";
inline constexpr const char* kSetAsideExtension = ".BAD";
inline constexpr const char* kEntriesMessage = "TEMP.MSG";      // one entry per announced file
inline constexpr const char* kPassthroughMessage = "PASS.MSG";  // one line per passthrough file
inline constexpr const char* kAnnouncementLines = "TEST.MSG";   // the announcement as text lines
inline constexpr const char* kAnnouncementText = "REPLY.MSG";   // the same in QWK blocks
inline constexpr const char* kMessagePattern = "*.MSG";

// In WCDIR: the batch job that the run hands off to.
inline constexpr const char* kBatchFileName = "QVNXYZ.BAT";

/// TAG.BBS, an area's list of received files.
inline std::string areaListName(std::string_view tag) {
  return std::string(tag) + ".BBS";
}
/// BBSID.MSG, the QWK reply message file.
inline std::string messageFileName(std::string_view BBSID) {
  return std::string(BBSID) + ".MSG";
}
/// BBSID.REP, the reply packet.
inline std::string packetFileName(std::string_view BBSID) {
  return std::string(BBSID) + ".REP";
}

}  // namespace qv
