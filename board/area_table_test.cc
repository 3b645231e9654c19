#include "board/area_table.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "board/area_walk.h"
#include "core/exit_status.h"
#include "platform/host_calls.h"
#include "platform/primitives.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;
using testing::kStamp;
using Words = std::vector<std::string>;

// Separators at either end and in runs give no empty words. At the limit the rest of the line is
// dropped: the numbers 1 to 12 with a limit of 10 give 1 to 10, and "A B C" with a limit of 2
// gives A and B.
TEST(ConfigAreaWordsTest, SplitWordsAtRunsOfTheSeparator) {
  struct Case {
    std::string line;
    int maxWords;
    Words words;
  };
  const Case cases[] = {
      {"", 10, {}},
      {"     ", 10, {}},
      {"KRS_WC3 VUDIV_Wildcat_Utilities C:\\WC30\\KRSWC3\\ 35",
       10,
       {"KRS_WC3", "VUDIV_Wildcat_Utilities", "C:\\WC30\\KRSWC3\\", "35"}},
      {"   A   B  ", 10, {"A", "B"}},
      {"A\tB C", 10, {"A\tB", "C"}},  // a tab is part of a word
      {"\t", 10, {"\t"}},
      {"1 2 3 4 5 6 7 8 9 10 11 12", 10, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
      {"A B C", 2, {"A", "B"}},
      {";A B", 10, {";A", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.line));
    EXPECT_EQ(c.words, splitWords(c.line, c.maxWords, ' '));
  }
  // With a comma as the separator a space is an ordinary character, and neither the doubled nor
  // the closing comma yields an empty word.
  EXPECT_EQ((Words{"A B", "C"}), splitWords("A B,,C,", 10, ','));
}

// Only an empty line or a semicolon in the very first column is passed over. A line of spaces goes
// on to the visitor with no words, which the start-up check then refuses.
TEST(ConfigAreaWordsTest, LinesTheWalkPassesOver) {
  EXPECT_TRUE(isSkippedTableLine(""));
  EXPECT_TRUE(isSkippedTableLine(";"));
  EXPECT_TRUE(isSkippedTableLine("; UTILS Utils C:\\FILES\\ 1"));
  EXPECT_FALSE(isSkippedTableLine(" ;indented"));
  EXPECT_FALSE(isSkippedTableLine(" "));
}

// The last character is cut whatever it is. "C:\" would become "C:" and is therefore kept whole,
// while "C:" itself becomes "C", which is no longer two characters long and is not restored.
TEST(ConfigAreaWordsTest, TargetDirectoryWithoutItsClosingBackslash) {
  auto path = [](std::string target) {
    return targetDirectoryPath(AreaEntry{"T", "D", target, "1"});
  };
  EXPECT_EQ("C:\\FILES\\UTILS", path("C:\\FILES\\UTILS\\"));
  EXPECT_EQ("C:\\FILES\\UTIL", path("C:\\FILES\\UTILS"));  // no backslash: a letter is lost
  EXPECT_EQ("C:\\", path("C:\\"));                         // a root stays the root
  EXPECT_EQ("d:\\", path("d:\\"));
  EXPECT_EQ("C", path("C:"));
  EXPECT_EQ("", path("\\"));
}

// Neither too many nor too few words are an error at this level: a fifth is ignored and missing
// ones become empty text. Counting them is left to checkAreaTable.
TEST(ConfigAreaWordsTest, EntryTakesWordsOneToFour) {
  AreaEntry area = areaEntryFromWords({"NET", "Net_Files", "D:\\NET\\", "P", "extra"});
  EXPECT_EQ("NET", area.tag);
  EXPECT_EQ("Net_Files", area.description);
  EXPECT_EQ("D:\\NET\\", area.targetDirectory);
  EXPECT_EQ("P", area.fileArea);
  AreaEntry shortLine = areaEntryFromWords({"NET", "Net_Files"});
  EXPECT_EQ("", shortLine.targetDirectory);
  EXPECT_EQ("", shortLine.fileArea);
}

using testing::endStatusOf;

// The start directory is C:\BBS unless a test says otherwise; files are laid
// out before the platform starts over the tree, as an operator leaves them.
class ConfigAreaTableTest : public testing::PlatformTest {
 protected:
  // The order matters: the table must lie in the tree before the platform starts over it, and the
  // context is recorded last because it holds the start directory.
  void startWithTable(std::string_view lines) {
    tree_.write("c/BBS/QUORVANE.BBS", dosText(lines));
    restartIn("BBS");
    context_ = recordRunContext();
  }
  // Every file of both drives, as tree-relative paths.
  std::vector<std::string> allFiles() const {
    std::vector<std::string> files = tree_.files("c");
    for (std::string& file : tree_.files("d")) files.push_back(file);
    return files;
  }
  RunContext context_;
};

TEST_F(ConfigAreaTableTest, TablePathFromTheStartDirectory) {
  startWithTable("");
  EXPECT_EQ("C:\\BBS\\QUORVANE.BBS", areaTablePath(context_));
  // Started without restartIn, the platform stands at the root of C:, where the path must not get
  // a second backslash.
  startPlatform(testing::testSetup(tree_));
  EXPECT_EQ("C:\\QUORVANE.BBS", areaTablePath(recordRunContext()));
}

// The walk neither counts words nor enters target directories, so the line with six words is
// accepted and C:\X need not exist.
TEST_F(ConfigAreaTableTest, WalkSkipsCommentAndEmptyLinesFromAnyDirectory) {
  startWithTable(
      "; the board's areas\n"
      "\n"
      "  UTILS   BBS_Utilities  C:\\FILES\\UTILS\\  12  \n"
      " ;NOTE Not_A_Comment C:\\X\\ 1\n"
      "NET Net D:\\NET\\ P more words\n");
  tree_.makeDirectory("d/ELSEWHERE");
  // Leaving the start directory shows that the table is opened by its full path and not by its
  // name alone.
  changeDrive("D");
  changeDirectory("D:\\ELSEWHERE");
  std::vector<std::string> seen;
  forEachArea(context_, [&](const AreaEntry& area) {
    seen.push_back(area.tag + "|" + area.description + "|" + area.targetDirectory + "|" +
                   area.fileArea);
  });
  // The indented semicolon does not make a comment, so ";NOTE" arrives as a tag.
  EXPECT_EQ((std::vector<std::string>{"UTILS|BBS_Utilities|C:\\FILES\\UTILS\\|12",
                                      ";NOTE|Not_A_Comment|C:\\X\\|1", "NET|Net|D:\\NET\\|P"}),
            seen);
  EXPECT_EQ("D:\\ELSEWHERE", currentDirectory());
}

// The check only reads; the old lists go later, once the settings have
// passed their checks too.
TEST_F(ConfigAreaTableTest, CheckHandsOnTheAreasAndOldListsGoInEveryTargetLater) {
  tree_.write("c/FILES/UTILS/UTILS.BBS", dosText("OLD.ZIP      An old list\n"));
  tree_.write("c/FILES/UTILS/FOO.ZIP", "zip");
  tree_.write("d/FILES/NODES/nodes.bbs", "old");  // names are matched case-blind
  tree_.makeDirectory("c/FILES/DOCS");            // no old list: none is left behind
  tree_.write("c/ROOTAREA.BBS", "old");
  startWithTable(
      "; Tag Description Target Area\n"
      "UTILS BBS_Utilities c:\\files\\utils\\ 12\n"  // small drive letter on the start drive
      "   NODES    Node_Lists   D:\\FILES\\NODES\\   30   \n"
      "DOCS Docs C:\\FILES\\DOCS\\ 14\n"
      "\n"
      "ROOTAREA Root_Files C:\\ P\n");  // a drive's root is entered as the root
  AreaTable areas;
  // Taken after the table is written, so that the comparison below shows any file the check itself
  // adds or removes.
  const std::vector<std::string> before = allFiles();
  EXPECT_EQ(-1, endStatusOf([&] { areas = checkAreaTable(context_); }));
  EXPECT_EQ(before, allFiles());
  removeOldAreaLists(areas);
  // The four lists are gone, among them the lower-case nodes.bbs and the one at the root of C:.
  // DOCS had none, and the list made there for the test of writing is deleted again. FOO.ZIP shows
  // that other files in a target directory are left alone.
  EXPECT_EQ((std::vector<std::string>{"c/BBS/QUORVANE.BBS", "c/FILES/UTILS/FOO.ZIP"}), allFiles());
  EXPECT_EQ("C:\\BBS", currentDirectory());
  std::vector<std::string> tags;
  for (const AreaEntry& area : areas.areas) tags.push_back(area.tag);
  EXPECT_EQ((std::vector<std::string>{"UTILS", "NODES", "DOCS", "ROOTAREA"}), tags);
  // ASSERT rather than EXPECT, since the next line would go through a null pointer.
  ASSERT_NE(nullptr, areas.find("NODES"));
  EXPECT_EQ("D:\\FILES\\NODES\\", areas.find("NODES")->targetDirectory);
  EXPECT_EQ(nullptr, areas.find("nodes"));  // tags match byte for byte
  EXPECT_TRUE(areas.find("ROOTAREA")->isPassthrough());
}

// D:\NOWHERE does not exist, so probing the commented line would raise 76. A table holding nothing
// but such lines passes with no areas, unlike a table of zero bytes.
TEST_F(ConfigAreaTableTest, CheckOfCommentAndEmptyLinesProbesNothing) {
  startWithTable(
      "; UTILS Utils D:\\NOWHERE\\ 12\n"
      "\n"
      ";\n"
      "\n");
  EXPECT_EQ(-1, endStatusOf([&] { checkAreaTable(context_); }));
  EXPECT_EQ((std::vector<std::string>{"c/BBS/QUORVANE.BBS"}), allFiles());
  EXPECT_EQ("C:\\BBS", currentDirectory());
}

TEST_F(ConfigAreaTableTest, CheckReportsMissingOrEmptyTableAndLeavesNone) {
  // The round without a table has to come first, because the second round writes the empty one.
  for (bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "empty table" : "no table");
    // Log and display are cleared so that each round is compared with its own output only.
    std::filesystem::remove(tree_.path("c/BBS/QUORVANE.ERR"));
    std::filesystem::remove(tree_.path("display"));
    if (empty) tree_.write("c/BBS/QUORVANE.BBS", "");
    restartIn("BBS");
    context_ = recordRunContext();
    EXPECT_EQ(kProblemReported, endStatusOf([&] { checkAreaTable(context_); }));
    // In the second round this shows that the empty table was deleted; in the first, that none was
    // created.
    EXPECT_FALSE(tree_.exists("c/BBS/QUORVANE.BBS"));
    EXPECT_EQ(dosText(kStamp + "No QUORVANE.BBS in current directory.\n"),
              tree_.read("c/BBS/QUORVANE.ERR"));
    // One bell character: this report beeps once, and the display holds nothing else.
    EXPECT_EQ("\a", tree_.read("display"));
  }
}

