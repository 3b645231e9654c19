// qvcmd running the BBS's DOS programs in DOSBox: the built qvcmd over a
// temporary tree, with a DOS stand-in (PROBE.COM) that logs its own path,
// its command tail and its drive and directory to C:\CALLS.LOG and ends with
// the status its tail asks for.
#include "testing/dos_bridge.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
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
using testing::ScopedTempTree;

class DosBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::dosSkipReason().empty()) GTEST_SKIP() << testing::dosSkipReason();
    // C:\WC holds TOMCAT.EXE and both WCFILE.COM and WCFILE.EXE; D:\WORK is
    // where the commands run.
    std::filesystem::create_directories(tree_.path("c/WC"));
    tree_.makeDirectory("d/WORK");
    tree_.makeDirectory("tmp");
    for (const char* name : {"c/WC/tomcat.exe", "c/WC/WCFILE.COM", "c/WC/WCFILE.EXE"})
      std::filesystem::copy_file(testing::dosTestProgram("PROBE"), tree_.path(name));
    emulator_ = testing::countingDosbox(tree_);
  }

  // qvcmd /C `command` in D:\WORK (D: current) with the bridge's settings;
  // `environment` adds or replaces variables, an empty value removes one.
  ProgramResult run(const std::string& command,
                    std::map<std::string, std::string> environment = {}) {
    std::map<std::string, std::string> variables = {
        {"QUORVANE_DOS", emulator_},
        {"QUORVANE_DOS_PATH", "C:\\NONE;c:\\wc\\"},
        {"TMPDIR", tree_.path("tmp")},
    };
    for (auto& [name, value] : environment) variables[name] = value;
    return testing::runProgram(tree_, "d/WORK", "qvcmd", {"/C", command}, variables);
  }

  std::string calls() const { return tree_.exists("c/CALLS.LOG") ? tree_.read("c/CALLS.LOG") : ""; }

  ScopedTempTree tree_;
  std::string emulator_;
};

struct DosLineCase {
  const char* why;
  std::string command;
  std::string console;
  int exitStatus;
  std::string calls;
};

const DosLineCase kDosLineCases[] = {
    {"found on the DOS path, with the tail exactly as written, in the current drive and directory",
     "@TOMCAT  Sysop /U 100% %PATH%", dosText("C:\\WC\\TOMCAT.EXE [  Sysop /U 100% %PATH%]\n"), 0,
     dosText("C:\\WC\\TOMCAT.EXE [  Sysop /U 100% %PATH%] @ D:\\WORK\n")},
    {"its errorlevel 1 is qvcmd's status", "TOMCAT #1", dosText("C:\\WC\\TOMCAT.EXE [ #1]\n"), 1,
     dosText("C:\\WC\\TOMCAT.EXE [ #1] @ D:\\WORK\n")},
    {"its errorlevel 255 is qvcmd's status", "TOMCAT #255", dosText("C:\\WC\\TOMCAT.EXE [ #255]\n"),
     255, dosText("C:\\WC\\TOMCAT.EXE [ #255] @ D:\\WORK\n")},
    {"NAME.COM before NAME.EXE, as DOS looks", "WCFILE", dosText("C:\\WC\\WCFILE.COM []\n"), 0,
     dosText("C:\\WC\\WCFILE.COM [] @ D:\\WORK\n")},
    {"the extension as written", "wcfile.exe /D:C:\\X.BBS",
     dosText("C:\\WC\\WCFILE.EXE [ /D:C:\\X.BBS]\n"), 0,
     dosText("C:\\WC\\WCFILE.EXE [ /D:C:\\X.BBS] @ D:\\WORK\n")},
    {"a DOS path written", "C:\\WC\\TOMCAT x", dosText("C:\\WC\\TOMCAT.EXE [ x]\n"), 0,
     dosText("C:\\WC\\TOMCAT.EXE [ x] @ D:\\WORK\n")},
    {">NUL discards the console output", "TOMCAT x >NUL", "", 0,
     dosText("C:\\WC\\TOMCAT.EXE [ x] @ D:\\WORK\n")},
    {"no such program", "PKZIP x", dosText("Bad command or file name\n"), 1, ""},
};

