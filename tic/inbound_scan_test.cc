// The inbound scan in this process: the work files that a whole run deletes
// at its end (TEMP.MSG, PASS.MSG in the work directory, the tickets' work
// names in the inbound directory) and the set-aside rules, on a temporary
// tree with the start directory C:\BBS and the inbound directory D:\IN.
#include "tic/inbound_scan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board/area_walk.h"
#include "core/exit_status.h"
#include "core/work_directory.h"
#include "platform/primitives.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;
using Files = std::vector<std::string>;

using testing::kStamp;

// Fixture on a temporary tree whose c/ and d/ directories stand for drives C: and D:. A test lays
// out tickets and received files, calls scan() once or more, and then compares directory listings,
// work files and the error log byte for byte. The CheckedFiles that scanInbound returns are
// dropped, so what is checked here is what the scan leaves on disk.
class InboundScanTest : public testing::PlatformTest {
 protected:
  // The order matters: the start directory must be BBS before the context is recorded, and
  // prepareWorkDirectory works from that context. The tests then look for the work files under
  // c/BBS/QVWORK and the error log in c/BBS.
  void SetUp() override {
    testing::PlatformTest::SetUp();
    restartIn("BBS");
    context_ = recordRunContext();
    prepareWorkDirectory(context_);
    // Two areas with a directory and a number, and PASSED with a P in the last column: its tickets
    // give a line in PASS.MSG and no entry in TEMP.MSG. The underscores of the second column come
    // out as blanks, so Net_A_Files is announced as [Net A Files]. None of the area directories is
    // made here, since the scan checks and lists files without placing them.
    tree_.write("c/BBS/QUORVANE.BBS", dosText("; test areas\n"
                                              "NET_A Net_A_Files C:\\FILES\\A\\ 12\n"
                                              "\n"
                                              "NET_B Net_B_Files C:\\FILES\\B\\ 13\n"
                                              "PASSED Passed_On D:\\PASS\\ P\n"));
    tree_.makeDirectory("d/IN");
    settings_.INBOUND = "D:\\IN";
    settings_.REPORT = "C:\\BBS\\QUORVANE.LOG";
  }
  // Takes lines ending in \n and writes them as DOS text, so expected contents that pass through
  // dosText too compare equal down to the line ends.
  void writeTicket(const std::string& name, const std::string& lines) {
    tree_.write("d/IN/" + name, dosText(lines));
  }
  // The table as the start-up check hands it on, read as the test left it.
  void scan() {
    // Built anew from QUORVANE.BBS on each call. Without forwarding the passwords come from
    // QUORVANE.PWD if the test wrote one; otherwise no sender is checked.
    AreaTable areas;
    forEachArea(context_, [&](const AreaEntry& area) { areas.add(area); });
    scanInbound(context_, settings_, areas, std::nullopt);
  }
  std::string inbound(const std::string& name) { return tree_.read("d/IN/" + name); }
  std::string work(const std::string& name) { return tree_.read("c/BBS/QVWORK/" + name); }
  std::string errorLog() { return tree_.read("c/BBS/QUORVANE.ERR"); }

  RunContext context_;
  // A test that needs another setting changes it before scan(), which passes this object on as it
  // then stands.
  Settings settings_;
};

