// Whole runs of "quorvane hatch": a file of the board's own placed, listed,
// logged and announced first, as a received file is; every refusal, with
// nothing written; a hatch stopped anywhere and finished by the next run;
// and the inbound directory, whose files never pass for a hatch. The start
// directory is C:\WC\TIC, the inbound directory C:\IN.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testing/board_files.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;
using testing::ProgramResult;
using testing::ScopedTempTree;
using Files = std::vector<std::string>;

using testing::kBanner;
using testing::kClosing;
using testing::kLogHeader;
using testing::kProcessingHead;

constexpr int kStoppedDead = 99;  // quorvane_interruptible's status at QUORVANE_STOP_AT

const std::string kSettings =
    "INBOUND=C:\\IN\nWCDIR=C:\\WC\nBULL=C:\\WC\\NEWFILES.BBS\nREPLACES=YES\n";
const std::string kAddress = "ADDRESS=2:5020/2@fidonet\n";

// "Übersicht der Woche" as the operator's shell passes it, in UTF-8.
const std::string kDescription =
    "\xC3\x9C"
    "bersicht der Woche";

void makeBoard(const ScopedTempTree& tree, const std::string& settings = kSettings + kAddress) {
  testing::writeBoardFiles(tree, {.start = "c/WC/TIC",
                                  .settings = settings,
                                  .areaTable = "NET_A   Area_A_Files  C:\\FILES\\A\\  12\n",
                                  .directories = {"c/FILES/A", "c/IN"}});
  tree.write("op/news2.txt", "weekly news\n");
}

ProgramResult hatch(const ScopedTempTree& tree, const std::vector<std::string>& words,
                    const std::string& program = "quorvane",
                    const std::map<std::string, std::string>& environment = {}) {
  std::vector<std::string> arguments{"hatch"};
  arguments.insert(arguments.end(), words.begin(), words.end());
  return testing::runProgram(tree, "c/WC/TIC", program, arguments, environment);
}

const std::vector<std::string> kNewsHatch = {"net_a", "../../../op/news2.txt", kDescription,
                                             "--replaces", "news?.txt"};

std::string occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return std::to_string(count);
}

TEST(HatchRunTest, AHatchIsPlacedListedLoggedAndAnnouncedFirst) {
  ScopedTempTree tree;
  makeBoard(tree);
  tree.write("c/FILES/A/NEWS1.TXT", "last week's");
  testing::writeTicket(tree, "A1.TIC", "Area NET_A\nFile ONE.ZIP\nDesc Received\n");
  tree.write("c/IN/ONE.ZIP", "one");

  const ProgramResult result = hatch(tree, kNewsHatch);
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  const std::string console = kBanner + kProcessingHead +
                              dosText(
                                  "HATCH.TIC          NET_A          NEWS2.TXT       (12 bytes)\n"
                                  "A1.TIC             NET_A          ONE.ZIP         (3 bytes)\n") +
                              kClosing;
  EXPECT_EQ(console, result.console.substr(0, console.size()));
  EXPECT_EQ(kLogHeader, tree.read("c/WC/TIC/QUORVANE.ERR"));
  EXPECT_EQ(dosText("\n--- Quorvane 1.03\n    12-22-2026 at 10:30:45\n"
                    "    Received file in Area NET_A [Area A Files]\n"
                    "    File: NEWS2.TXT (12 bytes)\n"
                    "    Desc: \x9A"
                    "bersicht der Woche\n"
                    "    Replaces: NEWS1.TXT\n"
                    "\n--- Quorvane 1.03\n    12-22-2026 at 10:30:45\n"
                    "    Received file in Area NET_A [Area A Files]\n"
                    "    File: ONE.ZIP (3 bytes)\n"
                    "    Desc: Received\n"),
            tree.read("c/WC/TIC/QUORVANE.LOG"));
  EXPECT_EQ(dosText("NEWS2.TXT    \x9A"
                    "bersicht der Woche\n"
                    "ONE.ZIP      Received\n"),
            tree.read("c/FILES/A/NET_A.BBS"));
  EXPECT_EQ("1", occurrences(tree.read("c/WC/NEWFILES.BBS"), "NEWS2.TXT"));
  EXPECT_EQ("weekly news\n", tree.read("c/FILES/A/NEWS2.TXT"));
  EXPECT_EQ("weekly news\n", tree.read("op/news2.txt"));  // the operator's file stays
  EXPECT_EQ((Files{"c/FILES/A/NET_A.BBS", "c/FILES/A/NEWS2.TXT", "c/FILES/A/ONE.ZIP"}),
            tree.files("c/FILES/A"));
  EXPECT_EQ((Files{"c/WC/TIC/QVWORK/QUORVANE.HND", "c/WC/TIC/QVWORK/QUORVANE.PND",
                   "c/WC/TIC/QVWORK/TEMP.MSG"}),
            tree.files("c/WC/TIC/QVWORK"));
  EXPECT_EQ(Files{}, tree.files("c/IN"));
}

