// Whole runs of a board that passes received files on to its links: the
// tickets in TICOUT, the lines of the links' flow files, the receipt log's
// entries of forwarded files, sends kept while a link is busy, and the
// pass-through files of a hub. The start directory is C:\WC\TIC, the
// inbound directory C:\IN, the board 2:5020/2 with its outbound C:\OUTB.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/board_files.h"
#include "testing/fault_board.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;
using testing::ScopedTempTree;
using testing::writeTicket;

using testing::kLogHeader;
using testing::kStamp;

// The uplink 2:5020/1 sends; 2:5020/3 and the point 2:5020/4.1 (hold) get.
const std::string kLinks =
    "2:5020/1    Up      normal\n"
    "2:5020/3    Secret  normal\n"
    "2:5020/4.1  Other   hold\n";
const std::string kForwardTable =
    "UTILS  2:5020/1 2:5020/3 2:5020/4.1\n"
    "PASS   2:5020/1 2:5020/3 2:5020/4.1\n"
    "NODES  2:5020/3 2:5020/4.1\n";

void makeBoard(const ScopedTempTree& tree) {
  testing::writeBoardFiles(
      tree, {.start = "c/WC/TIC",
             .settings = "INBOUND=C:\\IN\nWCDIR=C:\\WC\nADDRESS=2:5020/2\nOUTBOUND=C:\\OUTB\n",
             .areaTable = "UTILS   Utilities  C:\\FILES\\UTILS\\  12\n"
                          "NODES   Nodelists  C:\\FILES\\NODES\\  13\n"
                          "PASS    Passed_On  C:\\FILES\\PASS\\   P\n",
             .directories = {"c/FILES/UTILS", "c/FILES/NODES", "c/FILES/PASS", "c/IN", "c/OUTB"}});
  tree.write("c/WC/TIC/QUORVANE.LNK", dosText(kLinks));
  tree.write("c/WC/TIC/QUORVANE.FWD", dosText(kForwardTable));
}

// The ticket's own lines are the uplink's, as a processor of the field
// writes them: keywords in its own letter case, no Crc line.
void receive(const ScopedTempTree& tree, const std::string& name, const std::string& area,
             const std::string& file, const std::string& extraLines = {}) {
  writeTicket(tree, name,
              "Area " + area + "\nFile " + file + "\nDesc The file " + file +
                  "\nORIGIN 2:5020/1\nFrom 2:5020/1\nTo 2:5020/2\nPw Up\nSize 9\n"
                  "Created by Other 2.0\nPath 2:5020/1 1797930000 Tue Dec 22 09:00:00 2026 UTC\n"
                  "Seenby 2:5020/1\n" +
                  extraLines);
  tree.write("c/IN/" + file, "123456789");
}

testing::ProgramResult runBoard(const ScopedTempTree& tree,
                                std::map<std::string, std::string> environment = {},
                                const std::string& program = "quorvane") {
  // The Path line's time is the test clock's as UTC.
  environment["TZ"] = "UTC";
  if (!environment.contains("QUORVANE_BUSY_WAIT")) environment["QUORVANE_BUSY_WAIT"] = "0";
  return testing::runProgram(tree, "c/WC/TIC", program, {}, environment);
}

const std::string kFlow3 = "c/OUTB/139c0003.flo";
const std::string kFlowPoint = "c/OUTB/139c0004.pnt/00000001.hlo";

// The tickets the flow file names, tree-relative, in its order.
std::vector<std::string> ticketsOf(const ScopedTempTree& tree, const std::string& flow) {
  std::vector<std::string> tickets;
  if (!tree.exists(flow)) return tickets;
  const std::string lines = tree.read(flow);
  const std::string prefix = "^" + tree.path("c/");
  for (std::size_t at = lines.find(prefix); at != std::string::npos;
       at = lines.find(prefix, at + 1))
    tickets.push_back(
        "c/" + lines.substr(at + prefix.size(), lines.find("\r\n", at) - at - prefix.size()));
  return tickets;
}

std::string flowLines(const ScopedTempTree& tree, const std::string& file,
                      const std::string& ticket) {
  return tree.path(file) + "\r\n^" + tree.path(ticket) + "\r\n";
}

