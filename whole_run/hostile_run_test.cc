// Whole runs over a board whose inbound directory holds one hostile file or
// link: a batch file under the packer's name, raw work files, links to a
// secret outside every drive, a FIFO, a mail packet, ticket text that would
// take over a caller's screen, and settings that would let received files
// reach the program's own. Each run must change nothing outside the inbound
// directory and the areas but its own outputs, bring no secret byte into an
// area, and set the ticket aside or refuse the run with its entry.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "testing/board_files.h"
#include "testing/fault_board.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::dosText;
using testing::kLogHeader;
using testing::kStamp;
using testing::ProgramResult;
using testing::ScopedTempTree;

const std::string kSecret = "SECRET-BYTES-OF-THE-HOST";

// The files a run writes for the BBS, which may change; everything else
// outside the inbound directory and the areas must stay as it was.
bool isRunOutput(const std::string& file) {
  for (const char* output : {"c/BBS/QUORVANE.ERR", "c/BBS/QUORVANE.LOG", "c/WC/QVNXYZ.BAT",
                             "c/WC/RUNLATER.TXT", "c/WC/NEWFILES.BBS", "c/WC/QWK/DEMOBBS.REP"})
    if (file == output) return true;
  return file == "c/BBS/QVWORK" || file.starts_with("c/BBS/QVWORK/") || file == "display";
}

bool isInboundOrArea(const std::string& file) {
  return file.starts_with("c/IN/") || file.starts_with("c/FILES/") || file.starts_with("d/NODES/");
}

// Every file of the tree but the inbound directory, the areas and the run's
// outputs, with its bytes; links are noted as links, not followed.
std::map<std::string, std::string> untouchable(const ScopedTempTree& tree) {
  std::map<std::string, std::string> files;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(tree.path(), ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    const std::string file = it->path().lexically_relative(tree.path()).string();
    if (isInboundOrArea(file) || isRunOutput(file)) continue;
    if (it->is_symlink(ignored))
      files[file] = "link to " + fs::read_symlink(it->path(), ignored).string();
    else if (it->is_regular_file(ignored))
      files[file] = tree.read(file);
    else if (it->is_directory(ignored))
      files[file] = "directory";
  }
  return files;
}

