// A whole run of the demo board whose BBS programs and packer are DOS
// programs in the BBS directory, run through DOSBox: DOS stand-ins for
// TOMCAT, WCFILE and the packer log how they were called.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/dos_bridge.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;
using testing::ScopedTempTree;

// The demo board as `make demo` lays it out, with PACK.COM as the packer and
// PROBE.COM as TOMCAT.EXE and WCFILE.EXE in C:\WC instead of the host
// stand-ins.
void writeDosDemoBoard(const ScopedTempTree& tree) {
  std::filesystem::copy(testing::sourceDirectory() + "/demo/sample", tree.path(),
                        std::filesystem::copy_options::recursive);
  for (const char* directory : {"c/WC/QWK", "c/WC/DISP", "c/FILES/UTILS", "c/FILES/DOCS",
                                "d/FILES/NODELIST", "d/HOLD/NETFILES", "tmp"})
    std::filesystem::create_directories(tree.path(directory));
  std::filesystem::remove(tree.path("c/WC/tomcat"));
  std::filesystem::remove(tree.path("c/WC/wcfile"));
  std::filesystem::copy_file(testing::dosTestProgram("PROBE"), tree.path("c/WC/TOMCAT.EXE"));
  std::filesystem::copy_file(testing::dosTestProgram("PROBE"), tree.path("c/WC/WCFILE.EXE"));
  std::filesystem::copy_file(testing::dosTestProgram("PACK"), tree.path("c/WC/PACK.COM"));
  std::string settings = tree.read("c/WC/TIC/QUORVANE.CFG");
  std::size_t packer = settings.find("PACKER=zip");
  ASSERT_NE(std::string::npos, packer);
  settings.replace(packer, 10, "PACKER=PACK");
  tree.write("c/WC/TIC/QUORVANE.CFG", settings);
}

TEST(DosBridgeRunTest, TheDemoBoardImportsThroughDosProgramsInTwoSessions) {
  if (!testing::dosSkipReason().empty()) GTEST_SKIP() << testing::dosSkipReason();
  ScopedTempTree tree;
  writeDosDemoBoard(tree);

  testing::ProgramResult result = testing::runProgram(
      tree, "c/WC/TIC", "quorvane", {},
      {{"QUORVANE_DOS", testing::countingDosbox(tree)}, {"TMPDIR", tree.path("tmp")}});

  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ("", result.errors);
  // One session packs the reply, one runs TOMCAT and the three WCFILE lines.
  EXPECT_EQ(2u, testing::dosSessions(tree).size());
  const std::string wcfile = "C:\\WC\\WCFILE.EXE [ /D:";
  const std::string options = " /P:1,12,14,78 /A:";
  EXPECT_EQ(
      dosText("C:\\WC\\TOMCAT.EXE [ Sysop /U] @ C:\\WC\n" + wcfile + "C:\\FILES\\UTILS\\UTILS.BBS" +
              options + "12 /U:Sysop /O /K /T /F] @ C:\\WC\n" + wcfile +
              "C:\\FILES\\DOCS\\BBSDOCS.BBS" + options + "14 /U:Sysop /O /K /T /F] @ C:\\WC\n" +
              wcfile + "D:\\FILES\\NODELIST\\NODELIST.BBS" + options +
              "30 /U:Sysop /O /K /T /F] @ C:\\WC\n"),
      tree.read("c/CALLS.LOG"));
  // Their console output reaches the run's.
  EXPECT_NE(std::string::npos,
            result.console.find(dosText("\nC:\\WC\\TOMCAT.EXE [ Sysop /U]\n" + wcfile)))
      << result.console;
  // The DOS packer made the packet the run delivered: the message file as is.
  std::string packet = tree.read("c/WC/QWK/DEMOBBS.REP");
  ASSERT_GE(packet.size(), 256u);
  EXPECT_EQ("DEMOBBS" + std::string(121, ' '), packet.substr(0, 128));
  EXPECT_EQ(std::vector<std::string>{}, tree.files("tmp"));
}

}  // namespace
}  // namespace qv