// Five tickets for five outcomes: a received file, one not there yet, a passthrough area, an empty
// file and an unknown area. The listings at the end prove as much by what they lack as by what
// they hold.
TEST_F(InboundScanTest, ListsMessagesAndWorkNamesOfEveryTicket) {
  // The lower-case area and file name must still find NET_A and FILE1.ZIP. The lists show them in
  // upper case, while the renamed ticket keeps its text as it was sent.
  writeTicket("A1.TIC", "Area net_a\nFile file1.zip\nDesc First\n");
  writeTicket("A2.TIC", "Area NET_B\nFile MISSING.ZIP\nDesc Second\n");
  writeTicket("A3.TIC", "Area PASSED\nFile PASS.ZIP\nDesc Passed on\n");
  writeTicket("A4.TIC", "Area NET_A\nFile EMPTY.ZIP\nDesc Fourth\n");
  writeTicket("A5.TIC", "Area UN_KNOWN\nFile X.ZIP\nDesc Fifth\n");
  tree_.write("d/IN/FILE1.ZIP", "0123456789");
  tree_.write("d/IN/PASS.ZIP", "pass");
  // An empty file counts as not received: it is reported that way in TEMP.MSG and is gone from the
  // listing of the inbound directory afterwards.
  tree_.write("d/IN/EMPTY.ZIP", "");
  tree_.write("d/IN/X.ZIP", "x");
  scan();
  EXPECT_EQ("C:\\BBS", currentDirectory());  // the start, as the scan found it
  // A ticket that was taken ends in .QVN and one set aside in .BAD. X.ZIP stays although its
  // ticket was refused.
  EXPECT_EQ((Files{"d/IN/A1.QVN", "d/IN/A2.QVN", "d/IN/A3.QVN", "d/IN/A4.QVN", "d/IN/A5.BAD",
                   "d/IN/FILE1.ZIP", "d/IN/PASS.ZIP", "d/IN/X.ZIP"}),
            tree_.files("d/IN"));
  EXPECT_EQ(
      (Files{"c/BBS/QVWORK/NET_A.BBS", "c/BBS/QVWORK/NET_B.BBS", "c/BBS/QVWORK/PASS.MSG",
             "c/BBS/QVWORK/PASSED.BBS", "c/BBS/QVWORK/QUORVANE.ENT", "c/BBS/QVWORK/TEMP.MSG"}),
      tree_.files("c/BBS/QVWORK"));
  EXPECT_EQ(dosText("Area net_a\nFile file1.zip\nDesc First\n"), inbound("A1.QVN"));
  // The name is padded to 12 characters and followed by a blank, so FILE1.ZIP with its 9
  // characters gets 4 blanks and the description starts in column 14. Lines follow the order of
  // the tickets, here A1 and then A4.
  EXPECT_EQ(dosText("FILE1.ZIP    First\n"
                    "EMPTY.ZIP    Fourth\n"),
            work("NET_A.BBS"));
  EXPECT_EQ(dosText("MISSING.ZIP  Second\n"), work("NET_B.BBS"));
  EXPECT_EQ(dosText("PASS.ZIP     Passed on\n"), work("PASSED.BBS"));
  EXPECT_EQ(dosText("Passthrough file ;PASS.ZIP received in area PASSED\n"), work("PASS.MSG"));
  // An empty line separates entries but does not precede the first. The passthrough ticket A3 lies
  // between the entries for A2 and A4 and adds neither text nor a second empty line.
  EXPECT_EQ(dosText(" Area: NET_A [Net A Files]\n"
                    " File: FILE1.ZIP (10 bytes)\n"
                    " Desc: First\n"
                    "\n"
                    " Area: NET_B [Net B Files]\n"
                    " File: MISSING.ZIP (File not yet received.)\n"
                    " Desc: Second\n"
                    "\n"
                    " Area: NET_A [Net A Files]\n"
                    " File: EMPTY.ZIP (File not yet received.)\n"
                    " Desc: Fourth\n"),
            work("TEMP.MSG"));
  EXPECT_EQ(
      std::string(kStamp) +
          dosText("Ticket A5.TIC set aside as A5.BAD: Area UN_KNOWN is not in QUORVANE.BBS\n"),
      errorLog());
}

// A receipt log that is the work directory's TEMP.MSG gets both kinds of
// entry whole, in the order written, as it does when each write opens it.
TEST_F(InboundScanTest, AReceiptLogThatIsTheMessageTextGetsEveryEntryWhole) {
  // Both writers now append to one file. If either kept its own position or held text back,
  // entries would overwrite each other or come out of order.
  settings_.REPORT = "C:\\BBS\\QVWORK\\TEMP.MSG";
  writeTicket("A.TIC", "Area NET_A\nFile A.ZIP\nDesc First\n");
  writeTicket("B.TIC", "Area NET_A\nFile B.ZIP\nDesc Second\n");
  scan();
  const std::string text = work("TEMP.MSG");
  const std::string receiptA = "    File: A.ZIP (File not yet received.)\r\n    Desc: First\r\n";
  // Differs from the receipt only in its indent, one blank instead of four. It still cannot match
  // inside receiptA: after the first line break it needs one blank and then "Desc", where the
  // receipt has four blanks.
  const std::string entryA = " File: A.ZIP (File not yet received.)\r\n Desc: First\r\n";
  const std::string receiptB = "    File: B.ZIP (File not yet received.)\r\n    Desc: Second\r\n";
  const std::string entryB = " File: B.ZIP (File not yet received.)\r\n Desc: Second\r\n";
  ASSERT_NE(std::string::npos, text.find(receiptA)) << text;
  // The offsets must rise from receipt to entry and from ticket A to ticket B, which shows that
  // both texts of one ticket are written before those of the next.
  EXPECT_LT(text.find(receiptA), text.find(entryA)) << text;
  EXPECT_LT(text.find(entryA), text.find(receiptB)) << text;
  EXPECT_LT(text.find(receiptB), text.find(entryB)) << text;
}

