// Whole runs over tickets shaped as the field's TIC processors write them:
// keywords in capitals, small letters or mixed, a tab or several blanks
// after the keyword, blanks around the values. The start directory is
// C:\WC\TIC, the inbound directory C:\IN; CHECK is on, and a password table
// names the one link.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/board_files.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;
using testing::kBanner;
using testing::kClosing;
using testing::kLogHeader;
using testing::kProcessingHead;
using testing::kStamp;
using testing::ScopedTempTree;
using Files = std::vector<std::string>;

// CRC-32 of zlib and PKZIP: "123456789" gives CBF43926.
const std::string kNine = "123456789";

TEST(TicketShapesRunTest, EveryKeywordInAnyCaseAndAnyLayoutOfBlanksAndTabs) {
  struct Case {
    const char* shape;
    std::string ticket;  // "\n" lines; the file ONE.ZIP holds kNine
    std::string desc;    // the list line's description; unused when set aside
    std::string reason;  // why the ticket is set aside; empty: it is taken
  };
  const std::string sender = "From 1:2/3\nPw Secret\n";
  const Case cases[] = {
      {"as the reader always took it", "Area NET_A\nFile ONE.ZIP\nDesc One\n" + sender, "One", ""},
      {"capitals",
       "AREA NET_A\nFILE ONE.ZIP\nDESC One\nFROM 1:2/3\nPW Secret\nSIZE 9\nCRC CBF43926\n", "One",
       ""},
      {"small letters",
       "area net_a\nfile one.zip\ndesc One\nfrom 1:2/3\npw Secret\nsize 9\ncrc cbf43926\n", "One",
       ""},
      {"mixed", "aReA NET_A\nFiLe ONE.ZIP\ndEsC One\nfRoM 1:2/3\npW Secret\nsIzE 9\ncRc CBF43926\n",
       "One", ""},
      {"a tab after each keyword",
       "Area\tNET_A\nFile\tONE.ZIP\nDesc\tOne\nFrom\t1:2/3\nPw\tSecret\nSize\t9\nCrc\tCBF43926\n",
       "One", ""},
      {"several blanks after each keyword",
       "Area   NET_A\nFile   ONE.ZIP\nDesc One\nFrom   1:2/3\nPw   Secret\nSize   9\nCrc   "
       "CBF43926\n",
       "One", ""},
      {"blanks and tabs around the values",
       "Area NET_A \nFile  ONE.ZIP\t\nDesc One\nFrom \t1:2/3 \nPw Secret  \nSize 9 \nCrc "
       "CBF43926\t\n",
       "One", ""},
      {"a description keeps the bytes after its separator, trailing blanks too",
       "Area NET_A\nFile ONE.ZIP\nDesc  Two blanks and three   \n" + sender,
       " Two blanks and three   ", ""},
      {"a damaged file under a Crc line in capitals",
       "Area NET_A\nFile ONE.ZIP\nDesc One\nCRC CBF43927\n" + sender, "",
       "File CRC-32 differs from the ticket"},
      {"a wrong password in another layout", "AREA NET_A\nFILE ONE.ZIP\nFROM 1:2/3\nPW\tWrong \n",
       "", "wrong password"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    ScopedTempTree tree;
    testing::writeBoardFiles(tree, {.start = "c/WC/TIC",
                                    .settings = "INBOUND=C:\\IN\nWCDIR=C:\\WC\nCHECK=YES\n",
                                    .areaTable = "NET_A   Area_A     C:\\FILES\\A\\  12\n",
                                    .directories = {"c/FILES/A", "c/IN"}});
    tree.write("c/WC/TIC/QUORVANE.PWD", dosText("1:2/3 SECRET\n"));
    testing::writeTicket(tree, "T.TIC", c.ticket);
    tree.write("c/IN/ONE.ZIP", kNine);
    const testing::ProgramResult result = testing::runProgram(tree, "c/WC/TIC");
    EXPECT_EQ(0, result.exitStatus) << result.errors;
    const bool taken = c.reason.empty();
    const std::string row = taken ? testing::ticketRow("T.TIC", "NET_A", "ONE.ZIP", " (9 bytes)")
                                  : testing::setAsideRow("T.TIC", c.reason);
    const std::string console = kBanner + kProcessingHead + row + kClosing;
    EXPECT_EQ(console, testing::consoleUpTo(result, console));
    if (taken) {
      EXPECT_EQ(kLogHeader, tree.read("c/WC/TIC/QUORVANE.ERR"));
      EXPECT_EQ(kNine, tree.read("c/FILES/A/ONE.ZIP"));
      EXPECT_EQ(dosText("ONE.ZIP      " + c.desc + "\n"), tree.read("c/FILES/A/NET_A.BBS"));
      EXPECT_EQ(Files{}, tree.files("c/IN"));
    } else {
      EXPECT_EQ(
          kLogHeader + kStamp + dosText("Ticket T.TIC set aside as T.BAD: " + c.reason + "\n"),
          tree.read("c/WC/TIC/QUORVANE.ERR"));
      EXPECT_EQ((Files{"c/IN/ONE.ZIP", "c/IN/T.BAD"}), tree.files("c/IN"));
      EXPECT_EQ(Files{}, tree.files("c/FILES"));
    }
  }
}

}  // namespace
}  // namespace qv
