#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/dos_fs.h"
#include "platform/files.h"
#include "platform/host_calls.h"
#include "platform/setup.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

// Stands in for the command interpreter: writes each argument on a line of
// ARGS.TXT in the directory it was started in.
constexpr const char* kRecordingInterpreter =
    "#!/bin/sh\n"
    "printf '%s\\n' \"$@\" > ARGS.TXT\n";

class ProcessTest : public testing::PlatformTest {
 protected:
  // Starts the platform in tree/c/<startRelative> with `comspec` as COMSPEC.
  void startWith(const std::string& comspec, std::string_view startRelative = {}) {
    if (!startRelative.empty()) tree_.makeDirectory("c/" + std::string(startRelative));
    PlatformSetup setup = testing::testSetup(tree_, startRelative);
    setup.comspec = comspec;
    startPlatform(setup);
  }

  std::string installInterpreter(std::string_view script = kRecordingInterpreter) {
    tree_.write("bin/command.sh", script);
    std::string path = tree_.path("bin/command.sh");
    chmod(path.c_str(), 0755);
    return path;
  }
};

TEST_F(ProcessTest, RunCommandPassesSlashCAndTheFirst124Characters) {
  startWith(installInterpreter(), "WORK");
  // Blanks, a variable and a redirection: no host shell may touch them.
  std::string command = "PKZIP -a $HOME > NUL ";
  while (command.size() < 130) command += static_cast<char>('A' + command.size() % 26);
  runCommand(command);
  EXPECT_EQ("/C\n" + command.substr(0, 124) + "\n", tree_.read("c/WORK/ARGS.TXT"));
  EXPECT_FALSE(tree_.exists("c/WORK/NUL"));
}

TEST_F(ProcessTest, RunCommandRunsInTheCurrentDosDirectory) {
  startWith(installInterpreter());
  tree_.makeDirectory("d/inbound");
  changeDrive("D:");
  changeDirectory("D:\\INBOUND");
  runCommand("DIR");
  EXPECT_EQ("/C\nDIR\n", tree_.read("d/inbound/ARGS.TXT"));
  EXPECT_FALSE(tree_.exists("c/ARGS.TXT"));
}

