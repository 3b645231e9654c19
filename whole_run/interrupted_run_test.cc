// Runs stopped dead at every file-system operation in turn, as a crash or a
// power cut would stop them, each followed by a fresh run on what was left:
// no received file may be lost, doubled or damaged, no log may hold half an
// entry, and the BBS's programs see every received file exactly once: in a
// list its file-database program imports, in the receipt log, the bulletin
// and a message its mail program imports.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>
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

// What the BBS's programs saw, each received file exactly once where its
// area and the settings put it: in a list that reached WCFILE, in the receipt
// log, in the bulletin and in a message of a packet that TOMCAT took; the
// passthrough file in the receipt log alone.
std::vector<std::string> bbsViewProblems(const ScopedTempTree& tree, bool withChecks) {
  std::vector<std::string> problems;
  const std::string imported = logText(tree, testing::kImportedLists);
  std::string messages;
  bool wholeMessageFiles = true;
  for (const std::string& packet : tree.files(testing::kImportedMessages)) {
    const std::string message = tree.read(packet);
    wholeMessageFiles = wholeMessageFiles && message.size() % 128 == 0 && message.size() > 256 &&
                        message.starts_with("DEMOBBS ");
    messages += message;
  }
  const std::string bulletin = logText(tree, "c/WC/NEWFILES.BBS");
  const std::string receiptLog = logText(tree, "c/BBS/QUORVANE.LOG");
  const std::string scanList = logText(tree, "c/WC/RUNLATER.TXT");
  std::vector<testing::ReceivedFile> files = receivedFiles();
  files.push_back(testing::passthroughFile());
  for (const testing::ReceivedFile& file : files) {
    const int expected = file.area == testing::passthroughFile().area ? 0 : 1;
    std::string listLine = file.name;
    listLine.resize(13, ' ');
    const struct {
      const char* where;
      int count;
      int expected;
    } views[] = {
        {"lists WCFILE imported",
         testing::occurrences(imported, listLine + file.name + " described\r\n"), expected},
        {"messages TOMCAT imported",
         testing::occurrences(messages, " Desc: " + file.name + " described"), expected},
        {"the bulletin", testing::occurrences(bulletin, "@0B@     " + file.name + " described@0E@"),
         expected},
        {"the receipt log",
         testing::occurrences(receiptLog, testing::receiptEntry(file, withChecks)), 1},
        {"the scan list", testing::occurrences(scanList, file.areaDirectory + file.name + "\r\n"),
         expected},
    };
    for (const auto& view : views)
      if (view.count != view.expected)
        problems.push_back(file.name + " " + std::to_string(view.count) + " times in " +
                           view.where);
  }
  // Whole message files: each a BBS-ID block, a header and text blocks.
  if (!wholeMessageFiles) problems.push_back("a packet TOMCAT took holds no whole message file");
  return problems;
}

