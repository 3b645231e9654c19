// Whole runs whose batch job runs TOMCAT and WCFILE as DOS programs in one
// DOS session: the session records each program's line onto the start drive
// as the program ends, so that a job killed with its session, or a program
// that fails in it, leaves the next run exactly the work the BBS has not
// taken.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "testing/dos_bridge.h"
#include "testing/fault_board.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;
using testing::ProgramResult;
using testing::ScopedTempTree;

const std::string kRecord = "c/BBS/QVWORK/QUORVANE.HND";
const std::string kAreaTable = "c/BBS/QUORVANE.BBS";
// PROBE.COM's log, one line per WCFILE call, and every packet TAKE.COM took.
const std::string kCalls = "c/CALLS.LOG";
const std::string kTaken = "c/TAKEN.REP";

const std::string kUtilsImport =
    "0 WCFILE /D:C:\\FILES\\UTILS\\UTILS.BBS /P:1,12,14,78 /A:12 "
    "/U:SYSOP /O /K /T /F\n";

// WCFILE's line in PROBE.COM's log, with the area's list and file area.
std::string wcfileCall(const std::string& list, const std::string& fileArea) {
  return "C:\\WC\\WCFILE.COM [ /D:" + list + " /P:1,12,14,78 /A:" + fileArea +
         " /U:SYSOP /O /K /T /F] @ C:\\WC\n";
}

// The fault board with TAKE.COM as TOMCAT.COM and PROBE.COM as WCFILE.COM
// in WCDIR.
void writeDosBoard(const ScopedTempTree& tree) {
  testing::writeBoard(tree);
  tree.makeDirectory("tmp");
  std::filesystem::copy_file(testing::dosTestProgram("TAKE"), tree.path("c/WC/TOMCAT.COM"));
  std::filesystem::copy_file(testing::dosTestProgram("PROBE"), tree.path("c/WC/WCFILE.COM"));
}

// Gives the area in `directory` the file area `fileArea`. WCFILE's tail
// carries it, and PROBE.COM ends with the status written after "#" in its
// tail: "#7" makes WCFILE fail with errorlevel 7, "#L" makes it hang while
// it imports the area's list.
void setFileArea(const ScopedTempTree& tree, const std::string& directory,
                 const std::string& fileArea) {
  std::string table = tree.read(kAreaTable);
  const std::size_t at = table.find(directory + " ");
  ASSERT_NE(std::string::npos, at) << table;
  const std::size_t from = at + directory.size() + 1;
  table.replace(from, table.find('\r', from) - from, fileArea);
  tree.write(kAreaTable, table);
}

// A run on the board with no host program named TOMCAT or WCFILE on the
// PATH, so that the batch job finds the DOS programs in WCDIR.
ProgramResult runWithDos(const ScopedTempTree& tree, const std::string& dosbox) {
  const char* path = std::getenv("PATH");
  return testing::runOnBoard(
      tree, "quorvane",
      {{"PATH", tree.path("bin") + ":" + testing::programDirectory() + ":" + (path ? path : "")},
       {"QUORVANE_DOS", dosbox},
       {"QUORVANE_DOS_TIMEOUT", "30"},
       {"TMPDIR", tree.path("tmp")}});
}

// A dosbox that starts the real one and, once WCFILE has started on the
// NODES list, kills its parent qvcmd and then its own process group, which
// holds DOSBox: a power cut while WCFILE imports, after TOMCAT and the
// UTILS import have ended. It waits 15 seconds at most; the session's time
// limit ends a DOSBox that it left running.
std::string killingDosbox(const ScopedTempTree& tree) {
  tree.writeScript("bin/dosbox", "echo $$ > '" + tree.path("session") + "'\n'" +
                                     testing::hostProgram("dosbox") + "' \"$@\" &\ni=0\n" +
                                     "while ! grep -q NODES.BBS '" + tree.path(kCalls) +
                                     "' 2>/dev/null && [ $i -lt 300 ]; do\n"
                                     "  sleep 0.05; i=$((i + 1))\ndone\n"
                                     "kill -9 $PPID\nkill -9 -$$\n");
  return tree.path("bin/dosbox");
}

