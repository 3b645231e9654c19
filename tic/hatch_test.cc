// The board's own hatches in the work directory: the ticket's bytes, and the
// directories that hold them from the hatch to the placing, on a temporary
// tree with the start directory C:\BBS.
#include "tic/hatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/work_directory.h"
#include "platform/primitives.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using Files = std::vector<std::string>;

// The description is split after \x9A because a hex escape takes in every hex digit that follows:
// unsplit, the "be" of "bersicht" would become part of it.
const Hatch kHatch{.tag = "NODELIST",
                   .hostFile = {},
                   .file = "NODEDIFF.001",
                   .desc =
                       "Weekly \x9A"
                       "bersicht",
                   .replaces = {},
                   .address = "2:5020/2"};

// The first ticket has no Replaces line at all, and its Crc keeps the leading zero: 0A0B0C0D. The
// second has Replaces between Desc and Origin.
TEST(HatchTicketTest, HoldsTheLinesOfAHatchInTheirOrder) {
  const RunContext context;
  EXPECT_EQ(
      "Area NODELIST\r\nFile NODEDIFF.001\r\nDesc Weekly \x9A"
      "bersicht\r\nOrigin 2:5020/2\r\nFrom 2:5020/2\r\nSize 1234\r\nCrc 0A0B0C0D\r\n"
      "Created by Quorvane 1.03\r\n",
      hatchTicketText(context, kHatch, 1234, 0x0A0B0C0D));
  Hatch replacing = kHatch;
  replacing.replaces = "NODEDIFF.*";
  EXPECT_EQ(
      "Area NODELIST\r\nFile NODEDIFF.001\r\nDesc Weekly \x9A"
      "bersicht\r\nReplaces NODEDIFF.*\r\nOrigin 2:5020/2\r\nFrom 2:5020/2\r\nSize 5\r\n"
      "Crc FFFFFFFF\r\nCreated by Quorvane 1.03\r\n",
      hatchTicketText(context, replacing, 5, 0xFFFFFFFF));
}

class HatchTest : public testing::PlatformTest {
 protected:
  void SetUp() override {
    testing::PlatformTest::SetUp();
    restartIn("BBS");
    context_ = recordRunContext();
    prepareWorkDirectory(context_);
  }
  // Writes the operator's file under op/, apart from the board's tree in c/, and hatches it under
  // its name in capitals: "news.txt" becomes NEWS.TXT.
  void hatch(const std::string& hostName, const std::string& bytes) {
    tree_.write("op/" + hostName, bytes);
    Hatch made = kHatch;
    made.hostFile = tree_.path("op/" + hostName);
    made.file = upperCaseAscii(hostName);
    makeHatch(context_, made);
  }
  // Lists files alone, so a directory that has been emptied doesn't show up here.
  Files hatchFiles() { return tree_.files("c/BBS/QVWORK/HATCHES"); }
  RunContext context_;
};

TEST_F(HatchTest, EachHatchWaitsInADirectoryOfItsOwnThatIsUsedAgainOnceEmpty) {
  hatch("news.txt", "12345");
  // The same name again must not overwrite the first copy: 00000001 is not empty, so this one goes
  // to 00000002.
  hatch("news.txt", "a second one");
  EXPECT_EQ(
      (Files{"c/BBS/QVWORK/HATCHES/00000001/HATCH.TIC", "c/BBS/QVWORK/HATCHES/00000001/NEWS.TXT",
             "c/BBS/QVWORK/HATCHES/00000002/HATCH.TIC", "c/BBS/QVWORK/HATCHES/00000002/NEWS.TXT"}),
      hatchFiles());
  EXPECT_EQ("12345", tree_.read("c/BBS/QVWORK/HATCHES/00000001/NEWS.TXT"));
  EXPECT_EQ("a second one", tree_.read("c/BBS/QVWORK/HATCHES/00000002/NEWS.TXT"));
  // Size 5 and Crc CBF53A1C are those of the bytes "12345", worked out apart from the code under
  // test.
  EXPECT_EQ(hatchTicketText(context_,
                            {.tag = "NODELIST",
                             .hostFile = {},
                             .file = "NEWS.TXT",
                             .desc = kHatch.desc,
                             .replaces = {},
                             .address = "2:5020/2"},
                            5, 0xCBF53A1C),
            tree_.read("c/BBS/QVWORK/HATCHES/00000001/HATCH.TIC"));
  EXPECT_EQ((std::vector<std::string>{"C:\\BBS\\QVWORK\\HATCHES\\00000001",
                                      "C:\\BBS\\QVWORK\\HATCHES\\00000002"}),
            waitingHatches(context_));

  // The first was taken and placed; the second was taken, its file not yet.
  renameFile("C:\\BBS\\QVWORK\\HATCHES\\00000001\\HATCH.TIC",
             "C:\\BBS\\QVWORK\\HATCHES\\00000001\\HATCH.QVN");
  // Directory 1 now holds HATCH.QVN alone, the state of a finished hatch. Directory 2 will hold
  // HATCH.QVN and NEWS.TXT, so its file still has to be placed.
  deleteMatching("C:\\BBS\\QVWORK\\HATCHES\\00000001\\NEWS.TXT");
  renameFile("C:\\BBS\\QVWORK\\HATCHES\\00000002\\HATCH.TIC",
             "C:\\BBS\\QVWORK\\HATCHES\\00000002\\HATCH.QVN");
  clearDoneHatches(context_);
  EXPECT_EQ(
      (Files{"c/BBS/QVWORK/HATCHES/00000002/HATCH.QVN", "c/BBS/QVWORK/HATCHES/00000002/NEWS.TXT"}),
      hatchFiles());
  // Directory 2 still has files, but its ticket is no longer called HATCH.TIC, so a scan would not
  // take it a second time.
  EXPECT_TRUE(waitingHatches(context_).empty());

  // Directory 1 still exists and is empty, so the third hatch goes there and not into a new
  // 00000003.
  hatch("third.txt", "3");
  EXPECT_EQ((std::vector<std::string>{"C:\\BBS\\QVWORK\\HATCHES\\00000001"}),
            waitingHatches(context_));
}

TEST_F(HatchTest, ACopyLeftWithoutItsTicketGoesAndASetAsideTicketStays) {
  hatch("one.txt", "1");
  hatch("two.txt", "2");
  // Leaves ONE.TXT without a ticket, as a stop between the copy and the rename would.
  deleteMatching("C:\\BBS\\QVWORK\\HATCHES\\00000001\\HATCH.TIC");
  // A ticket cut short while being written; it lies beside the numbered directories, so the walk
  // over them doesn't reach it and it is deleted by name.
  tree_.write("c/BBS/QVWORK/HATCHES/HATCH.NEW", "Area NODE");
  renameFile("C:\\BBS\\QVWORK\\HATCHES\\00000002\\HATCH.TIC",
             "C:\\BBS\\QVWORK\\HATCHES\\00000002\\HATCH.BAD");
  clearDoneHatches(context_);
  // HATCH.BAD counts as a ticket, so TWO.TXT is not taken for a stray copy, and as it is not
  // HATCH.QVN it is not cleared as done either.
  EXPECT_EQ(
      (Files{"c/BBS/QVWORK/HATCHES/00000002/HATCH.BAD", "c/BBS/QVWORK/HATCHES/00000002/TWO.TXT"}),
      hatchFiles());
}

}  // namespace
}  // namespace qv