// What is wrong with the board after the stopped run and the fresh one.
std::vector<std::string> problemsAfter(const ScopedTempTree& tree, int freshExitStatus,
                                       bool withChecks,
                                       const std::vector<std::string>& moreEntries = {},
                                       const std::vector<std::string>& moreErrorEntries = {}) {
  std::vector<std::string> problems = testing::receivedFileProblems(tree, withChecks, true);
  for (const std::string& left : testing::moveWorkFilesLeft(tree))
    problems.push_back(left + " left");
  const std::string receiptLog = logText(tree, "c/BBS/QUORVANE.LOG");
  std::vector<std::string> entries;
  std::vector<std::string> scanListLines;
  std::vector<testing::ReceivedFile> files = receivedFiles();
  files.push_back(testing::passthroughFile());
  for (const testing::ReceivedFile& file : files) {
    entries.push_back(testing::receiptEntry(file, withChecks));
    scanListLines.push_back(file.areaDirectory + file.name + "\r\n");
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
  for (const std::string& problem : bbsViewProblems(tree, withChecks)) problems.push_back(problem);
  // The ticket whose file never comes waits on, as it came.
  if (withChecks && (!tree.exists("c/IN/" + testing::kHeldTicket) ||
                     tree.read("c/IN/" + testing::kHeldTicket) != testing::kHeldTicketText))
    problems.push_back(testing::kHeldTicket + " not waiting as it came");
  entries.insert(entries.end(), moreEntries.begin(), moreEntries.end());
  if (!testing::consistsOf(receiptLog, entries)) problems.push_back("receipt log: " + receiptLog);
  const std::string scanList = logText(tree, "c/WC/RUNLATER.TXT");
  if (!testing::consistsOf(scanList, scanListLines)) problems.push_back("scan list: " + scanList);
  // The fresh run writes the header into a log that the stopped one left
  // empty; its only entry can be that it found no ticket.
  const std::string errorLog = tree.read("c/BBS/QUORVANE.ERR");
  std::vector<std::string> errorEntries = {testing::kLogHeader,
                                           testing::kStamp + "No TIC files to process.\r\n"};
  errorEntries.insert(errorEntries.end(), moreErrorEntries.begin(), moreErrorEntries.end());
  if (!testing::consistsOf(errorLog, errorEntries) || !errorLog.starts_with(testing::kLogHeader))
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
    testing::writeBoard(tree, "", withChecks, true);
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
  // A board of four tickets on two drives takes a good many operations
  // (about 500); far fewer would mean the stop no longer counts them.
  EXPECT_GT(stopAt, 400);
  std::printf("stop points: %d, failures: %d\n", stopAt - 1, failures);
}

// A whole run whose TOMCAT was busy left its packet waiting in the QWK
// directory; the run after it, with no new ticket, delivers the announcement
// again. Stopped at any operation and followed by a fresh run, it still lets
// TOMCAT take one packet that announces every file once.
TEST(WaitingPacketRunTest, AStopAtAnyOperationAfterABusyMailProgramLosesNoAnnouncement) {
  int failures = 0;
  int stopAt = 1;
  for (;; ++stopAt) {
    ScopedTempTree tree;
    testing::writeBoard(tree, "", false, true);
    tree.write(testing::kMailProgramBusyOnce, "");
    ASSERT_EQ(0, testing::runOnBoard(tree, "quorvane").exitStatus);
    ASSERT_TRUE(tree.exists("c/WC/QWK/DEMOBBS.REP"));
    const testing::ProgramResult stopped = testing::runOnBoard(
        tree, "quorvane_interruptible", {{"QUORVANE_STOP_AT", std::to_string(stopAt)}});
    if (stopped.exitStatus != kStoppedDead) {
      EXPECT_EQ(0, stopped.exitStatus) << stopped.errors;
      EXPECT_EQ(std::vector<std::string>{}, problemsAfter(tree, stopped.exitStatus, false));
      break;
    }
    const testing::ProgramResult fresh = testing::runOnBoard(tree, "quorvane");
    std::vector<std::string> problems = problemsAfter(tree, fresh.exitStatus, false);
    if (fresh.exitStatus != 0)
      problems.push_back("fresh run ended with " + std::to_string(fresh.exitStatus) + ": " +
                         fresh.errors);
    if (!problems.empty()) {
      ADD_FAILURE() << "stopped before file-system operation " << stopAt << ":\n"
                    << ::testing::PrintToString(problems);
      if (++failures == 10) break;
    }
  }
  EXPECT_GT(stopAt, 250);
  std::printf("stop points: %d, failures: %d\n", stopAt - 1, failures);
}

// The board with links: 2:5020/1 sends every ticket; 2:5020/3 and the point
// 2:5020/4.1 (hold) get the files of UTILS and of the passthrough area PASS,
// whose files wait in its directory while their tickets do.
const std::string kForwardingSettings = "ADDRESS=2:5020/2\nOUTBOUND=C:\\OUTB\n";
const std::vector<std::string> kForwardedLinks = {"2:5020/3", "2:5020/4.1"};
const std::vector<std::string> kFlowFiles = {"c/OUTB/139c0003.flo",
                                             "c/OUTB/139c0004.pnt/00000001.hlo"};

void writeForwardingBoard(const ScopedTempTree& tree) {
  testing::writeBoard(tree, kForwardingSettings, false, true);
  tree.makeDirectory("c/OUTB");
  tree.write("c/BBS/QUORVANE.LNK", testing::dosText("2:5020/1 Up normal\n2:5020/3 Secret normal\n"
                                                    "2:5020/4.1 Other hold\n"));
  tree.write("c/BBS/QUORVANE.FWD", testing::dosText("UTILS 2:5020/1 2:5020/3 2:5020/4.1\n"
                                                    "PASS 2:5020/1 2:5020/3 2:5020/4.1\n"));
  std::vector<testing::ReceivedFile> files = receivedFiles();
  files.push_back(testing::passthroughFile());
  for (const testing::ReceivedFile& file : files)
    testing::writeTicket(tree, file.ticket,
                         "Area " + file.area + "\nFile " + file.name + "\nDesc " + file.name +
                             " described\nFrom 2:5020/1\nPw Up\n");
}

std::vector<testing::ReceivedFile> forwardedFiles() {
  std::vector<testing::ReceivedFile> files;
  for (const testing::ReceivedFile& file : receivedFiles())
    if (file.area == "UTILS") files.push_back(file);
  files.push_back(testing::passthroughFile());
  return files;
}

std::string forwardedEntry(const testing::ReceivedFile& file) {
  return testing::dosText("\n--- Quorvane 1.03\n    12-22-2026 at 10:30:45\n    Forwarded file " +
                          file.name + " of Area " + file.area +
                          "\n    Sent to 2:5020/3\n    Sent to 2:5020/4.1\n");
}

// Exactly once for the links: each has one pair of flow lines for each file
// it should get, naming the placed file and a ticket of that file for it,
// and nothing else; no other ticket waits, no busy flag is left, and the
// receipt log tells each file's sends once.
std::vector<std::string> forwardingProblems(const ScopedTempTree& tree) {
  std::vector<std::string> problems;
  std::size_t pairs = 0;
  for (std::size_t link = 0; link < kFlowFiles.size(); ++link) {
    const std::string flow = logText(tree, kFlowFiles[link]);
    std::string expected;
    std::string_view rest = flow;
    for (const testing::ReceivedFile& file : forwardedFiles()) {
      const std::string fileLine = tree.path(file.hostDirectory + "/" + file.name) + "\r\n^";
      const int count = testing::occurrences(flow, fileLine);
      if (count != 1) {
        problems.push_back(file.name + " " + std::to_string(count) + " times in " +
                           kFlowFiles[link]);
        continue;
      }
      ++pairs;
      const std::size_t at = flow.find(fileLine) + fileLine.size();
      const std::string ticket = flow.substr(at, flow.find("\r\n", at) - at);
      std::ifstream in(ticket, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
      if (text.find("File " + file.name + "\r\n") == std::string::npos ||
          text.find("To " + kForwardedLinks[link] + "\r\n") == std::string::npos ||
          !text.ends_with("Pw " + std::string(link == 0 ? "Secret" : "Other") + "\r\n"))
        problems.push_back(kFlowFiles[link] + " names a ticket that is not whole: " + text);
    }
    rest = flow;
    if (static_cast<std::size_t>(testing::occurrences(rest, "\r\n")) != 2 * forwardedFiles().size())
      problems.push_back(kFlowFiles[link] + " holds more than its pairs: " + flow);
  }
  if (tree.files("c/OUTB/TICS").size() != pairs)
    problems.push_back(std::to_string(tree.files("c/OUTB/TICS").size()) + " tickets wait for " +
                       std::to_string(pairs) + " sends");
  for (const std::string& file : tree.files("c/OUTB"))
    if (file.ends_with(".bsy") || file.ends_with(".BSY")) problems.push_back(file + " left");
  const std::string receiptLog = logText(tree, "c/BBS/QUORVANE.LOG");
  for (const testing::ReceivedFile& file : forwardedFiles())
    if (testing::occurrences(receiptLog, forwardedEntry(file)) != 1)
      problems.push_back("the receipt log tells the sends of " + file.name + " " +
                         std::to_string(testing::occurrences(receiptLog, forwardedEntry(file))) +
                         " times");
  return problems;
}

TEST(ForwardingInterruptedRunTest, AFreshRunAfterAStopAtAnyOperationSendsEachFileOnceToEachLink) {
  std::vector<std::string> entries;
  for (const testing::ReceivedFile& file : forwardedFiles())
    entries.push_back(forwardedEntry(file));
  // A run stopped while it held a link's flag leaves it, naming its
  // process, which has ended: the fresh run removes it and says so.
  std::vector<std::string> staleFlags;
  for (const char* flag : {"C:\\OUTB\\139C0003.BSY", "C:\\OUTB\\139C0004.PNT\\00000001.BSY"})
    staleFlags.push_back(testing::kStamp + "Busy flag " + flag +
                         " removed: the process it named has ended\r\n");
  int failures = 0;
  int stopAt = 1;
  for (;; ++stopAt) {
    ScopedTempTree tree;
    writeForwardingBoard(tree);
    const testing::ProgramResult stopped =
        testing::runOnBoard(tree, "quorvane_interruptible",
                            {{"QUORVANE_STOP_AT", std::to_string(stopAt)}, {"TZ", "UTC"}});
    std::vector<std::string> problems;
    if (stopped.exitStatus != kStoppedDead) {
      EXPECT_EQ(0, stopped.exitStatus) << stopped.errors;
      problems = problemsAfter(tree, stopped.exitStatus, false, entries);
    } else {
      const testing::ProgramResult fresh = testing::runOnBoard(tree, "quorvane", {{"TZ", "UTC"}});
      problems = problemsAfter(tree, fresh.exitStatus, false, entries, staleFlags);
      if (fresh.exitStatus != 0 && fresh.exitStatus != 1)
        problems.push_back("fresh run ended with " + std::to_string(fresh.exitStatus) + ": " +
                           fresh.errors);
    }
    for (const std::string& problem : forwardingProblems(tree)) problems.push_back(problem);
    if (!problems.empty()) {
      ADD_FAILURE() << "stopped before file-system operation " << stopAt << ":\n"
                    << ::testing::PrintToString(problems);
      if (++failures == 10) break;
    }
    if (stopped.exitStatus != kStoppedDead) break;
  }
  EXPECT_GT(stopAt, 500);
  std::printf("stop points: %d, failures: %d\n", stopAt - 1, failures);
}

// The name of the program a process runs now: quorvane until the hand-off,
// qvcmd once the batch job has taken its place.
std::string programOf(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// Real SIGKILLs at seeded random moments of whole runs, the packer they may
// be waiting for killed with them; then a fresh run. A batch job that has
// taken the run's place is left to end: what it imports is the BBS's own
// business once it runs.
TEST(KilledRunTest, AFreshRunAfterASigkillAtARandomMomentSeesEveryFileOnce) {
  constexpr int kTrials = 60;
  std::mt19937 random(14);
  // A whole run first, for how long one takes here until its hand-off: the
  // moments are drawn from that span, so that most trials kill quorvane
  // itself however long the batch job after it takes.
  std::chrono::microseconds untilHandOff;
  {
    ScopedTempTree tree;
    testing::writeBoard(tree, "", false, true);
    const auto started = std::chrono::steady_clock::now();
    const pid_t run = testing::startOnBoard(tree, "quorvane");
    // Until the spawned process is quorvane, then until it hands off; a run
    // that ends without a hand-off stays "quorvane" as a zombie: bounded.
    const auto within = [&] {
      return std::chrono::steady_clock::now() - started < std::chrono::seconds(10);
    };
    while (programOf(run) != "quorvane" && within())
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    while (programOf(run) == "quorvane" && within())
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    untilHandOff = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    ASSERT_EQ(0, testing::waitForProgram(tree, run).exitStatus);
  }
  // The span follows the machine's load as the trials go: a kill that came
  // after the hand-off shortens it, one before lengthens it a little.
  long span = untilHandOff.count() * 5 / 4;
  int killed = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    ScopedTempTree tree;
    testing::writeBoard(tree, "", false, true);
    const pid_t run = testing::startOnBoard(tree, "quorvane");
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<long>(0, span)(random)));
    // A run that has handed off is left to end: stopped and continued while
    // the sanitizers' leak check traces it, the interpreter would run on
    // with its tracer waiting for a stop that never comes.
    bool beforeHandOff = programOf(run) == "quorvane";
    if (beforeHandOff) {
      ::kill(-run, SIGSTOP);
      beforeHandOff = programOf(run) == "quorvane";
      ::kill(-run, beforeHandOff ? SIGKILL : SIGCONT);
    }
    const testing::ProgramResult stopped = testing::waitForProgram(tree, run);
    if (beforeHandOff && stopped.exitStatus == 128 + SIGKILL) ++killed;
    span = beforeHandOff ? span * 21 / 20 : span * 4 / 5;
    const testing::ProgramResult fresh = testing::runOnBoard(tree, "quorvane");
    std::vector<std::string> problems = problemsAfter(tree, fresh.exitStatus, false);
    if (fresh.exitStatus != 0 && fresh.exitStatus != 1)
      problems.push_back("fresh run ended with " + std::to_string(fresh.exitStatus) + ": " +
                         fresh.errors);
    EXPECT_EQ(std::vector<std::string>{}, problems) << "trial " << trial;
  }
  std::printf("SIGKILL trials: %d, killed before the hand-off: %d\n", kTrials, killed);
  EXPECT_GT(killed, kTrials / 4);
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