// The killing dosbox and DOSBox, orphaned by the kill of qvcmd, are this
// process's children by then (a subreaper): reaps each of them, and kills
// what is still running of their group after `limit`. False then.
bool groupEndsWithin(pid_t group, std::chrono::milliseconds limit) {
  for (auto deadline = std::chrono::steady_clock::now() + limit;
       std::chrono::steady_clock::now() < deadline;) {
    const pid_t reaped = ::waitpid(-group, nullptr, WNOHANG);
    if (reaped < 0) return errno == ECHILD;
    if (reaped == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-group, SIGKILL);
  while (::waitpid(-group, nullptr, 0) > 0) {
  }
  return false;
}

TEST(DosBatchRecordRunTest, AJobKilledWithItsSessionIsFinishedOnceByTheNextRun) {
  if (!testing::dosSkipReason().empty()) GTEST_SKIP() << testing::dosSkipReason();
  ScopedTempTree tree;
  writeDosBoard(tree);
  setFileArea(tree, "D:\\NODES\\", "#L");
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);

  const ProgramResult killed = runWithDos(tree, killingDosbox(tree));
  EXPECT_EQ(128 + 9, killed.exitStatus) << killed.errors;
  ASSERT_TRUE(tree.exists("session"));
  EXPECT_TRUE(groupEndsWithin(std::stoi(tree.read("session")), std::chrono::seconds(5)));
  // The NODES import was running: it is not in the record.
  EXPECT_EQ(dosText("0 echo off\n0 TOMCAT SYSOP /U\n" + kUtilsImport), tree.read(kRecord));
  const std::string calls = dosText(wcfileCall("C:\\FILES\\UTILS\\UTILS.BBS", "12") +
                                    wcfileCall("D:\\NODES\\NODES.BBS", "#L"));
  EXPECT_EQ(calls, tree.read(kCalls));
  EXPECT_FALSE(tree.exists("c/WC/QWK/DEMOBBS.REP"));
  const std::string taken = tree.read(kTaken);
  const std::string receiptLog = tree.read("c/BBS/QUORVANE.LOG");

  setFileArea(tree, "D:\\NODES\\", "30");
  const ProgramResult next = runWithDos(tree, testing::hostProgram("dosbox"));
  EXPECT_EQ(0, next.exitStatus) << next.errors;
  EXPECT_EQ(calls + dosText(wcfileCall("D:\\NODES\\NODES.BBS", "30")), tree.read(kCalls));
  EXPECT_EQ(taken, tree.read(kTaken));
  EXPECT_EQ(receiptLog, tree.read("c/BBS/QUORVANE.LOG"));
  const std::string bulletin = tree.read("c/WC/NEWFILES.BBS");
  for (const testing::ReceivedFile& file : testing::receivedFiles()) {
    EXPECT_EQ(1, testing::occurrences(taken, file.name + " described")) << file.name;
    EXPECT_EQ(1, testing::occurrences(bulletin, file.name + " described")) << file.name;
  }
  EXPECT_EQ(testing::kLogHeader, tree.read("c/BBS/QUORVANE.ERR"));
}

// WCFILE ends with errorlevel 7 on the UTILS list inside the session: the
// session records it, the batch job ends with status 1, and the next run
// logs the failed line and hands WCFILE that list alone again.
TEST(DosBatchRecordRunTest, AProgramFailingInTheSessionIsRecordedAndHandedOverAgain) {
  if (!testing::dosSkipReason().empty()) GTEST_SKIP() << testing::dosSkipReason();
  ScopedTempTree tree;
  writeDosBoard(tree);
  setFileArea(tree, "C:\\FILES\\UTILS\\", "#7");
  const std::string failedImport =
      "WCFILE /D:C:\\FILES\\UTILS\\UTILS.BBS /P:1,12,14,78 /A:#7 /U:SYSOP /O /K /T /F";

  const ProgramResult failed = runWithDos(tree, testing::hostProgram("dosbox"));
  EXPECT_EQ(1, failed.exitStatus) << failed.errors;
  EXPECT_TRUE(tree.read(kRecord).starts_with(
      dosText("0 echo off\n0 TOMCAT SYSOP /U\n7 " + failedImport +
              "\n0 WCFILE /D:D:\\NODES\\NODES.BBS /P:1,12,14,78 /A:30 /U:SYSOP /O /K /T /F\n")))
      << tree.read(kRecord);
  const std::string calls = dosText(wcfileCall("C:\\FILES\\UTILS\\UTILS.BBS", "#7") +
                                    wcfileCall("D:\\NODES\\NODES.BBS", "30"));
  EXPECT_EQ(calls, tree.read(kCalls));
  const std::string taken = tree.read(kTaken);

  setFileArea(tree, "C:\\FILES\\UTILS\\", "12");
  const ProgramResult next = runWithDos(tree, testing::hostProgram("dosbox"));
  EXPECT_EQ(0, next.exitStatus) << next.errors;
  EXPECT_EQ(testing::kLogHeader + testing::kStamp + "Batch job line failed: " + failedImport +
                " (errorlevel 7)\r\n",
            tree.read("c/BBS/QUORVANE.ERR"));
  EXPECT_EQ(calls + dosText(wcfileCall("C:\\FILES\\UTILS\\UTILS.BBS", "12")), tree.read(kCalls));
  EXPECT_EQ(taken, tree.read(kTaken));
}

}  // namespace
}  // namespace qv
