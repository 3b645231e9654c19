#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/exit_status.h"
#include "testing/program_run.h"

namespace qv {
namespace {

using testing::dosText;
using testing::runProgram;

// Takes the lock of a host directory as another run would.
int lockAsAnotherRun(const std::string& hostDirectory) {
  int fd = ::open(hostDirectory.c_str(), O_RDONLY | O_DIRECTORY);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(0, ::flock(fd, LOCK_EX | LOCK_NB));
  return fd;
}

TEST(RunLockTest, SecondRunEndsAtOnceAndTouchesOnlyTheLog) {
  testing::ScopedTempTree tree;
  tree.write("c/BBS/QUORVANE.CFG", "INBOUND=C:\\IN\r\n");
  int held = lockAsAnotherRun(tree.path("c/BBS"));
  testing::ProgramResult result = runProgram(tree, "c/BBS");
  ::close(held);
  EXPECT_EQ(kProblemReported, result.exitStatus);
  EXPECT_EQ(dosText("Quorvane is already running in this directory.\n"), result.console);
  EXPECT_EQ(dosText("12-22-2026  10:30:45  Another Quorvane run holds this directory; this run "
                    "did nothing.\n"),
            tree.read("c/BBS/QUORVANE.ERR"));
  EXPECT_EQ((std::vector<std::string>{"c/BBS/QUORVANE.CFG", "c/BBS/QUORVANE.ERR"}),
            tree.files("c"));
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
