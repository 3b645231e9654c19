/*
 * Lays out area lists and a table in a temporary tree, runs writeBatchFile over them, and compares
 * the batch text whole or checks the DOS error raised. Lists are written first, then
 * startWithTable starts the platform and fills context_ and areas_, then the batch is written.
 * settings_ is read only in that last step, so a test may change it before or after
 * startWithTable. writeHandoffBatch does not return and is not called here.
 */
#include "handoff/handoff_batch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/area_walk.h"
#include "platform/primitives.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;

// Start directory C:\BBS, WCDIR C:\WC, a BBS ID and the default uploader.
class HandoffBatchTest : public testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    settings_.BBSID = "DEMOBBS";
    settings_.UPLOADER = "SYSOP";
    settings_.WCDIR = "C:\\WC";
    // writeBatchFile enters WCDIR before it writes anything, so without this directory the tests
    // would end in error 76.
    tree_.makeDirectory("c/WC");
  }

  // The table in the start directory; files are laid out before the platform
  // starts over the tree, so that it sees them as an operator left them.
  void startWithTable(std::string_view lines, std::string_view startRelative = "BBS") {
    // An empty start means the root of C:, where the table is c/QUORVANE.BBS; the default "BBS"
    // gives c/BBS/QUORVANE.BBS.
    std::string table = startRelative.empty() ? "c/QUORVANE.BBS"
                                              : "c/" + std::string(startRelative) + "/QUORVANE.BBS";
    tree_.write(table, dosText(lines));
    if (startRelative.empty()) {
      startPlatform(testing::testSetup(tree_));
    } else {
      restartIn(startRelative);
    }
    // Recorded only once the platform runs in the start directory, because the batch's closing
    // drive and "@cd" lines come from this context.
    context_ = recordRunContext();
    forEachArea(context_, [this](const AreaEntry& area) { areas_.add(area); });
  }

  std::string batch(std::string_view relative = "c/WC/QVNXYZ.BAT") const {
    return tree_.read(relative);
  }

  Settings settings_;
  RunContext context_;
  AreaTable areas_;
};

TEST_F(HandoffBatchTest, LinesFollowTheTableAndSkipWhatMustNotBeImported) {
  const std::string list = dosText("FOO.ZIP      A foo\n");
  tree_.write("c/FILES/ZETA/ZETA.BBS", list);
  tree_.write("c/FILES/EMPTY/EMPTY.BBS", "");
  // A directory with no list: the presence test creates ABSENT.BBS for a moment and must delete it
  // again.
  tree_.makeDirectory("c/FILES/ABSENT");
  // The table spells this drive in lower case, and the expected line keeps it as written:
  // /D:d:\NODES\NODES.BBS.
  tree_.write("d/NODES/NODES.BBS", list);
  // A file area of "P" or "p" marks a passthrough area, so both lists have content yet get no
  // line; the "Px" of PLUS does not, and goes out as /A:Px.
  tree_.write("c/FILES/PASS/PASS.BBS", list);
  tree_.write("c/FILES/PASS/PASSLOW.BBS", list);
  tree_.write("c/FILES/UTILS/utils.bbs", list);  // found without regard to case
  tree_.write("c/FILES/PLUS/PLUS.BBS", list);
  tree_.write("c/FILES/ZETA/OLD.BBS", list);  // named only by a comment line
  startWithTable(
      "; the areas of this board\n"
      "ZETA Zeta_Files C:\\FILES\\ZETA\\ 3\n"
      "\n"
      "EMPTY Nothing_new C:\\FILES\\EMPTY\\ 4\n"
      "ABSENT Nothing_at_all C:\\FILES\\ABSENT\\ 5\n"
      "NODES Nodelists d:\\NODES\\ 7\n"
      "PASS Passed_on C:\\FILES\\PASS\\ P\n"
      "PASSLOW Passed_on C:\\FILES\\PASS\\ p\n"
      ";OLD Old_area C:\\FILES\\ZETA\\ 99\n"
      "  UTILS   Utilities   C:\\FILES\\UTILS\\   12  \n"
      "PLUS Not_passed_on C:\\FILES\\PLUS\\ Px\n");

  writeBatchFile(context_, settings_, areas_);

  EXPECT_EQ(
      dosText("@echo off\n"
              "@TOMCAT SYSOP /U\n"
              "@WCFILE /D:C:\\FILES\\ZETA\\ZETA.BBS /P:1,12,14,78 /A:3 /U:SYSOP /O /K /T /F\n"
              "@WCFILE /D:d:\\NODES\\NODES.BBS /P:1,12,14,78 /A:7 /U:SYSOP /O /K /T /F\n"
              "@WCFILE /D:C:\\FILES\\UTILS\\UTILS.BBS /P:1,12,14,78 /A:12 /U:SYSOP /O /K /T /F\n"
              "@WCFILE /D:C:\\FILES\\PLUS\\PLUS.BBS /P:1,12,14,78 /A:Px /U:SYSOP /O /K /T /F\n"
              "@cls\n"
              "@C:\n"
              "@cd C:\\BBS\n"
              "@exit\n"),
      batch());
  // Lists that were imported or passed on stay; empty ones are gone, and the
  // presence test left nothing where there was no list.
  EXPECT_EQ((std::vector<std::string>{"c/FILES/PASS/PASS.BBS", "c/FILES/PASS/PASSLOW.BBS",
                                      "c/FILES/PLUS/PLUS.BBS", "c/FILES/UTILS/utils.bbs",
                                      "c/FILES/ZETA/OLD.BBS", "c/FILES/ZETA/ZETA.BBS"}),
            tree_.files("c/FILES"));
  EXPECT_EQ(list, tree_.read("c/FILES/PASS/PASS.BBS"));
  EXPECT_EQ(std::vector<std::string>{"d/NODES/NODES.BBS"}, tree_.files("d"));
  EXPECT_EQ("C:\\BBS", currentDirectory());  // the start, as the step found it
}