struct Refusal {
  std::vector<std::string> words;
  std::string errors;
  std::string settings = kSettings + kAddress;
};

TEST(HatchRunTest, EachRefusalIsOneLineAndStatus1WithNothingWritten) {
  const std::string usage = "usage: quorvane hatch AREA FILE DESCRIPTION [--replaces PATTERN]\n";
  const std::string file = "../../../op/news2.txt";
  const Refusal kRefusals[] = {
      {{"NET_A", file}, usage},
      {{"NET_A", file, "Desc", "--replaces"}, usage},
      {{"NET_A", file, "Desc", "--replace", "NEWS*.TXT"}, usage},
      {{"NET_A", file, "Desc", "NEWS*.TXT", "--replaces"}, usage},
      {{"NET_B", file, "Desc"}, "quorvane hatch: area NET_B is not in QUORVANE.BBS\n"},
      {{"NET_A", "../../../op/none.txt", "Desc"},
       "quorvane hatch: ../../../op/none.txt: no such file\n"},
      {{"NET_A", "../../../op", "Desc"}, "quorvane hatch: ../../../op: not a regular file\n"},
      {{"NET_A", "../../../op/empty.txt", "Desc"},
       "quorvane hatch: ../../../op/empty.txt: empty\n"},
      {{"NET_A", "../../../op/longer-name.txt", "Desc"},
       "quorvane hatch: ../../../op/longer-name.txt: File is not a plain DOS file name\n"},
      {{"NET_A", "../../../op/x.tic", "Desc"},
       "quorvane hatch: ../../../op/x.tic: File has a name the run uses for its own files\n"},
      {{"NET_A", "../../../op/net_a.bbs", "Desc"},
       "quorvane hatch: ../../../op/net_a.bbs: File has a name the run uses for its own files\n"},
      {{"NET_A", file, std::string(71, 'x')},
       "quorvane hatch: the description is longer than 70 characters\n"},
      {{"NET_A", file, "\xE2\x82\xAC 5"},  // the euro sign
       "quorvane hatch: the description holds a character that code page 437 lacks\n"},
      {{"NET_A", file, "Two\nlines"},
       "quorvane hatch: the description holds a character that code page 437 lacks\n"},
      {{"NET_A", file, ""}, "quorvane hatch: the description is empty\n"},
      {{"NET_A", file, "Desc", "--replaces", "*.TXT"},
       "quorvane hatch: the Replaces pattern is refused: its name part is wildcards alone\n"},
      {{"NET_A", file, "Desc"}, "quorvane hatch: ADDRESS is not set in QUORVANE.CFG\n", kSettings},
      {{"NET_A", file, "Desc"},
       "quorvane hatch: ADDRESS in QUORVANE.CFG is no FTN address\n",
       kSettings + "ADDRESS=2:5020\n"},
  };
  for (const Refusal& refusal : kRefusals) {
    SCOPED_TRACE(::testing::PrintToString(refusal.words));
    ScopedTempTree tree;
    makeBoard(tree, refusal.settings);
    tree.write("op/empty.txt", "");
    tree.write("op/longer-name.txt", "x");
    tree.write("op/x.tic", "x");
    tree.write("op/net_a.bbs", "x");
    const Files before = tree.files();
    const ProgramResult result = hatch(tree, refusal.words);
    EXPECT_EQ(1, result.exitStatus);
    EXPECT_EQ(refusal.errors, result.errors);
    EXPECT_EQ("", result.console);
    EXPECT_EQ(before, tree.files());
    EXPECT_FALSE(tree.exists("c/WC/TIC/QVWORK"));
  }
}

// After a hatch command that did not end as it should, a plain run: the
// hatch is placed, logged and announced once when its ticket was made, else
// not at all, and nothing of it stays in the work directory. What is wrong.
std::vector<std::string> problemsAfterAFreshRun(const ScopedTempTree& tree) {
  // Made once its ticket has its place, whatever became of it since.
  const bool made = tree.exists("c/WC/TIC/QVWORK/HATCHES/00000001/HATCH.TIC") ||
                    tree.exists("c/WC/TIC/QVWORK/HATCHES/00000001/HATCH.QVN") ||
                    tree.exists("c/FILES/A/NEWS2.TXT");
  const ProgramResult fresh = testing::runProgram(tree, "c/WC/TIC");
  std::vector<std::string> problems;
  const std::string expected = made ? "1" : "0";
  if (fresh.exitStatus != (made ? 0 : 1))
    problems.push_back("fresh run ended with " + std::to_string(fresh.exitStatus));
  const std::string receipt =
      tree.exists("c/WC/TIC/QUORVANE.LOG") ? tree.read("c/WC/TIC/QUORVANE.LOG") : "";
  if (occurrences(receipt, "File: NEWS2.TXT") != expected)
    problems.push_back("receipt-log entries: " + occurrences(receipt, "File: NEWS2.TXT"));
  const std::string list =
      tree.exists("c/FILES/A/NET_A.BBS") ? tree.read("c/FILES/A/NET_A.BBS") : "";
  if (occurrences(list, "NEWS2.TXT") != expected)
    problems.push_back("list lines: " + occurrences(list, "NEWS2.TXT"));
  if (tree.exists("c/FILES/A/NEWS2.TXT") != made)
    problems.push_back("placed: " + std::string(made ? "no" : "yes"));
  if (!tree.files("c/WC/TIC/QVWORK/HATCHES").empty())
    problems.push_back("left in HATCHES: " +
                       ::testing::PrintToString(tree.files("c/WC/TIC/QVWORK/HATCHES")));
  if (tree.read("op/news2.txt") != "weekly news\n") problems.push_back("operator's file changed");
  return problems;
}

