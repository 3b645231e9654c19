// Whole runs whose placing is stopped or fails: a run that finishes a stopped
// placing keeps the files that placing put in place, a file that cannot be
// placed is announced nowhere until a later run places it, and a list the
// run did not place itself never reaches the file-database program.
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

}  // namespace
}  // namespace qv