// The BBS directory goes first on the command's DOS path, and on its host
// PATH only when asked; COMSPEC is still found on the process's own PATH.
TEST_F(ProcessTest, TheProgramDirectoryGoesFirstOnTheCommandsSearchPaths) {
  tree_.makeDirectory("c/wc");
  std::string interpreter = installInterpreter(
      "#!/bin/sh\n"
      "printf '%s\\n' \"$PATH\" \"${QUORVANE_DOS_PATH-unset}\" > ../ENV.TXT\n");
  const std::string inheritedPath = std::getenv("PATH");
  struct Case {
    const char* why;
    ProgramDirectory first;
    const char* dosPath;  // inherited; nullptr: unset
    std::string expected;
  };
  const Case kCases[] = {
      {"nothing asked", {}, "D:\\UTIL", inheritedPath + "\nD:\\UTIL\n"},
      {"the DOS path only", {"C:\\WC", false}, nullptr, inheritedPath + "\nC:\\WC\n"},
      {"both paths",
       {"C:\\WC", true},
       "D:\\UTIL",
       tree_.path("c/wc") + ":" + inheritedPath + "\nC:\\WC;D:\\UTIL\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    if (c.dosPath)
      setenv("QUORVANE_DOS_PATH", c.dosPath, 1);
    else
      unsetenv("QUORVANE_DOS_PATH");
    startWith(interpreter, "WORK");
    runCommand("PACK", c.first);
    EXPECT_EQ(c.expected, tree_.read("c/ENV.TXT"));
  }
  unsetenv("QUORVANE_DOS_PATH");
}

TEST_F(ProcessTest, RunCommandWaitsAndTheProgramSeesWhatTheCommandMade) {
  // The packer puts the directory's time stamp back, as a change within the
  // clock tick of the last listing leaves it: only forgetting helps then.
  startWith(
      installInterpreter("#!/bin/sh\n"
                         "sleep 0.2\n"
                         "touch -r . ../STAMP\n"
                         "printf 'done' > packet.rep\n"
                         "touch -r ../STAMP .\n"));
  // Look for the packet before the command, so that the directory is known
  // without it.
  EXPECT_DOS_ERROR(File::open("PACKET.REP", FileMode::input), 53);
  EXPECT_EQ("", findFirstFile("*.REP"));
  runCommand("PACK");
  EXPECT_EQ("done", tree_.read("c/packet.rep"));
  EXPECT_EQ("PACKET.REP", findFirstFile("*.REP"));
  File file = File::open("PACKET.REP", FileMode::input);
  EXPECT_EQ("done", file.readLine());
  file.close();
}

TEST_F(ProcessTest, InterpreterThatCannotStartRaisesItsCause) {
  EXPECT_DOS_ERROR(runCommand("DIR"), 5);  // no COMSPEC
  EXPECT_DOS_ERROR(handOffToCommand("DIR"), 5);

  startWith(tree_.path("bin/missing"));
  EXPECT_DOS_ERROR(runCommand("DIR"), 53);
  startWith("quorvane-no-such-interpreter");  // searched for on the host PATH
  EXPECT_DOS_ERROR(runCommand("DIR"), 53);
  tree_.write("bin/not-a-program", "#!/bin/sh\n");  // no execute permission
  startWith(tree_.path("bin/not-a-program"));
  EXPECT_DOS_ERROR(runCommand("DIR"), 53);

  startWith(installInterpreter());
  struct Case {
    int hostErrno, number;
  };
  const Case kCases[] = {
      {ENOENT, 53}, {ENOTDIR, 53}, {EACCES, 53}, {ENOMEM, 7}, {E2BIG, 7}, {EIO, 57}, {EMFILE, 67},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "spawn fails with errno " << c.hostErrno);
    host::ScopedHostFault fault(host::Call::spawn, 1, c.hostErrno);
    EXPECT_DOS_ERROR(runCommand("DIR"), c.number);
    EXPECT_EQ(1, fault.hits());
  }
  EXPECT_FALSE(tree_.exists("c/ARGS.TXT"));
}

TEST_F(ProcessTest, FailedHandOffRaises) {
  startWith(tree_.path("bin/missing"));
  EXPECT_DOS_ERROR(handOffToCommand("QVNXYZ"), 53);

  startWith(installInterpreter());
  host::ScopedHostFault fault(host::Call::exec, 1, ENOMEM);
  EXPECT_DOS_ERROR(handOffToCommand("QVNXYZ"), 7);
}

using ProcessDeathTest = ProcessTest;

TEST_F(ProcessDeathTest, HandOffReplacesTheProgramWithTheInterpreter) {
  startWith(installInterpreter(), "WCDIR");
  std::string command = "QVNXYZ " + std::string(123, 'X');
  EXPECT_EXIT(handOffToCommand(command), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ("/C\n" + command.substr(0, 124) + "\n", tree_.read("c/WCDIR/ARGS.TXT"));
}

TEST_F(ProcessTest, EndRunThrowsTheStatusAndTheFilesItLeavesClose) {
  host::resetCallCounts();
  try {
    File file = File::open("A.TXT", FileMode::output);
    endRun(1);
    FAIL() << "endRun returned";
  } catch (const RunEnded& ended) {
    EXPECT_EQ(1, ended.exitStatus);
  }
  EXPECT_EQ(1, host::callCount(host::Call::close));
}

TEST_F(ProcessTest, NoWaitPausesAndBeepReturnAtOnce) {
  auto start = std::chrono::steady_clock::now();
  pauseSeconds(5);
  beep();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ("\x07", tree_.read("display"));
}

}  // namespace
}  // namespace qv
