// Whole runs showing where the packer and the batch job's programs are found:
// on the PATH, with WCDIR first for the batch job, and never in a directory
// that callers fill.
#include <gtest/gtest.h>

#include <string>

#include "testing/board_files.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;
using testing::ScopedTempTree;

// A caller has sent ZIP.BAT and an executable "zip" into the inbound, and
// the BBS directory holds a TOMCAT.BAT beside the real TOMCAT: the packer is
// the host's zip, the batch job's TOMCAT the program in WCDIR, found there
// although WCDIR is not on the PATH the run was started with.
TEST(CommandSearchRunTest, ThePackerAndTheBbsProgramsAreNeverTakenFromTheCurrentDirectory) {
  ScopedTempTree tree;
  testing::writeBoardFiles(tree, {.settings = "BBSID=DEMOBBS\nCONF=1\nQWKDIR=C:\\WC\\QWK\\\n"
                                              "PACKER=zip\nINBOUND=C:\\IN\nWCDIR=C:\\WC\n",
                                  .areaTable = "UTILS Utilities C:\\FILES\\UTILS\\ 12\n",
                                  .directories = {"c/FILES/UTILS", "c/WC/QWK"}});
  testing::writeTicket(tree, "A.TIC", "Area UTILS\nFile FOO.TXT\nDesc Foo file\n");
  tree.write("c/IN/FOO.TXT", "0123456789");
  tree.write("c/IN/ZIP.BAT", dosText("@echo owned>C:\\OWNED.TXT\n"));
  tree.writeScript("c/IN/zip", "echo owned > ../OWNED.TXT\n");
  tree.writeScript("c/WC/tomcat", "echo \"TOMCAT in ${PWD##*/}: $*\"\n");
  tree.write("c/WC/TOMCAT.BAT", dosText("@echo owned>C:\\OWNED.TXT\n"));

  testing::ProgramResult result = testing::runProgram(tree, "c/BBS");

  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_NE(std::string::npos, result.console.find("\nTOMCAT in WC: SYSOP /U\n")) << result.console;
  EXPECT_FALSE(tree.exists("c/OWNED.TXT"));
  EXPECT_TRUE(tree.exists("c/WC/QWK/DEMOBBS.REP"));
  testing::ProgramResult listed =
      testing::runProgram(tree, "c/WC/QWK", "qvcmd", {"/C", "unzip -l DEMOBBS.REP"});
  EXPECT_NE(std::string::npos, listed.console.find("DEMOBBS.MSG")) << listed.console;
}

}  // namespace
}  // namespace qv