TEST_F(DosBridgeTest, RunsADosProgramFoundOnTheDosPath) {
  for (const DosLineCase& c : kDosLineCases) {
    SCOPED_TRACE(c.why);
    std::filesystem::remove(tree_.path("c/CALLS.LOG"));
    ProgramResult result = run(c.command);
    EXPECT_EQ(c.console, result.console);
    EXPECT_EQ("", result.errors);
    EXPECT_EQ(c.exitStatus, result.exitStatus);
    EXPECT_EQ(c.calls, calls());
  }
  // Nothing of the sessions is left in the temporary directory.
  EXPECT_EQ(std::vector<std::string>{}, tree_.files("tmp"));
}

TEST_F(DosBridgeTest, OutputRedirectedToAFileAndAHostProgramOfTheSameNameWins) {
  ProgramResult result = run("TOMCAT x > OUT.TXT");
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ("", result.console);
  EXPECT_EQ(dosText("C:\\WC\\TOMCAT.EXE [ x]\n"), tree_.read("d/WORK/OUT.TXT"));

  tree_.write("bin/tomcat", "#!/bin/sh\necho host tomcat \"$@\"\n");
  chmod(tree_.path("bin/tomcat").c_str(), 0755);
  result = run("TOMCAT y", {{"PATH", tree_.path("bin") + ":" + std::getenv("PATH")}});
  EXPECT_EQ("host tomcat y\n", result.console);
  EXPECT_EQ(1u, testing::dosSessions(tree_).size());  // the first command's only
}

// The batch job's lines of DOS programs share one session; a built-in
// between them starts another, and a DOS program's own change of directory
// does not carry over: every line runs where qvcmd is.
TEST_F(DosBridgeTest, ConsecutiveDosLinesOfABatchShareOneSession) {
  tree_.write("d/WORK/JOB.BAT", dosText("@echo off\n"
                                        "@TOMCAT Sysop /U #3\n"
                                        "\n"
                                        "@WCFILE /A:12 >LIST.TXT\n"
                                        "rem the third\n"
                                        "@WCFILE.EXE /A:14\n"
                                        "@cd \\\n"
                                        "@C:\\WC\\TOMCAT back\n"));
  ProgramResult result = run("JOB.BAT");
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ("", result.errors);
  EXPECT_EQ(dosText("C:\\WC\\TOMCAT.EXE [ Sysop /U #3]\n"
                    "C:\\WC\\WCFILE.EXE [ /A:14]\n"
                    "C:\\WC\\TOMCAT.EXE [ back]\n"),
            result.console);
  EXPECT_EQ(dosText("C:\\WC\\WCFILE.COM [ /A:12]\n"), tree_.read("d/WORK/LIST.TXT"));
  EXPECT_EQ(dosText("C:\\WC\\TOMCAT.EXE [ Sysop /U #3] @ D:\\WORK\n"
                    "C:\\WC\\WCFILE.COM [ /A:12] @ D:\\WORK\n"
                    "C:\\WC\\WCFILE.EXE [ /A:14] @ D:\\WORK\n"
                    "C:\\WC\\TOMCAT.EXE [ back] @ D:\\\n"),
            calls());
  EXPECT_EQ(2u, testing::dosSessions(tree_).size());
}

// A hanging program ends at the timeout with its session's whole process
// group; the batch goes on with its next line in a fresh session.
TEST_F(DosBridgeTest, AHangingProgramEndsAtTheTimeoutWithNothingLeftRunning) {
  tree_.write("d/WORK/JOB.BAT", dosText("TOMCAT #L\nWCFILE after\n"));
  ProgramResult result = run("JOB.BAT", {{"QUORVANE_DOS_TIMEOUT", "2"}});
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ(
      "qvcmd: the DOS session did not end within 2 seconds (QUORVANE_DOS_TIMEOUT) and was "
      "ended in C:\\WC\\TOMCAT.EXE\n",
      result.errors);
  EXPECT_EQ(dosText("C:\\WC\\WCFILE.COM [ after]\n"), result.console);
  std::vector<int> sessions = testing::dosSessions(tree_);
  ASSERT_EQ(2u, sessions.size());
  for (int pid : sessions) EXPECT_TRUE(kill(-pid, 0) != 0 && errno == ESRCH) << pid;
  EXPECT_EQ(std::vector<std::string>{}, tree_.files("tmp"));

  result = run("TOMCAT #L", {{"QUORVANE_DOS_TIMEOUT", "1"}});
  EXPECT_EQ(1, result.exitStatus);
}

