#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "core/exit_status.h"
#include "testing/board_files.h"
#include "testing/program_run.h"

namespace qv {
namespace {

using testing::dosText;
using testing::kStamp;
using testing::runProgram;

// Takes the lock of a host directory as another run would.
int lockAsAnotherRun(const std::string& hostDirectory) {
  // Close-on-exec: the runs under test must not hold it too.
  int fd = ::open(hostDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(0, ::flock(fd, LOCK_EX | LOCK_NB));
  return fd;
}

// A board of one ticket whose batch job runs `wcfile`, a stand-in script.
void writeBoard(const testing::ScopedTempTree& tree, const std::string& wcfile) {
  testing::writeBoardFiles(tree, {.settings = "INBOUND=C:\\IN\nWCDIR=C:\\WC\n",
                                  .areaTable = "UTILS Utilities C:\\FILES\\ 12\n",
                                  .directories = {"c/FILES"}});
  testing::writeTicket(tree, "A.TIC", "Area UTILS\nFile FOO.TXT\nDesc Foo\n");
  tree.write("c/IN/FOO.TXT", "foo");
  tree.writeScript("c/WC/wcfile", wcfile);
}

TEST(RunLockTest, SecondRunWaitsItsTimeThenEndsAndTouchesOnlyTheLog) {
  testing::ScopedTempTree tree;
  tree.write("c/BBS/QUORVANE.CFG", "INBOUND=C:\\IN\r\n");
  int held = lockAsAnotherRun(tree.path("c/BBS"));
  // QUORVANE_NO_WAIT, which every test run has, does not cut the wait short.
  const auto started = std::chrono::steady_clock::now();
  testing::ProgramResult result =
      runProgram(tree, "c/BBS", "quorvane", {}, {{"QUORVANE_LOCK_WAIT", "1"}});
  const auto waited = std::chrono::steady_clock::now() - started;
  ::close(held);
  EXPECT_GE(waited, std::chrono::seconds(1));
  EXPECT_EQ(kProblemReported, result.exitStatus);
  EXPECT_EQ(dosText("Waiting for the Quorvane run that holds this directory.\n"
                    "Quorvane is already running in this directory.\n"),
            result.console);
  EXPECT_EQ(dosText(kStamp + "Another Quorvane run holds this directory; this run "
                             "did nothing.\n"),
            tree.read("c/BBS/QUORVANE.ERR"));
  EXPECT_EQ((std::vector<std::string>{"c/BBS/QUORVANE.CFG", "c/BBS/QUORVANE.ERR"}),
            tree.files("c"));
}

TEST(RunLockTest, SecondRunWaitsForTheFirstAndThenProcessesItsOwnTicket) {
  testing::ScopedTempTree tree;
  writeBoard(tree, "");
  int held = lockAsAnotherRun(tree.path("c/BBS"));
  std::thread release([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ::close(held);
  });
  testing::ProgramResult result =
      runProgram(tree, "c/BBS", "quorvane", {}, {{"QUORVANE_LOCK_WAIT", "30"}});
  release.join();
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_TRUE(result.console.starts_with(
      dosText("Waiting for the Quorvane run that holds this directory.\n* Quorvane")))
      << result.console;
  EXPECT_EQ("foo", tree.read("c/FILES/FOO.TXT"));
}

// The lock passes to the batch job's interpreter and ends with it; the
// stand-in for WCFILE leaves a program running that would otherwise keep it.
TEST(RunLockTest, AProgramLeftRunningByTheBatchJobHoldsNothing) {
  testing::ScopedTempTree tree;
  writeBoard(tree, "sleep 30 >/dev/null 2>&1 &\necho $! > " + tree.path("left.pid") + "\n");
  testing::ProgramResult result = runProgram(tree, "c/BBS");
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  const pid_t left = std::stoi(tree.read("left.pid"));
  int fd = ::open(tree.path("c/BBS").c_str(), O_RDONLY | O_DIRECTORY);
  EXPECT_EQ(0, ::flock(fd, LOCK_EX | LOCK_NB)) << "the lock outlived the batch job";
  ::close(fd);
  ::kill(left, SIGKILL);
}

TEST(RunLockTest, RunThatDiedHoldsNothing) {
  testing::ScopedTempTree tree;
  tree.makeDirectory("c/BBS");
  pid_t child = ::fork();
  if (child == 0) {
    int fd = ::open(tree.path("c/BBS").c_str(), O_RDONLY | O_DIRECTORY);
    ::flock(fd, LOCK_EX | LOCK_NB);
    ::_exit(0);  // dies holding the lock
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  testing::ProgramResult result = runProgram(tree, "c/BBS");
  // The run goes on to the area-table check, which finds no table.
  EXPECT_EQ(dosText("QUORVANE.BBS is not in the current directory!\n"
                    "Please correct this problem and try again.\n"),
            result.console);
}

}  // namespace
}  // namespace qv
