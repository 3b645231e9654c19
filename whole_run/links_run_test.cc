// Whole runs of a board with links: the settings ADDRESS, OUTBOUND and
// TICOUT and the tables QUORVANE.LNK and QUORVANE.FWD as start-up judges
// them, and the senders of tickets as the link table takes them. The start
// directory is C:\WC\TIC, the inbound directory C:\IN, no BBS ID.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/board_files.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;
using testing::ScopedTempTree;
using testing::writeTicket;

using testing::kBanner;
using testing::kClosing;
using testing::kLogHeader;
using testing::kProcessingHead;
using testing::kStamp;

// The cases below lean on these two directories: OUTBOUND=C:\FILES\UTILS\OUT lies inside one of
// them and TICOUT=C:\FILES holds both, so moving an area means changing those cases too.
const std::string kTable =
    "UTILS   Utilities  C:\\FILES\\UTILS\\  12\n"
    "NODES   Nodelists  C:\\FILES\\NODES\\  13\n";
const std::string kSettings = "INBOUND=C:\\IN\nWCDIR=C:\\WC\n";
// A proper pair, put before TICOUT or the tables in the cases where only those are at fault.
const std::string kForwarding = "ADDRESS=2:5020/2\nOUTBOUND=C:\\OUTB\n";
const std::string kLinks =
    "; address     password  flavour\n"
    "2:5020/3      Secret    normal\n"
    "2:5020/4.1    other     hold\n";

// The given settings follow kSettings, so a case may name INBOUND a second time. The case with
// OUTBOUND=C:\MAIL needs the later one, C:\MAIL\IN, to count: with C:\IN alone that OUTBOUND would
// hold no inbound.
void makeBoard(const ScopedTempTree& tree, const std::string& settings) {
  testing::writeBoardFiles(
      tree, {.start = "c/WC/TIC",
             .settings = kSettings + settings,
             .areaTable = kTable,
             .directories = {"c/FILES/UTILS", "c/FILES/NODES", "c/IN", "c/OUTB", "c/MAIL"}});
}

// One broken setup and both of its reports. The reason also labels a failure, since the loop gives
// it to SCOPED_TRACE.
struct StartCase {
  const char* reason;
  std::string settings;                       // after INBOUND and WCDIR
  std::map<std::string, std::string> tables;  // in the start directory, "\n" lines
  std::vector<std::string> problems;          // the report's lines before "Please correct"
  // Several problems share one stamp here, so each line after the first begins with a space; the
  // console lines have no such space.
  std::string log;                            // the error-log entry after the stamp
};

// Builds the case of a single wrong setting, where the console line names the variable alone and
// the log entry adds QUORVANE.CFG. The link table is there by default because a missing ADDRESS or
// OUTBOUND is a mistake only when links exist; pass {} to go without one.
StartCase improper(const char* reason, const std::string& settings, const std::string& key,
                   std::map<std::string, std::string> tables = {{"QUORVANE.LNK", kLinks}}) {
  return {reason,
          settings,
          std::move(tables),
          {"Improper " + key + " variable."},
          "Improper " + key + " variable in QUORVANE.CFG\n"};
}

