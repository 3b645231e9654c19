/*
 * Writes a REPLY.MSG, runs writeQwkReply and checks the message file it makes: a 128-byte BBS-ID
 * block, a 128-byte header, then the text unchanged from offset 256. The tests also cover which
 * files are left afterwards, a message file that already exists or shares the text's name, and the
 * limit of the block count. One test takes its text from composeAnnouncement, so that the two
 * steps are run in the order in which one feeds the other.
 */
#include "reply/qwk_reply.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "reply/announcement.h"
#include "testing/program_run.h"
#include "testing/run_step.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;

std::string spaces(std::size_t n) {
  return std::string(n, ' ');
}

// Text of whole blocks in the form the announcement leaves: no CR, no Ctrl-Z.
std::string replyText(std::size_t blocks) {
  std::string text;
  // Each round adds two bytes, so 64 rounds fill a block exactly and the text never overshoots.
  // The letters repeat after 26 rounds, not 64, so neighbouring blocks differ: the first starts
  // with a, the second with m. Blocks copied twice or in the wrong order would therefore show.
  for (std::size_t i = 0; text.size() < blocks * 128; ++i)
    text += std::string(1, static_cast<char>('a' + i % 26)) + "\xE3";
  return text;
}

class QwkReplyTest : public testing::RunStepTest {
 protected:
  // The BBS ID is in lower case to show that it is raised to capitals in the block and the file
  // name, while the other fields keep their case.
  Settings settings() const {
    Settings s;
    s.BBSID = "mybbs";
    s.INBOUND = "C:\\";
    s.UPLOADER = "Sysop";
    s.REPLY = "All";
    s.SUBJECT = "Twenty-five characters!!!";  // 25, fills its field
    s.CONF = "1";
    return s;
  }
};

TEST_F(QwkReplyTest, WritesBbsIdBlockHeaderAndText) {
  const std::string text = replyText(1);
  tree_.write("c/QVWORK/REPLY.MSG", text);
  writeQwkReply(context_, settings());
  const std::string bbsIdBlock = "MYBBS" + spaces(123);     // upper-cased
  const std::string header = std::string(" ")               //   0 status
                             + "1" + spaces(6)              //   1 conference, as message number
                             + "12-22-26"                   //   8 date MM-DD-YY
                             + "10:30"                      //  16 time HH:MM
                             + "All" + spaces(22)           //  21 to, case kept
                             + "Sysop" + spaces(20)         //  46 from
                             + "Twenty-five characters!!!"  //  71 subject, no fill
                             + spaces(12)                   //  96 password
                             + spaces(8)                    // 108 reference
                             + "2" + spaces(5)              // 116 blocks: header and one text block
                             + "\xE1"                       // 122 active
                             + spaces(2)                    // 123 conference word
                             + spaces(2)                    // 125 logical number
                             + " ";                         // 127 network tag
  // Checks the expected value itself: a miscounted fill above would otherwise look like an error
  // in writeQwkReply.
  ASSERT_EQ(128u, header.size());
  EXPECT_EQ(bbsIdBlock + header + text, tree_.read("c/QVWORK/MYBBS.MSG"));
  EXPECT_EQ(std::vector<std::string>{"c/QVWORK/MYBBS.MSG"}, tree_.files("c/QVWORK"));
}

TEST_F(QwkReplyTest, BlockCountCountsHeaderAndTextBlocks) {
  struct Case {
    std::size_t textBlocks;
    std::string field;
  };
  // The count includes the header but not the BBS-ID block: 10 text blocks give 1 + 1280 / 128 =
  // 11, left-aligned in six characters.
  for (const Case& c : {Case{1, "2     "}, Case{10, "11    "}}) {
    SCOPED_TRACE(c.field);
    const std::string text = replyText(c.textBlocks);
    tree_.write("c/QVWORK/REPLY.MSG", text);
    writeQwkReply(context_, settings());
    const std::string message = tree_.read("c/QVWORK/MYBBS.MSG");
    ASSERT_EQ(256 + text.size(), message.size());
    // The header is the second block of the file, so its offset 116 lies at 244.
    EXPECT_EQ(c.field, message.substr(128 + 116, 6));
    EXPECT_EQ(text, message.substr(256));
  }
}

// Opening in mode binary keeps what a file holds. Without the deletion before it, the new 384
// bytes would overwrite only the start and 4,616 old ones would follow.
TEST_F(QwkReplyTest, OlderMessageFileIsReplacedNotExtended) {
  tree_.write("c/QVWORK/MYBBS.MSG", std::string(5000, 'x'));
  tree_.write("c/QVWORK/REPLY.MSG", replyText(1));
  writeQwkReply(context_, settings());
  EXPECT_EQ(384u, tree_.read("c/QVWORK/MYBBS.MSG").size());
}