std::string forwardedEntry(const std::string& file, const std::string& area,
                           const std::string& lines) {
  return dosText("\n--- Quorvane 1.03\n    12-22-2026 at 10:30:45\n    Forwarded file " + file +
                 " of Area " + area + "\n" + lines);
}

TEST(ForwardingRunTest, EachLinkButTheSenderGetsATicketAndTwoFlowLines) {
  ScopedTempTree tree;
  makeBoard(tree);
  receive(tree, "A.TIC", "UTILS", "A.ZIP", "LDesc A longer word\nX-Unknown kept as it is\n");

  const testing::ProgramResult result = runBoard(tree);
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ(kLogHeader, tree.read("c/WC/TIC/QUORVANE.ERR"));
  EXPECT_EQ("123456789", tree.read("c/FILES/UTILS/A.ZIP"));
  // The uplink that sent it gets nothing; the point's hold flavour waits in
  // its node's point directory.
  EXPECT_FALSE(tree.exists("c/OUTB/139c0001.flo"));
  const std::vector<std::string> toNode = ticketsOf(tree, kFlow3);
  const std::vector<std::string> toPoint = ticketsOf(tree, kFlowPoint);
  ASSERT_EQ(1u, toNode.size());
  ASSERT_EQ(1u, toPoint.size());
  EXPECT_EQ(flowLines(tree, "c/FILES/UTILS/A.ZIP", toNode[0]), tree.read(kFlow3));
  EXPECT_EQ(flowLines(tree, "c/FILES/UTILS/A.ZIP", toPoint[0]), tree.read(kFlowPoint));
  EXPECT_EQ("c/OUTB/TICS/", toNode[0].substr(0, 12));
  EXPECT_EQ(2u, tree.files("c/OUTB/TICS").size());
  EXPECT_EQ(dosText("Area UTILS\n"
                    "File A.ZIP\n"
                    "Desc The file A.ZIP\n"
                    "ORIGIN 2:5020/1\n"
                    "Size 9\n"
                    "LDesc A longer word\n"
                    "X-Unknown kept as it is\n"
                    "Crc CBF43926\n"
                    "From 2:5020/2\n"
                    "To 2:5020/3\n"
                    "Created by Quorvane 1.03\n"
                    "Path 2:5020/1 1797930000 Tue Dec 22 09:00:00 2026 UTC\n"
                    "Path 2:5020/2 1797935445 Tue Dec 22 10:30:45 2026 UTC\n"
                    "Seenby 2:5020/1\n"
                    "Seenby 2:5020/2\n"
                    "Seenby 2:5020/3\n"
                    "Seenby 2:5020/4.1\n"
                    "Pw Secret\n"),
            tree.read(toNode[0]));
  EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            std::filesystem::status(tree.path(toNode[0])).permissions());
  const std::string log = tree.read("c/WC/TIC/QUORVANE.LOG");
  EXPECT_TRUE(log.ends_with(
      forwardedEntry("A.ZIP", "UTILS", "    Sent to 2:5020/3\n    Sent to 2:5020/4.1\n")))
      << log;
  // What the run noted for the sends is gone with them.
  for (const char* note : {"QUORVANE.FWQ", "QUORVANE.SND", "QUORVANE.KPT", "QUORVANE.PAS"})
    EXPECT_FALSE(tree.exists(std::string("c/WC/TIC/QVWORK/") + note)) << note;
}

