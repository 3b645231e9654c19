/*
 * Runs composeAnnouncement on a TEMP.MSG in the work directory of a temporary tree and checks what
 * it leaves there. Two tests compare REPLY.MSG byte for byte, one checks its length and tail, and
 * the last two check which files remain when no text is to be made.
 */
#include "reply/announcement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/program_run.h"
#include "testing/run_step.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;

class AnnouncementTest : public testing::RunStepTest {
 protected:
  // Header, closer and tagline have ten characters each, so the frame around the entries is 12 + 1
  // + 1 + 12 + 1 + 30 = 57 bytes. The block sums in the tests rest on that.
  Settings settings() const {
    Settings s;
    s.BBSID = "MYBBS";
    s.INBOUND = "C:\\";
    s.HEADER = "Header-ten";
    s.CLOSER = "Closer-ten";
    s.TAGLINE = "Taglineten";
    return s;
  }
};

TEST_F(AnnouncementTest, ThreeEntryLinesMakeOneBlockFilledWithSpaces) {
  tree_.write("c/QVWORK/TEMP.MSG", dosText("aaaaaaaaaaaaaaaaaaaa\n"
                                           "bbbbbbbbbbbbbbbbbbbb\n"
                                           "cccccccccccccccccccc\n"));
  composeAnnouncement(context_, settings());
  // 12 + 1 + 3 x 21 + 1 + 12 + 1 + 30 = 120 bytes of lines and terminators.
  const std::string expected =
      " Header-ten\xE3"
      "\xE3"
      "aaaaaaaaaaaaaaaaaaaa\xE3"
      "bbbbbbbbbbbbbbbbbbbb\xE3"
      "cccccccccccccccccccc\xE3"
      "\xE3"
      " Closer-ten\xE3"
      "\xE3"
      " * Quorvane 1.03 * Taglineten\xE3"
      "        ";
  // The literal is split after each \xE3 because a hex escape takes in all hex digits that follow:
  // joined to the b's of the next line it would be one oversized escape.
  EXPECT_EQ(128u, expected.size());
  EXPECT_EQ(expected, tree_.read("c/QVWORK/REPLY.MSG"));
  // The entries stay for a later message until a batch job takes this one.
  EXPECT_EQ((std::vector<std::string>{"c/QVWORK/REPLY.MSG", "c/QVWORK/TEMP.MSG"}),
            tree_.files("c/QVWORK"));
}

TEST_F(AnnouncementTest, TextOfWholeBlocksGetsNoFill) {
  // 57 bytes of frame and 199 of entries: exactly two blocks.
  tree_.write("c/QVWORK/TEMP.MSG",
              dosText(std::string(98, 'a') + "\n" + std::string(99, 'b') + "\n"));
  // 256 % 128 is 0, so writeReplyText must skip the fill and not add a block of 128 spaces.
  composeAnnouncement(context_, settings());
  const std::string reply = tree_.read("c/QVWORK/REPLY.MSG");
  ASSERT_EQ(256u, reply.size());
  EXPECT_EQ(" * Quorvane 1.03 * Taglineten\xE3", reply.substr(256 - 30));
}

TEST_F(AnnouncementTest, EmptyLinesStayAndSettingsLoseTrailingSpacesOnly) {
  tree_.write("c/QVWORK/TEMP.MSG", dosText(" Area: ONE\n\n Area: TWO\n"));
  Settings s = settings();
  s.HEADER = "  New files   ";
  s.CLOSER = "Enjoy ";
  s.TAGLINE = "Tag  line  ";
  composeAnnouncement(context_, s);
  std::string expected =
      "   New files\xE3"
      "\xE3"
      " Area: ONE\xE3"
      "\xE3"  // the empty line between the entries
      " Area: TWO\xE3"
      "\xE3"
      " Enjoy\xE3"
      "\xE3"
      " * Quorvane 1.03 * Tag  line\xE3";
  // The lines come to 75 bytes, so 53 spaces follow. They must not exceed 128 bytes, or the
  // unsigned subtraction wraps.
  expected += std::string(128 - expected.size(), ' ');
  EXPECT_EQ(expected, tree_.read("c/QVWORK/REPLY.MSG"));
}

TEST_F(AnnouncementTest, WithoutBbsIdNothingIsTouched) {
  tree_.write("c/QVWORK/TEMP.MSG", dosText(" Area: ONE\n"));
  Settings s = settings();
  s.BBSID.clear();
  composeAnnouncement(context_, s);
  EXPECT_EQ(std::vector<std::string>{"c/QVWORK/TEMP.MSG"}, tree_.files("c/QVWORK"));
  EXPECT_EQ(dosText(" Area: ONE\n"), tree_.read("c/QVWORK/TEMP.MSG"));
}

TEST_F(AnnouncementTest, MissingOrEmptyEntriesMakeNoText) {
  composeAnnouncement(context_, settings());
  // The presence test creates a missing file when it opens it, so an empty listing also shows that
  // it deleted its own probe.
  EXPECT_EQ(std::vector<std::string>{}, tree_.files("c/QVWORK"));

  tree_.write("c/QVWORK/TEMP.MSG", "");
  composeAnnouncement(context_, settings());
  EXPECT_EQ(std::vector<std::string>{}, tree_.files("c/QVWORK"));
}

}  // namespace
}  // namespace qv