// A ticket that is a link is no ticket; one with a second name is set aside
// unread, and the run goes on.
TEST_F(InboundScanTest, TicketsThatAreLinksAreNeverRead) {
  // The text is a valid ticket for a known area, so the link rules alone keep it out. Had either
  // link been read, S.ZIP would stand in NET_A.BBS beside OK.ZIP.
  tree_.write("outside/SECRET", dosText("Area NET_A\nFile S.ZIP\nDesc secret\n"));
  std::filesystem::create_symlink(tree_.path("outside/SECRET"), tree_.path("d/IN/LINK.TIC"));
  std::filesystem::create_hard_link(tree_.path("outside/SECRET"), tree_.path("d/IN/HARD.TIC"));
  writeTicket("OK.TIC", "Area NET_A\nFile OK.ZIP\nDesc fine\n");
  scan();
  EXPECT_EQ(dosText("OK.ZIP       fine\n"), work("NET_A.BBS"));
  // Only the hard link is reported. The symbolic link is passed over without a word and keeps its
  // name, while HARD.TIC is renamed, which changes that one name and not the text it shares with
  // SECRET.
  EXPECT_EQ(std::string(kStamp) +
                dosText("Ticket HARD.TIC set aside as HARD.BAD: Ticket has more than one link\n"),
            errorLog());
  EXPECT_TRUE(std::filesystem::is_symlink(tree_.path("d/IN/LINK.TIC")));
  EXPECT_EQ(dosText("Area NET_A\nFile S.ZIP\nDesc secret\n"), tree_.read("outside/SECRET"));
}

TEST_F(InboundScanTest, TwelveCharacterFileNameKeepsTheSpaceBeforeTheDescription) {
  // ABCDEFGH.ZIP is 8 + 1 + 3 = 12 characters, the longest DOS name, and fills the column
  // completely. The blank must come from the separator, not from the padding.
  writeTicket("A.TIC", "Area NET_A\nFile ABCDEFGH.ZIP\nDesc Thirteen wide\n");
  scan();
  EXPECT_EQ(dosText("ABCDEFGH.ZIP Thirteen wide\n"), work("NET_A.BBS"));
}

// firstOfRun belongs to the first ticket processed: a set-aside ticket
// before it changes nothing.
TEST_F(InboundScanTest, SetAsideFirstTicketLeavesFirstOfRunToTheNext) {
  // The first ticket processed replaces this leftover. Had the refused A.TIC used up firstOfRun,
  // the old line would still stand ahead of B's.
  tree_.write("c/BBS/QVWORK/PASS.MSG", dosText("left by a failed run\n"));
  writeTicket("A.TIC", "File NOAREA.ZIP\n");
  writeTicket("B.TIC", "Area PASSED\nFile P.ZIP\n");
  writeTicket("C.TIC", "Area NET_A\nFile C.ZIP\nDesc Third\n");
  scan();
  EXPECT_EQ(dosText("Passthrough file ;P.ZIP received in area PASSED\n"), work("PASS.MSG"));
  // After the passthrough first ticket the entry begins with its empty line.
  EXPECT_EQ(dosText("\n Area: NET_A [Net A Files]\n File: C.ZIP (File not yet received.)\n"
                    " Desc: Third\n"),
            work("TEMP.MSG"));
  EXPECT_EQ(dosText("File NOAREA.ZIP\n"), inbound("A.BAD"));
  EXPECT_EQ(std::string(kStamp) + dosText("Ticket A.TIC set aside as A.BAD: no Area line\n"),
            errorLog());
}

// Counterpart of the test above: here the refused ticket is followed directly by one with an
// entry, which therefore begins TEMP.MSG without an empty line.
TEST_F(InboundScanTest, SetAsideTicketFirstOfRunStillStartsTempMsg) {
  writeTicket("A.TIC", "Area NET_A\n");
  writeTicket("B.TIC", "Area NET_A\nFile B.ZIP\nDesc Second\n");
  scan();
  EXPECT_EQ(dosText(" Area: NET_A [Net A Files]\n File: B.ZIP (File not yet received.)\n"
                    " Desc: Second\n"),
            work("TEMP.MSG"));
}