TEST_F(HandoffBatchTest, WithoutQualifyingAreaOnlyTheFrameIsWritten) {
  struct Case {
    const char* BBSID;
    const char* UPLOADER;
    std::string expected;
  };
  const std::string closing = "@cls\n@C:\n@cd C:\\BBS\n@exit\n";
  const Case cases[] = {
      {"DEMOBBS", "Joe Sysop", dosText("@echo off\n@TOMCAT Joe Sysop /U\n" + closing)},
      {"", "Joe Sysop", dosText("@echo off\n" + closing)},  // no BBS ID, no mail import
  };
  // The first round deletes this empty list, so the second meets a missing one; neither may add a
  // WCFILE line.
  tree_.write("c/FILES/A/A.BBS", "");
  startWithTable("A Area_a C:\\FILES\\A\\ 1\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.BBSID);
    settings_.BBSID = c.BBSID;
    settings_.UPLOADER = c.UPLOADER;
    // The second round's batch is shorter and goes over the first's, so the comparison also fails
    // if older text is left.
    writeBatchFile(context_, settings_, areas_);
    EXPECT_EQ(c.expected, batch());
    EXPECT_FALSE(tree_.exists("c/FILES/A/A.BBS"));
  }
}

TEST_F(HandoffBatchTest, StartAtADriveRootReadsTheTableThereAndReturnsToIt) {
  tree_.write("c/FILES/A/A.BBS", dosText("A.ZIP        An a\n"));
  tree_.write("d/ROOT.BBS", dosText("R.ZIP        An r\n"));
  startWithTable("A Area_a C:\\FILES\\A\\ 1\nROOT Root_area D:\\ 2\n", "");
  // A root keeps its trailing backslash, which is why the closing line below is "@cd C:\".
  ASSERT_EQ("C:\\", context_.startDirectory);

  writeBatchFile(context_, settings_, areas_);

  EXPECT_EQ(dosText("@echo off\n"
                    "@TOMCAT SYSOP /U\n"
                    "@WCFILE /D:C:\\FILES\\A\\A.BBS /P:1,12,14,78 /A:1 /U:SYSOP /O /K /T /F\n"
                    "@WCFILE /D:D:\\ROOT.BBS /P:1,12,14,78 /A:2 /U:SYSOP /O /K /T /F\n"
                    "@cls\n"
                    "@C:\n"
                    "@cd C:\\\n"
                    "@exit\n"),
            batch());
}

TEST_F(HandoffBatchTest, WcdirOnAnotherDriveHoldsTheBatch) {
  settings_.WCDIR = "D:\\WC";
  tree_.makeDirectory("d/WC");
  tree_.write("c/FILES/A/A.BBS", dosText("A.ZIP        An a\n"));
  tree_.write("c/FILES/B/B.BBS", dosText("B.ZIP        A b\n"));
  // The lists lie on C: while the batch is open on D:, so looking at them must not disturb where
  // the batch is written.
  startWithTable("A Area_a C:\\FILES\\A\\ 1\nB Area_b C:\\FILES\\B\\ 2\n");

  writeBatchFile(context_, settings_, areas_);

  EXPECT_EQ(dosText("@echo off\n"
                    "@TOMCAT SYSOP /U\n"
                    "@WCFILE /D:C:\\FILES\\A\\A.BBS /P:1,12,14,78 /A:1 /U:SYSOP /O /K /T /F\n"
                    "@WCFILE /D:C:\\FILES\\B\\B.BBS /P:1,12,14,78 /A:2 /U:SYSOP /O /K /T /F\n"
                    "@cls\n"
                    "@C:\n"
                    "@cd C:\\BBS\n"
                    "@exit\n"),
            batch("d/WC/QVNXYZ.BAT"));
  EXPECT_FALSE(tree_.exists("c/WC/QVNXYZ.BAT"));
  EXPECT_EQ("C:\\BBS", currentDirectory());
}

TEST_F(HandoffBatchTest, AnOlderLongerBatchIsReplacedWhole) {
  tree_.write("c/WC/QVNXYZ.BAT", std::string(4000, 'x'));
  startWithTable("; nothing yet\n");
  settings_.BBSID = "";

  writeBatchFile(context_, settings_, areas_);

  // These five lines take 41 bytes with their CR LF ends, so any of the 4000 old bytes left behind
  // would show.
  EXPECT_EQ(dosText("@echo off\n@cls\n@C:\n@cd C:\\BBS\n@exit\n"), batch());
}

TEST_F(HandoffBatchTest, MissingWcdirWritesNoBatch) {
  settings_.WCDIR = "C:\\NOWC";
  startWithTable("; nothing yet\n");

  // The table has no areas, so 76 can only come from entering WCDIR, which happens before the
  // batch file is opened.
  EXPECT_DOS_ERROR(writeBatchFile(context_, settings_, areas_), 76);

  for (const std::string& file : tree_.files())
    EXPECT_EQ(std::string::npos, file.find("QVNXYZ")) << file;
}

TEST_F(HandoffBatchTest, TargetDirectoryGoneSinceStartUpIsPathNotFound) {
  startWithTable("A Area_a C:\\FILES\\GONE\\ 1\n");

  // Reading the table did not need C:\FILES\GONE; the error comes when its list is looked at, with
  // the batch already opened in WCDIR.
  EXPECT_DOS_ERROR(writeBatchFile(context_, settings_, areas_), 76);
}

}  // namespace
}  // namespace qv
