// Whole runs whose batch job is cut short or fails: its interpreter records
// each line as it ends, and the next run hands over again exactly what the
// record does not show done, so the BBS takes each list and each
// announcement once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/fault_board.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::ProgramResult;
using testing::ScopedTempTree;

const std::string kRecord = "c/BBS/QVWORK/QUORVANE.HND";
const std::string kNodesList = "'/D:D:\\NODES\\NODES.BBS'";

// What the BBS has after one batch job that ran whole: the lists WCFILE
// imported, the packets TOMCAT took, the bulletin and the receipt log.
struct BbsView {
  std::string importedLists;
  std::vector<std::string> packets;
  std::string bulletin;
  std::string receiptLog;
};

BbsView viewOf(const ScopedTempTree& tree) {
  BbsView view{tree.read(testing::kImportedLists),
               {},
               tree.read("c/WC/NEWFILES.BBS"),
               tree.read("c/BBS/QUORVANE.LOG")};
  for (const std::string& packet : tree.files(testing::kImportedMessages))
    view.packets.push_back(tree.read(packet));
  return view;
}

// A run that only hands over what waits still closes the bulletin once
// more; no file is announced in it twice.
void expectSameView(const BbsView& expected, const BbsView& actual) {
  EXPECT_EQ(expected.importedLists, actual.importedLists);
  EXPECT_EQ(expected.packets, actual.packets);
  EXPECT_EQ(expected.receiptLog, actual.receiptLog);
  EXPECT_TRUE(actual.bulletin.starts_with(expected.bulletin)) << actual.bulletin;
  for (const testing::ReceivedFile& file : testing::receivedFiles())
    EXPECT_EQ(1, testing::occurrences(actual.bulletin, file.name + " described")) << file.name;
}

const BbsView& wholeRunView() {
  static const BbsView view = [] {
    ScopedTempTree tree;
    testing::writeBoard(tree, "", false, true);
    EXPECT_EQ(0, testing::runOnBoard(tree, "quorvane").exitStatus);
    return viewOf(tree);
  }();
  return view;
}

// The board's WCFILE stand-in with `lines` run first.
void prependToWcfile(const ScopedTempTree& tree, const std::string& lines) {
  std::string script = tree.read("bin/wcfile");
  script.insert(script.find('\n') + 1, lines);
  tree.write("bin/wcfile", script);
}

// The stand-in kills its parent, the batch job's interpreter, before it
// imports the NODES list: TOMCAT took the packet and WCFILE the UTILS list,
// each line recorded as it ended. The next run imports NODES alone and
// announces nothing again.
TEST(BatchRecordRunTest, AJobKilledAfterSomeLinesIsFinishedOnceByTheNextRun) {
  ScopedTempTree tree;
  testing::writeBoard(tree, "", false, true);
  const std::string original = tree.read("bin/wcfile");
  prependToWcfile(tree, "case $1 in " + kNodesList + ") kill -9 $PPID; exit 0;; esac\n");

  const ProgramResult killed = testing::runOnBoard(tree, "quorvane");
  EXPECT_EQ(128 + 9, killed.exitStatus) << killed.errors;
  EXPECT_EQ(testing::dosText("0 echo off\n0 TOMCAT SYSOP /U\n"
                             "0 WCFILE /D:C:\\FILES\\UTILS\\UTILS.BBS /P:1,12,14,78 /A:12 "
                             "/U:SYSOP /O /K /T /F\n"),
            tree.read(kRecord));

  tree.write("bin/wcfile", original);
  const ProgramResult next = testing::runOnBoard(tree, "quorvane");
  EXPECT_EQ(0, next.exitStatus) << next.errors;
  expectSameView(wholeRunView(), viewOf(tree));
  EXPECT_EQ(testing::kLogHeader, tree.read("c/BBS/QUORVANE.ERR"));
  // All taken: a further run finds nothing to do.
  EXPECT_EQ(1, testing::runOnBoard(tree, "quorvane").exitStatus);
  expectSameView(wholeRunView(), viewOf(tree));
}