// A ticket for an area the table lacks is set aside: after a wrong
// password, before anything of its file is looked at, and never held. Its
// file stays; nothing of it is listed, logged or announced.
TEST_F(InboundScanTest, UnknownAreaIsSetAsideAfterThePasswordBeforeTheFile) {
  tree_.write("c/BBS/QUORVANE.PWD", dosText("1:234/5 SECRET\n"));
  // With holding switched on, a ticket whose file is late could be held. D.TIC names a file that
  // is not there, so the absence of QUORVANE.HLD at the end proves that the area check comes
  // first.
  settings_.HOLD = "3";
  const std::string link = "From 1:234/5\nPw SECRET\n";
  writeTicket("A.TIC", "Area OTHER\nFile O.ZIP\n" + link);
  // Wrong in two ways, area and password. The log must name the password, so that a sender who
  // fails the check learns nothing about the table from the reason.
  writeTicket("B.TIC", "Area OTHER\nFile O.ZIP\nFrom 1:234/5\nPw guessed\n");
  // The log shows this area as OTHER_AR: in upper case and cut to 8 characters. Its file is a
  // symbolic link, which would be a reason of its own if the file were looked at before the area.
  writeTicket("C.TIC", "Area other_area_long\nFile LINK.ZIP\n" + link);
  writeTicket("D.TIC", "Area OTHER\nFile LATE.ZIP\n" + link);
  writeTicket("E.TIC", "Area NET_A\nFile E.ZIP\nDesc Known\n" + link);
  tree_.write("d/IN/O.ZIP", "o");
  tree_.write("d/IN/E.ZIP", "e");
  ASSERT_EQ(0, ::symlink("O.ZIP", tree_.path("d/IN/LINK.ZIP").c_str()));
  scan();
  EXPECT_EQ((Files{"d/IN/A.BAD", "d/IN/B.BAD", "d/IN/C.BAD", "d/IN/D.BAD", "d/IN/E.QVN",
                   "d/IN/E.ZIP", "d/IN/LINK.ZIP", "d/IN/O.ZIP"}),
            tree_.files("d/IN"));
  const std::string notInTable = " is not in QUORVANE.BBS\n";
  EXPECT_EQ(kStamp + dosText("Ticket A.TIC set aside as A.BAD: Area OTHER" + notInTable) + kStamp +
                dosText("Ticket B.TIC set aside as B.BAD: wrong password\n") + kStamp +
                dosText("Ticket C.TIC set aside as C.BAD: Area OTHER_AR" + notInTable) + kStamp +
                dosText("Ticket D.TIC set aside as D.BAD: Area OTHER" + notInTable),
            errorLog());
  EXPECT_EQ((Files{"c/BBS/QVWORK/NET_A.BBS", "c/BBS/QVWORK/QUORVANE.ENT", "c/BBS/QVWORK/TEMP.MSG"}),
            tree_.files("c/BBS/QVWORK"));
  EXPECT_EQ(dosText(" Area: NET_A [Net A Files]\n File: E.ZIP (1 bytes)\n Desc: Known\n"),
            work("TEMP.MSG"));
  const std::string receipts = tree_.read("c/BBS/QUORVANE.LOG");
  const std::string entry = "    Received file in Area ";
  // The first and last positions are equal when the text occurs once, but also when it is missing
  // altogether, as both are then npos. The next check, which must find the text, rules that out.
  EXPECT_EQ(receipts.find(entry), receipts.rfind(entry)) << receipts;
  EXPECT_NE(std::string::npos, receipts.find(entry + "NET_A [Net A Files]")) << receipts;
  EXPECT_FALSE(tree_.exists("c/BBS/QUORVANE.HLD"));
}

// B lacks a description and C an area. Fields kept from the ticket before would give B.ZIP the
// text "Has one" and let C pass as a ticket for NET_B.
TEST_F(InboundScanTest, NoFieldIsCarriedOverFromTheTicketBefore) {
  writeTicket("A.TIC", "Area NET_A\nFile A.ZIP\nDesc Has one\n");
  writeTicket("B.TIC", "Area NET_B\nFile B.ZIP\n");
  writeTicket("C.TIC", "File C.ZIP\nDesc No area\n");
  scan();
  // The 5 characters of B.ZIP, 7 blanks of padding and the separating blank: a missing description
  // leaves the line ending in blanks.
  EXPECT_EQ(dosText("B.ZIP        \n"), work("NET_B.BBS"));
  EXPECT_EQ(dosText("A.ZIP        Has one\n"), work("NET_A.BBS"));
  EXPECT_TRUE(tree_.exists("d/IN/C.BAD"));
}

// A .QVN name is reused at once, in contrast to the .BAD names below, where an earlier file with
// content is kept.
TEST_F(InboundScanTest, WorkFileOfAFailedRunIsReplaced) {
  tree_.write("d/IN/A.QVN", "left by a failed run");
  writeTicket("A.TIC", "Area NET_A\nFile A.ZIP\n");
  scan();
  EXPECT_EQ(dosText("Area NET_A\nFile A.ZIP\n"), inbound("A.QVN"));
}

