// The demo script as the package installs it: run-demo.sh beside the sample
// board, outside any source tree, started with a program directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;
using testing::ScopedTempTree;

namespace fs = std::filesystem;

// examples/ as in /usr/share/doc/quorvane, bin/ with the built programs,
// and work/, the directory the operator starts the demo in.
void installExamples(const ScopedTempTree& tree) {
  tree.makeDirectory("examples");
  fs::copy_file(testing::sourceDirectory() + "/demo/run-demo.sh",
                tree.path("examples/run-demo.sh"));
  // Without the recursive option the copy would leave out what lies in the sample's
  // subdirectories.
  fs::copy(testing::sourceDirectory() + "/demo/sample", tree.path("examples/sample"),
           fs::copy_options::recursive);
  tree.makeDirectory("bin");
  // Links are enough, as the script is only given the path of bin/; the first test also checks
  // that the demo adds nothing there.
  for (const char* program : {"quorvane", "qvcmd"})
    fs::create_symlink(testing::programDirectory() + "/" + program, tree.path("bin/") + program);
  tree.makeDirectory("work");
}

// Takes the arguments by value because the script's path is put before them: {bin} becomes /bin/sh
// run-demo.sh bin, started in work/. The shell reads the script, so the copy needs no execute
// permission.
testing::ProgramResult runDemo(const ScopedTempTree& tree, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), tree.path("examples/run-demo.sh"));
  return testing::runProgram(tree, "work", "/bin/sh", arguments);
}

// Names one level deep, directories included, so a new empty directory shows up here. The set
// makes the result independent of the iterator's unspecified order. The path is a host path, not a
// tree-relative one.
std::set<std::string> entries(const std::string& hostDirectory) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(hostDirectory))
    names.insert(entry.path().filename().string());
  return names;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Both runs use the same tree and name no demo directory, so the second meets the board that the
// first left under the default name and must give the same results.
TEST(DemoScriptTest, AProgramDirectoryAloneRunsTheDemoInQuorvaneDemoAndReplacesAnEarlierRun) {
  ScopedTempTree tree;
  installExamples(tree);
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    testing::ProgramResult result = runDemo(tree, {tree.path("bin")});
    EXPECT_EQ(0, result.exitStatus) << result.console << result.errors;
    EXPECT_EQ("", result.errors);
    for (const char* placed :
         {"c/FILES/UTILS/DIRSORT.TXT", "c/FILES/DOCS/SYSOPFAQ.TXT", "d/FILES/NODELIST/NODEDIFF.353",
          "d/HOLD/NETFILES/NETNEWS.TXT", "c/WC/QWK/TAKEN/DEMOBBS.REP"})
      EXPECT_TRUE(tree.exists(std::string("work/quorvane-demo/") + placed)) << placed;
    EXPECT_FALSE(tree.exists("work/quorvane-demo/c/WC/QWK/DEMOBBS.REP"));
    EXPECT_EQ(std::vector<std::string>{}, tree.files("work/quorvane-demo/c/MAIL/INBOUND"));
    // Holds trivially in the first run. In the second it shows that the old directory was replaced
    // and not merely written over, since the marker made at the end of the first run is gone.
    EXPECT_FALSE(tree.exists("work/quorvane-demo/left-by-run-1"));
    EXPECT_TRUE(contains(result.console, "==== Reply packet C:\\WC\\QWK\\TAKEN\\DEMOBBS.REP"))
        << result.console;
    EXPECT_TRUE(contains(result.console,
                         "TOMCAT took DEMOBBS.REP out of C:\\WC\\QWK\\ into "
                         "C:\\WC\\QWK\\TAKEN\\\n"))
        << result.console;
    tree.write("work/quorvane-demo/left-by-run-1", "");
  }
  // Nothing may appear beside the two programs or beside the demo directory. The marker written
  // after the second run lies inside quorvane-demo and does not show here.
  EXPECT_EQ((std::set<std::string>{"quorvane", "qvcmd"}), entries(tree.path("bin")));
  EXPECT_EQ((std::set<std::string>{"quorvane-demo"}), entries(tree.path("work")));
}