// Every mistake ends start-up with its report before anything is processed:
// the ticket stays, no directory is made, no list is deleted.
TEST(LinksRunTest, MistakesInTheSettingsAndTablesEndStartUp) {
  const StartCase cases[] = {
      improper("ADDRESS missing with a link table", "OUTBOUND=C:\\OUTB\n", "ADDRESS"),
      improper("ADDRESS that is no address, even without a link table", "ADDRESS=2:5020\n",
               "ADDRESS", {}),
      improper("OUTBOUND missing with a link table", "ADDRESS=2:5020/2\n", "OUTBOUND"),
      improper("OUTBOUND with an extension", "ADDRESS=2:5020/2\nOUTBOUND=C:\\OUTB.001\n",
               "OUTBOUND"),
      improper("OUTBOUND is the inbound, spelt in small letters",
               "ADDRESS=2:5020/2\nOUTBOUND=c:\\in\n", "OUTBOUND"),
      improper("OUTBOUND holds the inbound",
               "ADDRESS=2:5020/2\nOUTBOUND=C:\\MAIL\n"
               "INBOUND=C:\\MAIL\\IN\n",
               "OUTBOUND"),
      improper("OUTBOUND lies in an area's directory",
               "ADDRESS=2:5020/2\nOUTBOUND=C:\\FILES\\UTILS\\OUT\n", "OUTBOUND"),
      improper("OUTBOUND lies in the start directory",
               "ADDRESS=2:5020/2\nOUTBOUND=C:\\WC\\TIC\\OUTB\n", "OUTBOUND"),
      improper("OUTBOUND reaches the inbound through a link",
               "ADDRESS=2:5020/2\nOUTBOUND=C:\\LINKED\n", "OUTBOUND"),
      improper("the inbound is OUTBOUND's sibling of zone 3",
               "ADDRESS=2:5020/2\nOUTBOUND=C:\\MAIL\\OUTB\nINBOUND=C:\\MAIL\\OUTB.003\n",
               "OUTBOUND"),
      improper("TICOUT that is no full path", kForwarding + "TICOUT=TICS\n", "TICOUT"),
      improper("TICOUT is WCDIR", kForwarding + "TICOUT=C:\\WC\\\n", "TICOUT"),
      improper("TICOUT holds an area's directory", kForwarding + "TICOUT=C:\\FILES\n", "TICOUT"),
      {"both tables of senders",
       kForwarding,
       {{"QUORVANE.LNK", kLinks}, {"QUORVANE.PWD", "2:5020/3 Secret\n"}},
       {"Use QUORVANE.LNK or QUORVANE.PWD, not both."},
       "Use QUORVANE.LNK or QUORVANE.PWD, not both.\n"},
      {"every problem of the link table, none with a password",
       kForwarding,
       {{"QUORVANE.LNK", kLinks +
                             "2:5020/5 Secret2\n2:5020 Secret3 crash\n2:5020/6 Secret4 sometimes\n"
                             "2:5020/3.0@fidonet Secret5 hold\n"}},
       {"QUORVANE.LNK line 4: not three words (address password flavour)",
        "QUORVANE.LNK line 5: bad address 2:5020", "QUORVANE.LNK line 6: unknown flavour sometimes",
        "QUORVANE.LNK line 7: address 2:5020/3.0@fidonet twice"},
       "QUORVANE.LNK line 4: not three words (address password flavour)\n"
       " QUORVANE.LNK line 5: bad address 2:5020\n"
       " QUORVANE.LNK line 6: unknown flavour sometimes\n"
       " QUORVANE.LNK line 7: address 2:5020/3.0@fidonet twice\n"},
      {"the forwarding table's problems",
       kForwarding,
       {{"QUORVANE.LNK", kLinks}, {"QUORVANE.FWD", "UTILS 2:5020/3 2:5020/9\nGAMES 2:5020/3\n"}},
       {"QUORVANE.FWD line 1: 2:5020/9 not in QUORVANE.LNK",
        "QUORVANE.FWD line 2: area GAMES not in QUORVANE.BBS"},
       "QUORVANE.FWD line 1: 2:5020/9 not in QUORVANE.LNK\n"
       " QUORVANE.FWD line 2: area GAMES not in QUORVANE.BBS\n"},
      {"a forwarding table without a link table",
       "",
       {{"QUORVANE.FWD", "UTILS 2:5020/3\n"}},
       {"QUORVANE.FWD line 1: 2:5020/3 not in QUORVANE.LNK"},
       "QUORVANE.FWD line 1: 2:5020/3 not in QUORVANE.LNK\n"},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.reason);
    ScopedTempTree tree;
    makeBoard(tree, c.settings);
    // These directories and the link are made for every case, though few name them, so that a path
    // is refused for where it lies and not for being absent.
    tree.makeDirectory("c/MAIL/IN");
    tree.makeDirectory("c/MAIL/OUTB.003");
    // C:\LINKED and C:\IN share no spelling, so only following the link on the host shows that
    // they are one directory.
    std::filesystem::create_directory_symlink(tree.path("c/IN"), tree.path("c/LINKED"));
    for (const auto& [name, lines] : c.tables) tree.write("c/WC/TIC/" + name, dosText(lines));
    writeTicket(tree, "A.TIC", "Area UTILS\nFile A.ZIP\nFrom 2:5020/3\nPw Secret\n");
    // Must be written before the file names are gathered, or a run that deleted the list would go
    // unnoticed.
    tree.write("c/FILES/UTILS/UTILS.BBS", "an earlier run's list");
    const std::vector<std::string> filesBefore = tree.files("c");

    const testing::ProgramResult result = testing::runProgram(tree, "c/WC/TIC");
    EXPECT_EQ(1, result.exitStatus) << result.errors;
    std::string console;
    for (const std::string& line : c.problems) console += line + "\n";
    // The whole console is compared, so a banner, a processed ticket or a password in the report
    // would fail here.
    EXPECT_EQ(dosText(console + "Please correct this problem and try again.\n"), result.console);
    EXPECT_EQ(kLogHeader + kStamp + dosText(c.log), tree.read("c/WC/TIC/QUORVANE.ERR"));
    std::vector<std::string> filesAfter = tree.files("c");
    // The error log is the one file a refused start may add. The comparison is of names, not of
    // contents.
    std::erase(filesAfter, "c/WC/TIC/QUORVANE.ERR");
    EXPECT_EQ(filesBefore, filesAfter);
    EXPECT_FALSE(tree.exists("c/OUTB/TICS"));
    EXPECT_FALSE(tree.exists("c/WC/TIC/QVWORK"));
  }
}