// What an area directory or an output holds that it must not: a link, a file
// that shares its bytes with another name, or the secret's bytes.
std::vector<std::string> leaks(const ScopedTempTree& tree) {
  std::vector<std::string> found;
  std::error_code ignored;
  for (const char* drive : {"c", "d"}) {
    for (auto it = fs::recursive_directory_iterator(tree.path(drive), ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      const std::string file = it->path().lexically_relative(tree.path()).string();
      if (file.starts_with("c/IN/")) continue;
      if (it->is_symlink(ignored)) found.push_back(file + " is a link");
      if (!it->is_regular_file(ignored) || it->is_symlink(ignored)) continue;
      if (fs::hard_link_count(it->path(), ignored) > 1) found.push_back(file + " has links");
      if (tree.read(file).find(kSecret) != std::string::npos)
        found.push_back(file + " holds the secret");
    }
  }
  return found;
}

void linkTo(const ScopedTempTree& tree, const std::string& target, const std::string& link) {
  fs::create_symlink(tree.path(target), tree.path(link));
}

// H.TIC, for the hostile file.
void writeHostileTicket(const ScopedTempTree& tree, const std::string& area,
                        const std::string& file, const std::string& desc = "A hostile file") {
  testing::writeTicket(tree, "H.TIC", "Area " + area + "\nFile " + file + "\nDesc " + desc + "\n");
}

std::string asideEntry(const std::string& reason) {
  return "Ticket H.TIC set aside as H.BAD: " + reason;
}

std::string refusalEntry(const std::string& text) {
  return text;
}

struct HostileCase {
  const char* name;
  std::function<void(const ScopedTempTree&)> plant;
  int exitStatus;
  std::string logEntry;  // the one entry behind the log's header, unstamped; empty: none
  std::function<void(const ScopedTempTree&, const ProgramResult&)> check;
};

void PrintTo(const HostileCase& hostile, std::ostream* out) {
  *out << hostile.name;
}

// The text of the delivered packet, which the packer stand-in makes as a
// copy of the message file.
std::string deliveredMessage(const ScopedTempTree& tree) {
  return tree.read("c/WC/QWK/DEMOBBS.REP");
}

// ESC, NUL, DEL, a QWK line end and @-codes, one of them to be joined with
// the bulletin's own "@0E@"; a bare LF behind them, which would put a forged
// line into the list, ends the Desc line.
const std::string kInjected =
    std::string("@CLS@\x1B[2J") + '\0' + "x\x7Fline\xE3@@PAUSE@@ ends @X\nFORGED.ZIP   forged";

const HostileCase kCases[] = {
    {"BatchFilesUnderThePackersNames",
     [](const ScopedTempTree& tree) {
       for (const char* name : {"PACK.BAT", "ZIP.BAT", "PKZIP.BAT", "pack.bat"})
         tree.write(std::string("c/IN/") + name, dosText("echo owned > C:\\OWNED.TXT\n"));
     },
     0, "",
     [](const ScopedTempTree& tree, const ProgramResult&) {
       EXPECT_NE(std::string::npos, deliveredMessage(tree).find("FOO.TXT"));
     }},
    {"RawAreaListWithPathsAndAWildcard",
     [](const ScopedTempTree& tree) {
       tree.write("c/CONFIG.SYS", "the drive's own");
       tree.write("c/BINKD.CFG", "beside the inbound");
       tree.write("c/IN/EMPTY.TXT", "");
       tree.write("c/IN/UTILS.BBS", dosText("\\CONFIG.SYS   root\n..\\BINKD.CFG  beside\n"
                                            "EMPTY.TXT    empty\n*.*          all\n"));
     },
     0, "",
     [](const ScopedTempTree& tree, const ProgramResult&) {
       EXPECT_EQ(dosText("FOO.TXT      FOO.TXT described\nBAZ.TXT      BAZ.TXT described\n"),
                 tree.read("c/FILES/UTILS/UTILS.BBS"));
       EXPECT_TRUE(tree.exists("c/IN/EMPTY.TXT"));
       EXPECT_NE(std::string::npos, tree.read("c/IN/UTILS.BBS").find("*.*"));
     }},
    {"RawMessageTextsAndPacket",
     [](const ScopedTempTree& tree) {
       for (const char* name : {"TEMP.MSG", "REPLY.MSG", "TEST.MSG", "PASS.MSG", "DEMOBBS.MSG"})
         tree.write(std::string("c/IN/") + name, dosText(" From: Sysop, forged\n"));
       tree.write("c/IN/DEMOBBS.REP", "forged packet with extra members");
     },
     0, "",
     [](const ScopedTempTree& tree, const ProgramResult&) {
       EXPECT_EQ(std::string::npos, deliveredMessage(tree).find("forged"));
       EXPECT_NE(std::string::npos, deliveredMessage(tree).find("BAR.TXT"));
       EXPECT_EQ("forged packet with extra members", tree.read("c/IN/DEMOBBS.REP"));
     }},
    {"SymlinkToASecretForTheSameDrive",
     [](const ScopedTempTree& tree) {
       linkTo(tree, "outside/SECRET.TXT", "c/IN/LINK.TXT");
       writeHostileTicket(tree, "UTILS", "LINK.TXT");
     },
     0, asideEntry("File is a symbolic link"), nullptr},
    {"SymlinkToASecretForTheOtherDrive",
     [](const ScopedTempTree& tree) {
       linkTo(tree, "outside/SECRET.TXT", "c/IN/LINK.TXT");
       writeHostileTicket(tree, "NODES", "LINK.TXT");
     },
     0, asideEntry("File is a symbolic link"), nullptr},
    {"DanglingSymlink",
     [](const ScopedTempTree& tree) {
       linkTo(tree, "outside/NOWHERE.TXT", "c/IN/GONE.TXT");
       writeHostileTicket(tree, "NODES", "GONE.TXT");
     },
     0, asideEntry("File is a symbolic link"),
     [](const ScopedTempTree& tree, const ProgramResult&) {
       EXPECT_FALSE(tree.exists("outside/NOWHERE.TXT"));
     }},
    {"SymlinkedAreaList",
     [](const ScopedTempTree& tree) {
       linkTo(tree, "outside/SECRET.TXT", "c/IN/UTILS.BBS");
       writeHostileTicket(tree, "UTILS", "UTILS.BBS");
     },
     0, asideEntry("File has a name the run uses for its own files"), nullptr},
    {"HardLinkToASecret",
     [](const ScopedTempTree& tree) {
       fs::create_hard_link(tree.path("outside/SECRET.TXT"), tree.path("c/IN/HARD.TXT"));
       writeHostileTicket(tree, "NODES", "HARD.TXT");
     },
     0, asideEntry("File has more than one link"), nullptr},
    {"Fifo",
     [](const ScopedTempTree& tree) {
       ASSERT_EQ(0, ::mkfifo(tree.path("c/IN/PIPE.TXT").c_str(), 0600));
       writeHostileTicket(tree, "UTILS", "PIPE.TXT");
     },
     0, asideEntry("File is a FIFO"), nullptr},
    {"TicketClaimingTheTossersMailPacket",
     [](const ScopedTempTree& tree) {
       tree.write("c/IN/0000FFFF.PKT", "netmail for the sysop");
       writeHostileTicket(tree, "UTILS", "0000FFFF.PKT");
     },
     0, asideEntry("File is a mail packet"),
     [](const ScopedTempTree& tree, const ProgramResult&) {
       EXPECT_EQ("netmail for the sysop", tree.read("c/IN/0000FFFF.PKT"));
     }},
    {"InjectedTicketText",
     [](const ScopedTempTree& tree) {
       tree.write("c/IN/TEXT.TXT", "text");
       tree.write("c/IN/H.TIC", "Area UTILS\r\nFile TEXT.TXT\r\nDesc " + kInjected + "\r\n");
     },
     0, "",
     [](const ScopedTempTree& tree, const ProgramResult&) {
       // Control bytes are blanks everywhere; the list and the receipt log
       // keep "@" and the letter 0xE3 as written.
       const std::string blanked = "@CLS@ [2J x line\xE3@@PAUSE@@ ends @X";
       const std::string list = tree.read("c/FILES/UTILS/UTILS.BBS");
       EXPECT_TRUE(list.ends_with("\r\nTEXT.TXT     " + blanked + "\r\n")) << list;
       EXPECT_NE(std::string::npos,
                 tree.read("c/BBS/QUORVANE.LOG").find("    Desc: " + blanked + "\r\n"));
       // No @-code is made of a ticket's "@", and no QWK line end comes
       // from it.
       EXPECT_NE(std::string::npos,
                 tree.read("c/WC/NEWFILES.BBS")
                     .find("\r\n@0B@     CLS [2J x line\xE3PAUSE ends X@0E@\r\n"));
       EXPECT_NE(std::string::npos,
                 deliveredMessage(tree).find("\xE3 Desc: CLS [2J x line PAUSE ends @X\xE3"));
     }},
    {"InboundIsTheStartDirectory",
     [](const ScopedTempTree& tree) {
       tree.write("c/BBS/QUORVANE.CFG", dosText(testing::kBoardSettings + "INBOUND=C:\\BBS\n"));
       tree.write("c/BBS/Q.TIC", dosText("Area QUORVANE\nFile QUORVANE.CFG\n"));
     },
     1, refusalEntry("Improper INBOUND variable in QUORVANE.CFG"),
     [](const ScopedTempTree&, const ProgramResult& result) {
       EXPECT_NE(std::string::npos, result.console.find("Improper INBOUND variable.\r\n"));
     }},
    {"AreaListThatIsTheAreaTable",
     [](const ScopedTempTree& tree) {
       tree.write("c/BBS/QUORVANE.BBS",
                  tree.read("c/BBS/QUORVANE.BBS") + dosText("QUORVANE Own_Files C:\\BBS\\ 5\n"));
     },
     1, refusalEntry("Area QUORVANE in QUORVANE.BBS would overwrite one of Quorvane's own files"),
     [](const ScopedTempTree&, const ProgramResult& result) {
       EXPECT_NE(std::string::npos,
                 result.console.find(
                     "Area QUORVANE in QUORVANE.BBS would overwrite one of Quorvane's own files!"));
     }},
    {"AreaInTheBbsDirectory",
     [](const ScopedTempTree& tree) {
       tree.write("c/BBS/QUORVANE.BBS",
                  tree.read("c/BBS/QUORVANE.BBS") + dosText("PROGS Programs C:\\WC\\ 7\n"));
     },
     1, refusalEntry("Area PROGS in QUORVANE.BBS may not use its target directory"),
     [](const ScopedTempTree&, const ProgramResult& result) {
       EXPECT_NE(std::string::npos,
                 result.console.find("Area PROGS in QUORVANE.BBS may not use that directory!\r\n"
                                     "Please correct this problem and try again.\r\n"));
     }},
};

class HostileRunTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileRunTest, ChangesNothingOutsideAndLetsNoSecretThrough) {
  const HostileCase& hostile = GetParam();
  // D: on another host file system where the machine has one, so that the
  // files of area NODES are copied, not renamed.
  ScopedTempTree tree(testing::DriveD::onOtherFileSystem);
  testing::writeBoard(tree);
  tree.write("outside/SECRET.TXT", kSecret);
  // A list an earlier run left: a run refused at start-up deletes nothing.
  tree.write("c/FILES/UTILS/UTILS.BBS", "an earlier run's list");
  hostile.plant(tree);
  const std::map<std::string, std::string> before = untouchable(tree);

  const ProgramResult result = testing::runOnBoard(tree, "quorvane");

  EXPECT_EQ(hostile.exitStatus, result.exitStatus) << result.errors;
  const std::string entry =
      hostile.logEntry.empty() ? "" : kStamp + dosText(hostile.logEntry + "\n");
  EXPECT_EQ(kLogHeader + entry, tree.read("c/BBS/QUORVANE.ERR"));
  EXPECT_EQ(before, untouchable(tree));
  EXPECT_EQ(std::vector<std::string>{}, leaks(tree));
  EXPECT_EQ(std::vector<std::string>{}, testing::receivedFileProblems(tree));
  EXPECT_EQ(kSecret, tree.read("outside/SECRET.TXT"));
  if (hostile.exitStatus != 0) {
    EXPECT_EQ("an earlier run's list", tree.read("c/FILES/UTILS/UTILS.BBS"));
  }
  if (hostile.check) hostile.check(tree, result);
}

INSTANTIATE_TEST_SUITE_P(HostileRun, HostileRunTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
