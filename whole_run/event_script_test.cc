// The event script for mail programs, started as binkd starts it: in / with a
// bare environment, the caller's drive variables to be ignored.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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
// service's PATH and a drive variable of the caller that must not count;
// `asAccount` starts the shell through another program (setpriv) first.
testing::ProgramResult runEventScript(const ScopedTempTree& tree, const std::string& settingsPath,
                                      const std::string& asAccount = "") {
  const std::string script = testing::sourceDirectory() + "/mailer/quorvane-event";
  return testing::runProgram(
      tree, "", "/bin/sh",
      {"-c", "cd / && exec env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin QUORVANE_DRIVE_D=/nowhere " +
                 asAccount + " /bin/sh '" + script + "' '" + settingsPath + "' QV000001.TIC"});
}

// A board whose run ends with "No TIC files to process.", and the settings
// of the event script for it, the console going to console.log.
std::string writeEventBoard(const ScopedTempTree& tree) {
  testing::writeBoardFiles(tree, {.start = "c/WC/TIC",
                                  .settings = "INBOUND=C:\\IN\nWCDIR=C:\\WC\n",
                                  .areaTable = "UTILS Utilities C:\\FILES\\ 12\n",
                                  .directories = {"c/IN", "c/FILES", "c/WC"}});
  return "QUORVANE_DRIVE_C=" + tree.path("c") + "\nSTART=" + tree.path("c/WC/TIC") +
         "\nCOMSPEC=" + testing::programDirectory() +
         "/qvcmd\nPATH=" + testing::programDirectory() +
         ":/usr/bin:/bin\nLOG=" + tree.path("console.log") + "\nQUORVANE_NO_WAIT=1\n";
}

std::string replaceAt(std::string text, const std::string& root) {
  for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, root);
  return text;
}

std::string accountName() {
  const passwd* entry = getpwuid(geteuid());
  return entry ? entry->pw_name : std::to_string(geteuid());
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
  // Written on DOS, with a comment and a blank line.
  tree.write("event.conf", dosText("# the test board\n\n" + writeEventBoard(tree)));
  for (int run = 1; run <= 2; ++run) {
    testing::ProgramResult result = runEventScript(tree, tree.path("event.conf"));
    EXPECT_EQ(1, result.exitStatus) << result.errors;  // "No TIC files to process."
    EXPECT_EQ("", result.console);
  }
  const std::string log = tree.read("console.log");
  EXPECT_EQ(2u, occurrences(log, " quorvane in " + tree.path("c/WC/TIC") + "\n")) << log;
  EXPECT_EQ(2u, occurrences(log, "No TIC files to process.")) << log;
  EXPECT_EQ(2u, occurrences(log, " exit status 1\n")) << log;
  EXPECT_TRUE(tree.exists("c/WC/TIC/QUORVANE.ERR"));
}

TEST(EventScriptTest, SettingsThatCannotServeARunEndWithStatus3AndTheReason) {
  struct Case {
    const char* settings;  // "@" stands for the tree's root
    const char* reason;
  };
  const std::vector<Case> cases = {
      {nullptr, "cannot read the settings file"},
      {"START=@\nCOMSPEC=/usr/bin/qvcmd\nDRIVE_C=/srv\n", "line 3: unknown setting DRIVE_C"},
      {"START=@\nCOMSPEC=/usr/bin/qvcmd\nQUORVANE_DRIVE_c=/srv\n",
       "line 3: unknown setting QUORVANE_DRIVE_c"},
      {"START=@\n; a DOS comment\n", "line 2 is not KEY=value"},
      {"COMSPEC=/usr/bin/qvcmd\n", "START is not set"},
      {"START=@\n", "COMSPEC is not set"},
      {"START=@/missing\nCOMSPEC=/usr/bin/qvcmd\n", "cannot enter the start directory"},
  };
  for (const Case& c : cases) {
    ScopedTempTree tree;
    if (c.settings)
      tree.write("event.conf",
                 replaceAt(c.settings, tree.path()) + "LOG=" + tree.path("console.log") + "\n");
    testing::ProgramResult result = runEventScript(tree, tree.path("event.conf"));
    EXPECT_EQ(3, result.exitStatus) << c.reason;
    EXPECT_NE(std::string::npos, result.errors.find(c.reason)) << result.errors;
  }
}

