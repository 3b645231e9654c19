#include "board/own_directories.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/exit_status.h"
#include "platform/primitives.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::kStamp;

// The start directory C:\BBS, the BBS directory C:\WC with its QWK
// directory, the inbound directory C:\IN and two area directories, one of
// them on D:; C:\ALIAS is a host link to C:\WC.
class OwnDirectoriesTest : public testing::PlatformTest {
 protected:
  void SetUp() override {
    testing::PlatformTest::SetUp();
    for (const char* directory :
         {"c/BBS/QVWORK", "c/WC/QWK", "c/WC/DISP", "c/IN", "c/FILES/A", "d/FILES/B"})
      tree_.makeDirectory(directory);
    tree_.write("c/BBS/QUORVANE.CFG", "x");
    tree_.write("c/BBS/QUORVANE.BBS", "x");
    std::filesystem::create_directory_symlink(tree_.path("c/WC"), tree_.path("c/ALIAS"));
    restartIn("BBS");
    context_ = recordRunContext();
  }
  Settings settings() const {
    Settings s;
    s.BBSID = "MYBBS";
    s.INBOUND = "C:\\IN";
    s.QWKDIR = "C:\\WC\\QWK\\";
    s.WCDIR = "C:\\WC";
    s.SCANLIST = "C:\\WC\\RUNLATER.TXT";
    s.REPORT = "C:\\BBS\\QUORVANE.LOG";
    s.BULL = "C:\\WC\\DISP\\NEWFILES.BBS";
    return s;
  }
  // The error-log entry of the refusal, empty when the run may go on.
  std::string refusal(const Settings& s, const std::vector<AreaEntry>& extraAreas = {}) {
    AreaTable areas;
    areas.add({"NET_A", "A", "C:\\FILES\\A\\", "1"});
    areas.add({"NET_B", "B", "D:\\FILES\\B\\", "2"});
    for (const AreaEntry& area : extraAreas) areas.add(area);
    std::filesystem::remove(tree_.path("c/BBS/QUORVANE.ERR"));
    const int status = testing::endStatusOf([&] { refuseUnsafeDirectories(context_, s, areas); });
    if (status == -1) return {};
    EXPECT_EQ(kProblemReported, status);
    const std::string log = tree_.read("c/BBS/QUORVANE.ERR");
    return log.starts_with(kStamp) ? log.substr(kStamp.size()) : log;
  }
  RunContext context_;
};

TEST_F(OwnDirectoriesTest, InboundMayBeNoneOfTheProgramsDirectories) {
  EXPECT_EQ("", refusal(settings()));
  const std::string improper = "Improper INBOUND variable in QUORVANE.CFG\r\n";
  for (const char* inbound : {"C:\\BBS", "c:\\bbs\\qvwork", "C:\\WC", "C:\\ALIAS\\QWK",
                              "C:\\FILES\\A", "D:\\FILES\\B", "C:\\IN\\..\\BBS"}) {
    SCOPED_TRACE(inbound);
    Settings s = settings();
    s.INBOUND = inbound;
    EXPECT_EQ(improper, refusal(s));
  }
  // Without a BBS ID the QWK directory is cleared and no longer counts.
  Settings noReply = settings();
  noReply.BBSID.clear();
  noReply.QWKDIR.clear();
  noReply.INBOUND = "C:\\WC\\QWK";
  EXPECT_EQ("", refusal(noReply));
}

// The table's reading looks at the path cut by one letter; the directory
// judged is the one the line names.
TEST_F(OwnDirectoriesTest, ATargetWithoutItsClosingBackslashIsJudgedAsWritten) {
  tree_.makeDirectory("c/W");
  tree_.write("c/BBS/QUORVANE.BBS", testing::dosText("PROGS Programs C:\\WC 7\n"));
  const AreaTable areas = checkAreaTable(context_);
  const int status =
      testing::endStatusOf([&] { refuseUnsafeDirectories(context_, settings(), areas); });
  EXPECT_EQ(kProblemReported, status);
  EXPECT_NE(std::string::npos,
            tree_.read("c/BBS/QUORVANE.ERR")
                .find("Area PROGS in QUORVANE.BBS may not use its target directory"));
}

TEST_F(OwnDirectoriesTest, AreasMayNotUseTheProgramsDirectoriesNorNameItsFiles) {
  const std::string directory = "Area OWN in QUORVANE.BBS may not use its target directory\r\n";
  const std::string ownFile =
      "Area OWN in QUORVANE.BBS would overwrite one of Quorvane's own files\r\n";
  struct Case {
    const char* tag;
    const char* target;
    std::string entry;
  };
  const Case cases[] = {
      {"OWN", "C:\\BBS\\", directory},         {"OWN", "C:\\BBS\\QVWORK\\", directory},
      {"OWN", "C:\\ALIAS\\", directory},        // WCDIR through a link
      {"OWN", "C:\\WC\\QWK\\", directory},      // QWKDIR
      {"OWN", "C:\\WC\\DISP\\", directory},     // the bulletin's directory
      {"OWN", "C:\\FILES\\A\\", ""},            // shared with another area: allowed
      {"QUORVANE", "C:\\BBS\\", ownFile},       // the area table itself
      {"NEWFILES", "C:\\WC\\DISP\\", ownFile},  // the bulletin
      {"RUNLATER", "C:\\FILES\\A\\", ""},       // RUNLATER.BBS is no scan list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + c.target);
    std::string expected = c.entry;
    const std::size_t own = expected.find("OWN");
    if (own != std::string::npos) expected.replace(own, 3, c.tag);
    EXPECT_EQ(expected, refusal(settings(), {{c.tag, "Own", c.target, "9"}}));
  }
  // The list of a receipt log of its own, and a log in an area's directory.
  Settings s = settings();
  s.REPORT = "D:\\FILES\\B\\NET_B.BBS";
  EXPECT_EQ("Area NET_B in QUORVANE.BBS would overwrite one of Quorvane's own files\r\n",
            refusal(s));
  s.REPORT = "D:\\FILES\\B\\RECEIPT.LOG";
  EXPECT_EQ("Area NET_B in QUORVANE.BBS may not use its target directory\r\n", refusal(s));
}

}  // namespace
}  // namespace qv
