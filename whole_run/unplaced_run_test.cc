// Whole runs whose placing is stopped or fails: a run that finishes a stopped
// placing keeps the files that placing put in place, a file that cannot be
// placed is announced nowhere until a later run places it, and a list the
// run did not place itself never reaches the file-database program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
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

constexpr int kStoppedDead = 99;

// NET_A and NET_C share C:\FILES\A\, so a Replaces line of one area's ticket
// reaches the other's files.
void makeBoard(const ScopedTempTree& tree, const std::string& settings) {
  testing::writeBoardFiles(
      tree, {.start = "c/WC/TIC",
             .settings = "INBOUND=C:\\IN\nWCDIR=C:\\WC\nBULL=C:\\WC\\NEW.BBS\n" + settings,
             .areaTable = "NET_A   Area_A     C:\\FILES\\A\\  12\n"
                          "NET_B   Area_B     C:\\FILES\\B\\  13\n"
                          "NET_C   Area_C     C:\\FILES\\A\\  14\n",
             .directories = {"c/FILES/A", "c/FILES/B", "c/IN"}});
}

testing::ProgramResult runBoard(const ScopedTempTree& tree, const std::string& program = "quorvane",
                                std::map<std::string, std::string> environment = {}) {
  return testing::runProgram(tree, "c/WC/TIC", program, {}, environment);
}

// T1 brings a new FOO1.ZIP for the old one in the area's directory; a later
// ticket, read before the placing, names FOO1.ZIP as an older version of its
// own file. Whether the placing is stopped anywhere and finished by the next
// run, the new FOO1.ZIP stays, in the same area and in another area of the
// same directory.
TEST(StoppedPlacingRunTest, AFinishedPlacingNeverDeletesAFileTheStoppedOnePlaced) {
  for (const char* replacingArea : {"NET_A", "NET_C"}) {
    SCOPED_TRACE(replacingArea);
    int stopAt = 1;
    for (;; ++stopAt) {
      SCOPED_TRACE(stopAt);
      ScopedTempTree tree;
      makeBoard(tree, "REPLACES=YES\n");
      tree.write("c/FILES/A/FOO1.ZIP", "old 1");
      writeTicket(tree, "T1.TIC", "Area NET_A\nFile FOO1.ZIP\nDesc New 1\n");
      writeTicket(tree, "T2.TIC",
                  std::string("Area ") + replacingArea +
                      "\nFile FOO2.ZIP\nDesc New 2\nReplaces FOO1.ZIP\n");
      tree.write("c/IN/FOO1.ZIP", "new 1");
      tree.write("c/IN/FOO2.ZIP", "new 2");
      const testing::ProgramResult stopped =
          runBoard(tree, "quorvane_interruptible", {{"QUORVANE_STOP_AT", std::to_string(stopAt)}});
      if (stopped.exitStatus != kStoppedDead) {
        EXPECT_EQ(0, stopped.exitStatus) << stopped.errors;
      } else {
        const testing::ProgramResult fresh = runBoard(tree);
        EXPECT_EQ(0, fresh.exitStatus) << fresh.errors;
      }
      ASSERT_TRUE(tree.exists("c/FILES/A/FOO1.ZIP"));
      EXPECT_EQ("new 1", tree.read("c/FILES/A/FOO1.ZIP"));
      EXPECT_EQ("new 2", tree.read("c/FILES/A/FOO2.ZIP"));
      if (stopped.exitStatus != kStoppedDead) break;
    }
    EXPECT_GT(stopAt, 100);
  }
}

// T1 brings FOO1.ZIP for NET_A, T2 FOO2.ZIP for NET_B.
void writeTwoTickets(const ScopedTempTree& tree) {
  writeTicket(tree, "T1.TIC", "Area NET_A\nFile FOO1.ZIP\nDesc One\n");
  writeTicket(tree, "T2.TIC", "Area NET_B\nFile FOO2.ZIP\nDesc Two\n");
  tree.write("c/IN/FOO1.ZIP", "one");
  tree.write("c/IN/FOO2.ZIP", "two");
}

struct FailedRun {
  std::unique_ptr<ScopedTempTree> tree;
  testing::ProgramResult result;
  std::string fault;  // as QUORVANE_TEST_FAULT gave it
};