TEST(ForwardingRunTest, TheSenderTheOriginAndEveryAddressSeenGetNothing) {
  struct Case {
    const char* lines;  // beyond the uplink's From, Origin and Seenby
    bool node, point;   // which of 2:5020/3 and 2:5020/4.1 get the file
  };
  const Case cases[] = {
      {"", true, true},
      {"Seenby 2:5020/3\n", false, true},
      {"SEENBY 2:5020/4.1@fidonet\nSeenby 2:5020/3.0\n", false, false},
      {"Seenby 2:5020/4\n", true, true},  // the node is not its point
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    ScopedTempTree tree;
    makeBoard(tree);
    receive(tree, "A.TIC", "UTILS", "A.ZIP", c.lines);
    EXPECT_EQ(0, runBoard(tree).exitStatus);
    EXPECT_EQ(c.node ? 1u : 0u, ticketsOf(tree, kFlow3).size());
    EXPECT_EQ(c.point ? 1u : 0u, ticketsOf(tree, kFlowPoint).size());
    EXPECT_EQ((c.node ? 1u : 0u) + (c.point ? 1u : 0u), tree.files("c/OUTB/TICS").size());
  }
  // Sent by 2:5020/3 with the point as its Origin: the uplink alone gets it.
  ScopedTempTree tree;
  makeBoard(tree);
  writeTicket(tree, "B.TIC",
              "Area UTILS\nFile B.ZIP\nOrigin 2:5020/4.1\nFrom 2:5020/3\nPw Secret\n");
  tree.write("c/IN/B.ZIP", "bytes");
  EXPECT_EQ(0, runBoard(tree).exitStatus);
  EXPECT_EQ(1u, ticketsOf(tree, "c/OUTB/139c0001.flo").size());
  EXPECT_EQ(1u, tree.files("c/OUTB/TICS").size());
}

TEST(ForwardingRunTest, ASendToABusyLinkIsKeptAndTheNextRunMakesItFirst) {
  ScopedTempTree tree;
  makeBoard(tree);
  receive(tree, "A.TIC", "UTILS", "A.ZIP");
  // The mail program, alive, holds the node's flag.
  tree.write("c/OUTB/139C0003.BSY", std::to_string(::getpid()) + "\n");

  const testing::ProgramResult kept = runBoard(tree);
  EXPECT_EQ(0, kept.exitStatus) << kept.errors;
  EXPECT_NE(std::string::npos, kept.console.find(dosText("Kept for 2:5020/3: A.ZIP\n")))
      << kept.console;
  EXPECT_FALSE(tree.exists(kFlow3));
  EXPECT_EQ(1u, ticketsOf(tree, kFlowPoint).size());
  // The kept send's ticket waits in TICOUT beside the point's.
  EXPECT_EQ(2u, tree.files("c/OUTB/TICS").size());
  const std::string keptLog = tree.read("c/WC/TIC/QUORVANE.LOG");
  EXPECT_TRUE(keptLog.ends_with(forwardedEntry(
      "A.ZIP", "UTILS", "    Kept for 2:5020/3: the link is busy\n    Sent to 2:5020/4.1\n")))
      << keptLog;
  EXPECT_EQ(kLogHeader, tree.read("c/WC/TIC/QUORVANE.ERR"));

  // Still busy: kept again, nothing written twice.
  const std::string logBefore = tree.read("c/WC/TIC/QUORVANE.LOG");
  EXPECT_EQ(1, runBoard(tree).exitStatus);
  EXPECT_FALSE(tree.exists(kFlow3));
  EXPECT_EQ(logBefore, tree.read("c/WC/TIC/QUORVANE.LOG"));

  // The mail program is done: the next run, with no ticket of its own,
  // sends it and says so.
  std::filesystem::remove(tree.path("c/OUTB/139C0003.BSY"));
  EXPECT_EQ(1, runBoard(tree).exitStatus);
  const std::vector<std::string> toNode = ticketsOf(tree, kFlow3);
  ASSERT_EQ(1u, toNode.size());
  EXPECT_EQ(flowLines(tree, "c/FILES/UTILS/A.ZIP", toNode[0]), tree.read(kFlow3));
  EXPECT_NE(std::string::npos, tree.read(toNode[0]).find("To 2:5020/3\r\n"));
  EXPECT_EQ(logBefore + forwardedEntry("A.ZIP", "UTILS", "    Sent to 2:5020/3\n"),
            tree.read("c/WC/TIC/QUORVANE.LOG"));
  EXPECT_FALSE(tree.exists("c/WC/TIC/QVWORK/QUORVANE.KPT"));
  EXPECT_EQ(1u, ticketsOf(tree, kFlowPoint).size());
}