TEST_F(QwkReplyTest, WithoutBbsIdOrTextNoMessageFile) {
  Settings noBbsId = settings();
  noBbsId.BBSID.clear();
  tree_.write("c/QVWORK/REPLY.MSG", replyText(1));
  // Returns before the presence test, so the text is neither used nor deleted.
  writeQwkReply(context_, noBbsId);
  EXPECT_EQ(std::vector<std::string>{"c/QVWORK/REPLY.MSG"}, tree_.files("c/QVWORK"));

  tree_.write("c/QVWORK/REPLY.MSG", "");
  writeQwkReply(context_, settings());
  EXPECT_EQ(std::vector<std::string>{}, tree_.files("c/QVWORK"));

  writeQwkReply(context_, settings());
  EXPECT_EQ(std::vector<std::string>{}, tree_.files("c/QVWORK"));
}

TEST_F(QwkReplyTest, BbsIdReplyGetsItsMessageUnderTheTextsName) {
  const std::string text = replyText(2);
  tree_.write("c/QVWORK/REPLY.MSG", text);
  Settings s = settings();
  // The message file is now REPLY.MSG too. writeQwkReply deletes the old message file before it
  // copies, which here would be the text itself, so it first renames the text.
  s.BBSID = "Reply";
  writeQwkReply(context_, s);
  const std::string message = tree_.read("c/QVWORK/REPLY.MSG");
  ASSERT_EQ(256 + text.size(), message.size());
  EXPECT_EQ("REPLY" + spaces(123), message.substr(0, 128));
  EXPECT_EQ(text, message.substr(256));
  // The renamed text must be gone as well, not only the name REPLY.MSG reused.
  EXPECT_EQ(std::vector<std::string>{"c/QVWORK/REPLY.MSG"}, tree_.files("c/QVWORK"));
}

TEST_F(QwkReplyTest, ThousandAnnouncedFilesMakeAValidMessageFile) {
  std::string entries;
  for (int i = 0; i < 1000; ++i) {
    const std::string number = std::to_string(10000 + i);
    // An empty line goes between entries but not after the last, where the announcement adds its
    // own before the closer.
    if (i > 0) entries += "\n";
    entries += " Area: NET_A [Net files]\n File: F" + number +
               ".ZIP (123456 bytes)\n Desc: " + "File number " + number +
               " of this run's long delivery\n";
  }
  tree_.write("c/QVWORK/TEMP.MSG", dosText(entries));
  Settings s = settings();
  s.HEADER = "New files:";
  s.CLOSER = "Enjoy.";
  s.TAGLINE = "Tag";
  composeAnnouncement(context_, s);
  const std::string text = tree_.read("c/QVWORK/REPLY.MSG");
  // The text is about 112,000 bytes, so it also passes the 65,536 at which copyLines writes out
  // what it has gathered, and a loss or repeat at that seam would change it.
  ASSERT_GT(text.size(), 32768u * 3);
  ASSERT_EQ(0u, text.size() % 128);
  EXPECT_EQ(std::string::npos, text.find('\r'));

  writeQwkReply(context_, s);
  const std::string message = tree_.read("c/QVWORK/MYBBS.MSG");
  ASSERT_EQ(256 + text.size(), message.size());
  // About 876 text blocks here, worked out from the real length so that a change to the entries
  // needs no new number.
  const std::string blocks = std::to_string(1 + text.size() / 128);
  EXPECT_EQ(blocks + spaces(6 - blocks.size()), message.substr(128 + 116, 6));
  EXPECT_EQ("\xE1", message.substr(128 + 122, 1));
  EXPECT_EQ(text, message.substr(256));
}

TEST_F(QwkReplyTest, BlockCountBeyondSixDigitsRaises15) {
  // 999,999 text blocks (a sparse file) need a count of seven digits.
  tree_.write("c/QVWORK/REPLY.MSG", "");
  // resize_file needs an existing file, hence the empty one. Its 127,999,872 bytes are never read,
  // because the count is made from the length alone.
  std::filesystem::resize_file(tree_.path("c/QVWORK/REPLY.MSG"), 999999ull * 128);
  EXPECT_DOS_ERROR(writeQwkReply(context_, settings()), 15);
  // The count is made before the message file is deleted or opened, so the error leaves no partial
  // one. One text block fewer would give 999,999, which still fits.
  EXPECT_FALSE(tree_.exists("c/QVWORK/MYBBS.MSG"));
}

}  // namespace
}  // namespace qv
