// Whole runs over boards set up the way operators set them up on Linux:
// files written by a host editor, directories reached through symbolic
// links, and packers that make no packet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/board_files.h"
#include "testing/fault_board.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::ProgramResult;
using testing::runProgram;
using testing::ScopedTempTree;

// Every "\n" of `lines` as `lineEnd`, behind `start`.
std::string written(const std::string& start, const std::string& lines,
                    const std::string& lineEnd) {
  std::string text = start;
  for (char c : lines) text += c == '\n' ? lineEnd : std::string(1, c);
  return text;
}

// The operator's four files as an editor on the host may write them. With
// every line end and with a byte-order mark in front, the run reads the same
// board: the ticket is taken (its password checked through a tab-separated
// table), its file placed, its description logged without a stray byte, and
// the packet delivered into a QWKDIR written without its closing backslash.
TEST(OperatorFilesTest, EveryLineEndAndAByteOrderMarkReadTheSameBoard) {
  struct Case {
    const char* reason;
    std::string lineEnd;
    std::string start;
  };
  const Case cases[] = {
      {"CR LF", "\r\n", ""},
      {"LF alone", "\n", ""},
      {"CR alone", "\r", ""},
      {"LF alone behind a UTF-8 byte-order mark", "\n", "\xEF\xBB\xBF"},
      {"CR LF behind a UTF-8 byte-order mark", "\r\n", "\xEF\xBB\xBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    ScopedTempTree tree;
    auto operatorFile = [&](const std::string& relative, const std::string& lines) {
      tree.write(relative, written(c.start, lines, c.lineEnd));
    };
    operatorFile("c/BBS/QUORVANE.CFG",
                 "BBSID=MYBBS\nCONF=1\nPACKER=pack\nINBOUND=C:\\IN\nQWKDIR=C:\\WC\\QWK\n"
                 "WCDIR=C:\\WC\n");
    operatorFile("c/BBS/QUORVANE.BBS", "; areas\nUTILS Utilities C:\\FILES\\ 12\n");
    operatorFile("c/BBS/QUORVANE.PWD", "; links\n1:2/3\tSECRET\n");
    operatorFile("c/IN/A.TIC", "Area UTILS\nFrom 1:2/3\nFile FOO.TXT\nDesc Foo file\nPw SECRET\n");
    tree.write("c/IN/FOO.TXT", "foo");
    for (const char* directory : {"c/FILES", "c/WC/QWK"}) tree.makeDirectory(directory);
    tree.writeScript("c/WC/pack", "cp \"$2\" \"$1\"\n");
    const ProgramResult result = runProgram(
        tree, "c/BBS", "quorvane", {},
        {{"PATH", tree.path("c/WC") + ":/usr/bin:/bin:" + testing::bbsProgramDirectory()}});
    EXPECT_EQ(0, result.exitStatus) << result.console << result.errors;
    EXPECT_EQ("foo", tree.read("c/FILES/FOO.TXT"));
    EXPECT_EQ(testing::dosText("FOO.TXT      Foo file\n"), tree.read("c/FILES/UTILS.BBS"));
    EXPECT_NE(std::string::npos,
              tree.read("c/BBS/QUORVANE.LOG").find(testing::dosText("    Desc: Foo file\n")));
    EXPECT_TRUE(tree.exists("c/WC/QWK/MYBBS.REP"));
  }
}

// One announced file; `settings` complete the board's settings.
void writePackerBoard(const ScopedTempTree& tree, const std::string& settings) {
  testing::writeBoardFiles(
      tree, {.settings = "CONF=1\nINBOUND=C:\\IN\nQWKDIR=C:\\QWK\\\nWCDIR=C:\\WC\n" + settings,
             .areaTable = "UTILS Utilities C:\\FILES\\ 12\n",
             .directories = {"c/FILES", "c/QWK", "c/WC"}});
  testing::writeTicket(tree, "A.TIC", "Area UTILS\nFile FOO.TXT\nDesc Foo file\n");
  tree.write("c/IN/FOO.TXT", "foo");
}

// A packer that makes no packet ends the run with status 1 after the files
// are placed, with the command and its status in the error log; no hand-off.
TEST(PackerRunTest, APackerThatMakesNoPacketIsReportedAfterPlacing) {
  struct Case {
    const char* reason;
    std::string settings;
    std::string command;
    int exitStatus;
  };
  const Case cases[] = {
      {"PACKER naming no program", "BBSID=MYBBS\nPACKER=NOSUCH\n",
       "NOSUCH MYBBS.REP MYBBS.MSG >NUL", 1},
      {"PACKER given as a host path", "BBSID=MYBBS\nPACKER=/usr/bin/zip\n",
       "/usr/bin/zip MYBBS.REP MYBBS.MSG >NUL", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    ScopedTempTree tree_;
    writePackerBoard(tree_, c.settings);
    const ProgramResult result = runProgram(tree_, "c/BBS");
    EXPECT_EQ(1, result.exitStatus) << result.errors;
    EXPECT_EQ("foo", tree_.read("c/FILES/FOO.TXT"));
    EXPECT_EQ(
        testing::kLogHeader +
            testing::dosText(testing::kStamp + "The packer made no reply packet: \"" + c.command +
                             "\" ended with exit status " + std::to_string(c.exitStatus) + "\n"),
        tree_.read("c/BBS/QUORVANE.ERR"));
    EXPECT_FALSE(tree_.exists("c/WC/QVNXYZ.BAT"));
    EXPECT_EQ(std::vector<std::string>{}, tree_.files("c/QWK"));
  }
}

TEST(PackerRunTest, TrailingBlanksOfBbsIdAreNoPartOfThePacketName) {
  ScopedTempTree tree_;
  writePackerBoard(tree_, "BBSID=MYBBS  \nPACKER=zip\n");
  const ProgramResult result = runProgram(tree_, "c/BBS");
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ(std::vector<std::string>{"c/QWK/MYBBS.REP"}, tree_.files("c/QWK"));
}

// The drive root, the inbound directory and WCDIR each reached through a
// symbolic link, the last two to directories outside every drive: the packer
// and the batch job still run where the settings put them.
TEST(SymbolicLinkRunTest, LinkedDriveRootInboundAndWcdirWork) {
  ScopedTempTree tree;
  for (const char* directory : {"realc/BBS", "realc/FILES", "outside/INBOX", "outside/BBSWC/QWK"})
    tree.makeDirectory(directory);
  std::filesystem::remove_all(tree.path("c"));
  std::filesystem::create_directory_symlink(tree.path("realc"), tree.path("c"));
  std::filesystem::create_directory_symlink(tree.path("outside/INBOX"), tree.path("realc/IN"));
  std::filesystem::create_directory_symlink(tree.path("outside/BBSWC"), tree.path("realc/WC"));
  testing::writeBoardFiles(tree, {.settings = "BBSID=MYBBS\nCONF=1\nPACKER=zip\nINBOUND=C:\\IN\n"
                                              "QWKDIR=C:\\WC\\QWK\\\nWCDIR=C:\\WC\n",
                                  .areaTable = "UTILS Utilities C:\\FILES\\ 12\n"});
  testing::writeTicket(tree, "A.TIC", "Area UTILS\nFile FOO.TXT\nDesc Foo file\n");
  tree.write("c/IN/FOO.TXT", "foo");
  tree.writeScript("c/WC/wcfile", "echo \"WCFILE $*\"\n");
  const ProgramResult result = runProgram(tree, "c/BBS");
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_TRUE(tree.exists("outside/BBSWC/QWK/MYBBS.REP"));
  EXPECT_NE(std::string::npos,
            result.console.find("WCFILE /D:C:\\FILES\\UTILS.BBS /P:1,12,14,78 /A:12"))
      << result.console << result.errors;
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// One ticket whose file could not be placed, beside one that can: the bad
// one is set aside when its ticket is read, before any entry is made for it;
// the run goes on to its end, and the next run does not stop at it either.
TEST(OneBadFileRunTest, WhatWouldFailPlacingSetsTheTicketAsideBeforeAnyEntry) {
  struct Case {
    const char* reason;
    void (*prepare)(const ScopedTempTree& tree);
    std::string expectedReason;
  };
  const Case cases[] = {
      {"a directory of the file's name in the area's directory",
       [](const ScopedTempTree& tree) { tree.makeDirectory("c/FILES/BAD.ZIP"); },
       "File names a directory in its area's directory"},
      {"two spellings of the name in the area's directory",
       [](const ScopedTempTree& tree) {
         tree.write("c/FILES/BAD.ZIP", "old");
         tree.write("c/FILES/bad.zip", "older");
       },
       "File is there twice in its area's directory, in two spellings"},
      {"a read-only older copy in the area's directory",
       [](const ScopedTempTree& tree) {
         tree.write("c/FILES/BAD.ZIP", "old");
         std::filesystem::permissions(tree.path("c/FILES/BAD.ZIP"),
                                      std::filesystem::perms::owner_read);
       },
       "File's older copy in its area's directory is read-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    ScopedTempTree tree;
    tree.write("c/BBS/QUORVANE.CFG", testing::dosText("INBOUND=C:\\IN\nWCDIR=C:\\WC\n"));
    tree.write("c/BBS/QUORVANE.BBS", testing::dosText("UTILS Utilities C:\\FILES\\ 12\n"));
    tree.makeDirectory("c/WC");
    tree.write("c/IN/A.TIC", testing::dosText("Area UTILS\nFile BAD.ZIP\nDesc Bad\n"));
    tree.write("c/IN/BAD.ZIP", "bad");
    tree.write("c/IN/B.TIC", testing::dosText("Area UTILS\nFile GOOD.ZIP\nDesc Good\n"));
    tree.write("c/IN/GOOD.ZIP", "good");
    c.prepare(tree);
    const ProgramResult result = runProgram(tree, "c/BBS");
    EXPECT_EQ(0, result.exitStatus) << result.errors;
    EXPECT_EQ(testing::kLogHeader +
                  testing::dosText(testing::kStamp +
                                   "Ticket A.TIC set aside as A.BAD: " + c.expectedReason + "\n"),
              tree.read("c/BBS/QUORVANE.ERR"));
    EXPECT_EQ("bad", tree.read("c/IN/BAD.ZIP"));
    EXPECT_EQ("good", tree.read("c/FILES/GOOD.ZIP"));
    EXPECT_EQ(testing::dosText("GOOD.ZIP     Good\n"), tree.read("c/FILES/UTILS.BBS"));
    EXPECT_EQ(std::string::npos, tree.read("c/BBS/QUORVANE.LOG").find("BAD.ZIP"));
    EXPECT_EQ(1, runProgram(tree, "c/BBS").exitStatus) << "the next run finds no ticket";
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A fatal error between placing and the hand-off: the next run hands off
// what the failed one placed and announced, once.
TEST(FailedHandOffRunTest, TheNextRunImportsAndAnnouncesWhatTheFailedOneLeft) {
  struct Case {
    const char* reason;
    std::map<std::string, std::string> environment;
  };
  const Case cases[] = {
      {"COMSPEC unset", {{"COMSPEC", ""}}},
      {"COMSPEC naming no program", {{"COMSPEC", "/nonexistent/qvcmd"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    ScopedTempTree tree;
    testing::writeBoard(tree, "", false, true);
    std::map<std::string, std::string> environment = c.environment;
    const char* path = std::getenv("PATH");
    environment["PATH"] =
        tree.path("bin") + ":" + testing::programDirectory() + ":" + (path ? path : "");
    EXPECT_EQ(2, runProgram(tree, "c/BBS", "quorvane", {}, environment).exitStatus);
    EXPECT_FALSE(tree.exists(testing::kImportedLists));
    const ProgramResult next = testing::runOnBoard(tree, "quorvane");
    EXPECT_EQ(0, next.exitStatus) << next.errors;
    const std::string imported = tree.read(testing::kImportedLists);
    std::string messages;
    for (const std::string& packet : tree.files(testing::kImportedMessages))
      messages += tree.read(packet);
    for (const testing::ReceivedFile& file : testing::receivedFiles()) {
      EXPECT_EQ(1, testing::occurrences(imported, file.name + " described\r\n")) << file.name;
      EXPECT_EQ(1, testing::occurrences(messages, " Desc: " + file.name + " described"))
          << file.name;
    }
  }
}

}  // namespace
}  // namespace qv
