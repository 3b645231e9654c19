#include "tic/receipt.h"

#include <gtest/gtest.h>

#include "board/area_walk.h"
#include "core/work_directory.h"
#include "platform/primitives.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;

class LookupAreaTest : public testing::PlatformTest {
 protected:
  void SetUp() override {
    testing::PlatformTest::SetUp();
    restartIn("BBS");
    // Must come before the change to D:\IN: the table and the work directory are still looked for
    // under C:\BBS afterwards.
    context_ = recordRunContext();
    // Each line near NET_A is a trap: net_a stands earlier and would win if case were folded, the
    // second NET_A if the last match won.
    tree_.write("c/BBS/QUORVANE.BBS", dosText(";NET_A Commented_out C:\\OLD\\ 1\n"
                                              "\n"
                                              "net_a Small_letters C:\\LOW\\ 2\n"
                                              "  NET_A   First_of_two   C:\\A\\   12  \n"
                                              "NET_A Second_of_two C:\\A2\\ 13\n"
                                              "NET_AB Longer_tag C:\\AB\\ 14\n"
                                              "LAST Passed_on C:\\LAST\\ P\n"));
    tree_.makeDirectory("d/IN");
    changeDrive("D");
    changeDirectory("D:\\IN");
    forEachArea(context_, [&](const AreaEntry& area) { areas_.add(area); });
  }
  RunContext context_;
  AreaTable areas_;
};

// The first area whose tag is the tag, byte for byte, wins; a comment line
// is no area, and a tag that is only like one finds none.
TEST_F(LookupAreaTest, FirstExactMatchWins) {
  const AreaEntry* area = areas_.find("NET_A");
  ASSERT_NE(nullptr, area);
  EXPECT_EQ("NET_A", area->tag);
  EXPECT_EQ("First_of_two", area->description);
  EXPECT_EQ("C:\\A\\", area->targetDirectory);
  EXPECT_EQ("12", area->fileArea);
  EXPECT_EQ("Longer_tag", areas_.find("NET_AB")->description);
  for (const char* tag : {"NET", "NET_A ", "OTHER_1"}) EXPECT_EQ(nullptr, areas_.find(tag)) << tag;
}

// Tags that differ only in case name one list file; held open for the scan,
// it takes every ticket's line after the last, none written over another.
TEST_F(LookupAreaTest, TagsThatDifferInCaseAppendToTheirOneList) {
  prepareWorkDirectory(context_);
  ReceiptFiles files;
  for (const char* area : {"NET_A", "net_a", "NET_A"}) {
    Ticket ticket;
    ticket.area = area;
    ticket.file = std::string(area) == "net_a" ? "LOW.ZIP" : "UP.ZIP";
    ticket.desc = area;
    recordReceipt(context_, *areas_.find(area), "C:\\BBS\\QUORVANE.LOG", files, ticket, "X.TIC",
                  "");
  }
  files.areaLists.clear();
  EXPECT_EQ(dosText("UP.ZIP       NET_A\nLOW.ZIP      net_a\nUP.ZIP       NET_A\n"),
            tree_.read("c/BBS/QVWORK/NET_A.BBS"));
}

}  // namespace
}  // namespace qv
