// The board that the fault and interrupted-run tests run whole runs on, and
// the checks that no received file was lost, doubled or damaged and that the
// logs hold only whole entries.
//
// C:\BBS is the start directory, C:\IN the inbound one; area UTILS lies on
// the same drive (C:\FILES\UTILS\, so its files move by rename), area NODES
// on drive D: (D:\NODES\; its files are copied and deleted when the tree puts
// D: on another host file system, else renamed as well). Four tickets,
// a BBS ID, a bulletin and a packer stand-in that copies the message file to
// the packet name. TOMCAT and WCFILE are the build's stand-ins that take
// nothing (bbsProgramDirectory).
//
// With every check of received files on (CHECK, HOLD, REPLACES), each ticket
// also states its file's Size and Crc, A.TIC and B.TIC replace an older
// version in their area's directory, QUX.TXT waits as QUX.TXT.1 (the name a
// mail program gives a second copy) and E.TIC waits for a file that never
// comes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "testing/board_files.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv::testing {

struct ReceivedFile {
  std::string ticket;  // in the inbound directory, before its work name
  std::string area;
  std::string description;  // of the area, as the receipt log shows it
  std::string name;
  std::string bytes;
  std::string areaDirectory;  // DOS, with its backslash
  std::string hostDirectory;  // tree-relative
  // With every check on:
  std::string inboundName;   // the host name it waits under in the inbound directory
  std::string olderVersion;  // in the area's directory, replaced by it; empty: none
  std::string replaces;      // the ticket's Replaces pattern
};