TEST(ForwardingRunTest, ABusyWaitThatIsNoWholeNumberOfSecondsEndsWithStatusThree) {
  for (const char* wait : {"ten", "1.5", "-1", "1234567"}) {
    SCOPED_TRACE(wait);
    ScopedTempTree tree;
    makeBoard(tree);
    receive(tree, "A.TIC", "UTILS", "A.ZIP");
    const testing::ProgramResult result = runBoard(tree, {{"QUORVANE_BUSY_WAIT", wait}});
    EXPECT_EQ(3, result.exitStatus);
    EXPECT_NE(std::string::npos,
              result.errors.find("QUORVANE_BUSY_WAIT is not a whole number of seconds"))
        << result.errors;
    EXPECT_FALSE(tree.exists("c/WC/TIC/QUORVANE.ERR"));
    EXPECT_TRUE(tree.exists("c/IN/A.TIC"));
  }
}

TEST(ForwardingRunTest, AFlagOfAnEndedProcessIsRemovedAndLogged) {
  ScopedTempTree tree;
  makeBoard(tree);
  receive(tree, "A.TIC", "UTILS", "A.ZIP");
  tree.write("c/OUTB/139c0003.bsy", "999999999\n");
  EXPECT_EQ(0, runBoard(tree).exitStatus);
  EXPECT_EQ(1u, ticketsOf(tree, kFlow3).size());
  EXPECT_FALSE(tree.exists("c/OUTB/139c0003.bsy"));
  EXPECT_EQ(kLogHeader + kStamp +
                dosText("Busy flag C:\\OUTB\\139C0003.BSY removed: the process it named has "
                        "ended\n"),
            tree.read("c/WC/TIC/QUORVANE.ERR"));
}

TEST(ForwardingRunTest, APassThroughFileGoesOnceTheMailProgramHasSentEveryTicket) {
  ScopedTempTree tree;
  makeBoard(tree);
  receive(tree, "P.TIC", "PASS", "P.ZIP");
  EXPECT_EQ(0, runBoard(tree).exitStatus);
  EXPECT_TRUE(tree.exists("c/FILES/PASS/P.ZIP"));
  const std::vector<std::string> toNode = ticketsOf(tree, kFlow3);
  const std::vector<std::string> toPoint = ticketsOf(tree, kFlowPoint);
  ASSERT_EQ(1u, toNode.size());
  ASSERT_EQ(1u, toPoint.size());
  // The mail program sends to the node and deletes its ticket: the point's
  // still waits.
  std::filesystem::remove(tree.path(toNode[0]));
  EXPECT_EQ(1, runBoard(tree).exitStatus);
  EXPECT_TRUE(tree.exists("c/FILES/PASS/P.ZIP"));
  std::filesystem::remove(tree.path(toPoint[0]));
  EXPECT_EQ(1, runBoard(tree).exitStatus);
  EXPECT_FALSE(tree.exists("c/FILES/PASS/P.ZIP"));
  EXPECT_FALSE(tree.exists("c/WC/TIC/QVWORK/QUORVANE.PAS"));
  EXPECT_EQ(kLogHeader + kStamp + dosText("No TIC files to process.\n") + kStamp +
                dosText("No TIC files to process.\n"),
            tree.read("c/WC/TIC/QUORVANE.ERR"));
}