// The reason starts at column 19: NOTLINK.TIC has 11 characters and gets 8 spaces. The name may
// have at most 15 characters, because the subtraction is unsigned and would wrap to a huge count.
std::string asideRow(const std::string& name, const std::string& reason) {
  const std::string ticket = name + ".TIC";
  return ticket + std::string(19 - ticket.size(), ' ') + "Set aside as " + name +
         ".BAD: " + reason + "\n";
}

// UTILS is carried by 2:5020/3 alone; NODES is in no line of QUORVANE.FWD,
// so any link with its password may send it.
TEST(LinksRunTest, ATicketIsTakenFromALinkOfItsAreaWithThatLinksPassword) {
  ScopedTempTree tree;
  makeBoard(tree, kForwarding);
  tree.write("c/WC/TIC/QUORVANE.LNK", dosText(kLinks));
  tree.write("c/WC/TIC/QUORVANE.FWD", dosText("UTILS 2:5020/3\n"));
  // The lines must begin with "Area " and a name of five letters, since the loop below cuts the
  // area out by position.
  struct Sent {
    const char* name;
    const char* lines;
    const char* reason;  // empty: taken
  };
  // The expected rows are built in this order, so it must be the order in which the run takes the
  // tickets; the names stand alphabetically. Each refusal has one cause: NOTLINK has its own
  // link's right password, STRANGER sends to the area open to any link, and "Secrets" would pass
  // if only the start were compared. SECRET and Other are taken because case does not count.
  const Sent sent[] = {
      {"LINK", "Area UTILS\nFrom 2:5020/3\nPw SECRET\n", ""},
      {"NODES", "Area NODES\nFrom 2:5020/4.1\nPw Other\n", ""},
      {"NOTLINK", "Area UTILS\nFrom 2:5020/4.1\nPw other\n",
       "From 2:5020/4.1 is not a link of area UTILS"},
      {"SPELLING", "Area UTILS\nFrom 2:5020/3.0@fidonet\nPw secret\n", ""},
      {"STRANGER", "Area NODES\nFrom 1:1/1\nPw Secret\n", "sender not in QUORVANE.LNK"},
      {"WRONGPW", "Area UTILS\nFrom 2:5020/3\nPw Secrets\n", "wrong password"},
  };
  for (const Sent& ticket : sent) {
    const std::string file = std::string(ticket.name) + ".ZIP";
    writeTicket(tree, std::string(ticket.name) + ".TIC",
                "File " + file + "\nDesc A file\n" + ticket.lines);
    // The contents name their file, so a file placed under another's name would show.
    tree.write("c/IN/" + file, "bytes of " + file);
  }

  const testing::ProgramResult result = testing::runProgram(tree, "c/WC/TIC");
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  std::string rows, entries;
  for (const Sent& ticket : sent) {
    const std::string name = ticket.name;
    const std::string file = name + ".ZIP";
    // Skips the five characters of "Area " and takes the next five, UTILS or NODES.
    const std::string area = std::string(ticket.lines).substr(5, 5);
    if (std::string(ticket.reason).empty()) {
      // The size is the 9 characters of "bytes of " plus the file name: LINK.ZIP has 8, so its row
      // ends in "(17 bytes)".
      rows += name + ".TIC" + std::string(15 - name.size(), ' ') + area + "          " + file +
              std::string(16 - file.size(), ' ') + "(" + std::to_string(9 + file.size()) +
              " bytes)\n";
      const std::string placed = (area == "UTILS" ? "c/FILES/UTILS/" : "c/FILES/NODES/") + file;
      EXPECT_EQ("bytes of " + file, tree.read(placed)) << name;
    } else {
      // A refused ticket shows twice, as a row on the screen and as a stamped entry in the error
      // log, while its file stays in the inbound directory unchanged.
      rows += asideRow(name, ticket.reason);
      entries += kStamp + dosText("Ticket " + name + ".TIC set aside as " + name +
                                  ".BAD: " + ticket.reason + "\n");
      EXPECT_EQ("bytes of " + file, tree.read("c/IN/" + file)) << name;
    }
  }
  const std::string console = kBanner + kProcessingHead + dosText(rows) + kClosing;
  // Only the start is compared, up to and including kClosing; what the run prints after that is
  // not judged here.
  EXPECT_EQ(console, result.console.substr(0, console.size()));
  // Compared whole, so a taken ticket must leave no entry in the error log.
  EXPECT_EQ(kLogHeader + entries, tree.read("c/WC/TIC/QUORVANE.ERR"));
  // The passwords reach no log and no screen.
  for (const std::string& text :
       {result.console, tree.read("c/WC/TIC/QUORVANE.ERR"), tree.read("c/WC/TIC/QUORVANE.LOG")})
    EXPECT_EQ(std::string::npos, text.find("ecret")) << text;
  // Outgoing tickets get their directory, TICOUT's default.
  EXPECT_TRUE(std::filesystem::is_directory(tree.path("c/OUTB/TICS")));
}

