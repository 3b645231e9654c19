/*
 * Runs processScanList on a temporary tree of DOS drives and checks what it leaves in the inbound,
 * work and target directories and in the scan list. A test first calls startWithTable, then writes
 * target directories, lists and inbound files, and calls processScanList with the table that
 * areas() reads back. The claimed set is always empty, so files take the plain move without a
 * comparison against an earlier check.
 */
#include "tic/scan_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/area_walk.h"
#include "core/work_directory.h"
#include "platform/primitives.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;
using Files = std::vector<std::string>;

const char kScanList[] = "C:\\WC\\RUNLATER.TXT";

// The start directory C:\BBS with the area table and the lists in its work
// directory, the inbound directory C:\IN current.
class ScanListTest : public testing::PlatformTest {
 protected:
  // Makes no area directory: each test creates those it wants, and the test of a missing directory
  // depends on that.
  void startWithTable(const std::string& table) {
    restartIn("BBS");
    tree_.write("c/BBS/QUORVANE.BBS", dosText(table));
    context_ = recordRunContext();
    prepareWorkDirectory(context_);
    tree_.makeDirectory("c/IN");
    tree_.makeDirectory("c/WC");
    changeDirectory("C:\\IN");
  }
  AreaTable areas() {
    AreaTable table;
    forEachArea(context_, [&](const AreaEntry& area) { table.add(area); });
    return table;
  }
  RunContext context_;
};

TEST_F(ScanListTest, PlacesListedFilesAndListsOfEveryArea) {
  // NET_A stands here twice. The first line's step takes the list out of the work directory, so
  // the second finds none and DUP stays empty.
  startWithTable(
      "; areas of this BBS\n"
      "NET_A Net_A_files C:\\FILES\\A\\ 12\n"
      "\n"
      "NET_B Nothing_today C:\\FILES\\B\\ 13\n"
      "PASSED Passed_on D:\\PASS\\ P\n"
      "net_c Small_letters   C:\\FILES\\C\\   14\n"
      "NET_A Same_tag_again C:\\FILES\\DUP\\ 15\n");
  for (const char* directory : {"c/FILES/A", "c/FILES/B", "c/FILES/C", "c/FILES/DUP", "d/PASS"})
    tree_.makeDirectory(directory);
  // LATE.ZIP has no file in the inbound directory. Its move places nothing but does not count as
  // failed, so its line stays in the list and its path still joins the scan list.
  const std::string netAList = dosText(
      "ONE.ZIP      First file\n"
      "TWO.ZIP      Second file\n"
      "LATE.ZIP     Third file (File not yet received.)\n");
  tree_.write("c/BBS/QVWORK/NET_A.BBS", netAList);
  tree_.write("c/IN/ONE.ZIP", "one");
  tree_.write("c/IN/TWO.ZIP", "two");
  // Longer than the new content, so a tail left by overwriting in place would show in the
  // comparison below.
  tree_.write("c/FILES/A/TWO.ZIP", "an older and longer TWO.ZIP");
  tree_.write("c/BBS/QVWORK/NET_B.BBS", "");  // left empty by an earlier run
  tree_.write("c/BBS/QVWORK/PASSED.BBS", dosText("PASSME.ARJ   Passed on\n"));
  tree_.write("c/IN/PASSME.ARJ", "passed");
  tree_.write("c/BBS/QVWORK/NET_C.BBS", dosText("LOW.ZIP      Found by its capital name\n"));
  tree_.write("c/IN/LOW.ZIP", "low");
  // The areas of the table are walked, not the lists found, so this list and its file stay where
  // they are.
  tree_.write("c/BBS/QVWORK/ORPHAN.BBS", dosText("ORPHAN.ZIP   No area in the table\n"));
  tree_.write("c/IN/ORPHAN.ZIP", "orphan");
  tree_.write("c/WC/RUNLATER.TXT", dosText("C:\\OLD\\KEPT.ZIP\n"));

  processScanList(context_, areas(), "C:\\IN", kScanList, {});

  EXPECT_EQ(
      (Files{"c/BBS/QUORVANE.BBS", "c/BBS/QVWORK/ORPHAN.BBS", "c/BBS/QVWORK/QUORVANE.PND",
             "c/FILES/A/NET_A.BBS", "c/FILES/A/ONE.ZIP", "c/FILES/A/TWO.ZIP", "c/FILES/C/LOW.ZIP",
             "c/FILES/C/NET_C.BBS", "c/IN/ORPHAN.ZIP", "c/WC/RUNLATER.TXT"}),
      tree_.files("c"));
  EXPECT_EQ((Files{"d/PASS/PASSED.BBS", "d/PASS/PASSME.ARJ"}), tree_.files("d"));
  // PASSME.ARJ is missing here because a passthrough area's files are moved without a scan-list
  // line.
  EXPECT_EQ(dosText("C:\\OLD\\KEPT.ZIP\n"
                    "C:\\FILES\\A\\ONE.ZIP\n"
                    "C:\\FILES\\A\\TWO.ZIP\n"
                    "C:\\FILES\\A\\LATE.ZIP\n"
                    "C:\\FILES\\C\\LOW.ZIP\n"),
            tree_.read("c/WC/RUNLATER.TXT"));
  EXPECT_EQ("two", tree_.read("c/FILES/A/TWO.ZIP"));
  EXPECT_EQ(netAList, tree_.read("c/FILES/A/NET_A.BBS"));
  EXPECT_EQ("passed", tree_.read("d/PASS/PASSME.ARJ"));
  EXPECT_EQ("C:\\IN", currentDirectory());
}

