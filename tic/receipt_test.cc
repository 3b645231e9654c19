#include "tic/receipt.h"

#include <gtest/gtest.h>

#include "board/passthrough.h"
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
    context_ = recordRunContext();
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
  }
  RunContext context_;
};

// The table is found by its full path from the inbound directory; the first
// line whose first word is the tag, byte for byte, wins.
TEST_F(LookupAreaTest, FirstExactMatchWins) {
  const AreaLookup lookup = lookupArea(context_, "NET_A");
  EXPECT_TRUE(lookup.found);
  EXPECT_EQ("NET_A", lookup.entry.tag);
  EXPECT_EQ("First_of_two", lookup.entry.description);
  EXPECT_EQ("C:\\A\\", lookup.entry.targetDirectory);
  EXPECT_EQ("12", lookup.entry.fileArea);
  EXPECT_EQ("Longer_tag", lookupArea(context_, "NET_AB").entry.description);
}

TEST_F(LookupAreaTest, UnknownTagTakesNothingFromTheLastLine) {
  for (const char* tag : {"NET", "NET_A ", "OTHER_1"}) {
    SCOPED_TRACE(tag);
    const AreaLookup lookup = lookupArea(context_, tag);
    EXPECT_FALSE(lookup.found);
    EXPECT_EQ(tag, lookup.entry.description);
    EXPECT_EQ("", lookup.entry.targetDirectory);
    EXPECT_EQ("", lookup.entry.fileArea);
    EXPECT_FALSE(isPassthrough(lookup.entry));
  }
}

TEST(PassthroughTest, OnlyASinglePMarksAPassthroughArea) {
  auto withFileArea = [](const char* fileArea) { return AreaEntry{"T", "D", "C:\\T\\", fileArea}; };
  EXPECT_TRUE(isPassthrough(withFileArea("P")));
  EXPECT_TRUE(isPassthrough(withFileArea("p")));
  EXPECT_FALSE(isPassthrough(withFileArea("PP")));
  EXPECT_FALSE(isPassthrough(withFileArea("Pass")));
  EXPECT_FALSE(isPassthrough(withFileArea("12")));
  EXPECT_FALSE(isPassthrough(withFileArea("")));
}

}  // namespace
}  // namespace qv
