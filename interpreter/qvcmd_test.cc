// qvcmd run as the built program over a temporary tree, with stand-in
// programs that record how they were called.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;
using testing::hostProgram;
using testing::runProgram;
using testing::ScopedTempTree;

// A program that prints "<name> <arguments>" and appends the same with the
// host directory it runs in to tree/log. printf, not echo: the arguments
// hold backslashes.
void writeStandIn(const ScopedTempTree& tree, const std::string& relative, const std::string& name,
                  int exitStatus = 0) {
  std::string script = "printf '%s\\n' \"" + name + " $*\"\n";
  script += "printf '%s\\n' \"" + name + " $* @ $(pwd -P)\" >> '" + tree.path("log") + "'\n";
  script += "exit " + std::to_string(exitStatus) + "\n";
  tree.writeScript(relative, script);
}

// The tree of every case: C:\BBS holding a program "tomcat" of its own, a
// program "local" and a batch file PACKER.BAT (as a caller could leave
// them), a data file DATA that is no program and a text OLD.TXT; tree/bin (on
// PATH) holding "tomcat" (lower case), "Wcfile", "fails" and the data file
// "data".
void makeBbsTree(const ScopedTempTree& tree) {
  tree.makeDirectory("c/BBS");
  tree.makeDirectory("d/WORK");
  writeStandIn(tree, "c/BBS/tomcat", "bbs-tomcat");
  writeStandIn(tree, "c/BBS/local", "local");
  tree.write("c/BBS/PACKER.BAT", dosText("@c:\\bbs\\local from the batch\n"));
  tree.write("c/BBS/DATA", "not a program\n");
  tree.write("c/BBS/OLD.TXT", "older text\r\n");
  writeStandIn(tree, "bin/tomcat", "tomcat");
  writeStandIn(tree, "bin/Wcfile", "wcfile");
  writeStandIn(tree, "bin/fails", "fails", 3);
  tree.write("bin/data", "not a program\n");
}

testing::ProgramResult runQvcmd(const ScopedTempTree& tree, std::string_view workRelative,
                                std::vector<std::string> command) {
  command.insert(command.begin(), "/C");
  return runProgram(tree, workRelative, "qvcmd", command,
                    {{"PATH", tree.path("bin") + ":" + std::getenv("PATH")}});
}

// `text` with every "$C" and "$D" replaced by the host directories of
// C:\BBS and D:\WORK (as the programs see them: symbolic links resolved).
std::string withHostDirectories(const ScopedTempTree& tree, std::string text) {
  for (auto [mark, relative] : {std::pair{"$C", "c/BBS"}, std::pair{"$D", "d/WORK"}}) {
    std::string hostDirectory = std::filesystem::canonical(tree.path(relative)).string();
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
      text.replace(at, 2, hostDirectory);
  }
  return text;
}

std::string readOrNothing(const ScopedTempTree& tree, const std::string& relative) {
  return tree.exists(relative) ? tree.read(relative) : "";
}

struct LineCase {
  const char* why;
  std::vector<std::string> command;  // the arguments after /C
  std::string console;
  int exitStatus;
  std::string log;            // the stand-ins' record, "$C" for C:\BBS
  std::string filePath = {};  // a file the line must leave, with its bytes
  std::string fileBytes = {};
};

