// The event script for mail programs, started as binkd starts it: in / with a
// bare environment, the caller's drive variables to be ignored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/board_files.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;
using testing::ScopedTempTree;

// Runs mailer/quorvane-event with `settingsPath` from /, with only the
// service's PATH and a drive variable of the caller that must not count.
testing::ProgramResult runEventScript(const ScopedTempTree& tree, const std::string& settingsPath) {
  const std::string script = testing::sourceDirectory() + "/mailer/quorvane-event";
  // env -i drops whatever runProgram put into the environment, so drive C, COMSPEC and the
  // directory of the programs can reach the run only through the settings file. The single quotes
  // keep paths with blanks whole; neither path may contain a single quote itself.
  return testing::runProgram(
      tree, "", "/bin/sh",
      {"-c",
       "cd / && exec env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin QUORVANE_DRIVE_D=/nowhere "
       "/bin/sh '" +
           script + "' '" + settingsPath + "' QV000001.TIC"});
}

// The search moves on by one character after a hit, so overlapping hits count: "aa" is found twice
// in "aaa". An empty `part` would match at each position.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

TEST(EventScriptTest, RunsInTheStartDirectoryAppendsTheConsoleAndEndsWithTheRunsStatus) {
  ScopedTempTree tree;
  // The inbound directory exists but holds no ticket, so the run ends with status 1, a value other
  // than 0 that the script has to hand on.
  testing::writeBoardFiles(tree, {.start = "c/WC/TIC",
                                  .settings = "INBOUND=C:\\IN\nWCDIR=C:\\WC\n",
                                  .areaTable = "UTILS Utilities C:\\FILES\\ 12\n",
                                  .directories = {"c/IN", "c/FILES", "c/WC"}});
  // Written on DOS, with comments and a blank line.
  tree.write("event.conf",
             dosText("# the test board\nQUORVANE_DRIVE_C=" + tree.path("c") + "\n\nSTART=" +
                     tree.path("c/WC/TIC") + "\nCOMSPEC=" + testing::programDirectory() +
                     "/qvcmd\nPATH=" + testing::programDirectory() +
                     ":/usr/bin:/bin\nLOG=" + tree.path("console.log") + "\nQUORVANE_NO_WAIT=1\n"));
  // The second run shows that the log is appended to: overwriting it would leave counts of 1
  // below.
  for (int run = 1; run <= 2; ++run) {
    testing::ProgramResult result = runEventScript(tree, tree.path("event.conf"));
    EXPECT_EQ(1, result.exitStatus) << result.errors;  // "No TIC files to process."
    // The program's output goes to the LOG file, so nothing of it reaches the caller.
    EXPECT_EQ("", result.console);
  }
  const std::string log = tree.read("console.log");
  EXPECT_EQ(2u, occurrences(log, " quorvane in " + tree.path("c/WC/TIC") + "\n")) << log;
  EXPECT_EQ(2u, occurrences(log, "No TIC files to process.")) << log;
  EXPECT_EQ(2u, occurrences(log, " exit status 1\n")) << log;
  // The error log lies in the directory the program ran in, which shows that the script left / for
  // START.
  EXPECT_TRUE(tree.exists("c/WC/TIC/QUORVANE.ERR"));
}

TEST(EventScriptTest, SettingsThatCannotServeARunEndWithStatus3AndTheReason) {
  struct Case {
    const char* settings;  // "@" stands for the tree's root
    const char* reason;
  };
  // Lines are counted from 1, and a line starting with ";" is no comment here, unlike in the
  // program's own files; "#" starts one.
  const std::vector<Case> cases = {
      {nullptr, "cannot read the settings file"},
      {"START=@\nCOMSPEC=/usr/bin/qvcmd\nDRIVE_C=/srv\n", "line 3: unknown setting DRIVE_C"},
      {"START=@\nCOMSPEC=/usr/bin/qvcmd\nQUORVANE_DRIVE_c=/srv\n",
       "line 3: QUORVANE_DRIVE_c is no variable name"},
      {"START=@\n; a DOS comment\n", "line 2 is not KEY=value"},
      {"COMSPEC=/usr/bin/qvcmd\n", "START is not set"},
      {"START=@\n", "COMSPEC is not set"},
      {"START=@/missing\nCOMSPEC=/usr/bin/qvcmd\n", "cannot enter the start directory"},
  };
  for (const Case& c : cases) {
    ScopedTempTree tree;
    if (c.settings) {
      std::string settings = c.settings;
      // Each search starts from the front again, so the loop ends only if the tree's path has no
      // "@" in it.
      for (std::size_t at; (at = settings.find('@')) != std::string::npos;)
        settings.replace(at, 1, tree.path());
      // LOG is added last so that the line numbers in the expected reasons stay true.
      tree.write("event.conf", settings + "LOG=" + tree.path("console.log") + "\n");
    }
    testing::ProgramResult result = runEventScript(tree, tree.path("event.conf"));
    // Status 3 is distinct from the 1 and 2 with which the program itself ends, so a caller can
    // tell that no run took place.
    EXPECT_EQ(3, result.exitStatus) << c.reason;
    EXPECT_NE(std::string::npos, result.errors.find(c.reason)) << result.errors;
  }
}

}  // namespace
}  // namespace qv