// The lines before a bad one have been probed, those behind it have not.
TEST_F(ConfigAreaTableTest, CheckReportsLineWithoutFourWordsSilently) {
  // Each line yields some number of words other than four: none, one, three, five and three.
  const char* const badLines[] = {
      "      ",                              // spaces only: no words
      "BAD\tBad_Area\tC:\\FILES\\\t1",       // tabs do not separate
      "BAD Bad_Area C:\\FILES\\",            // three words
      "BAD Bad_Area C:\\FILES\\ 1 extra",    // five words
      " ;BAD Indented_Comment C:\\FILES\\",  // not a comment: three words
  };
  for (const char* bad : badLines) {
    SCOPED_TRACE(::testing::PrintToString(std::string(bad)));
    std::filesystem::remove(tree_.path("c/BBS/QUORVANE.ERR"));
    std::filesystem::remove(tree_.path("display"));
    // FIRST's directory must exist, as the check enters it before it reads the bad line; otherwise
    // 76 would be raised instead of the report.
    tree_.write("c/FILES/FIRST/FIRST.BBS", "old");
    tree_.write("c/FILES/LAST/LAST.BBS", "old");
    startWithTable("FIRST First C:\\FILES\\FIRST\\ 1\n" + std::string(bad) +
                   "\nLAST Last C:\\FILES\\LAST\\ 2\n");
    EXPECT_EQ(kProblemReported, endStatusOf([&] { checkAreaTable(context_); }));
    EXPECT_EQ(dosText(kStamp + "QUORVANE.BBS contains improper parameters.\n"
                               " The four parameters are (1) File Area (2) Description (3) Target "
                               "Directory\n"
                               " and (4) Makewild File Area Number. See the example below.\n"
                               " KRS_WC3 VUDIV_Wildcat_Utilities C:\\WC30\\KRSWC3\\ 35\n"),
              tree_.read("c/BBS/QUORVANE.ERR"));
    // The file is not even created, whereas the report of a missing table leaves a bell in it.
    EXPECT_FALSE(tree_.exists("display")) << "this report makes no sound";
    // A run that ends here deletes nothing.
    EXPECT_TRUE(tree_.exists("c/FILES/FIRST/FIRST.BBS"));
    EXPECT_TRUE(tree_.exists("c/FILES/LAST/LAST.BBS"));
    EXPECT_EQ("C:\\BBS", currentDirectory());
  }
}

