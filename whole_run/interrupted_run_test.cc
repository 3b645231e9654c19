// Runs stopped dead at every file-system operation in turn, as a crash or a
// power cut would stop them, each followed by a fresh run on what was left:
// no received file may be lost, doubled or damaged, no log may hold half an
// entry, and no ticket may go without its file having been placed or left in
// the inbound directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/fault_board.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::receivedFiles;
using testing::ScopedTempTree;

constexpr int kStoppedDead = 99;

// A log that no run got to create holds nothing.
std::string logText(const ScopedTempTree& tree, const std::string& relative) {
  return tree.exists(relative) ? tree.read(relative) : std::string();
}

// What is wrong with the board after the stopped run and the fresh one.
std::vector<std::string> problemsAfter(const ScopedTempTree& tree, int freshExitStatus,
                                       bool withChecks) {
  std::vector<std::string> problems = testing::receivedFileProblems(tree, withChecks);
  for (const std::string& left : testing::moveWorkFilesLeft(tree))
    problems.push_back(left + " left");
  // A ticket gone from the inbound directory (its work name deleted at the
  // end of a run) was processed: its receipt is in the log, and its file is
  // placed or still waits, as above.
  const std::string receiptLog = logText(tree, "c/BBS/QUORVANE.LOG");
  std::vector<std::string> entries;
  std::vector<std::string> scanListLines;
  for (const testing::ReceivedFile& file : receivedFiles()) {
    const std::string entry = testing::receiptEntry(file, withChecks);
    entries.push_back(entry);
    scanListLines.push_back(file.areaDirectory + file.name + "\r\n");
    const std::string workName = file.ticket.substr(0, file.ticket.size() - 4) + ".QVN";
    const bool ticketLeft = tree.exists("c/IN/" + file.ticket) || tree.exists("c/IN/" + workName);
    if (!ticketLeft && receiptLog.find(entry) == std::string::npos)
      problems.push_back(file.ticket + " gone without its receipt");
    const bool placed = tree.exists(file.hostDirectory + "/" + file.name);
    if (freshExitStatus == 0 && !placed)
      problems.push_back(file.name + " not placed by a whole run");
    // An older version goes only once the new one is in place, and a whole
    // run leaves none.
    if (!withChecks || file.olderVersion.empty()) continue;
    const bool olderLeft = tree.exists(file.hostDirectory + "/" + file.olderVersion);
    if (!olderLeft && !placed)
      problems.push_back(file.olderVersion + " deleted before its successor");
    if (olderLeft && freshExitStatus == 0)
      problems.push_back(file.olderVersion + " left by a whole run");
  }
  // The ticket whose file never comes waits on, as it came.
  if (withChecks && (!tree.exists("c/IN/" + testing::kHeldTicket) ||
                     tree.read("c/IN/" + testing::kHeldTicket) != testing::kHeldTicketText))
    problems.push_back(testing::kHeldTicket + " not waiting as it came");
  if (!testing::consistsOf(receiptLog, entries)) problems.push_back("receipt log: " + receiptLog);
  const std::string scanList = logText(tree, "c/WC/RUNLATER.TXT");
  if (!testing::consistsOf(scanList, scanListLines)) problems.push_back("scan list: " + scanList);
  // The fresh run writes the header into a log that the stopped one left
  // empty; its only entry can be that it found no ticket.
  const std::string errorLog = tree.read("c/BBS/QUORVANE.ERR");
  if (!testing::consistsOf(
          errorLog, {testing::kLogHeader, testing::kStamp + "No TIC files to process.\r\n"}) ||
      !errorLog.starts_with(testing::kLogHeader))
    problems.push_back("error log: " + errorLog);
  return problems;
}

// D: beside C:, where its files move by rename too, and on another host
// file system, where they are copied; the board as it is, and with every
// check of received files on.
struct SweptBoard {
  testing::DriveD driveD;
  bool withChecks;
};

class InterruptedRunTest : public ::testing::TestWithParam<SweptBoard> {};

TEST_P(InterruptedRunTest, AFreshRunAfterAStopAtAnyOperationLosesNoFileAndNoEntry) {
  const testing::DriveD driveD = GetParam().driveD;
  const bool withChecks = GetParam().withChecks;
  if (driveD == testing::DriveD::onOtherFileSystem &&
      !ScopedTempTree(driveD).driveDOnOtherFileSystem())
    GTEST_SKIP() << "no second host file system here";
  int failures = 0;
  int stopAt = 1;
  for (;; ++stopAt) {
    ScopedTempTree tree(driveD);
    testing::writeBoard(tree, "", withChecks);
    const testing::ProgramResult stopped = testing::runOnBoard(
        tree, "quorvane_interruptible", {{"QUORVANE_STOP_AT", std::to_string(stopAt)}});
    if (stopped.exitStatus != kStoppedDead) {
      // The whole run needed fewer operations: every stop has been tried.
      EXPECT_EQ(0, stopped.exitStatus) << stopped.errors;
      EXPECT_EQ(std::vector<std::string>{}, problemsAfter(tree, stopped.exitStatus, withChecks));
      break;
    }
    const testing::ProgramResult fresh = testing::runOnBoard(tree, "quorvane");
    std::vector<std::string> problems = problemsAfter(tree, fresh.exitStatus, withChecks);
    // 0: the fresh run went to its end; 1: it found no ticket left.
    if (fresh.exitStatus != 0 && fresh.exitStatus != 1)
      problems.push_back("fresh run ended with " + std::to_string(fresh.exitStatus) + ": " +
                         fresh.errors);
    if (!problems.empty()) {
      ADD_FAILURE() << "stopped before file-system operation " << stopAt << ":\n"
                    << ::testing::PrintToString(problems);
      if (++failures == 10) break;  // more would only repeat the finding
    }
  }
  // A board of four tickets on two drives takes a good many operations; far
  // fewer would mean the stop no longer counts them.
  EXPECT_GT(stopAt, 500);
}

INSTANTIATE_TEST_SUITE_P(InterruptedRun, InterruptedRunTest,
                         ::testing::Values(SweptBoard{testing::DriveD::besideC, false},
                                           SweptBoard{testing::DriveD::onOtherFileSystem, false},
                                           SweptBoard{testing::DriveD::besideC, true},
                                           SweptBoard{testing::DriveD::onOtherFileSystem, true}),
                         [](const auto& info) {
                           return std::string(info.param.driveD == testing::DriveD::besideC
                                                  ? "DriveDBesideC"
                                                  : "DriveDOnOtherFileSystem") +
                                  (info.param.withChecks ? "EveryCheckOn" : "");
                         });

}  // namespace
}  // namespace qv