// A run on a fresh board of two tickets whose first rename that places
// `file` fails with an I/O error, the renames before it done.
FailedRun runFailingToPlace(const std::string& file, const std::string& settings = "") {
  for (int nth = 1; nth < 20; ++nth) {
    FailedRun run{std::make_unique<ScopedTempTree>(), {}, "rename:" + std::to_string(nth) + ":EIO"};
    makeBoard(*run.tree, settings);
    writeTwoTickets(*run.tree);
    run.result =
        runBoard(*run.tree, "quorvane_interruptible", {{"QUORVANE_TEST_FAULT", run.fault}});
    if (run.tree->read("c/WC/TIC/QUORVANE.ERR").find("File " + file + " not placed") !=
        std::string::npos)
      return run;
  }
  ADD_FAILURE() << "no rename places " << file;
  return {std::make_unique<ScopedTempTree>(), {}, {}};
}

using Files = std::vector<std::string>;

// The file that could not be placed is nowhere announced, listed or
// imported: the run leaves every file the BBS's programs and its operator
// read as a run without its ticket would, the bulletin laid out again. Its
// ticket waits under its name, and the next run places and announces it once.
TEST(UnplacedRunTest, AFileThatCannotBePlacedIsAnnouncedOnlyOnceItIsPlaced) {
  const struct {
    std::string file, ticket, area;  // the file that fails
    std::string placed, placedArea;  // the other one
  } cases[] = {{"FOO1.ZIP", "T1.TIC", "A", "FOO2.ZIP", "B"},
               {"FOO2.ZIP", "T2.TIC", "B", "FOO1.ZIP", "A"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ScopedTempTree reference;
    makeBoard(reference, "");
    writeTwoTickets(reference);
    std::filesystem::remove(reference.path("c/IN/" + c.ticket));
    ASSERT_EQ(0, runBoard(reference).exitStatus);

    const FailedRun failed = runFailingToPlace(c.file);
    const ScopedTempTree& tree = *failed.tree;
    // The batch job tells the mail program that a file was left unplaced.
    EXPECT_EQ(1, failed.result.exitStatus) << failed.result.errors;
    for (const char* file : {"c/WC/TIC/QUORVANE.LOG", "c/WC/NEW.BBS", "c/WC/TIC/QVWORK/TEMP.MSG",
                             "c/WC/RUNLATER.TXT", "c/WC/QVNXYZ.BAT"})
      EXPECT_EQ(reference.read(file), tree.read(file)) << file;
    EXPECT_EQ(reference.files("c/FILES"), tree.files("c/FILES"));
    EXPECT_EQ((Files{"c/IN/" + c.file, "c/IN/" + c.ticket}), tree.files("c/IN"));
    EXPECT_NE(std::string::npos,
              failed.result.console.find(dosText("Not placed: " + c.file + "\n")));
    EXPECT_EQ(testing::kLogHeader + testing::kStamp +
                  dosText("File " + c.file + " not placed: moving a file: C:\\FILES\\" + c.area +
                          "\\" + c.file + ": error 57\n"),
              tree.read("c/WC/TIC/QUORVANE.ERR"));

    const testing::ProgramResult next = runBoard(tree);
    EXPECT_EQ(0, next.exitStatus) << next.errors;
    EXPECT_TRUE(tree.exists("c/FILES/" + c.area + "/" + c.file));
    EXPECT_EQ(Files{}, tree.files("c/IN"));
    for (const char* file : {"c/WC/TIC/QUORVANE.LOG", "c/WC/RUNLATER.TXT"}) {
      EXPECT_EQ(1, testing::occurrences(tree.read(file), c.file)) << file;
      EXPECT_EQ(1, testing::occurrences(tree.read(file), c.placed)) << file;
    }
    // The bulletin of the run that placed it announces it alone.
    EXPECT_EQ(1, testing::occurrences(tree.read("c/WC/NEW.BBS"), c.file));
    EXPECT_EQ(0, testing::occurrences(tree.read("c/WC/NEW.BBS"), c.placed));
    EXPECT_EQ(1, testing::occurrences(tree.read("c/FILES/" + c.area + "/NET_" + c.area + ".BBS"),
                                      c.file));
    EXPECT_FALSE(tree.exists("c/WC/TIC/QUORVANE.HLD"));
  }
}

// A ticket whose file could not be placed is tried again for HOLD days, 7
// without HOLD, from the run that first could not place it; then it is set
// aside.
TEST(UnplacedRunTest, ATicketWhoseFileCouldNotBePlacedIsSetAsideAfterItsDays) {
  const struct {
    const char* settings;
    const char* clock;  // of the next run; the failed one ran 2026-12-22 10:30:45
    bool placed;
  } cases[] = {
      {"", "2026-12-29 10:30:45.00", true},
      {"", "2026-12-29 10:30:45.01", false},
      {"HOLD=2\n", "2026-12-24 10:30:45.00", true},
      {"HOLD=2\n", "2026-12-24 10:30:45.01", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + c.clock);
    const FailedRun failed = runFailingToPlace("FOO2.ZIP", c.settings);
    const ScopedTempTree& tree = *failed.tree;
    ASSERT_TRUE(tree.exists("c/IN/T2.TIC"));
    const testing::ProgramResult next = runBoard(tree, "quorvane", {{"QUORVANE_CLOCK", c.clock}});
    EXPECT_EQ(c.placed, tree.exists("c/FILES/B/FOO2.ZIP"));
    EXPECT_EQ(!c.placed, tree.exists("c/IN/T2.BAD"));
    const std::string log = tree.read("c/WC/TIC/QUORVANE.ERR");
    EXPECT_EQ(c.placed ? 0 : 1,
              testing::occurrences(
                  log, "Ticket T2.TIC set aside as T2.BAD: File could not be placed\r\n"))
        << log;
    EXPECT_FALSE(tree.exists("c/WC/TIC/QUORVANE.HLD"));
  }
}

// A run that hands nothing off tells the mail program of the file it left:
// with a BBS ID and nothing announced, no packet and no batch job.
TEST(UnplacedRunTest, ARunThatLeavesAFileUnplacedAndHandsNothingOffEndsWithStatus1) {
  ScopedTempTree tree;
  makeBoard(tree, "BBSID=MYBBS\nCONF=1\nQWKDIR=C:\\WC\\QWK\\\nPACKER=pack\n");
  writeTicket(tree, "T2.TIC", "Area NET_B\nFile FOO2.ZIP\nDesc Two\n");
  tree.write("c/IN/FOO2.ZIP", "two");
  tree.makeDirectory("c/WC/QWK");
  const testing::ProgramResult result =
      runBoard(tree, "quorvane_interruptible", {{"QUORVANE_TEST_FAULT", "rename:2:EIO"}});
  ASSERT_NE(std::string::npos, tree.read("c/WC/TIC/QUORVANE.ERR").find("File FOO2.ZIP not placed"));
  EXPECT_EQ(1, result.exitStatus) << result.errors;
  EXPECT_FALSE(tree.exists("c/WC/QVNXYZ.BAT"));
}

// The run that cannot place FOO2.ZIP, stopped dead at each file operation in
// turn and followed by a fresh run: FOO2.ZIP is either announced nowhere, its
// ticket waiting under its name, or placed; once a run has placed it, every
// file is placed once and is once in the receipt log, the scan list and a
// list that WCFILE imported, and at most once in the last bulletin.
TEST(UnplacedRunTest, AStopAtAnyOperationOfARunThatCannotPlaceAFileLosesAndDoublesNothing) {
  const std::string fault = runFailingToPlace("FOO2.ZIP").fault;
  ASSERT_FALSE(fault.empty());
  int failures = 0;
  int stopAt = 1;
  for (;; ++stopAt) {
    ScopedTempTree tree;
    makeBoard(tree, "");
    writeTwoTickets(tree);
    const std::string imported = tree.path("imported.lst");
    tree.writeScript("bin/wcfile", "case $1 in\n*NET_A.BBS) cat " +
                                       tree.path("c/FILES/A/NET_A.BBS") + ";;\n*NET_B.BBS) cat " +
                                       tree.path("c/FILES/B/NET_B.BBS") + ";;\nesac >> " +
                                       imported + "\n");
    const char* hostPath = std::getenv("PATH");
    const std::string path = tree.path("bin") + ":" + (hostPath ? hostPath : "");
    const testing::ProgramResult stopped = runBoard(tree, "quorvane_interruptible",
                                                    {{"QUORVANE_STOP_AT", std::to_string(stopAt)},
                                                     {"QUORVANE_TEST_FAULT", fault},
                                                     {"PATH", path}});
    std::vector<std::string> problems;
    auto importedLists = [&] {
      return tree.exists("imported.lst") ? tree.read("imported.lst") : "";
    };
    testing::ProgramResult fresh = runBoard(tree, "quorvane", {{"PATH", path}});
    if (tree.exists("c/IN/T2.TIC")) {
      for (const char* view : {"c/WC/TIC/QUORVANE.LOG", "c/WC/RUNLATER.TXT", "c/WC/NEW.BBS"})
        if (testing::occurrences(tree.read(view), "FOO2.ZIP") != 0)
          problems.push_back("FOO2.ZIP waits, yet is in " + std::string(view));
      if (testing::occurrences(importedLists(), "FOO2.ZIP") != 0)
        problems.push_back("FOO2.ZIP waits, yet was imported");
      fresh = runBoard(tree, "quorvane", {{"PATH", path}});
    }
    if (fresh.exitStatus != 0) problems.push_back("fresh run: " + fresh.errors);
    const std::string lists = importedLists();
    for (const auto& [file, area] : {std::pair{"FOO1.ZIP", "A"}, std::pair{"FOO2.ZIP", "B"}}) {
      const std::string name = file;
      if (!tree.exists("c/FILES/" + std::string(area) + "/" + name) || tree.exists("c/IN/" + name))
        problems.push_back(name + " not placed");
      for (const char* view : {"c/WC/TIC/QUORVANE.LOG", "c/WC/RUNLATER.TXT"})
        if (testing::occurrences(tree.read(view), name) != 1)
          problems.push_back(name + " in " + view);
      if (testing::occurrences(lists, name) != 1) problems.push_back(name + " imported: " + lists);
      if (testing::occurrences(tree.read("c/WC/NEW.BBS"), name) > 1)
        problems.push_back(name + " twice in the bulletin");
    }
    if (tree.files("c/IN") != Files{}) problems.push_back("inbound not empty");
    if (!problems.empty()) {
      ADD_FAILURE() << "stopped before file-system operation " << stopAt << ":\n"
                    << ::testing::PrintToString(problems);
      if (++failures == 10) break;
    }
    if (stopped.exitStatus != kStoppedDead) break;
  }
  EXPECT_GT(stopAt, 100);
}

// Lists found in the areas' directories that no batch job waits for, in two
// spellings each: the run's new list replaces both where it places one, and
// the batch job hands WCFILE only that list, never a list merely found.
TEST(FoundListRunTest, WcfileGetsOnlyTheListTheRunPlaced) {
  ScopedTempTree tree;
  makeBoard(tree, "");
  for (const char* area : {"A", "B"}) {
    const std::string directory = std::string("c/FILES/") + area + "/";
    tree.write(directory + "NET_" + area + ".BBS", dosText("OLD1.ZIP     old one\n"));
    tree.write(directory + "net_" + std::string(1, char(area[0] + 32)) + ".bbs",
               "OLD2.ZIP     old two, no line end");
  }
  writeTicket(tree, "T1.TIC", "Area NET_A\nFile FOO1.ZIP\nDesc One\n");
  tree.write("c/IN/FOO1.ZIP", "one");
  const std::string imported = tree.path("imported.lst");
  tree.writeScript("bin/wcfile", "echo \"$1\" >> " + imported + "\n");
  const char* hostPath = std::getenv("PATH");
  const testing::ProgramResult result =
      runBoard(tree, "quorvane", {{"PATH", tree.path("bin") + ":" + (hostPath ? hostPath : "")}});
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ((Files{"c/FILES/A/FOO1.ZIP", "c/FILES/A/NET_A.BBS"}), tree.files("c/FILES/A"));
  EXPECT_EQ(dosText("FOO1.ZIP     One\n"), tree.read("c/FILES/A/NET_A.BBS"));
  EXPECT_EQ("/D:C:\\FILES\\A\\NET_A.BBS\n", tree.read("imported.lst"));
  EXPECT_EQ(0, testing::occurrences(tree.read("c/WC/QVNXYZ.BAT"), "NET_B"));
}

}  // namespace
}  // namespace qv