// Names are tried in the order .BAD, .B01, .B02 and so on. A.TIC finds the first two taken and
// becomes A.B02, while the empty B.BAD gives way to B.TIC.
TEST_F(InboundScanTest, EarlierSetAsideTicketsAreKept) {
  tree_.write("d/IN/A.BAD", "an earlier bad A.TIC");
  tree_.write("d/IN/A.B01", "and another");
  tree_.write("d/IN/B.BAD", "");  // holds nothing worth keeping
  writeTicket("A.TIC", "Area NET_A\n");
  writeTicket("B.TIC", "Area NET_A\n");
  scan();
  EXPECT_EQ("an earlier bad A.TIC", inbound("A.BAD"));
  EXPECT_EQ("and another", inbound("A.B01"));
  EXPECT_EQ(dosText("Area NET_A\n"), inbound("A.B02"));
  EXPECT_EQ(dosText("Area NET_A\n"), inbound("B.BAD"));
  EXPECT_EQ(std::string(kStamp) + dosText("Ticket A.TIC set aside as A.B02: no File line\n") +
                kStamp + dosText("Ticket B.TIC set aside as B.BAD: no File line\n"),
            errorLog());
}

TEST_F(InboundScanTest, TicketKeepsItsNameWhenEveryAsideNameIsTaken) {
  tree_.write("d/IN/A.BAD", "taken");
  for (int number = 1; number <= 99; ++number) {
    // Two digits with a leading zero, so 7 gives "07" and the names run from A.B01 to A.B99. The
    // casts are needed because a braced list accepts no narrowing from int to char.
    const std::string digits = {char('0' + number / 10), char('0' + number % 10)};
    tree_.write("d/IN/A.B" + digits, "taken");
  }
  writeTicket("A.TIC", "Area NET_A\n");
  scan();
  EXPECT_EQ(dosText("Area NET_A\n"), inbound("A.TIC"));
  // A.BAD, the 99 numbered names and the ticket itself, 1 + 99 + 1. The ticket is still reported
  // as set aside, and the scan ends normally.
  EXPECT_EQ(101u, tree_.files("d/IN").size());
  EXPECT_EQ(std::string(kStamp) +
                dosText("Ticket A.TIC set aside, no free name to rename it to: no File line\n"),
            errorLog());
}

TEST_F(InboundScanTest, BadFileNamesTouchNothingOutsideTheInboundDirectory) {
  tree_.write("c/BBS/SECRET.TXT", "keep");
  // Being empty makes this file a sharp test: the scan removes an empty received file, so if
  // B.TIC's ..\SECRET.TXT were followed from D:\IN, this one would disappear.
  tree_.write("d/SECRET.TXT", "");
  // The file C.TIC names does exist, so the refusal must come from the blank in its name and not
  // from a missing file.
  tree_.write("d/IN/HAS SPACE.ZIP", "received");
  writeTicket("A.TIC", "Area NET_A\nFile C:\\BBS\\SECRET.TXT\n");
  writeTicket("B.TIC", "Area NET_A\nFile ..\\SECRET.TXT\n");
  writeTicket("C.TIC", "Area NET_A\nFile has space.zip\n");
  // The area tag becomes the name of a list in the work directory. From C:\BBS\QVWORK this one
  // would lead to C:\BBS\X, and the reason logged shows that the tag is refused as a name before
  // it is looked up in the table.
  writeTicket("D.TIC", "Area ..\\..\\BBS\\X\nFile OK.ZIP\n");
  writeTicket("E.TIC", "Area NET_A\nFile *.*\n");
  scan();
  // The listing goes down into subdirectories, so it also shows that QVWORK holds no file: with
  // all tickets set aside, no work file is begun.
  EXPECT_EQ((Files{"c/BBS/QUORVANE.BBS", "c/BBS/QUORVANE.ERR", "c/BBS/SECRET.TXT"}),
            tree_.files("c"));
  EXPECT_EQ("keep", tree_.read("c/BBS/SECRET.TXT"));
  EXPECT_EQ((Files{"d/IN/A.BAD", "d/IN/B.BAD", "d/IN/C.BAD", "d/IN/D.BAD", "d/IN/E.BAD",
                   "d/IN/HAS SPACE.ZIP", "d/SECRET.TXT"}),
            tree_.files("d"));
  EXPECT_EQ("received", inbound("HAS SPACE.ZIP"));
  const std::string notPlain = ": File is not a plain DOS file name\n";
  EXPECT_EQ(std::string(kStamp) + dosText("Ticket A.TIC set aside as A.BAD" + notPlain) + kStamp +
                dosText("Ticket B.TIC set aside as B.BAD" + notPlain) + kStamp +
                dosText("Ticket C.TIC set aside as C.BAD" + notPlain) + kStamp +
                dosText("Ticket D.TIC set aside as D.BAD: Area cannot make a file name\n") +
                kStamp + dosText("Ticket E.TIC set aside as E.BAD" + notPlain),
            errorLog());
}