const LineCase kLineCases[] = {
    {"a program on PATH, found without regard to case, not the one of the current directory",
     {"TOMCAT SYSOP /U"},
     "tomcat SYSOP /U\n",
     0,
     "tomcat SYSOP /U @ $C\n"},
    {"the leading @ and runs of blanks between the arguments",
     {"  @TOMCAT  a   b "},
     "tomcat a b\n",
     0,
     "tomcat a b @ $C\n"},
    {"a command in several arguments is joined with spaces",
     {"tomcat", "x", "y"},
     "tomcat x y\n",
     0,
     "tomcat x y @ $C\n"},
    {"a program on PATH runs in the current DOS directory, arguments as written",
     {"WCFILE /D:C:\\FILES\\UTILS\\UTILS.BBS /P:1,12,14,78 $HOME *"},
     "wcfile /D:C:\\FILES\\UTILS\\UTILS.BBS /P:1,12,14,78 $HOME *\n",
     0,
     "wcfile /D:C:\\FILES\\UTILS\\UTILS.BBS /P:1,12,14,78 $HOME * @ $C\n"},
    {"a program named by a DOS path",
     {"c:\\bbs\\TOMCAT z"},
     "bbs-tomcat z\n",
     0,
     "bbs-tomcat z @ $C\n"},
    {"a program named by a relative DOS path", {".\\local"}, "local \n", 0, "local  @ $C\n"},
    {"a program only in the current directory is not found",
     {"LOCAL x"},
     dosText("Bad command or file name\n"),
     1,
     ""},
    {"a batch file of the current directory runs only when named with its extension",
     {"PACKER a.rep a.msg"},
     dosText("Bad command or file name\n"),
     1,
     ""},
    {"a batch file named with its extension",
     {"packer.bat"},
     "local from the batch\n",
     0,
     "local from the batch @ $C\n"},
    {">NUL discards the program's output", {"TOMCAT x >NUL"}, "", 0, "tomcat x @ $C\n"},
    {"> FILE makes the file in capitals",
     {"TOMCAT x > out.txt"},
     "",
     0,
     "tomcat x @ $C\n",
     "c/BBS/OUT.TXT",
     "tomcat x\n"},
    {">FILE on another drive",
     {"TOMCAT x >D:\\WORK\\OUT.TXT"},
     "",
     0,
     "tomcat x @ $C\n",
     "d/WORK/OUT.TXT",
     "tomcat x\n"},
    {">> FILE appends the program's output",
     {"TOMCAT x >>old.txt"},
     "",
     0,
     "tomcat x @ $C\n",
     "c/BBS/OLD.TXT",
     "older text\r\ntomcat x\n"},
    {"a redirection into a missing directory runs nothing",
     {"TOMCAT x > \\NODIR\\F.TXT"},
     dosText("File creation error\n"),
     1,
     ""},
    {"no such program", {"NOSUCH x"}, dosText("Bad command or file name\n"), 1, ""},
    {"a file that may not be run is no program",
     {"DATA"},
     dosText("Bad command or file name\n"),
     1,
     ""},
    {"the program's exit status is qvcmd's", {"FAILS"}, "fails \n", 3, "fails  @ $C\n"},
    {"echo off", {"@echo off"}, "", 0, ""},
    {"echo prints its text", {"ECHO Hello,  world"}, dosText("Hello,  world\n"), 0, ""},
    {"echo alone", {"echo"}, dosText("ECHO is off\n"), 0, ""},
    {"echo into a file", {"echo hi>e.txt"}, "", 0, "", "c/BBS/E.TXT", dosText("hi\n")},
    {"echo into a file replaces what it held; the blank before > is echo's text",
     {"echo hi > OLD.TXT"},
     "",
     0,
     "",
     "c/BBS/OLD.TXT",
     dosText("hi \n")},
    {"echo appending to a file",
     {"echo more>>OLD.TXT"},
     "",
     0,
     "",
     "c/BBS/OLD.TXT",
     dosText("older text\nmore\n")},
    {"cd alone prints the current directory", {"cd"}, dosText("C:\\BBS\n"), 0, ""},
    {"cd to a missing directory", {"cd \\NOPE"}, dosText("Invalid directory\n"), 1, ""},
    {"a drive without a root", {"Q:"}, dosText("Invalid drive\n"), 1, ""},
    {"exit", {"exit"}, "", 0, ""},
};

TEST(QvcmdTest, RunsOneCommandLine) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.why);
    ScopedTempTree tree;
    makeBbsTree(tree);
    testing::ProgramResult result = runQvcmd(tree, "c/BBS", c.command);
    EXPECT_EQ(c.console, result.console);
    EXPECT_EQ("", result.errors);
    EXPECT_EQ(c.exitStatus, result.exitStatus);
    EXPECT_EQ(withHostDirectories(tree, c.log), readOrNothing(tree, "log"));
    if (!c.filePath.empty()) {
      EXPECT_EQ(c.fileBytes, readOrNothing(tree, c.filePath));
    }
  }
}

TEST(QvcmdTest, ClsClearsTheDisplayNotTheConsole) {
  ScopedTempTree tree;
  makeBbsTree(tree);
  testing::ProgramResult result = runQvcmd(tree, "c/BBS", {"@cls"});
  EXPECT_EQ("", result.console);
  EXPECT_EQ("\x1b[2J\x1b[H", tree.read("display"));
}

TEST(QvcmdTest, WithoutSlashCRunsNothing) {
  ScopedTempTree tree;
  makeBbsTree(tree);
  testing::ProgramResult result = runProgram(tree, "c/BBS", "qvcmd", {"TOMCAT"});
  EXPECT_EQ(1, result.exitStatus);
  EXPECT_EQ("usage: qvcmd /C command\n", result.errors);
  EXPECT_FALSE(tree.exists("log"));
}

