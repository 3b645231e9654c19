/*
 * Sets up a new board in the start directory: two text files and the directories they name.
 * initBoard derives every path from the start directory into one NewBoard, which the text builders
 * and the closing printout then share, so files, directories and advice agree. It first makes sure
 * that neither file exists, then makes the directories, then writes the files and prints the next
 * steps. Paths are DOS paths with a drive letter, and the helpers treat a drive's root apart
 * because only there does a directory keep its closing backslash.
 */
#include "run/board_init.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/work_files.h"
#include "platform/primitives.h"
#include "platform/setup.h"

namespace qv {
namespace {

bool isRoot(const std::string& directory) {
  return directory.size() == 3 && directory.ends_with(":\\");
}

// A name in a directory, by one backslash, none after a root.
std::string joined(const std::string& directory, const std::string& name) {
  return directory.ends_with('\\') ? directory + name : directory + "\\" + name;
}

// Expects a full path without a closing backslash unless it is a root. A root is its own parent,
// so the result is a usable directory in either case.
std::string parentOf(const std::string& directory) {
  if (isRoot(directory)) return directory;
  const std::size_t cut = directory.find_last_of('\\');
  // In C:\BBS the last backslash is at 2, and three characters are kept to give C:\, since a bare
  // C: means the drive's current directory in DOS. In C:\BBS\QV it is at 6, which gives C:\BBS.
  return cut == 2 ? directory.substr(0, 3) : directory.substr(0, cut);
}

// Takes a path-not-found error as a plain no, so that a directory whose parent is missing too can
// be asked about. Other errors go on to the caller, so that a failing drive is not mistaken for a
// missing directory.
bool directoryExists(const std::string& path) {
  try {
    return isDirectory(path);
  } catch (const DosError& failure) {
    if (failure.number() == kPathNotFound) return false;
    throw;
  }
}

// Every missing directory on the way made, as "mkdir -p" does.
void makeDirectories(const std::string& path) {
  // The search starts at 3, behind the root's backslash. C:\BBS\QWK is cut at 6 to C:\BBS, then
  // the search finds nothing more and the whole path is the last prefix.
  for (std::size_t at = path.find('\\', 3);; at = path.find('\\', at + 1)) {
    const std::string prefix = path.substr(0, at);
    // Prefixes come shortest first, so the parent exists by the time a directory is tested and
    // made. The size test keeps a bare root from being made.
    if (prefix.size() > 3 && !isDirectory(prefix)) makeDirectory(prefix);
    if (at == std::string::npos) return;
  }
}

// The derived paths in the form the two files need: qwkdir and target end with a backslash, while
// inbound and wcdir have none unless they are a root.
struct NewBoard {
  std::string inbound, wcdir, qwkdir, target;
};

// Only INBOUND, QWKDIR and WCDIR are live lines, with SCANLIST added at a root; the other settings
// stand as comments and so keep their defaults until the operator takes the semicolon away. Lines
// end in CR LF, as DOS text does.
std::string settingsText(const NewBoard& board) {
  std::string text =
      "; QUORVANE.CFG, the settings of Quorvane: one KEY=value a line, the key\r\n"
      "; in any letter case. A line whose first character is \";\" is a comment.\r\n"
      "; Nothing around the key is trimmed, and the value is kept exactly, blanks\r\n"
      "; included. A setting left out takes its default. See man quorvane.cfg.\r\n"
      ";\r\n"
      "; BBSID     the board's ID in the QWK network, at most 8 characters; names\r\n"
      ";           the reply packet BBSID.REP. Default empty: no reply packet.\r\n"
      ";BBSID=MYBBS\r\n"
      "; UPLOADER  sender of the announcement and uploader for TOMCAT and\r\n"
      ";           WCFILE, at most 25 characters. Default SYSOP.\r\n"
      "; REPLY     addressee of the announcement, at most 25. Default ALL.\r\n"
      "; SUBJECT   subject of the announcement, at most 25. Default New Files!\r\n"
      "; CONF      conference number of the announcement, at most 7 characters;\r\n"
      ";           required with BBSID.\r\n"
      ";CONF=1\r\n"
      "; HEADER    first line of the announcement, at most 65 characters.\r\n"
      ";           Default The following files have been received:\r\n"
      "; CLOSER    line after the list of files, at most 65.\r\n"
      ";           Default Now available for download from this BBS.\r\n"
      "; TAGLINE   end of the message's tag line, at most 60.\r\n"
      ";           Default The simple TIC processor for Wildcat!\r\n"
      "; PACKER    the packer, run as PACKER BBSID.REP BBSID.MSG and found on the\r\n"
      ";           PATH; on Linux zip. Default PKZIP.\r\n"
      ";PACKER=zip\r\n"
      "; INBOUND   directory of the arriving tickets and files: drive letter,\r\n"
      ";           full path, no closing backslash. Required.\r\n"
      "INBOUND=" +
      board.inbound +
      "\r\n"
      "; QWKDIR    directory the reply packet goes to, with a closing backslash;\r\n"
      ";           required with BBSID, unused without.\r\n"
      "QWKDIR=" +
      board.qwkdir +
      "\r\n"
      "; WCDIR     the BBS directory, where the batch job is written and run:\r\n"
      ";           drive letter, full path, no closing backslash. Required.\r\n"
      "WCDIR=" +
      board.wcdir +
      "\r\n"
      "; SCANLIST  file that gets the new path of every placed file.\r\n"
      ";           Default WCDIR\\RUNLATER.TXT.\r\n";
  // At a root, WCDIR's default scan list would hold two backslashes.
  if (isRoot(board.wcdir)) text += "SCANLIST=" + joined(board.wcdir, "RUNLATER.TXT") + "\r\n";
  text +=
      "; REPORT    receipt log, one entry per received file.\r\n"
      ";           Default QUORVANE.LOG in this directory.\r\n"
      "; BULL      bulletin for the callers, with @-codes. Default empty: none.\r\n"
      "; CHECK     YES: a received file must match its ticket's Size and Crc.\r\n"
      ";           Default NO.\r\n"
      "; HOLD      days, 1 to 99, that a ticket waits for its file.\r\n"
      ";           Default empty: tickets do not wait.\r\n"
      "; REPLACES  YES: a ticket's Replaces line deletes the older versions in\r\n"
      ";           the area's directory. Default NO.\r\n"
      "; ADDRESS   the board's FTN address, zone:net/node[.point][@domain];\r\n"
      ";           required with the link table QUORVANE.LNK.\r\n"
      ";ADDRESS=2:5020/2\r\n"
      "; OUTBOUND  the mail program's outbound of the board's zone (binkd's\r\n"
      ";           domain directory); required with QUORVANE.LNK.\r\n"
      ";OUTBOUND=C:\\MAIL\\OUTB\r\n"
      "; TICOUT    where outgoing tickets wait until sent; made when missing.\r\n"
      ";           Default OUTBOUND\\TICS.\r\n"
      ";TICOUT=C:\\MAIL\\OUTB\\TICS\r\n";
  return text;
}

// The one live line has the four words that the comments above it describe, the target with its
// closing backslash and 1 as the file area.
std::string areaTableText(const NewBoard& board) {
  return "; QUORVANE.BBS, the file areas: one a line, four words apart by blanks\r\n"
         "; (a tab is no separator). A line whose first character is \";\" is a\r\n"
         "; comment. See man quorvane.cfg.\r\n"
         ";  1 Tag: the area tag that tickets name, in capitals, at most 8\r\n"
         ";    characters; TAG.BBS is the area's list file.\r\n"
         ";  2 Description: one word; every _ is shown as a space.\r\n"
         ";  3 Target directory: where the area's files go; drive letter, full\r\n"
         ";    path and closing backslash. It must exist.\r\n"
         ";  4 File area: the BBS file-area number that WCFILE adds the files\r\n"
         ";    to, or P for a passthrough area (placed, not announced or added).\r\n"
         "; Tag   Description   Target directory   File area\r\n"
         "EXAMPLE Example_files " +
         board.target + " 1\r\n";
}

// Relies on initBoard having found the name missing, as it does not look for an existing file
// itself.
void writeNewFile(const std::string& name, const std::string& text) {
  File file = File::open(name, FileMode::output);
  file.writeText(text);
  file.close();
}

std::string withoutClosingBackslash(const std::string& path) {
  return isRoot(path) ? path : path.substr(0, path.size() - 1);
}

void printNextSteps(const RunContext& context, const NewBoard& board,
                    const std::vector<std::string>& made) {
  std::printf("Wrote %s and %s.\n", startDirectoryFile(context, kSettingsName).c_str(),
              startDirectoryFile(context, kAreaTableName).c_str());
  for (const std::string& directory : made) std::printf("Made %s.\n", directory.c_str());
  std::puts("\nNext steps:");
  std::puts("1. Edit QUORVANE.CFG (BBSID, CONF and PACKER=zip for a reply packet) and");
  std::puts("   QUORVANE.BBS (your areas), then run \"quorvane check\" in this directory.");
  std::puts("2. Start every run with the same drive variables as now:");
  bool anyDrive = false;
  // Index 0 is drive A, so 2 prints QUORVANE_DRIVE_C. Drives with an empty root are not set up and
  // are left out.
  for (int drive = 0; drive < 26; ++drive) {
    const std::string& root = platformSetup().driveRoots[static_cast<std::size_t>(drive)];
    if (root.empty()) continue;
    std::printf("   QUORVANE_DRIVE_%c=%s\n", 'A' + drive, root.c_str());
    anyDrive = true;
  }
  if (!anyDrive) std::puts("   (none: C: is the host's root)");
  std::puts("   and COMSPEC naming qvcmd, such as COMSPEC=/usr/bin/qvcmd.");
  std::printf("3. TOMCAT and WCFILE must be programs in %s or on the PATH; as DOS\n",
              board.wcdir.c_str());
  std::printf("   programs TOMCAT.EXE and WCFILE.EXE go in %s or on QUORVANE_DOS_PATH,\n",
              board.wcdir.c_str());
  std::puts("   and run in DOSBox with QUORVANE_DOS=dosbox.");
  std::printf("4. A first run: put a ticket and its file in %s and start quorvane\n",
              board.inbound.c_str());
  std::puts("   in this directory.");
  std::puts("5. After each mail session: the event script quorvane-event and its");
  std::puts("   settings file (see man quorvane).");
}

}  // namespace

int initBoard(const RunContext& context) {
  // Both names are looked up before anything is made, so a refusal leaves the directory as it was.
  // An entry of another kind, such as a directory of that name, refuses too.
  for (const char* name : {kSettingsName, kAreaTableName}) {
    if (inspectEntry(name).kind == EntryKind::missing) continue;
    std::printf("%s already exists; nothing was written.\n", name);
    return 1;
  }
  const std::string& start = context.startDirectory;
  NewBoard board;
  board.inbound = joined(start, "INBOUND");
  board.wcdir = parentOf(start);
  board.qwkdir = joined(board.wcdir, "QWK") + "\\";
  board.target = joined(joined(start, "FILES"), "EXAMPLE") + "\\";
  std::vector<std::string> made;
  // Directories come before the files: if making one fails, no settings file is left behind that
  // would make the next init refuse. Only those that were missing are listed as made.
  for (const std::string& directory : {board.inbound, withoutClosingBackslash(board.qwkdir),
                                       withoutClosingBackslash(board.target)}) {
    if (directoryExists(directory)) continue;
    makeDirectories(directory);
    made.push_back(directory);
  }
  writeNewFile(kSettingsName, settingsText(board));
  writeNewFile(kAreaTableName, areaTableText(board));
  printNextSteps(context, board, made);
  return 0;
}

}  // namespace qv