// One line more after good settings: only the known keys are taken, a value
// loses its quotes, and a LOG this account cannot append to stops the script
// before quorvane runs (no error log in the start directory then).
TEST(EventScriptTest, EachSettingsLineIsTakenOnlyWhenTheScriptKnowsItsKey) {
  struct Case {
    const char* line;  // "@" stands for the tree's root
    int status;
    const char* error;  // on standard error; "" for none
  };
  const std::string refusedLog = " cannot be appended to by the account " + accountName();
  const std::vector<Case> cases = {
      {"QUORVANE_LOCK_WAIT=5", 1, ""},
      {"QUORVANE_NOWAIT=1", 3, "line 7: unknown setting QUORVANE_NOWAIT"},
      {"QUORVANE_NO_WAIT = 1", 3, "line 7 is not KEY=value: QUORVANE_NO_WAIT = 1"},
      {"=1", 3, "line 7 is not KEY=value: =1"},
      {"START=\"@/c/WC/TIC\"", 1, ""},
      {"LOG=\"@/console.log\"", 1, ""},
      {"LOG=@", 3, "the log @"},
      {"LOG=@/missing/console.log", 3, "the log @/missing/console.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ScopedTempTree tree;
    tree.write("event.conf", writeEventBoard(tree) + replaceAt(c.line, tree.path()) + "\n");
    testing::ProgramResult result = runEventScript(tree, tree.path("event.conf"));
    EXPECT_EQ(c.status, result.exitStatus) << result.errors;
    const bool ran = c.status != 3;
    EXPECT_EQ(ran, tree.exists("c/WC/TIC/QUORVANE.ERR"));
    if (ran) {
      EXPECT_EQ("", result.errors);
      EXPECT_EQ(1u, occurrences(tree.read("console.log"), "No TIC files to process."));
      continue;
    }
    std::string error = replaceAt(c.error, tree.path());
    if (std::string(c.line).rfind("LOG=", 0) == 0) error += refusedLog;
    EXPECT_EQ("quorvane-event: " + tree.path("event.conf") + ": " + error + "\n", result.errors);
  }
}

// The log left by a run of another account (root's, after a run by hand):
// the mail account cannot append to it. As root, the script runs as nobody.
TEST(EventScriptTest, ALogOfAnotherAccountEndsTheScriptWithStatus3NamingTheAccount) {
  ScopedTempTree tree;
  tree.write("event.conf", writeEventBoard(tree));
  tree.write("console.log", "an earlier run by hand\n");
  std::string asAccount;
  std::string account = accountName();
  if (geteuid() == 0) {
    asAccount = "setpriv --reuid=nobody --regid=nogroup --clear-groups";
    account = "nobody";
    ASSERT_EQ(0, chmod(tree.path().c_str(), 0755));
  } else {
    ASSERT_EQ(0, chmod(tree.path("console.log").c_str(), 0444));
  }
  testing::ProgramResult result = runEventScript(tree, tree.path("event.conf"), asAccount);
  EXPECT_EQ(3, result.exitStatus) << result.errors;
  EXPECT_EQ("quorvane-event: " + tree.path("event.conf") + ": the log " + tree.path("console.log") +
                " cannot be appended to by the account " + account + "\n",
            result.errors);
  EXPECT_EQ("an earlier run by hand\n", tree.read("console.log"));
  EXPECT_FALSE(tree.exists("c/WC/TIC/QUORVANE.ERR"));
}

}  // namespace
}  // namespace qv
