// "quorvane init" and "quorvane check" as a new operator uses them: a board
// made by init passes check and places its first ticket; init never writes
// over a board; check names every mistake of a board at once and writes
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;
using testing::ProgramResult;
using testing::runProgram;
using testing::ScopedTempTree;

// Every file and directory of the drives, so that a step that writes
// nothing can be seen to leave them as they were.
std::vector<std::string> driveEntries(const ScopedTempTree& tree) {
  std::vector<std::string> entries;
  for (const char* drive : {"c", "d"}) {
    if (!std::filesystem::exists(tree.path(drive))) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.path(drive)))
      entries.push_back(std::filesystem::relative(entry.path(), tree.path()).string());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The working lines of the two files init writes, below their comments.
std::string workingLines(const std::string& text) {
  std::string lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    if (text[at] != ';') lines += text.substr(at, end - at) + "\n";
    at = end + 2;
  }
  return lines;
}

// In a subdirectory and at a drive's root: the working values follow from
// the start directory, every directory named is made, check finds nothing,
// and the next run places a ticket for EXAMPLE and imports it.
TEST(BoardCommandsTest, InitMakesABoardThatPassesCheckAndPlacesItsFirstTicket) {
  struct Case {
    const char* start;           // tree-relative
    const char* startDirectory;  // as DOS names it
    std::string settings;
    std::string areaTable;
    std::vector<std::string> made;  // what init says it made
    const char* wcdir;              // tree-relative
  };
  const Case cases[] = {
      {"c/WC/TIC",
       "C:\\WC\\TIC\\",
       "INBOUND=C:\\WC\\TIC\\INBOUND\nQWKDIR=C:\\WC\\QWK\\\nWCDIR=C:\\WC\n",
       "EXAMPLE Example_files C:\\WC\\TIC\\FILES\\EXAMPLE\\ 1\n",
       {"C:\\WC\\TIC\\INBOUND", "C:\\WC\\QWK", "C:\\WC\\TIC\\FILES\\EXAMPLE"},
       "c/WC"},
      {"c",
       "C:\\",
       "INBOUND=C:\\INBOUND\nQWKDIR=C:\\QWK\\\nWCDIR=C:\\\nSCANLIST=C:\\RUNLATER.TXT\n",
       "EXAMPLE Example_files C:\\FILES\\EXAMPLE\\ 1\n",
       {"C:\\INBOUND", "C:\\QWK", "C:\\FILES\\EXAMPLE"},
       "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    ScopedTempTree tree;
    tree.makeDirectory(c.start);
    const ProgramResult init = runProgram(tree, c.start, "quorvane", {"init"});
    EXPECT_EQ(0, init.exitStatus) << init.errors;
    const std::string start = std::string(c.start) + "/";
    EXPECT_EQ(c.settings, workingLines(tree.read(start + "QUORVANE.CFG")));
    EXPECT_EQ(c.areaTable, workingLines(tree.read(start + "QUORVANE.BBS")));
    std::string said = init.console.substr(0, init.console.find("\nNext steps:"));
    EXPECT_TRUE(said.starts_with("Wrote " + std::string(c.startDirectory) + "QUORVANE.CFG and " +
                                 c.startDirectory + "QUORVANE.BBS.\n"))
        << said;
    for (const std::string& directory : c.made)
      EXPECT_NE(std::string::npos, said.find("Made " + directory + ".\n")) << directory;
    for (const char* step : {"QUORVANE_DRIVE_C=", "COMSPEC", "TOMCAT and WCFILE",
                             "QUORVANE_DOS_PATH", "quorvane check", "quorvane-event"})
      EXPECT_NE(std::string::npos, init.console.find(step)) << step;

    const ProgramResult check = runProgram(tree, c.start, "quorvane", {"check"});
    EXPECT_EQ(0, check.exitStatus);
    EXPECT_EQ("No problems found.\n", check.console);

    const std::string inbound = start + "INBOUND/";
    tree.write(inbound + "QV000001.TIC", dosText("Area EXAMPLE\nFile HELLO.TXT\nDesc Hello\n"));
    tree.write(inbound + "HELLO.TXT", "hello");
    tree.writeScript(std::string(c.wcdir) + "/wcfile",
                     "echo \"$@\" >> \"" + tree.path("imported") + "\"\n");
    const ProgramResult run = runProgram(tree, c.start);
    EXPECT_EQ(0, run.exitStatus) << run.console << run.errors;
    EXPECT_EQ("hello", tree.read(start + "FILES/EXAMPLE/HELLO.TXT"));
    EXPECT_EQ((std::vector<std::string>{}), tree.files(start + "INBOUND"));
    EXPECT_NE(std::string::npos, tree.read("imported").find("/A:1 "));
  }
}

// A board's table in any spelling: init writes nothing at all.
TEST(BoardCommandsTest, InitWritesNothingWhereEitherFileExistsInAnySpelling) {
  struct Case {
    const char* existing;
    const char* said;
  };
  const Case cases[] = {
      {"quorvane.cfg", "QUORVANE.CFG already exists; nothing was written.\n"},
      {"Quorvane.Bbs", "QUORVANE.BBS already exists; nothing was written.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.existing);
    ScopedTempTree tree;
    tree.write(std::string("c/WC/TIC/") + c.existing, "mine\r\n");
    const std::vector<std::string> before = driveEntries(tree);
    const ProgramResult init = runProgram(tree, "c/WC/TIC", "quorvane", {"init"});
    EXPECT_EQ(1, init.exitStatus);
    EXPECT_EQ(c.said, init.console);
    EXPECT_EQ(before, driveEntries(tree));
    EXPECT_EQ("mine\r\n", tree.read(std::string("c/WC/TIC/") + c.existing));
  }
}

// One board with a mistake of every kind, each on the line check names:
// every one is reported, in file and line order, and nothing is written.
TEST(BoardCommandsTest, CheckReportsEveryProblemOfABoardAndWritesNothing) {
  ScopedTempTree tree;
  tree.write("c/BBS/QUORVANE.CFG",
             dosText("BBSID=TOOLONGID\n"           // 1: over 8 characters
                     "CONF=12345678\n"             // 2: over 7
                     "PACKER=nopacker -q\n"        // 3: no such program
                     "INBOUND=C:\\IN\n"            // 4: an area's target directory
                     "QWKDIR=C:\\NOQWK\\\n"        // 5: missing
                     "WCDIR=C:\\WC\n"              //
                     "HOLD=0\n"                    // 7: no number of days
                     "not a setting\n"             // 8: a run's error 5
                     "BULL=C:\\NODISP\\NEW.BBS\n"  // 9: its directory missing
                     "CHECK=maybe\n"));            // 10
  tree.write("c/BBS/QUORVANE.BBS",
             dosText("; areas\n"
                     "UTILS Utils C:\\FILES\\A\\ 12\n"
                     "utils Small C:\\FILES\\A\\ 13\n"      // 3: small letters
                     "UTILS Again C:\\FILES\\A\\ 14\n"      // 4: twice
                     "TOOLONGTAG Long C:\\FILES\\A\\ 15\n"  // 5: over 8
                     "NOSLASH No C:\\FILES\\A P\n"          // 6: cut path exists
                     "MISSING Gone C:\\FILES\\GONE\\ x1\n"  // 7: missing, no area number
                     "THREE words only\n"                   // 8
                     "IN Inbound C:\\IN\\ 3\n"              // 9: see line 4 of the settings
                     "BAD.X Dots C:\\FILES\\A\\ 4\n"));     // 10: no list name
  tree.write("c/BBS/QUORVANE.PWD", dosText("1:2/3 SECRET\n1:2/4\n"));
  for (const char* directory : {"c/FILES/A", "c/IN", "c/WC"}) tree.makeDirectory(directory);
  const std::vector<std::string> before = driveEntries(tree);
  const ProgramResult check =
      runProgram(tree, "c/BBS", "quorvane", {"check"},
                 {{"QUORVANE_DRIVE_E", tree.path("nothing")}, {"QUORVANE_NO_WAIT", ""}});
  EXPECT_EQ(1, check.exitStatus);
  EXPECT_EQ(
      "QUORVANE_DRIVE_E: " + tree.path("nothing") +
          " names no directory.\n"
          "QUORVANE.CFG(1): Improper BBSID variable.\n"
          "QUORVANE.CFG(2): Improper CONF variable.\n"
          "QUORVANE.CFG(3): PACKER nopacker names no program that qvcmd finds: none on the PATH, "
          "and no NAME.COM or NAME.EXE on QUORVANE_DOS_PATH.\n"
          "QUORVANE.CFG(4): Improper INBOUND variable.\n"
          "QUORVANE.CFG(5): QWKDIR directory C:\\NOQWK does not exist.\n"
          "QUORVANE.CFG(7): Improper HOLD variable.\n"
          "QUORVANE.CFG(8): Line is neither KEY=value, nor empty, nor a comment beginning with "
          "\";\".\n"
          "QUORVANE.CFG(9): The directory of BULL C:\\NODISP does not exist.\n"
          "QUORVANE.CFG(10): Improper CHECK variable.\n"
          "QUORVANE.BBS(3): Tag utils holds small letters; no ticket reaches it, as tickets' tags "
          "are taken in capitals.\n"
          "QUORVANE.BBS(4): Tag UTILS appears twice; tickets reach only line 2.\n"
          "QUORVANE.BBS(5): Tag TOOLONGTAG is over 8 characters; no ticket reaches it, as tickets' "
          "tags are cut to 8.\n"
          "QUORVANE.BBS(6): Target directory C:\\FILES\\A has no closing backslash.\n"
          "QUORVANE.BBS(7): Target directory C:\\FILES\\GONE\\ does not exist.\n"
          "QUORVANE.BBS(7): File area x1 is neither a number nor P.\n"
          "QUORVANE.BBS(8): Your QUORVANE.BBS must have exactly four parameters for each line.\n"
          "QUORVANE.BBS(10): Tag BAD.X makes no list name: BAD.X.BBS is no DOS file name.\n"
          "QUORVANE.PWD(2): A line of other than two words (address and password) names no link.\n",
      check.console);
  EXPECT_EQ("", check.errors);
  EXPECT_EQ(before, driveEntries(tree));
  EXPECT_FALSE(tree.exists("display"));  // no beep, no screen
}

// Where check starts, and what it makes of the files a run would delete or
// the interpreter it could not use.
TEST(BoardCommandsTest, CheckStartsAsARunDoesAndJudgesTheInterpreter) {
  struct Case {
    const char* reason;
    const char* start;     // tree-relative
    std::string settings;  // empty: none written
    std::map<std::string, std::string> environment;
    int status;
    std::string console;
    std::string errorsStart;
  };
  const std::string settings =
      "BBSID=MYBBS\nCONF=1\nPACKER=zip\nINBOUND=C:\\IN\nQWKDIR=C:\\WC\\\nWCDIR=C:\\WC\n";
  const Case cases[] = {
      {"a start directory under no drive",
       "",
       settings,
       {},
       3,
       "",
       "quorvane: the working directory "},
      {"an empty settings file stays and no table",
       "c/BBS",
       "\n",
       {},
       1,
       "QUORVANE.CFG: QUORVANE.CFG is not in the current directory.\n"
       "QUORVANE.BBS: QUORVANE.BBS is not in the current directory!\n",
       ""},
      {"COMSPEC unset",
       "c/BBS",
       settings,
       {{"COMSPEC", ""}},
       1,
       "COMSPEC: Not set; a run cannot pack or hand off to the batch job.\n",
       ""},
      {"COMSPEC naming no program",
       "c/BBS",
       settings,
       {{"COMSPEC", "/nonexistent/qvcmd"}},
       1,
       "COMSPEC: /nonexistent/qvcmd names no program this account can run.\n",
       ""},
      {"another interpreter: the packer is not checked",
       "c/BBS",
       "BBSID=MYBBS\nCONF=1\nPACKER=nopacker\nINBOUND=C:\\IN\nQWKDIR=C:\\WC\\\nWCDIR=C:\\WC\n",
       {{"COMSPEC", "/bin/sh"}},
       0,
       "QUORVANE.CFG(3): COMSPEC is not qvcmd, so the packer cannot be checked.\n"
       "No problems found.\n",
       ""},
      {"a DOS packer without DOSBox",
       "c/BBS",
       "BBSID=MYBBS\nCONF=1\nPACKER=PKZIP\nINBOUND=C:\\IN\nQWKDIR=C:\\WC\\\nWCDIR=C:\\WC\n",
       {{"QUORVANE_DOS", ""}},
       1,
       "QUORVANE.CFG(3): PACKER PKZIP is the DOS program C:\\WC\\PKZIP.EXE, and QUORVANE_DOS "
       "is not set.\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    ScopedTempTree tree;
    tree.makeDirectory("c/BBS");
    if (!c.settings.empty()) {
      tree.write("c/BBS/QUORVANE.CFG", c.settings == "\n" ? "" : dosText(c.settings));
      if (c.settings != "\n")
        tree.write("c/BBS/QUORVANE.BBS", dosText("UTILS Utils C:\\FILES\\ 1\n"));
    }
    for (const char* directory : {"c/FILES", "c/IN", "c/WC"}) tree.makeDirectory(directory);
    tree.write("c/WC/PKZIP.EXE", "MZ");
    const std::vector<std::string> before = driveEntries(tree);
    const ProgramResult check = runProgram(tree, c.start, "quorvane", {"check"}, c.environment);
    EXPECT_EQ(c.status, check.exitStatus);
    EXPECT_EQ(c.console, check.console);
    EXPECT_TRUE(check.errors.starts_with(c.errorsStart)) << check.errors;
    EXPECT_EQ(before, driveEntries(tree));
  }
}

}  // namespace
}  // namespace qv