// A run stopped once the node's flow lines went in and before it noted
// them, after which the mail program sent the file and its ticket and
// deleted the ticket and the flow file: the next run counts that send made.
TEST(ForwardingRunTest, ASendTheMailProgramMadeAfterAStopIsNotMadeTwice) {
  constexpr int kStoppedDead = 99;  // quorvane_interruptible's status at QUORVANE_STOP_AT
  for (int stopAt = 1;; ++stopAt) {
    ScopedTempTree tree;
    makeBoard(tree);
    receive(tree, "A.TIC", "UTILS", "A.ZIP");
    const testing::ProgramResult stopped =
        runBoard(tree, {{"QUORVANE_STOP_AT", std::to_string(stopAt)}}, "quorvane_interruptible");
    ASSERT_EQ(kStoppedDead, stopped.exitStatus) << "no stop after the node's flow lines";
    const std::vector<std::string> toNode = ticketsOf(tree, kFlow3);
    if (toNode.empty()) continue;
    SCOPED_TRACE("stopped before file-system operation " + std::to_string(stopAt));
    ASSERT_FALSE(tree.exists(kFlowPoint));
    std::filesystem::remove(tree.path(toNode[0]));
    std::filesystem::remove(tree.path(kFlow3));
    std::filesystem::remove(tree.path("c/OUTB/139c0003.bsy"));

    const testing::ProgramResult next = runBoard(tree);
    EXPECT_EQ(0, next.exitStatus) << next.errors;
    EXPECT_FALSE(tree.exists(kFlow3));
    const std::vector<std::string> toPoint = ticketsOf(tree, kFlowPoint);
    ASSERT_EQ(1u, toPoint.size());
    EXPECT_EQ(flowLines(tree, "c/FILES/UTILS/A.ZIP", toPoint[0]), tree.read(kFlowPoint));
    EXPECT_EQ(1u, tree.files("c/OUTB/TICS").size());
    const std::string log = tree.read("c/WC/TIC/QUORVANE.LOG");
    EXPECT_EQ(1, testing::occurrences(log, "    Forwarded file A.ZIP"));
    EXPECT_TRUE(log.ends_with(
        forwardedEntry("A.ZIP", "UTILS", "    Sent to 2:5020/3\n    Sent to 2:5020/4.1\n")))
        << log;
    EXPECT_FALSE(tree.exists("c/WC/TIC/QVWORK/QUORVANE.SND"));
    return;
  }
}

// The board's own file reaches every link of its area with a Path of the
// board's alone, the Seenby the board and those links.
TEST(ForwardingRunTest, AHatchedFileGoesToEveryLinkOfItsArea) {
  ScopedTempTree tree;
  makeBoard(tree);
  tree.write("op/nodediff.001", "segment bytes");
  const testing::ProgramResult result =
      testing::runProgram(tree, "c/WC/TIC", "quorvane",
                          {"hatch", "NODES", tree.path("op/nodediff.001"), "Nodelist difference",
                           "--replaces", "NODEDIFF.*"},
                          {{"TZ", "UTC"}, {"QUORVANE_BUSY_WAIT", "0"}});
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ("segment bytes", tree.read("c/FILES/NODES/NODEDIFF.001"));
  EXPECT_FALSE(tree.exists("c/OUTB/139c0001.flo"));
  const std::vector<std::string> toNode = ticketsOf(tree, kFlow3);
  const std::vector<std::string> toPoint = ticketsOf(tree, kFlowPoint);
  ASSERT_EQ(1u, toNode.size());
  ASSERT_EQ(1u, toPoint.size());
  EXPECT_EQ(flowLines(tree, "c/FILES/NODES/NODEDIFF.001", toNode[0]), tree.read(kFlow3));
  EXPECT_EQ(flowLines(tree, "c/FILES/NODES/NODEDIFF.001", toPoint[0]), tree.read(kFlowPoint));
  const std::string lines =
      "Area NODES\nFile NODEDIFF.001\nDesc Nodelist difference\nReplaces NODEDIFF.*\n"
      "Origin 2:5020/2\nSize 13\nCrc 5EE87214\nFrom 2:5020/2\nTo ";
  const std::string path =
      "\nCreated by Quorvane 1.03\nPath 2:5020/2 1797935445 Tue Dec 22 10:30:45 2026 UTC\n"
      "Seenby 2:5020/2\nSeenby 2:5020/3\nSeenby 2:5020/4.1\nPw ";
  EXPECT_EQ(dosText(lines + "2:5020/3" + path + "Secret\n"), tree.read(toNode[0]));
  EXPECT_EQ(dosText(lines + "2:5020/4.1" + path + "Other\n"), tree.read(toPoint[0]));
  EXPECT_TRUE(tree.read("c/WC/TIC/QUORVANE.LOG")
                  .ends_with(forwardedEntry("NODEDIFF.001", "NODES",
                                            "    Sent to 2:5020/3\n    Sent to 2:5020/4.1\n")));
}

}  // namespace
}  // namespace qv