// check goes past each mistake and names every one at its line.
TEST(LinksRunTest, CheckNamesEveryMistakeOfTheLinkSetup) {
  ScopedTempTree tree;
  // OUTBOUND is the inbound directory and TICOUT is WCDIR: two separate mistakes, so a check that
  // ended at the first would miss the second.
  makeBoard(tree, "ADDRESS=2:5020/2\nOUTBOUND=C:\\IN\nTICOUT=C:\\WC\n");
  tree.write("c/WC/TIC/QUORVANE.LNK", dosText("2:5020/3 Secret normal\n2:5020 Secret2 hold\n"));
  tree.write("c/WC/TIC/QUORVANE.PWD", dosText("2:5020/3 Secret\n"));
  tree.write("c/WC/TIC/QUORVANE.FWD", dosText("UTILS 2:5020/3 2:5020/9\n"));
  const std::vector<std::string> before = tree.files("c");

  const testing::ProgramResult check = testing::runProgram(tree, "c/WC/TIC", "quorvane", {"check"});
  EXPECT_EQ(1, check.exitStatus) << check.errors;
  EXPECT_EQ(
      "QUORVANE.CFG(4): Improper OUTBOUND variable.\n"
      "QUORVANE.CFG(5): Improper TICOUT variable.\n"
      "QUORVANE.LNK: Use QUORVANE.LNK or QUORVANE.PWD, not both.\n"
      "QUORVANE.LNK(2): bad address 2:5020\n"
      "QUORVANE.FWD(1): 2:5020/9 not in QUORVANE.LNK\n",
      check.console);
  // No file may be added at all, not even the error log that a refused start writes.
  EXPECT_EQ(before, tree.files("c"));
  EXPECT_FALSE(tree.exists("c/WC/TICS"));
}

}  // namespace
}  // namespace qv
