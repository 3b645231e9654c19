// The first arguments a Linux user tries: --version and --help only print;
// an option the program does not know is refused with the usage line; every
// other argument list is an ordinary run, as a mail program's exec line may
// pass tickets' names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exit_status.h"
#include "core/run_context.h"
#include "testing/program_run.h"

namespace qv {
namespace {

using testing::runProgram;
using testing::ScopedTempTree;

// Runs the built programs in fresh temporary trees and tells an option that just prints from an
// ordinary run by exit status, console text and the files left behind. The expected version comes
// from a default RunContext, so the test follows a version change by itself.
TEST(ProgramOptionsTest, VersionPrintsNameAndTheBannersVersion) {
  const std::string version = RunContext{}.version;
  for (const char* program : {"quorvane", "qvcmd"}) {
    ScopedTempTree tree;
    testing::ProgramResult result = runProgram(tree, "c", program, {"--version"});
    EXPECT_EQ(0, result.exitStatus) << program;
    EXPECT_EQ(std::string(program) + " " + version + "\n", result.console);
    EXPECT_EQ("", result.errors);
  }
}

TEST(ProgramOptionsTest, HelpNamesTheStartDirectoryTheVariablesAndTheManualAndTouchesNothing) {
  ScopedTempTree tree;
  tree.write("c/BBS/QUORVANE.CFG", "INBOUND=C:\\IN\r\n");
  testing::ProgramResult result = runProgram(tree, "c/BBS", "quorvane", {"--help"});
  EXPECT_EQ(kNormalEnd, result.exitStatus);
  for (const char* part : {"QUORVANE.CFG", "QUORVANE_DRIVE_A", "COMSPEC", "man quorvane",
                           "quorvane init", "quorvane check"})
    EXPECT_NE(std::string::npos, result.console.find(part)) << part;
  EXPECT_EQ((std::vector<std::string>{"c/BBS/QUORVANE.CFG"}), tree.files("c"));
}

TEST(ProgramOptionsTest, QvcmdHelpPrintsItsUsageOnStandardOutput) {
  ScopedTempTree tree;
  testing::ProgramResult result = runProgram(tree, "c", "qvcmd", {"--help"});
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_TRUE(result.console.starts_with("usage: qvcmd /C command\n")) << result.console;
  EXPECT_NE(std::string::npos, result.console.find("man qvcmd"));
  EXPECT_EQ("", result.errors);
}

// An option the program does not know, or words after init and check: the
// program cannot run as started, so it ends at once with the usage line and
// status 3, writes nothing, and waits for nothing (no QUORVANE_NO_WAIT).
TEST(ProgramOptionsTest, UnknownOptionsAndExtraWordsGiveTheUsageLineAndStatus3) {
  const std::vector<std::vector<std::string>> argumentLists = {
      {"-h"},          {"-V"},          {"--bogus"},     {"--VERSION"},
      {"--help=all"},  {"-"},           {"x", "--help"}, {"QV1.TIC", "-v"},
      {"init", "now"}, {"check", "-v"}, {"check", "x"}};
  for (const auto& arguments : argumentLists) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    ScopedTempTree tree;
    tree.write("c/BBS/QUORVANE.CFG", "");
    testing::ProgramResult result =
        runProgram(tree, "c/BBS", "quorvane", arguments, {{"QUORVANE_NO_WAIT", ""}});
    EXPECT_EQ(kHostSetupError, result.exitStatus);
    EXPECT_EQ("", result.console);
    EXPECT_EQ(
        "usage: quorvane [--help | --version | init | check | hatch AREA FILE DESCRIPTION "
        "[--replaces PATTERN]]\n",
        result.errors);
    EXPECT_EQ((std::vector<std::string>{"c/BBS/QUORVANE.CFG"}), tree.files("c"));
    EXPECT_FALSE(tree.exists("display"));
  }
}

TEST(ProgramOptionsTest, AnyOtherArgumentsMakeAnOrdinaryRun) {
  const std::vector<std::vector<std::string>> argumentLists = {
      {}, {"QV000001.TIC", "qv000002.tic"}, {"INIT"}, {"x", "check"}};
  for (const auto& arguments : argumentLists) {
    ScopedTempTree tree;
    tree.makeDirectory("c/BBS");
    testing::ProgramResult result = runProgram(tree, "c/BBS", "quorvane", arguments);
    EXPECT_EQ(kProblemReported, result.exitStatus) << ::testing::PrintToString(arguments);
    EXPECT_NE(std::string::npos,
              result.console.find("QUORVANE.BBS is not in the current directory!"))
        << ::testing::PrintToString(arguments);
  }
}

}  // namespace
}  // namespace qv