// Each refusal must come before the script changes anything: status, message, names and contents
// are all checked. The first two cases differ in whether quorvane-demo is a directory holding a
// foreign file or is itself a file.
TEST(DemoScriptTest, WhatIsNoEarlierDemoRunOrNoProgramDirectoryIsLeftAloneWithStatus1) {
  struct Case {
    const char* name;
    const char* existing;  // work-relative file made first; "" for none
    const char* programs;  // tree-relative program directory
    const char* error;     // "@" stands for the tree's root
  };
  const std::vector<Case> cases = {
      {"a directory of anything else", "quorvane-demo/mine.txt", "bin",
       "run-demo: @/work/quorvane-demo exists and holds no earlier demo run; it is left as it "
       "is: name a new directory\n"},
      {"a file of that name", "quorvane-demo", "bin",
       "run-demo: @/work/quorvane-demo exists and holds no earlier demo run; it is left as it "
       "is: name a new directory\n"},
      // Installed examples lie in no source tree: no word of make.
      {"no program directory", "", "nowhere",
       "run-demo: no program directory @/nowhere; name the directory that holds quorvane and "
       "qvcmd (/usr/bin for the package)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempTree tree;
    installExamples(tree);
    if (*c.existing) tree.write(std::string("work/") + c.existing, "mine\n");
    // Both listings are taken because each shows something the other does not: entries sees
    // directories at the top level, files sees what lies deeper.
    const std::set<std::string> entriesBefore = entries(tree.path("work"));
    const std::vector<std::string> filesBefore = tree.files("work");
    testing::ProgramResult result = runDemo(tree, {tree.path(c.programs)});
    EXPECT_EQ(1, result.exitStatus);
    std::string error = c.error;
    // Replaces one "@" only, so each expected message must hold exactly one; with none, find gives
    // npos and replace throws.
    error.replace(error.find('@'), 1, tree.path());
    EXPECT_EQ(error, result.errors);
    EXPECT_EQ(entriesBefore, entries(tree.path("work")));
    EXPECT_EQ(filesBefore, tree.files("work"));
    // The listings compare names only, so the contents of the file are checked separately.
    if (*c.existing) {
      EXPECT_EQ("mine\n", tree.read(std::string("work/") + c.existing));
    }
  }
}

// The next run over the demo board after the demo: the packet that TOMCAT
// took holds only the new file, and so does the bulletin.
TEST(DemoScriptTest, TheTomcatStandInTakesThePacketSoTheNextRunAnnouncesNothingTwice) {
  ScopedTempTree tree;
  installExamples(tree);
  ASSERT_EQ(0, runDemo(tree, {tree.path("bin")}).exitStatus);
  const std::string demo = "work/quorvane-demo";
  tree.write(demo + "/c/MAIL/INBOUND/QV000006.TIC",
             dosText("Area UTILS\nFile NEWUTIL.TXT\nDesc The utility of the second week\n"));
  tree.write(demo + "/c/MAIL/INBOUND/NEWUTIL.TXT", "new\r\n");

  // Starts quorvane directly, because the script would replace the board. The two variables point
  // drives C and D at the demo's directories, which lie below work/quorvane-demo and not at the
  // tree's root.
  testing::ProgramResult result = testing::runProgram(
      tree, demo + "/c/WC/TIC", "quorvane", {},
      {{"QUORVANE_DRIVE_C", tree.path(demo + "/c")}, {"QUORVANE_DRIVE_D", tree.path(demo + "/d")}});

  EXPECT_EQ(0, result.exitStatus) << result.console << result.errors;
  EXPECT_FALSE(tree.exists(demo + "/c/WC/QWK/DEMOBBS.REP"));
  // The second packet has the same name in TAKEN as the first. Finding NEWUTIL.TXT in it proves
  // that this is the new packet, and the absence of the four earlier names proves that nothing was
  // carried over.
  const std::string message =
      testing::zipMember(tree.path(demo + "/c/WC/QWK/TAKEN/DEMOBBS.REP"), "DEMOBBS.MSG");
  const std::string bulletin = tree.read(demo + "/c/WC/DISP/NEWFILES.BBS");
  for (const std::string& announced : {message, bulletin}) {
    EXPECT_TRUE(contains(announced, "NEWUTIL.TXT")) << announced;
    for (const char* earlier : {"DIRSORT.TXT", "NODEDIFF.353", "SYSOPFAQ.TXT", "LOGVIEW.TXT"})
      EXPECT_FALSE(contains(announced, earlier)) << earlier;
  }
}

}  // namespace
}  // namespace qv