TEST_F(ConfigAreaTableTest, CheckRaisesForTargetsThatCannotBeEntered) {
  tree_.makeDirectory("c/FILES/UTILS");
  struct Case {
    const char* line;
    int number;
  };
  // The first five lines fail in checkAreaTable, when the target directory is entered. The last
  // one passes it, since C:\FILES\UTILS exists and the line has four words, and fails only when
  // removeOldAreaLists opens a list named after the tag.
  const Case cases[] = {
      {"UTILS Utils C:\\FILES\\UTILS 1", 76},  // no closing backslash: "UTIL" is entered
      {"UTILS Utils C:\\NOWHERE\\ 1", 76},
      {"UTILS Utils D:\\FILES\\UTILS\\ 1", 76},  // the same path on the other drive
      {"UTILS Utils Q:\\FILES\\ 1", 5},          // a drive the system does not have
      {"UTILS Utils \\ 1", 5},                   // the directory path is empty
      {"UT*LS Utils C:\\FILES\\UTILS\\ 1", 64},  // a tag that makes no file name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    startWithTable(std::string(c.line) + "\n");
    // Both steps run in one expression so that an error from either counts. The default
    // oldListsTaken of true is needed for 64, as only that branch opens the list for writing.
    EXPECT_DOS_ERROR(removeOldAreaLists(checkAreaTable(context_)), c.number);
  }
  // No case leaves a list or an error log behind, not even the tag that got as far as the open.
  EXPECT_EQ((std::vector<std::string>{"c/BBS/QUORVANE.BBS"}), allFiles());
}