TEST(HatchRunTest, AHatchStoppedAnywhereIsFinishedOnceByTheNextRun) {
  int failures = 0;
  int stopAt = 1;
  for (;; ++stopAt) {
    ScopedTempTree tree;
    makeBoard(tree);
    const ProgramResult stopped = hatch(tree, kNewsHatch, "quorvane_interruptible",
                                        {{"QUORVANE_STOP_AT", std::to_string(stopAt)}});
    if (stopped.exitStatus != kStoppedDead) {
      EXPECT_EQ(0, stopped.exitStatus) << stopped.errors << stopped.console;
      break;
    }
    const std::vector<std::string> problems = problemsAfterAFreshRun(tree);
    if (!problems.empty()) {
      ADD_FAILURE() << "stopped before file-system operation " << stopAt << ":\n"
                    << ::testing::PrintToString(problems);
      if (++failures == 10) break;
    }
  }
  EXPECT_GT(stopAt, 50);
}

// Every rename of the hatch command fails in turn, once: the move of the
// hatch's file too, which gives its ticket back in its own directory.
TEST(HatchRunTest, AHatchWhoseRenameFailsIsPlacedOnceByTheNextRun) {
  int failures = 0;
  int nth = 1;
  for (;; ++nth) {
    ScopedTempTree tree;
    makeBoard(tree);
    const ProgramResult faulted =
        hatch(tree, kNewsHatch, "quorvane_interruptible",
              {{"QUORVANE_TEST_FAULT", "rename:" + std::to_string(nth) + ":EIO"}});
    if (faulted.errors.find("injected fault hit") == std::string::npos) break;
    const std::vector<std::string> problems = problemsAfterAFreshRun(tree);
    if (!problems.empty()) {
      ADD_FAILURE() << "failing rename " << nth << ":\n" << ::testing::PrintToString(problems);
      if (++failures == 10) break;
    }
  }
  EXPECT_GT(nth, 3);
}

// Nothing a caller puts in the inbound directory is a hatch: a ticket named
// as the hatch's, from the board's own address, meets the password table; a
// directory named as the hatches' is passed over; and a ticket for the
// hatch's file in its area gets nothing of it.
TEST(HatchRunTest, NothingInTheInboundDirectoryPassesForAHatch) {
  ScopedTempTree tree;
  makeBoard(tree);
  tree.write("c/WC/TIC/QUORVANE.PWD", dosText("1:1/1 SECRET\n"));
  testing::writeTicket(tree, "HATCH.TIC",
                       "Area NET_A\nFile FORGED.TXT\nDesc Forged\nFrom 2:5020/2\n");
  tree.write("c/IN/FORGED.TXT", "forged");
  testing::writeTicket(tree, "B.TIC",
                       "Area NET_A\nFile NEWS2.TXT\nDesc Same name\nFrom 1:1/1\nPw SECRET\n");
  tree.write("c/IN/HATCHES/00000001/HATCH.TIC",
             dosText("Area NET_A\nFile INNER.TXT\nDesc Inner\n"));
  tree.write("c/IN/HATCHES/00000001/INNER.TXT", "inner");

  const ProgramResult result = hatch(tree, {"NET_A", "../../../op/news2.txt", "Weekly news"});
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ(kLogHeader + testing::kStamp +
                dosText("Ticket B.TIC set aside as B.BAD: File is one that this board hatches "
                        "in this run\n") +
                testing::kStamp +
                dosText("Ticket HATCH.TIC set aside as HATCH.BAD: sender not in QUORVANE.PWD\n"),
            tree.read("c/WC/TIC/QUORVANE.ERR"));
  EXPECT_EQ(dosText("NEWS2.TXT    Weekly news\n"), tree.read("c/FILES/A/NET_A.BBS"));
  EXPECT_EQ("weekly news\n", tree.read("c/FILES/A/NEWS2.TXT"));
  EXPECT_EQ((Files{"c/IN/B.BAD", "c/IN/FORGED.TXT", "c/IN/HATCH.BAD",
                   "c/IN/HATCHES/00000001/HATCH.TIC", "c/IN/HATCHES/00000001/INNER.TXT"}),
            tree.files("c/IN"));
}

}  // namespace
}  // namespace qv