// DOS cuts a tail after 126 bytes without a word; qvcmd says so. A program
// below a directory whose host name is no 8.3 name is found on the drives
// but not seen by DOSBox: a failure, not a success.
TEST_F(DosBridgeTest, ALongTailIsReportedAndAProgramDosboxCannotSeeFails) {
  const std::string tail(130, 'x');
  ProgramResult result = run("TOMCAT " + tail);
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ(
      "qvcmd: the command tail of C:\\WC\\TOMCAT.EXE is 131 bytes long; DOS passes it only the "
      "first 126\n",
      result.errors);
  EXPECT_EQ(dosText("C:\\WC\\TOMCAT.EXE [ " + tail.substr(0, 125) + "]\n"), result.console);

  std::filesystem::create_directories(tree_.path("c/LONGDIRECTORY"));
  std::filesystem::copy_file(testing::dosTestProgram("PROBE"),
                             tree_.path("c/LONGDIRECTORY/PKZIP.EXE"));
  std::filesystem::remove(tree_.path("c/CALLS.LOG"));
  result = run("PKZIP x", {{"QUORVANE_DOS_PATH", "C:\\LONGDIRECTORY"}});
  EXPECT_EQ(1, result.exitStatus);
  EXPECT_EQ(
      "qvcmd: DOSBox does not see C:\\LONGDIRECTORY\\PKZIP.EXE (a name on its way that is no DOS "
      "8.3 name?)\n",
      result.errors);
  EXPECT_EQ("", calls());

  // Nor can it run a program in a directory it cannot enter.
  tree_.makeDirectory("d/LONGWORKDIR");
  result = testing::runProgram(tree_, "d/LONGWORKDIR", "qvcmd", {"/C", "TOMCAT x"},
                               {{"QUORVANE_DOS", emulator_}, {"QUORVANE_DOS_PATH", "C:\\WC"}});
  EXPECT_EQ(1, result.exitStatus);
  EXPECT_EQ("qvcmd: DOSBox cannot enter D:\\LONGWORKDIR: a name on its way is no DOS 8.3 name\n",
            result.errors);
  EXPECT_EQ("", calls());
}

TEST_F(DosBridgeTest, WithoutTheEmulatorADosProgramIsABadCommandNamingTheSetting) {
  ProgramResult result = run("TOMCAT x", {{"QUORVANE_DOS", ""}});
  EXPECT_EQ(1, result.exitStatus);
  EXPECT_EQ(dosText("Bad command or file name\n"), result.console);
  EXPECT_EQ("qvcmd: C:\\WC\\TOMCAT.EXE is a DOS program; set QUORVANE_DOS=dosbox to run it\n",
            result.errors);
  EXPECT_EQ("", calls());
}

TEST_F(DosBridgeTest, AnEmulatorThatDoesNotStartEndsTheCommandWithStatusOne) {
  ProgramResult result = run("TOMCAT x", {{"QUORVANE_DOS", tree_.path("no-dosbox")}});
  EXPECT_EQ(1, result.exitStatus);
  EXPECT_EQ("qvcmd: DOSBox (QUORVANE_DOS=" + tree_.path("no-dosbox") +
                ") did not start: No such file or directory\n",
            result.errors);
  EXPECT_EQ("", calls());
}

TEST_F(DosBridgeTest, AnUnusableSetupEndsWithStatusThree) {
  tree_.makeDirectory("z");
  const std::map<std::string, std::string> kSetups[] = {
      {{"QUORVANE_DRIVE_Z", tree_.path("z")}},
      {{"QUORVANE_DOS_PATH", "C:\\WC;WC"}},
      {{"QUORVANE_DOS_TIMEOUT", "0"}},
      {{"QUORVANE_DOS_TIMEOUT", "10s"}},
  };
  for (const auto& setup : kSetups) {
    SCOPED_TRACE(setup.begin()->first + "=" + setup.begin()->second);
    ProgramResult result = run("TOMCAT x", setup);
    EXPECT_EQ(3, result.exitStatus);
    EXPECT_EQ(0u, result.errors.find("qvcmd: QUORVANE_")) << result.errors;
  }
  EXPECT_EQ("", calls());
}

}  // namespace
}  // namespace qv
