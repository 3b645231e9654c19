// Whole runs of quorvane that end in the configuration: every report of the
// area table and the settings, byte for byte on the console and in the log.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;

using testing::kLogHeader;
using testing::kStamp;

// The comment line at the top has five words after its semicolon, so it would break the rule of
// four parameters if it were read as an area. The one real area names a directory that the tests
// make, so a case using this table gets past it and its outcome rests on the settings.
const std::string kTable =
    dosText("; Tag Description Target Area\nUTILS Utils C:\\FILES\\UTILS\\ 12\n");
// Passes validation with a BBS ID; each case breaks one thing.
const std::string kGoodSettings =
    "BBSID=DEMOBBS\nCONF=1\nINBOUND=C:\\IN\nQWKDIR=C:\\QWK\\\nWCDIR=C:\\WC\n";

// One run and what it must leave behind. Console, log and file list are compared whole, so an
// extra line or file fails a case just as a missing one does.
struct RunCase {
  const char* reason;
  std::map<std::string, std::string> files;  // under c/WC/TIC, the start directory
  int exitStatus;
  std::string console;  // lines ended by "\n", compared in DOS form
  std::string logAfterHeader;
  bool beep;
  // Order counts, as the two vectors are compared element by element; the cases list the names
  // alphabetically.
  std::vector<std::string> filesAfter;  // every file under c/, tree-relative
};

// The change follows the good lines, so its key is set twice and the later line wins: with
// "INBOUND=" the earlier C:\IN no longer counts and INBOUND fails as empty. An empty change adds
// just a blank line.
std::string settingsWith(const std::string& change) {
  return dosText(kGoodSettings + change + "\n");
}

class ConfigRunTest : public ::testing::Test {
 protected:
  // Builds a fresh tree for each case, so no log or leftover file of one case can reach the next.
  // Of the directories that the settings name, none is made here; the reports under test come
  // without them.
  void expectRun(const RunCase& c) {
    SCOPED_TRACE(c.reason);
    testing::ScopedTempTree tree;
    tree.makeDirectory("c/FILES/UTILS");
    tree.makeDirectory("c/WC/TIC");
    for (const auto& [name, bytes] : c.files) tree.write("c/WC/TIC/" + name, bytes);
    testing::ProgramResult result = testing::runProgram(tree, "c/WC/TIC");
    EXPECT_EQ(c.exitStatus, result.exitStatus) << result.errors;
    EXPECT_EQ(dosText(c.console), result.console);
    // Equality takes kStamp as literal text, so the run has to stamp its entries with exactly that
    // value. The header is expected once, directly before the first entry.
    EXPECT_EQ(kLogHeader + dosText(c.logAfterHeader), tree.read("c/WC/TIC/QUORVANE.ERR"));
    // The bell is looked for in what reached the display, apart from the console text, which is
    // already compared in full above.
    EXPECT_EQ(c.beep, tree.read("display").find('\a') != std::string::npos);
    EXPECT_EQ(c.filesAfter, tree.files("c"));
  }
};

const char* const kTryAgain = "Please correct this problem and try again.\n";

// The first and third cases have no settings file, yet the table is what gets reported: the run
// judges the table before the settings. An empty table is reported like a missing one and is gone
// afterwards, while the settings file beside it stays. Only the three-word line is reported
// without a beep.
TEST_F(ConfigRunTest, AreaTableReports) {
  const std::string missingConsole =
      std::string("QUORVANE.BBS is not in the current directory!\n") + kTryAgain;
  const std::string missingLog = std::string(kStamp) + "No QUORVANE.BBS in current directory.\n";
  const RunCase cases[] = {
      {"no area table", {}, 1, missingConsole, missingLog, true, {"c/WC/TIC/QUORVANE.ERR"}},
      {"an empty area table",
       {{"QUORVANE.BBS", ""}, {"QUORVANE.CFG", settingsWith("")}},
       1,
       missingConsole,
       missingLog,
       true,
       {"c/WC/TIC/QUORVANE.CFG", "c/WC/TIC/QUORVANE.ERR"}},
      {"a line of three words",
       {{"QUORVANE.BBS", kTable + dosText("NODES Nodes C:\\FILES\\UTILS\\\n")}},
       1,
       std::string("Your QUORVANE.BBS must have exactly four parameters for each line.\n") +
           kTryAgain,
       std::string(kStamp) +
           "QUORVANE.BBS contains improper parameters.\n"
           " The four parameters are (1) File Area (2) Description (3) Target Directory\n"
           " and (4) Makewild File Area Number. See the example below.\n"
           " KRS_WC3 VUDIV_Wildcat_Utilities C:\\WC30\\KRSWC3\\ 35\n",
       false,
       {"c/WC/TIC/QUORVANE.BBS", "c/WC/TIC/QUORVANE.ERR"}},
  };
  for (const RunCase& c : cases) expectRun(c);
}