// A host name with a backslash would make the ticket's own name a path, and
// one over 127 characters cannot be renamed: neither is read nor renamed.
TEST_F(InboundScanTest, TicketNamesNoDosDirectoryHoldsAreLeftAlone) {
  // A valid ticket one level up, which is what ..\UP.TIC would mean as a DOS path from D:\IN.
  // Reading it would add UP.ZIP to NET_A.BBS; renaming it would change the listing of d.
  tree_.write("d/UP.TIC", dosText("Area NET_A\nFile UP.ZIP\n"));
  tree_.write("d/IN/..\\UP.TIC", dosText("Area NET_A\nFile IN.ZIP\n"));
  // 124 letters and the 4 characters of ".TIC" make 128, one more than the limit.
  const std::string longName = std::string(124, 'L') + ".TIC";
  tree_.write("d/IN/" + longName, dosText("Area NET_A\nFile LONG.ZIP\n"));
  writeTicket("OK.TIC", "Area NET_A\nFile OK.ZIP\n");
  scan();
  EXPECT_EQ((Files{"d/IN/..\\UP.TIC", "d/IN/" + longName, "d/IN/OK.QVN", "d/UP.TIC"}),
            tree_.files("d"));
  EXPECT_EQ(dosText("OK.ZIP       \n"), work("NET_A.BBS"));
  const std::string leftAlone = " left as it is: its name is no DOS file name\n";
  EXPECT_EQ(std::string(kStamp) + dosText("Ticket ..\\UP.TIC" + leftAlone) + kStamp +
                dosText("Ticket " + longName + leftAlone),
            errorLog());
}

// A received file under a name the run gives its own files where the file
// goes would replace an area's list or the copy of a move; a directory under
// the ticket's name would end every run at the size check. The work files
// lie elsewhere, so their names are ordinary ones.
TEST_F(InboundScanTest, FilesUnderRunFileNamesOrDirectoriesAreNeverTouched) {
  // No ticket for NET_A is taken in this test, so the list left by the stopped run must come
  // through unchanged.
  tree_.write("c/BBS/QVWORK/NET_A.BBS", dosText("LEFT.ZIP     by a stopped run\n"));
  tree_.write("d/IN/NET_A.BBS", "..\\SECRET.TXT\r\n");
  tree_.write("d/IN/QUORVANE.CPY", "a copy");
  tree_.write("d/IN/TEMP.MSG", "raw text");
  tree_.makeDirectory("d/IN/SUB");
  // NET_A.BBS is refused as the list name of an area and QUORVANE.CPY as one of the run's own
  // names. filesToReplace passes over the same two kinds of name, so a change to one rule should
  // be weighed against the other.
  writeTicket("A.TIC", "Area NET_A\nFile NET_A.BBS\n");
  writeTicket("B.TIC", "Area NET_B\nFile QUORVANE.CPY\n");
  writeTicket("C.TIC", "Area NET_B\nFile SUB\n");
  // Shares its name with the announcement text in QVWORK but lies in the inbound directory, so it
  // is taken like other files. Its "raw text" gives the 8 bytes announced.
  writeTicket("D.TIC", "Area NET_B\nFile TEMP.MSG\nDesc Ordinary\n");
  scan();
  // SUB is missing here because the listing holds files, not directories; its fate shows in the
  // reason logged for C.TIC.
  EXPECT_EQ((Files{"d/IN/A.BAD", "d/IN/B.BAD", "d/IN/C.BAD", "d/IN/D.QVN", "d/IN/NET_A.BBS",
                   "d/IN/QUORVANE.CPY", "d/IN/TEMP.MSG"}),
            tree_.files("d/IN"));
  EXPECT_EQ("..\\SECRET.TXT\r\n", inbound("NET_A.BBS"));
  EXPECT_EQ(dosText("LEFT.ZIP     by a stopped run\n"), work("NET_A.BBS"));
  EXPECT_EQ(dosText("TEMP.MSG     Ordinary\n"), work("NET_B.BBS"));
  EXPECT_EQ(dosText(" Area: NET_B [Net B Files]\n File: TEMP.MSG (8 bytes)\n Desc: Ordinary\n"),
            work("TEMP.MSG"));
  const std::string ownName = ": File has a name the run uses for its own files\n";
  EXPECT_EQ(std::string(kStamp) + dosText("Ticket A.TIC set aside as A.BAD" + ownName) + kStamp +
                dosText("Ticket B.TIC set aside as B.BAD" + ownName) + kStamp +
                dosText("Ticket C.TIC set aside as C.BAD: File names a directory\n"),
            errorLog());
}

// scan() has to return here: a RunEnded would escape the test and fail it. Only an inbound
// directory without tickets ends the run, not one whose tickets were all refused. LPT1 is a DOS
// device name and so no file name.
TEST_F(InboundScanTest, AllTicketsSetAsideIsNoFailure) {
  writeTicket("A.TIC", "Desc nothing else\n");
  writeTicket("B.TIC", "Area NET_A\nFile LPT1\n");
  scan();
  EXPECT_EQ((Files{"d/IN/A.BAD", "d/IN/B.BAD"}), tree_.files("d/IN"));
  EXPECT_EQ("C:\\BBS", currentDirectory());  // the start, as the scan found it
}