// The last WCFILE imports its list; the interpreter records it and is
// killed at the next line (its screen clear waits on a display that nobody
// reads). The next run takes the whole job as done.
TEST(BatchRecordRunTest, AJobKilledAfterItsLastImportLeavesNothingToHandOverAgain) {
  ScopedTempTree tree;
  testing::writeBoard(tree, "", false, true);
  const std::string display = tree.path("display");
  prependToWcfile(tree, "case $1 in " + kNodesList + ") qvcmd=$PPID; rm -f " + display +
                            "; mkfifo " + display + "\n(while ! grep -q NODES.BBS " +
                            tree.path(kRecord) +
                            "; do sleep 0.01; done; kill -9 $qvcmd) >/dev/null 2>&1 &\n;; esac\n");

  const ProgramResult killed = testing::runOnBoard(tree, "quorvane");
  EXPECT_EQ(128 + 9, killed.exitStatus) << killed.errors;
  EXPECT_EQ(std::string::npos, tree.read(kRecord).find("cls"));

  std::filesystem::remove(display);
  const ProgramResult next = testing::runOnBoard(tree, "quorvane");
  EXPECT_EQ(1, next.exitStatus) << next.errors;  // No TIC files to process.
  expectSameView(wholeRunView(), viewOf(tree));
}

// TOMCAT ends with errorlevel 7 and leaves the packet; WCFILE is nowhere:
// the batch job ends with status 1, and the next run logs each failed line
// and hands all of it over again, so the BBS gets it once.
TEST(BatchRecordRunTest, FailedLinesEndTheJobWithStatusOneAndAreHandedOverAgain) {
  ScopedTempTree tree;
  testing::writeBoard(tree, "", false, true);
  const std::string tomcat = tree.read("bin/tomcat");
  const std::string wcfile = tree.read("bin/wcfile");
  tree.writeScript("bin/tomcat", "exit 7\n");
  std::filesystem::remove(tree.path("bin/wcfile"));
  const char* path = std::getenv("PATH");
  const std::string noBbsPrograms =
      tree.path("bin") + ":" + testing::programDirectory() + ":" + (path ? path : "");

  const ProgramResult failed = testing::runOnBoard(tree, "quorvane", {{"PATH", noBbsPrograms}});
  EXPECT_EQ(1, failed.exitStatus) << failed.errors;
  EXPECT_TRUE(tree.exists("c/WC/QWK/DEMOBBS.REP"));

  tree.writeScript("bin/tomcat", tomcat.substr(tomcat.find('\n') + 1));
  tree.writeScript("bin/wcfile", wcfile.substr(wcfile.find('\n') + 1));
  const ProgramResult next = testing::runOnBoard(tree, "quorvane");
  EXPECT_EQ(0, next.exitStatus) << next.errors;
  EXPECT_EQ(testing::kLogHeader + testing::kStamp +
                "Batch job line failed: TOMCAT SYSOP /U (errorlevel 7)\r\n" + testing::kStamp +
                "Batch job line failed: WCFILE /D:C:\\FILES\\UTILS\\UTILS.BBS /P:1,12,14,78 "
                "/A:12 /U:SYSOP /O /K /T /F (errorlevel 1)\r\n" +
                testing::kStamp +
                "Batch job line failed: WCFILE /D:D:\\NODES\\NODES.BBS /P:1,12,14,78 /A:30 "
                "/U:SYSOP /O /K /T /F (errorlevel 1)\r\n",
            tree.read("c/BBS/QUORVANE.ERR"));
  const BbsView view = viewOf(tree);
  EXPECT_EQ(wholeRunView().importedLists, view.importedLists);
  EXPECT_EQ(wholeRunView().packets, view.packets);
  EXPECT_EQ(wholeRunView().receiptLog, view.receiptLog);
}

}  // namespace
}  // namespace qv
