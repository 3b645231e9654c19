// Whole runs showing where the packer and the batch job's programs are found:
// on the PATH, with WCDIR first for the batch job, and never in a directory
// that callers fill.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;
using testing::ScopedTempTree;

void writeProgram(const ScopedTempTree& tree, const std::string& relative,
                  const std::string& script) {
  tree.write(relative, "#!/bin/sh\n" + script);
  std::filesystem::permissions(tree.path(relative), std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
}

// A caller has sent ZIP.BAT and an executable "zip" into the inbound, and
// the BBS directory holds a TOMCAT.BAT beside the real TOMCAT: the packer is
// the host's zip, the batch job's TOMCAT the program in WCDIR, found there
// although WCDIR is not on the PATH the run was started with.
TEST(CommandSearchRunTest, ThePackerAndTheBbsProgramsAreNeverTakenFromTheCurrentDirectory) {
  ScopedTempTree tree;
  tree.write("c/BBS/QUORVANE.CFG",
             dosText("BBSID=DEMOBBS\nCONF=1\nQWKDIR=C:\\WC\\QWK\\\nPACKER=zip\n"
                     "INBOUND=C:\\IN\nWCDIR=C:\\WC\n"));
  tree.write("c/BBS/QUORVANE.BBS", dosText("UTILS Utilities C:\\FILES\\UTILS\\ 12\n"));
  tree.makeDirectory("c/FILES/UTILS");
  tree.makeDirectory("c/WC/QWK");
  tree.write("c/IN/A.TIC", dosText("Area UTILS\nFile FOO.TXT\nDesc Foo file\n"));
  tree.write("c/IN/FOO.TXT", "0123456789");
  tree.write("c/IN/ZIP.BAT", dosText("@echo owned>C:\\OWNED.TXT\n"));
  writeProgram(tree, "c/IN/zip", "echo owned > ../OWNED.TXT\n");
  writeProgram(tree, "c/WC/tomcat", "echo \"TOMCAT in ${PWD##*/}: $*\"\n");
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