TEST_F(InboundScanTest, NoTicketReportsAndReturnsToTheStartDirectory) {
  tree_.write("d/IN/A.BAD", "set aside earlier");
  // Keeps -1 if scan() returns normally, so the check below fails unless the run was really ended.
  int status = -1;
  try {
    scan();
  } catch (const RunEnded& end) {
    status = end.exitStatus;
  }
  EXPECT_EQ(kProblemReported, status);
  // INBOUND is current during the scan, so the start directory must be restored on the way out
  // through the exception as well.
  EXPECT_EQ("C:\\BBS", currentDirectory());
  EXPECT_EQ(std::string(kStamp) + dosText("No TIC files to process.\n"), errorLog());
  EXPECT_EQ((Files{"d/IN/A.BAD"}), tree_.files("d/IN"));
}

// Tickets done with but not yet handed off, or entries of an announcement
// that no batch job took: the run goes on to place, announce and hand off.
TEST_F(InboundScanTest, WorkAnEarlierRunLeftGoesOnWithoutANewTicket) {
  // Either leftover alone is enough to keep the run going, so the loop tests them one at a time
  // and removes the first before writing the second.
  for (const char* left : {"d/IN/A.QVN", "c/BBS/QVWORK/TEMP.MSG"}) {
    SCOPED_TRACE(left);
    tree_.write(left, "left by a run that stopped");
    EXPECT_EQ(-1, testing::endStatusOf([&] { scan(); }));
    std::filesystem::remove(tree_.path(left));
  }
}

// After a batch job ran, its record goes with the note of placed lists; the
// announcement entries go too, once its TOMCAT line ended, unless the packet
// made of them still waits in
// QWKDIR, so that the next packet announces them again.
TEST_F(InboundScanTest, EntriesOutliveTheBatchJobOnlyWhileTheirPacketWaits) {
  // One state of QWKDIR and BBS ID, and whether the earlier entries of TEMP.MSG must survive it.
  struct Case {
    const char* reason;
    std::string BBSID;
    const char* waitingPacket;  // tree-relative; null: none
    bool entriesStay;
  };
  // The packet's name is the BBS ID in upper case without its trailing blank, plus .REP, so "mybbs
  // " matches MYBBS.REP. An empty ID matches nothing, not even a file called .REP.
  const Case cases[] = {
      {"no BBS ID, so no packet", "", "c/QWK/.REP", false},
      {"the packet was taken", "MYBBS", nullptr, false},
      {"another board's packet waits", "MYBBS", "c/QWK/OTHER.REP", false},
      {"the packet waits", "MYBBS", "c/QWK/MYBBS.REP", true},
      {"the packet waits under the BBS ID as its name is made", "mybbs ", "c/QWK/MYBBS.REP", true},
  };
  // Where the note of placed lists goes, no list waits any more.
  tree_.makeDirectory("c/FILES/A");
  tree_.makeDirectory("c/FILES/B");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    settings_.BBSID = c.BBSID;
    settings_.QWKDIR = "C:\\QWK\\";
    tree_.makeDirectory("c/QWK");
    if (c.waitingPacket) tree_.write(c.waitingPacket, "packet");
    // These three files stand for a batch job that has run: the entries announced, the note of
    // placed lists and the job's record with its TOMCAT line.
    tree_.write("c/BBS/QVWORK/TEMP.MSG", "earlier entries\r\n");
    tree_.write("c/BBS/QVWORK/QUORVANE.PND", "");
    tree_.write("c/BBS/QVWORK/QUORVANE.HND", "0 TOMCAT SYSOP /U\r\n");
    // The new ticket adds an entry of its own in each case, so TEMP.MSG exists either way. What
    // differs is whether the earlier text still stands at its start.
    writeTicket("A.TIC", "Area NET_A\nFile A.ZIP\nDesc Later\n");
    tree_.write("d/IN/A.ZIP", "a");
    scan();
    EXPECT_EQ(c.entriesStay, work("TEMP.MSG").starts_with("earlier entries")) << work("TEMP.MSG");
    EXPECT_FALSE(tree_.exists("c/BBS/QVWORK/QUORVANE.HND"));
    EXPECT_FALSE(tree_.exists("c/BBS/QVWORK/QUORVANE.PND"));
    // The cases share one tree. A packet, renamed ticket or TEMP.MSG left behind would decide the
    // result of the next case.
    std::filesystem::remove_all(tree_.path("c/QWK"));
    std::filesystem::remove_all(tree_.path("d/IN"));
    tree_.makeDirectory("d/IN");
    std::filesystem::remove(tree_.path("c/BBS/QVWORK/TEMP.MSG"));
  }
}