// A directory the program may not make files in fails as making the list
// there would, after every directory was found, and nothing is made.
TEST_F(ConfigAreaTableTest, TargetsWhereNoFileCanBeMadeRaiseAsMakingTheListWould) {
  tree_.makeDirectory("c/FILES/UTILS");
  tree_.makeDirectory("d/FILES/NODES");
  startWithTable(
      "UTILS Utils C:\\FILES\\UTILS\\ 1\n"
      "NODES Nodes D:\\FILES\\NODES\\ 2\n");
  for (const auto& [hostErrno, number] : {std::pair{EROFS, 70}, std::pair{EACCES, 75}}) {
    SCOPED_TRACE(number);
    // The second area's directory refuses: the table's reading finds it
    // does, and the check raises only once it runs.
    host::ScopedHostFault refused(host::Call::access, 2, hostErrno);
    const AreaTable areas = checkAreaTable(context_);
    try {
      requireWritableTargets(areas);
      ADD_FAILURE() << "no failure";
    } catch (const DosError& failure) {
      EXPECT_EQ(number, failure.number());
      EXPECT_EQ("opening a file: D:\\FILES\\NODES\\NODES.BBS", std::string(failure.what()));
    }
  }
  EXPECT_EQ((std::vector<std::string>{"c/BBS/QUORVANE.BBS"}), allFiles());
}

TEST(PassthroughTest, OnlyASinglePMarksAPassthroughArea) {
  // Only fileArea varies; the other three words play no part in the answer. "PP" and "Pass" would
  // be taken for passthrough areas if the first letter alone were compared.
  auto withFileArea = [](const char* fileArea) { return AreaEntry{"T", "D", "C:\\T\\", fileArea}; };
  EXPECT_TRUE(withFileArea("P").isPassthrough());
  EXPECT_TRUE(withFileArea("p").isPassthrough());
  EXPECT_FALSE(withFileArea("PP").isPassthrough());
  EXPECT_FALSE(withFileArea("Pass").isPassthrough());
  EXPECT_FALSE(withFileArea("12").isPassthrough());
  EXPECT_FALSE(withFileArea("").isPassthrough());
}

}  // namespace
}  // namespace qv