// Each case has a table that passes, so the run gets as far as the settings. An empty settings
// file is reported like a missing one and is gone from the files afterwards; a file with an
// improper value stays.
TEST_F(ConfigRunTest, SettingsReports) {
  const std::string missingConsole =
      std::string("QUORVANE.CFG is not in the current directory.\n") + kTryAgain;
  const std::string missingLog = std::string(kStamp) + "No QUORVANE.CFG in current directory.\n";
  auto improper = [&](const char* reason, const std::string& settings, const std::string& key) {
    // The console line ends with a full stop, while the log line names the file and has none. The
    // inner parentheses build a std::string first, so the sum also compiles if kStamp is a
    // character pointer.
    return RunCase{reason,
                   {{"QUORVANE.BBS", kTable}, {"QUORVANE.CFG", settings}},
                   1,
                   "Improper " + key + " variable.\n" + kTryAgain,
                   kStamp + ("Improper " + key + " variable in QUORVANE.CFG\n"),
                   true,
                   {"c/WC/TIC/QUORVANE.BBS", "c/WC/TIC/QUORVANE.CFG", "c/WC/TIC/QUORVANE.ERR"}};
  };
  // Keys count in small letters too ("conf", "check"), but blanks are kept: "YES " is not YES, and
  // "WCDIR " is not WCDIR. That case writes its settings out in full, because settingsWith would
  // leave the good WCDIR line in force and nothing would fail.
  const RunCase cases[] = {
      {"no settings file",
       {{"QUORVANE.BBS", kTable}},
       1,
       missingConsole,
       missingLog,
       true,
       {"c/WC/TIC/QUORVANE.BBS", "c/WC/TIC/QUORVANE.ERR"}},
      {"an empty settings file",
       {{"QUORVANE.BBS", kTable}, {"QUORVANE.CFG", ""}},
       1,
       missingConsole,
       missingLog,
       true,
       {"c/WC/TIC/QUORVANE.BBS", "c/WC/TIC/QUORVANE.ERR"}},
      improper("BBSID of nine characters", settingsWith("BBSID=DEMOBBS12"), "BBSID"),
      improper("CONF of eight characters", settingsWith("conf=12345678"), "CONF"),
      improper("INBOUND emptied by a later line", settingsWith("INBOUND="), "INBOUND"),
      improper("QWKDIR empty with a BBS ID", settingsWith("QWKDIR="), "QWKDIR"),
      improper("CHECK neither YES nor NO", settingsWith("check=Y"), "CHECK"),
      improper("HOLD of no days", settingsWith("HOLD=0"), "HOLD"),
      improper("REPLACES neither YES nor NO", settingsWith("REPLACES=YES "), "REPLACES"),
      improper("WCDIR written with a blank before =",
               dosText("BBSID=DEMOBBS\nCONF=1\nINBOUND=C:\\IN\nQWKDIR=C:\\QWK\\\nWCDIR =C:\\WC\n"),
               "WCDIR"),
      improper("comments only: INBOUND is the first to fail",
               dosText("; nothing set\n;INBOUND=C:\\IN\n"), "INBOUND"),
  };
  for (const RunCase& c : cases) expectRun(c);
}

// Numbered failures in the configuration end in the fatal-error handler: the
// number and place in the log, the explanation by number, nothing on the
// console.
TEST_F(ConfigRunTest, FailuresEndInTheFatalErrorHandler) {
  struct Case {
    const char* reason;
    std::string table;
    std::string settings;
    std::string errorNumber;
    std::string explanation;  // with the line naming the failed operation
  };
  // In the second case the first area's directory exists, so the failure must come from the second
  // line, DOCS. The path is reported without the closing backslash that the table gives it.
  const Case cases[] = {
      {"a settings line without =", kTable, dosText("BBSID=DEMOBBS\nINBOUND C:\\IN\n"), "5",
       " A flaw in your setup is indicated. Please recheck your QUORVANE.BBS file.\n"
       " Failed: reading QUORVANE.CFG: a line without \"=\": INBOUND C:\\IN\n"},
      {"a target directory that does not exist",
       dosText("UTILS Utils C:\\FILES\\UTILS\\ 12\nDOCS Docs C:\\FILES\\DOCS\\ 14\n"),
       dosText(kGoodSettings), "76",
       " Quorvane cannot find a path you specified in QUORVANE.CFG or QUORVANE.BBS.\n"
       " Please check your directories again.\n"
       " You should also check your configuration file to make sure that you follow\n"
       " the instructions on whether or not to terminate directory names with the '\\'\n"
       " (backslash) character.\n"
       " Failed: changing to a directory: C:\\FILES\\DOCS\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    testing::ScopedTempTree tree;
    tree.makeDirectory("c/FILES/UTILS");
    tree.write("c/WC/TIC/QUORVANE.BBS", c.table);
    tree.write("c/WC/TIC/QUORVANE.CFG", c.settings);
    testing::ProgramResult result = testing::runProgram(tree, "c/WC/TIC");
    // Status 2 sets the numbered failures apart from the reports above, which end with 1.
    EXPECT_EQ(2, result.exitStatus) << result.errors;
    EXPECT_EQ("", result.console);
    std::string log = tree.read("c/WC/TIC/QUORVANE.ERR");
    // An assertion, not an expectation: the substr below throws if the log is shorter than the
    // header, and this stops the test first.
    ASSERT_EQ(kLogHeader, log.substr(0, kLogHeader.size()));
    std::string entries = log.substr(kLogHeader.size());
    // The match holds iterators into entries, so that string must stay unchanged until the last
    // use of entry.
    std::smatch entry;
    ASSERT_TRUE(std::regex_search(entries, entry, std::regex("^[^\r]*\r\n")));
    // The address may be any number, so this line is matched by pattern while the rest is compared
    // exactly. kStamp goes into the pattern unescaped.
    EXPECT_TRUE(std::regex_match(
        entry.str(),
        std::regex(std::string(kStamp) + "Error " + c.errorNumber + " at address [0-9]+ \r\n")))
        << entry.str();
    // All that follows the first line must be the explanation, so a second entry in the log would
    // fail here.
    EXPECT_EQ(dosText(c.explanation), entries.substr(entry.length()));
  }
}

}  // namespace
}  // namespace qv