// BAR.TXT is the largest file, and the only one above a disk block.
inline std::string patternBytes(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

inline const std::vector<ReceivedFile>& receivedFiles() {
  static const std::vector<ReceivedFile> files = {
      {"A.TIC", "UTILS", "Utilities", "FOO.TXT", "foo bytes", "C:\\FILES\\UTILS\\", "c/FILES/UTILS",
       "FOO.TXT", "FOO1.TXT", "FOO?.TXT"},
      {"B.TIC", "NODES", "Node Lists", "BAR.TXT", patternBytes(40000), "D:\\NODES\\", "d/NODES",
       "BAR.TXT", "BAR1.TXT", "BAR?.TXT"},
      {"C.TIC", "UTILS", "Utilities", "BAZ.TXT", "baz", "C:\\FILES\\UTILS\\", "c/FILES/UTILS",
       "BAZ.TXT", "", ""},
      {"D.TIC", "NODES", "Node Lists", "QUX.TXT", "qux", "D:\\NODES\\", "d/NODES", "QUX.TXT.1", "",
       ""},
  };
  return files;
}

/// The passthrough file of the board as the BBS's programs see it.
inline const ReceivedFile& passthroughFile() {
  static const ReceivedFile file{"P.TIC",      "PASS",   "Passed On", "PAS.TXT", "passed bytes",
                                 "C:\\PASS\\", "c/PASS", "PAS.TXT",   "",        ""};
  return file;
}

/// Where the stand-ins of the BBS's programs on the board with its BBS view
/// note what they imported: the lists WCFILE read, one after another, and a
/// directory of the packets TOMCAT took from the QWK directory (the packer
/// stand-in makes each a copy of its message file).
inline const std::string kImportedLists = "imported.lst";
inline const std::string kImportedMessages = "imported.msg";
/// While this file is in the tree, the TOMCAT stand-in of the board with its
/// BBS view is busy: it removes the file and leaves the packet where it is.
inline const std::string kMailProgramBusyOnce = "tomcat.busy";

inline const std::string kBoardSettings =
    "BBSID=DEMOBBS\nCONF=1\nQWKDIR=C:\\WC\\QWK\\\nPACKER=pack\nINBOUND=C:\\IN\nWCDIR=C:\\WC\n"
    "BULL=C:\\WC\\NEWFILES.BBS\n";

/// Every check of received files on.
inline const std::string kAllChecks = "CHECK=YES\nHOLD=3\nREPLACES=YES\n";

/// The held ticket of the board with every check on.
inline const std::string kHeldTicket = "E.TIC";
inline const std::string kHeldTicketText =
    "Area UTILS\r\nFile LATE.TXT\r\nDesc never comes\r\nSize 5\r\n";

/// The CRC-32 of zlib and PKZIP, bit by bit: the tests' own reckoning.
inline std::uint32_t referenceCrc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

inline std::string hexText(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

using testing::kLogHeader;
using testing::kStamp;

/// Writes the board; `extraSettings` lines come after the board's own, and
/// `withChecks` adds kAllChecks with what its checks work on. `bbsView` adds
/// the passthrough area PASS (C:\PASS\) with one ticket, and stand-ins for
/// TOMCAT and WCFILE that note what they import (kImportedLists,
/// kImportedMessages); TOMCAT takes the packet out of the QWK directory but
/// once for each kMailProgramBusyOnce.
inline void writeBoard(const ScopedTempTree& tree, const std::string& extraSettings = "",
                       bool withChecks = false, bool bbsView = false) {
  writeBoardFiles(tree,
                  {.settings = kBoardSettings + extraSettings + (withChecks ? kAllChecks : ""),
                   .areaTable = std::string("UTILS Utilities C:\\FILES\\UTILS\\ 12\n"
                                            "NODES Node_Lists D:\\NODES\\ 30\n") +
                                (bbsView ? "PASS Passed_On C:\\PASS\\ P\n" : ""),
                   .directories = {"c/IN", "c/FILES/UTILS", "d/NODES", "c/WC/QWK", "c/PASS"}});
  std::vector<ReceivedFile> files = receivedFiles();
  if (bbsView) {
    files.push_back(passthroughFile());
    // Each list on the host by the name the batch job gives; the sweep
    // starts a good many of these, so each is one program.
    tree.writeScript("bin/wcfile",
                     "case $1 in\n'/D:C:\\FILES\\UTILS\\UTILS.BBS') list=" +
                         tree.path("c/FILES/UTILS/UTILS.BBS") +
                         ";;\n'/D:D:\\NODES\\NODES.BBS') list=" + tree.path("d/NODES/NODES.BBS") +
                         ";;\n*) list=" + tree.path("unknown-list") +
                         ";;\nesac\nexec cat \"$list\" >> " + tree.path(kImportedLists) + "\n");
    // One file per packet taken, named by the stand-in's process.
    tree.makeDirectory(kImportedMessages);
    const std::string packet = tree.path("c/WC/QWK/DEMOBBS.REP");
    const std::string busy = tree.path(kMailProgramBusyOnce);
    tree.writeScript("bin/tomcat", "[ -f " + busy + " ] && exec rm " + busy + "\n[ -f " + packet +
                                       " ] || exit 0\nexec mv " + packet + " " +
                                       tree.path(kImportedMessages) + "/$$\n");
  }

  for (const ReceivedFile& file : files) {
    std::string lines =
        "Area " + file.area + "\nFile " + file.name + "\nDesc " + file.name + " described\n";
    if (withChecks) {
      lines += "Size " + std::to_string(file.bytes.size()) + "\nCrc " +
               hexText(referenceCrc32(file.bytes)) + "\n";
      if (!file.replaces.empty()) lines += "Replaces " + file.replaces + "\n";
      if (!file.olderVersion.empty())
        tree.write(file.hostDirectory + "/" + file.olderVersion, "older " + file.name);
    }
    writeTicket(tree, file.ticket, lines);
    tree.write("c/IN/" + (withChecks ? file.inboundName : file.name), file.bytes);
  }
  if (withChecks) tree.write("c/IN/" + kHeldTicket, kHeldTicketText);
  tree.writeScript("bin/pack", "exec cp \"$2\" \"$1\"\n");
}

/// The PATH of a run on the board: its own stand-ins, then the build's.
inline std::string boardPath(const ScopedTempTree& tree) {
  const char* path = std::getenv("PATH");
  return tree.path("bin") + ":" + programDirectory() + ":" + bbsProgramDirectory() + ":" +
         (path ? path : "");
}

/// Runs `program` (quorvane or quorvane_interruptible) in C:\BBS with the
/// packer stand-in on the PATH.
inline ProgramResult runOnBoard(const ScopedTempTree& tree, const std::string& program,
                                std::map<std::string, std::string> environment = {}) {
  environment.try_emplace("PATH", boardPath(tree));
  return runProgram(tree, "c/BBS", program, {}, environment);
}

/// runOnBoard in two halves, for a test that stops the run from outside.
inline pid_t startOnBoard(const ScopedTempTree& tree, const std::string& program) {
  return startProgram(tree, "c/BBS", program, {}, {{"PATH", boardPath(tree)}});
}

/// What is wrong with the received files: each must exist exactly once on
/// either drive, in the inbound directory (under its inbound name with
/// every check on) or in its area's directory, with its bytes unchanged.
/// Empty when all is well.
inline std::vector<std::string> receivedFileProblems(const ScopedTempTree& tree,
                                                     bool withChecks = false,
                                                     bool bbsView = false) {
  std::vector<std::string> everyFile = tree.files("c");
  for (const std::string& file : tree.files("d")) everyFile.push_back(file);
  std::vector<std::string> problems;
  std::vector<ReceivedFile> files = receivedFiles();
  if (bbsView) files.push_back(passthroughFile());
  for (const ReceivedFile& received : files) {
    const std::string inboundName = withChecks ? received.inboundName : received.name;
    std::vector<std::string> copies;
    for (const std::string& file : everyFile) {
      const std::string name = std::filesystem::path(file).filename();
      if (name == received.name || name == inboundName) copies.push_back(file);
    }
    const bool placedOrWaiting =
        copies.size() == 1 && (copies[0] == "c/IN/" + inboundName ||
                               copies[0] == received.hostDirectory + "/" + received.name);
    if (!placedOrWaiting) {
      std::string where;
      for (const std::string& copy : copies) where += " " + copy;
      problems.push_back(received.name + " found " + std::to_string(copies.size()) +
                         " times:" + where);
    } else if (tree.read(copies[0]) != received.bytes) {
      problems.push_back(received.name + " damaged in " + copies[0]);
    }
  }
  return problems;
}

/// How often `piece` stands in `text`.
inline int occurrences(std::string_view text, std::string_view piece) {
  int count = 0;
  for (std::size_t at = text.find(piece); at != std::string_view::npos;
       at = text.find(piece, at + piece.size()))
    ++count;
  return count;
}

/// The work files of a copy to another file system that are still there: the note in
/// the inbound directory and the copy under its work name.
inline std::vector<std::string> moveWorkFilesLeft(const ScopedTempTree& tree) {
  std::vector<std::string> everyFile = tree.files("c");
  for (const std::string& file : tree.files("d")) everyFile.push_back(file);
  std::vector<std::string> left;
  for (const std::string& file : everyFile) {
    const std::string name = std::filesystem::path(file).filename();
    if (name == "QUORVANE.MOV" || name == "QUORVANE.CPY") left.push_back(file);
  }
  return left;
}

/// True when `text` is a sequence of the `pieces`, each whole.
inline bool consistsOf(std::string_view text, const std::vector<std::string>& pieces) {
  while (!text.empty()) {
    auto piece = std::find_if(pieces.begin(), pieces.end(),
                              [&](const std::string& p) { return text.starts_with(p); });
    if (piece == pieces.end()) return false;
    text.remove_prefix(piece->size());
  }
  return true;
}

/// The receipt-log entry of a received file, with its Replaces line when
/// every check is on.
inline std::string receiptEntry(const ReceivedFile& file, bool withChecks = false) {
  return dosText(
      "\n--- Quorvane 1.03\n    12-22-2026 at 10:30:45\n    Received file in Area " + file.area +
      " [" + file.description + "]\n    File: " + file.name + " (" +
      std::to_string(file.bytes.size()) + " bytes)\n    Desc: " + file.name + " described\n" +
      (withChecks && !file.olderVersion.empty() ? "    Replaces: " + file.olderVersion + "\n"
                                                : ""));
}

/// The explanation lines that follow a fatal entry for the numbers the board
/// meets; every number without its own text gets the general one.
inline std::string explanationOf(int errorNumber) {
  if (errorNumber == 5)
    return dosText(" A flaw in your setup is indicated. Please recheck your QUORVANE.BBS file.\n");
  if (errorNumber == 76)
    return dosText(
        " Quorvane cannot find a path you specified in QUORVANE.CFG or QUORVANE.BBS.\n"
        " Please check your directories again.\n"
        " You should also check your configuration file to make sure that you follow\n"
        " the instructions on whether or not to terminate directory names with the '\\'\n"
        " (backslash) character.\n");
  return dosText(
      " This program exited with an unexpected error. Please recheck your configuration\n"
      " or contact the author if you need help.\n");
}

/// Whether `entry` is the fatal entry of `errorNumber` with its explanation
/// and the line naming the failed operation: "Error <n> at address <place> "
/// (the place belongs to the build).
inline bool isFatalEntry(std::string_view entry, int errorNumber) {
  const std::string head = kStamp + "Error " + std::to_string(errorNumber) + " at address ";
  if (!entry.starts_with(head)) return false;
  entry.remove_prefix(head.size());
  const std::size_t digits = entry.find_first_not_of("0123456789");
  if (digits == 0 || digits == std::string_view::npos) return false;
  entry.remove_prefix(digits);
  const std::string explanation = " \r\n" + explanationOf(errorNumber);
  if (!entry.starts_with(explanation)) return false;
  entry.remove_prefix(explanation.size());
  // The line that names the failed operation and its DOS path.
  return entry.starts_with(" Failed: ") && entry.find("\r\n") == entry.size() - 2;
}

}  // namespace qv::testing