// Six tickets from right, wrong and unlisted senders, scanned with no password table, with a
// filled one and with an empty one.
class PasswordScanTest : public InboundScanTest {
 protected:
  void SetUp() override {
    InboundScanTest::SetUp();
    writeTicket("RIGHT.TIC", "Area NET_A\nFile R.ZIP\nFrom 1:234/5\nPw sEcReT\n");
    writeTicket("WRONG.TIC", "Area NET_A\nFile W.ZIP\nFrom 1:234/5\nPw guessed\n");
    writeTicket("NOPW.TIC", "Area NET_A\nFile N.ZIP\nFrom 1:234/5\n");
    writeTicket("STRANGER.TIC", "Area NET_A\nFile S.ZIP\nFrom 9:9/9\nPw SECRET\n");
    writeTicket("NOFROM.TIC", "Area NET_A\nFile F.ZIP\nPw SECRET\n");
    // The password would fit the table's line for this address, but that line has a third word and
    // does not count, so the sender is treated as unlisted.
    writeTicket("POINT.TIC", "Area NET_A\nFile P.ZIP\nFrom 2:345/6.7\nPw other\n");
  }
};

// A missing table means no check at all, so even the ticket without a From line is taken, and the
// scan does not create the file.
TEST_F(PasswordScanTest, WithoutTheTableEveryTicketIsTaken) {
  scan();
  EXPECT_EQ((Files{"d/IN/NOFROM.QVN", "d/IN/NOPW.QVN", "d/IN/POINT.QVN", "d/IN/RIGHT.QVN",
                   "d/IN/STRANGER.QVN", "d/IN/WRONG.QVN"}),
            tree_.files("d/IN"));
  EXPECT_FALSE(tree_.exists("c/BBS/QUORVANE.PWD"));
}

TEST_F(PasswordScanTest, TheTableLetsOnlyListedLinksWithTheirPasswordThrough) {
  // The file is found although its name is in lower case. Comments, empty lines and blanks around
  // the words are skipped, the first line for an address decides, and the password matches in any
  // case, so sEcReT passes for SECRET.
  tree_.write("c/BBS/quorvane.pwd", dosText("; address  password\n"
                                            "\n"
                                            "  1:234/5   SECRET  \n"
                                            "1:234/5 SECOND-LINE-IS-NOT-USED\n"
                                            "2:345/6.7 OTHER EXTRA\n"
                                            "3:1/1\n"));
  scan();
  EXPECT_EQ((Files{"d/IN/NOFROM.BAD", "d/IN/NOPW.BAD", "d/IN/POINT.BAD", "d/IN/RIGHT.QVN",
                   "d/IN/STRANGER.BAD", "d/IN/WRONG.BAD"}),
            tree_.files("d/IN"));
  EXPECT_EQ(dosText("R.ZIP        \n"), work("NET_A.BBS"));
  const std::string log = errorLog();
  // The reports come in order of ticket name, not in the order SetUp wrote the tickets. A missing
  // password is reported like a wrong one.
  EXPECT_EQ(
      std::string(kStamp) +
          dosText("Ticket NOFROM.TIC set aside as NOFROM.BAD: sender not in QUORVANE.PWD\n") +
          kStamp + dosText("Ticket NOPW.TIC set aside as NOPW.BAD: wrong password\n") + kStamp +
          dosText("Ticket POINT.TIC set aside as POINT.BAD: sender not in QUORVANE.PWD\n") +
          kStamp +
          dosText("Ticket STRANGER.TIC set aside as STRANGER.BAD: sender not in QUORVANE.PWD\n") +
          kStamp + dosText("Ticket WRONG.TIC set aside as WRONG.BAD: wrong password\n"),
      log);
  // The password a sender tried must not reach the log; comparing in upper case catches it in any
  // spelling.
  EXPECT_EQ(std::string::npos, upperCase(log).find("GUESSED"));
}

TEST_F(PasswordScanTest, AnEmptyTableLetsNothingThrough) {
  tree_.write("c/BBS/QUORVANE.PWD", "");
  scan();
  EXPECT_EQ((Files{"d/IN/NOFROM.BAD", "d/IN/NOPW.BAD", "d/IN/POINT.BAD", "d/IN/RIGHT.BAD",
                   "d/IN/STRANGER.BAD", "d/IN/WRONG.BAD"}),
            tree_.files("d/IN"));
  EXPECT_EQ("", tree_.read("c/BBS/QUORVANE.PWD"));
}

}  // namespace
}  // namespace qv