// A file that cannot be placed (a directory holds its name) stays, and of a
// list longer than one write only its line is missing from the list placed.
TEST_F(ScanListTest, TheListPlacedLacksOnlyTheLinesOfFilesThatStayed) {
  startWithTable("NET_A Net_A_files C:\\FILES\\A\\ 12\n");
  tree_.makeDirectory("c/FILES/A");
  tree_.makeDirectory("c/FILES/A/STUCK.ZIP");
  tree_.write("c/IN/STUCK.ZIP", "stuck");
  tree_.write("c/IN/PLACED.ZIP", "placed");
  std::string lines;
  // Each name fills columns 1 to 12 exactly. A line is 51 characters and CR LF, so 3000 lines make
  // 159000 bytes, more than two gathered writes of 65536.
  for (int number = 0; number < 3000; ++number)
    lines +=
        "N" + std::to_string(1000000 + number) + ".ZIP  Not yet received, listed all the same\n";
  const std::string stuckLine = "STUCK.ZIP     Stays in the inbound directory\n";
  const std::string placedLine = "PLACED.ZIP    Placed\n";
  const std::size_t middle = lines.size() / 2;
  // The cut falls after 1501 whole lines, about 79500 bytes into the list, so the skipped line
  // comes after the first gathered write.
  const std::size_t cut = lines.find('\n', middle) + 1;
  tree_.write("c/BBS/QVWORK/NET_A.BBS",
              dosText(lines.substr(0, cut) + stuckLine + placedLine + lines.substr(cut)));
  processScanList(context_, areas(), "C:\\IN", kScanList, {});
  EXPECT_EQ(dosText(lines.substr(0, cut) + placedLine + lines.substr(cut)),
            tree_.read("c/FILES/A/NET_A.BBS"));
  EXPECT_EQ("stuck", tree_.read("c/IN/STUCK.ZIP"));
  EXPECT_EQ("placed", tree_.read("c/FILES/A/PLACED.ZIP"));
}

// Areas are placed in table order, each finished before the next begins, so error 76 (path not
// found) at NET_B leaves NET_A's file and scan-list line complete.
TEST_F(ScanListTest, MissingTargetDirectoryEndsTheRunKeepingEarlierWork) {
  startWithTable(
      "NET_A Net_A_files C:\\FILES\\A\\ 12\n"
      "NET_B Gone C:\\FILES\\GONE\\ 13\n");
  tree_.makeDirectory("c/FILES/A");
  tree_.write("c/BBS/QVWORK/NET_A.BBS", dosText("ONE.ZIP      First file\n"));
  tree_.write("c/IN/ONE.ZIP", "one");
  tree_.write("c/BBS/QVWORK/NET_B.BBS", dosText("TWO.ZIP      Second file\n"));
  tree_.write("c/IN/TWO.ZIP", "two");
  EXPECT_DOS_ERROR(processScanList(context_, areas(), "C:\\IN", kScanList, {}), 76);
  EXPECT_EQ("one", tree_.read("c/FILES/A/ONE.ZIP"));
  EXPECT_EQ("two", tree_.read("c/IN/TWO.ZIP"));
  // The area without its directory gets no line before its step ends.
  EXPECT_EQ(dosText("C:\\FILES\\A\\ONE.ZIP\n"), tree_.read("c/WC/RUNLATER.TXT"));
}

}  // namespace
}  // namespace qv