// The batch file of the hand-off, run from the BBS directory on D: as
// quorvane starts it; a line before "@exit" shows where the batch ended up.
TEST(QvcmdTest, RunsTheHandOffBatchLineByLine) {
  ScopedTempTree tree;
  makeBbsTree(tree);
  writeStandIn(tree, "d/WORK/tomcat", "work-tomcat");  // never run: not on PATH
  tree.write("d/WORK/QVNXYZ.BAT",
             dosText("@echo off\n"
                     "@TOMCAT SYSOP /U\n"
                     "@WCFILE /D:C:\\FILES\\UTILS\\UTILS.BBS /P:1,12,14,78 /A:12 /U:SYSOP /O /K "
                     "/T /F\n"
                     "@cls\n"
                     "@C:\n"
                     "@cd C:\\BBS\n"
                     "@TOMCAT back\n"
                     "@exit\n"
                     "@TOMCAT never\n"));
  testing::ProgramResult result = runQvcmd(tree, "d/WORK", {"QVNXYZ.BAT"});
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ(
      "tomcat SYSOP /U\n"
      "wcfile /D:C:\\FILES\\UTILS\\UTILS.BBS /P:1,12,14,78 /A:12 /U:SYSOP /O /K /T /F\n"
      "tomcat back\n",
      result.console);
  EXPECT_EQ(withHostDirectories(
                tree,
                "tomcat SYSOP /U @ $D\n"
                "wcfile /D:C:\\FILES\\UTILS\\UTILS.BBS /P:1,12,14,78 /A:12 /U:SYSOP /O /K /T /F "
                "@ $D\n"
                "tomcat back @ $C\n"),
            tree.read("log"));
  EXPECT_EQ("\x1b[2J\x1b[H", tree.read("display"));
}

// LF line ends, blank lines, a bad command that the batch survives, "cd" of
// another drive (which leaves the current drive as it is), a batch file
// named without its extension (a bad command), and one named with it, which
// runs in the place of the rest up to its Ctrl-Z.
TEST(QvcmdTest, BatchGoesOnAfterABadCommandAndChainsToAnotherBatch) {
  ScopedTempTree tree;
  makeBbsTree(tree);
  tree.write("c/BBS/job.bat",
             "NOSUCH\n"
             "\n"
             "   \n"
             "cd D:\\WORK\n"
             "TOMCAT one\n"
             "D:\n"
             "WCFILE two\n"
             "next\n"
             "next.bat\n"
             "WCFILE never\n");
  tree.write("d/WORK/NEXT.BAT", dosText("WCFILE three\n") + "\x1A" + dosText("WCFILE never\n"));
  testing::ProgramResult result = runQvcmd(tree, "c/BBS", {"JOB.BAT"});
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ(dosText("Bad command or file name\n") + "tomcat one\nwcfile two\n" +
                dosText("Bad command or file name\n") + "wcfile three\n",
            result.console);
  EXPECT_EQ(withHostDirectories(tree,
                                "tomcat one @ $C\n"
                                "wcfile two @ $D\n"
                                "wcfile three @ $D\n"),
            tree.read("log"));
}

// The packer command as quorvane gives it with PACKER=zip.
TEST(QvcmdTest, PacksAReplyPacketWithZip) {
  std::string unzip = hostProgram("unzip");
  if (hostProgram("zip").empty() || unzip.empty()) GTEST_SKIP() << "Info-ZIP zip/unzip missing";
  ScopedTempTree tree;
  std::string message(384, ' ');
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<char>(i * 7);
  tree.write("c/BBS/MYBBS.MSG", message);
  testing::ProgramResult packed =
      runProgram(tree, "c/BBS", "qvcmd", {"/C", "zip MYBBS.REP MYBBS.MSG >NUL"});
  EXPECT_EQ(0, packed.exitStatus);
  EXPECT_EQ("", packed.console);
  ASSERT_TRUE(tree.exists("c/BBS/MYBBS.REP"));
  testing::ProgramResult unpacked =
      runProgram(tree, "c/BBS", unzip, {"-p", "MYBBS.REP", "MYBBS.MSG"});
  EXPECT_EQ(0, unpacked.exitStatus);
  EXPECT_EQ(message, unpacked.console);
}

}  // namespace
}  // namespace qv
