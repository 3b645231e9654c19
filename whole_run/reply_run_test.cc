// Whole runs of the built program that end in a reply packet made by zip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "testing/board_files.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;

TEST(ReplyRunTest, ThousandAnnouncedFilesArriveInOneValidMessage) {
  testing::ScopedTempTree tree;
  testing::writeBoardFiles(tree, {.settings = "BBSID=MYBBS\n"
                                              "CONF=1\n"
                                              "PACKER=zip\n"
                                              "INBOUND=C:\\IN\n"
                                              "QWKDIR=C:\\QWK\\\n"
                                              "WCDIR=C:\\WC\n",
                                  .areaTable = "NET_A Net_files C:\\FILES\\ 12\n",
                                  .directories = {"c/IN", "c/QWK", "c/WC", "c/FILES", "d"}});
  constexpr int kTickets = 1000;
  for (int i = 0; i < kTickets; ++i) {
    const std::string name = "F" + std::to_string(10000 + i);
    testing::writeTicket(tree, name + ".TIC",
                         "Area NET_A\nFile " + name + ".ZIP\nDesc File number " + name + "\n");
    tree.write("c/IN/" + name + ".ZIP", "data of " + name);
  }

  const testing::ProgramResult result = testing::runProgram(tree, "c/BBS");
  ASSERT_EQ(0, result.exitStatus) << result.errors;

  const std::string message = testing::zipMember(tree.path("c/QWK/MYBBS.REP"), "MYBBS.MSG");
  ASSERT_GT(message.size(), 256u + 32768u);
  ASSERT_EQ(0u, message.size() % 128);
  EXPECT_EQ("MYBBS" + std::string(123, ' '), message.substr(0, 128));
  const std::string blocks = std::to_string((message.size() - 128) / 128);
  EXPECT_EQ(blocks + std::string(6 - blocks.size(), ' '), message.substr(128 + 116, 6));
  const std::string text = message.substr(256);
  // Four lines per entry but the first, which has no leading empty line, and
  // the six lines of the frame; no line lost, none cut.
  EXPECT_EQ(4 * kTickets - 1 + 6, std::count(text.begin(), text.end(), '\xE3'));
  EXPECT_NE(std::string::npos, text.find(" File: F10999.ZIP"));
  EXPECT_EQ(std::string::npos, text.find('\r'));
  EXPECT_EQ(kTickets + 1, static_cast<int>(tree.files("c/FILES").size()));
}

}  // namespace
}  // namespace qv
