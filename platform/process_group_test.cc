#include "platform/process_group.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/private_directory.h"

extern char** environ;

namespace qv {
namespace {

// Gone, or a zombie waiting for the host to reap it (the group ended it,
// its parent too): either way it runs no more.
bool isGoneOrZombie(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  for (int i = 0; i < 3 && stat >> field;) ++i;
  return !stat || field == "Z";
}

// A SIGKILL takes effect a moment after it is sent, later on a loaded
// machine: the process is given two seconds to be gone.
bool runsNoMore(int pid) {
  for (int tries = 0; tries < 40 && !isGoneOrZombie(pid); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return isGoneOrZombie(pid);
}

std::vector<std::string> ownEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry; ++entry) entries.emplace_back(*entry);
  return entries;
}

// A shell that starts a child of its own, both deaf to SIGTERM, and writes
// their process ids, the parent's once the child's is written: the time limit
// ends both, by SIGKILL. The limit leaves a loaded machine time to start both.
TEST(ProcessGroupTest, AtTheTimeLimitTheWholeGroupIsEnded) {
  PrivateDirectory directory;
  ASSERT_TRUE(directory.made());
  GroupCall call;
  call.argv = {"sh", "-c",
               "trap '' TERM; sh -c \"trap '' TERM; echo \\$\\$ > child; sleep 60\" & "
               "while [ ! -s child ]; do sleep 0.05; done; echo $$ > parent; wait"};
  call.environment = ownEnvironment();
  call.hostDirectory = directory.path();
  call.logPath = directory.path() + "/log";
  call.timeoutSeconds = 3;
  GroupRun run = runInProcessGroup(call);
  EXPECT_EQ(GroupRun::End::timedOut, run.end);
  for (const char* name : {"parent", "child"}) {
    std::optional<std::string> pid = directory.readFile(name);
    ASSERT_TRUE(pid) << name;
    EXPECT_TRUE(runsNoMore(std::atoi(pid->c_str()))) << name;
  }
}

TEST(ProcessGroupTest, AProgramThatEndsOrCannotStart) {
  PrivateDirectory directory;
  GroupCall call;
  call.argv = {"sh", "-c", "echo out; echo err >&2; read line || echo no input"};
  call.environment = ownEnvironment();
  call.hostDirectory = directory.path();
  call.logPath = directory.path() + "/log";
  call.timeoutSeconds = 60;
  EXPECT_EQ(GroupRun::End::ended, runInProcessGroup(call).end);
  EXPECT_EQ("out\nerr\nno input\n", directory.readFile("log").value_or(""));

  call.argv = {"quorvane-no-such-program"};
  GroupRun run = runInProcessGroup(call);
  EXPECT_EQ(GroupRun::End::notStarted, run.end);
  EXPECT_EQ(ENOENT, run.startErrno);
}

TEST(PrivateDirectoryTest, HoldsFilesForThisAccountAndGoesWithThem) {
  std::string path;
  {
    PrivateDirectory directory;
    ASSERT_TRUE(directory.made());
    path = directory.path();
    EXPECT_TRUE(directory.writeFile("A.TXT", std::string("a\0b", 3)));
    EXPECT_EQ(std::string("a\0b", 3), directory.readFile("A.TXT").value_or(""));
    EXPECT_FALSE(directory.readFile("MISSING.TXT"));
    std::ofstream(path + "/made-by-a-program");
  }
  std::ifstream gone(path + "/A.TXT");
  EXPECT_FALSE(gone.is_open());
  EXPECT_NE(0, ::access(path.c_str(), F_OK));
}

}  // namespace
}  // namespace qv
