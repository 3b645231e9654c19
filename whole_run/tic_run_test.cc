// Whole runs of quorvane over tickets: the console, the error log, the
// receipt log and the bulletin, byte for byte, and what stays where. The
// start directory is C:\WC\TIC, the inbound directory C:\IN, no BBS ID.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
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
using Files = std::vector<std::string>;

using testing::kBanner;
using testing::kClosing;
using testing::kLogHeader;
using testing::kProcessingHead;
using testing::kStamp;

// The tests rely on what this table holds and lacks: two ordinary areas on drive C, the
// passthrough area PASSED (P in the last column) on drive D, and no NO_SUCH, the tag tests use to
// get a ticket set aside.
const std::string kTable =
    "; Tag Description Target FileArea\n"
    "NET_A   Area_A_Files  C:\\FILES\\A\\  12\n"
    "NET_B   Files_Of_The_Second_Area_With_Long_Name  C:\\FILES\\B\\  13\n"
    "PASSED  Passed_On  D:\\PASS\\  P\n";

// Reads in binary so that the CR LF pairs of the expected text stay as they are in the
// byte-for-byte comparisons. A name that cannot be opened gives an empty string here, and it is
// the caller's comparison that then shows it.
std::string expectedFile(const std::string& name) {
  std::ifstream in(testing::sourceDirectory() + "/whole_run/testdata/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A board whose configuration passes start-up, with or without a bulletin.
void makeBoard(const ScopedTempTree& tree, bool withBulletin = true) {
  // The BULL line is the only difference between the two kinds of board. The drive directories are
  // made but left empty, so a test's file listings show just what it wrote and what the run added.
  testing::writeBoardFiles(tree, {.start = "c/WC/TIC",
                                  .settings = std::string("INBOUND=C:\\IN\nWCDIR=C:\\WC\n") +
                                              (withBulletin ? "BULL=C:\\WC\\NEWFILES.BBS\n" : ""),
                                  .areaTable = kTable,
                                  .directories = {"c/FILES/A", "c/FILES/B", "d/PASS", "c/IN"}});
}

// Call makeBoard first: the start directory here must be the one in which it put the
// configuration.
testing::ProgramResult runBoard(const ScopedTempTree& tree) {
  return testing::runProgram(tree, "c/WC/TIC");
}

using testing::consoleUpTo;

// Each ticket takes a different way through one run: two ordinary areas, a passthrough, a file not
// yet received, a file of no bytes, and an area the table lacks.
TEST(TicRunTest, SeveralTicketsOverTwoAreas) {
  ScopedTempTree tree;
  makeBoard(tree);
  writeTicket(tree, "A1.TIC", "Area NET_A\nFile ONE.ZIP\nDesc First file of area A\n");
  writeTicket(tree, "A2.TIC", "Area NET_B\nFile TWO.ZIP\nDesc A file for area B\n");
  writeTicket(tree, "A3.TIC", "Area PASSED\nFile PASS.ZIP\nDesc Passed on\n");
  writeTicket(tree, "A4.TIC", "Area NET_A\nFile LATE.ZIP\nDesc Not yet here\n");
  writeTicket(tree, "A5.TIC", "Area NET_A\nFile ZERO.ZIP\nDesc Zero length\n");
  writeTicket(tree, "A6.TIC", "Area NO_SUCH\nFile ORPHAN.ZIP\nDesc No area for it\n");
  // The lengths all differ (1234, 56, 7, 0 and 3 bytes), so a size given for the wrong file cannot
  // match. LATE.ZIP is deliberately not written.
  tree.write("c/IN/ONE.ZIP", std::string(1234, '1'));
  tree.write("c/IN/TWO.ZIP", std::string(56, '2'));
  tree.write("c/IN/PASS.ZIP", "passed!");
  tree.write("c/IN/ZERO.ZIP", "");
  tree.write("c/IN/ORPHAN.ZIP", "orf");

  const testing::ProgramResult result = runBoard(tree);
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  const std::string console = expectedFile("several_console.txt");
  EXPECT_EQ(console, consoleUpTo(result, console));
  // The whole log is compared, so the ticket set aside must be its only entry: neither the late
  // file nor the zero-length one is logged as an error.
  EXPECT_EQ(kLogHeader + kStamp +
                dosText("Ticket A6.TIC set aside as A6.BAD: Area NO_SUCH is not in QUORVANE.BBS\n"),
            tree.read("c/WC/TIC/QUORVANE.ERR"));
  EXPECT_EQ(expectedFile("several_receipt.log"), tree.read("c/WC/TIC/QUORVANE.LOG"));
  EXPECT_EQ(expectedFile("several_bulletin.bbs"), tree.read("c/WC/NEWFILES.BBS"));
  // The ticket of the area the table lacks is set aside and its file stays
  // in the inbound directory; the zero-length file is gone, and no empty
  // LATE.ZIP was left.
  EXPECT_EQ((Files{"c/IN/A6.BAD", "c/IN/ORPHAN.ZIP"}), tree.files("c/IN"));
  // The announcement entries wait in the work directory, with the notes of
  // the placed lists and of the batch job that took them, for the next run.
  EXPECT_EQ((Files{"c/WC/TIC/QVWORK/QUORVANE.HND", "c/WC/TIC/QVWORK/QUORVANE.PND",
                   "c/WC/TIC/QVWORK/TEMP.MSG"}),
            tree.files("c/WC/TIC/QVWORK"));
  for (const std::string& file : tree.files("c")) {
    EXPECT_EQ(std::string::npos, file.find("ZERO.ZIP")) << file;
    EXPECT_EQ(std::string::npos, file.find("LATE.ZIP")) << file;
  }
}

TEST(TicRunTest, BulletinPausesAfterTheFourthEntryAndEveryEighthAfter) {
  // The two counts end exactly on a pause: 4 is the first, and 4 + 8 = 12 the second.
  for (int entries : {4, 12}) {
    SCOPED_TRACE(entries);
    ScopedTempTree tree;
    makeBoard(tree);
    for (int i = 1; i <= entries; ++i) {
      // Twelve bytes hold any int with its sign and the closing null. Two digits keep the names in
      // number order when sorted: B02 comes before B10, whereas B2 would come after it.
      char number[12];
      std::snprintf(number, sizeof number, "%02d", i);
      writeTicket(tree, std::string("B") + number + ".TIC",
                  std::string("Area NET_A\nFile F") + number + ".ZIP\nDesc Entry number " +
                      std::to_string(i) + "\n");
      // File number i holds i bytes, so each entry has a size of its own.
      tree.write(std::string("c/IN/F") + number + ".ZIP", std::string(i, 'x'));
    }
    EXPECT_EQ(0, runBoard(tree).exitStatus);
    EXPECT_EQ(expectedFile("paging_" + std::to_string(entries) + ".bbs"),
              tree.read("c/WC/NEWFILES.BBS"));
  }
}

// The bulletin that an earlier run left is begun anew at the first ordinary
// ticket, even when a passthrough ticket comes before it.
TEST(TicRunTest, PassthroughFirstTicketStillGivesTheBulletinItsHeader) {
  ScopedTempTree tree;
  makeBoard(tree);
  tree.write("c/WC/NEWFILES.BBS", dosText("the bulletin of an earlier run\n"));
  writeTicket(tree, "A.TIC", "Area PASSED\nFile P.ZIP\nDesc Passed\n");
  writeTicket(tree, "B.TIC", "Area NET_A\nFile O1.ZIP\nDesc Ordinary one\n");
  // A second ordinary ticket follows because a bulletin begun anew at each one would lose the
  // entry for O1.ZIP.
  writeTicket(tree, "C.TIC", "Area NET_A\nFile O2.ZIP\nDesc Ordinary two\n");
  EXPECT_EQ(0, runBoard(tree).exitStatus);
  EXPECT_EQ(expectedFile("passthrough_first.bbs"), tree.read("c/WC/NEWFILES.BBS"));
}

TEST(TicRunTest, MoreThan99TicketsAreAllProcessed) {
  ScopedTempTree tree;
  makeBoard(tree, false);
  constexpr int kTickets = 150;
  // None of the announced files is written, so all 150 tickets take the short way of a file not
  // yet received and still owe one log entry each.
  for (int i = 1; i <= kTickets; ++i) {
    char name[12];
    std::snprintf(name, sizeof name, "%03d", i);
    writeTicket(tree, std::string("T") + name + ".TIC",
                std::string("Area NET_A\nFile F") + name + ".ZIP\nDesc Number " + name + "\n");
  }
  const testing::ProgramResult result = runBoard(tree);
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  const std::string log = tree.read("c/WC/TIC/QUORVANE.LOG");
  std::size_t entries = 0;
  // The search text includes the line ends on both sides, so only a whole line counts as the start
  // of an entry. Going on from at + 1 passes the last hit yet still finds a neighbour that shares
  // its CR LF.
  for (std::size_t at = log.find("\r\n--- Quorvane 1.03\r\n"); at != std::string::npos;
       at = log.find("\r\n--- Quorvane 1.03\r\n", at + 1))
    ++entries;
  EXPECT_EQ(static_cast<std::size_t>(kTickets), entries);
  // The count alone would not show the order or a cut-off end; the log must close with the last
  // ticket, complete to its description.
  EXPECT_TRUE(
      log.ends_with(dosText("    File: F150.ZIP (File not yet received.)\n"
                            "    Desc: Number 150\n")));
  EXPECT_NE(std::string::npos,
            result.console.find(dosText(
                "T150.TIC           NET_A          F150.ZIP        (File not yet received.)\n")));
  // The tickets are used up even though their files have not arrived.
  EXPECT_EQ(Files{}, tree.files("c/IN"));
  EXPECT_EQ(kLogHeader, tree.read("c/WC/TIC/QUORVANE.ERR"));
}

// Every file of the drives outside the inbound directory, with its bytes.
std::map<std::string, std::string> filesOutsideInbound(const ScopedTempTree& tree) {
  // Maps each path to its bytes, so comparing a map from before a run with one from after shows
  // files added, removed or changed. Empty directories do not appear in it.
  std::map<std::string, std::string> files;
  for (const char* drive : {"c", "d"})
    for (const std::string& file : tree.files(drive))
      if (!file.starts_with("c/IN/")) files[file] = tree.read(file);
  return files;
}

TEST(TicRunTest, BadTicketsAreSetAsideAndTouchNothingElse) {
  ScopedTempTree tree;
  makeBoard(tree, false);
  // The table has Right while the tickets have RIGHT or right: the case of a password's letters
  // does not count, and only NOPW and WRONGPW may be refused for it.
  tree.write("c/WC/TIC/QUORVANE.PWD", dosText("; links\n1:1/1 Right\n"));
  // Correct sender lines go into the tickets that are bad for another reason, so that the password
  // check cannot be what refuses them.
  const std::string sender = "From 1:1/1\nPw RIGHT\n";
  // An area's tag also names its list file, as NET_A gives NET_A.BBS; a tag with a colon and a
  // backslash cannot.
  writeTicket(tree, "BADAREA.TIC", "Area C:\\WC\nFile B.ZIP\n" + sender);
  writeTicket(tree, "DEVICE.TIC", "Area NET_A\nFile NUL\n" + sender);
  writeTicket(tree, "GOOD.TIC", "Area NO_SUCH\nFile G.ZIP\nDesc Good\nFrom 1:1/1\nPw right\n");
  // The Path line is 5 + 40000 = 40005 bytes, well over the 32750 that a line may have.
  writeTicket(tree, "LONGLINE.TIC",
              "Area NET_A\nFile L.ZIP\n" + sender + "Path " + std::string(40000, '1') + "\n");
  writeTicket(tree, "NOAREA.TIC", "File N.ZIP\n" + sender);
  writeTicket(tree, "NOFILE.TIC", "Area NET_A\n" + sender);
  // A known sender without a Pw line is treated like one with a wrong password.
  writeTicket(tree, "NOPW.TIC", "Area NET_A\nFile P.ZIP\nFrom 1:1/1\n");
  // Seen from C:\IN, this path leads to the run's own configuration; the comparison of the outside
  // files at the end shows that it was left alone.
  writeTicket(tree, "PATH.TIC", "Area NET_A\nFile ..\\WC\\TIC\\QUORVANE.CFG\n" + sender);
  // The password would be right for 1:1/1, but the address is not in the table, which gives a
  // different reason.
  writeTicket(tree, "STRANGER.TIC", "Area NET_A\nFile S.ZIP\nFrom 2:2/2\nPw RIGHT\n");
  writeTicket(tree, "WILD.TIC", "Area NET_A\nFile *.CFG\n" + sender);
  writeTicket(tree, "WRONGPW.TIC", "Area NET_A\nFile W.ZIP\nFrom 1:1/1\nPw wrong\n");
  // Tickets that name a plain file get that file, so the run has something it could wrongly move
  // or delete.
  const Files received = {"B.ZIP", "G.ZIP", "L.ZIP", "N.ZIP", "P.ZIP", "S.ZIP", "W.ZIP"};
  for (const std::string& file : received) tree.write("c/IN/" + file, "bytes of " + file);
  // Both snapshots must be taken before the run: it renames the tickets, and the bytes on disk are
  // what the BAD files are compared with.
  std::map<std::string, std::string> tickets;
  for (const std::string& file : tree.files("c/IN"))
    if (file.ends_with(".TIC")) tickets[file] = tree.read(file);
  const std::map<std::string, std::string> outsideBefore = filesOutsideInbound(tree);

  const testing::ProgramResult result = runBoard(tree);
  EXPECT_EQ(0, result.exitStatus) << result.errors;

  struct Aside {
    const char* ticket;
    const char* reason;
  };
  // The order is that of the ticket names, and the expected console and log are built from it, so
  // the run must also handle the tickets in name order.
  const Aside asides[] = {
      {"BADAREA", "Area cannot make a file name"},
      {"DEVICE", "File is not a plain DOS file name"},
      {"GOOD", "Area NO_SUCH is not in QUORVANE.BBS"},
      {"LONGLINE", "a line longer than 32750 bytes"},
      {"NOAREA", "no Area line"},
      {"NOFILE", "no File line"},
      {"NOPW", "wrong password"},
      {"PATH", "File is not a plain DOS file name"},
      {"STRANGER", "sender not in QUORVANE.PWD"},
      {"WILD", "File is not a plain DOS file name"},
      {"WRONGPW", "wrong password"},
  };
  std::string rows, entries;
  for (const Aside& aside : asides) {
    const std::string name = aside.ticket;
    const std::string ticket = name + ".TIC";
    // The reason starts in column 20: BADAREA.TIC has 11 characters and gets 8 blanks. A DOS name
    // has at most 12, so the subtraction cannot go below zero.
    rows += dosText(ticket + std::string(19 - ticket.size(), ' ') + "Set aside as " + name +
                    ".BAD: " + aside.reason + "\n");
    entries += kStamp + dosText("Ticket " + ticket + " set aside as " + name +
                                ".BAD: " + aside.reason + "\n");
  }
  const std::string console = kBanner + kProcessingHead + rows + kClosing;
  EXPECT_EQ(console, consoleUpTo(result, console));
  EXPECT_EQ(kLogHeader + entries, tree.read("c/WC/TIC/QUORVANE.ERR"));

  // Each ticket is kept, unchanged, under its BAD name; every received file
  // stays as it came.
  for (const auto& [path, bytes] : tickets) {
    // Cutting the last four characters drops .TIC, so c/IN/PATH.TIC is looked for as
    // c/IN/PATH.BAD.
    EXPECT_EQ(bytes, tree.read(path.substr(0, path.size() - 4) + ".BAD")) << path;
  }
  for (const std::string& file : received)
    EXPECT_EQ("bytes of " + file, tree.read("c/IN/" + file)) << file;
  // The exact listing is 11 BAD files and 7 received ones, which also proves that no TIC name
  // remains. It is sorted to match the order in which the tree lists files.
  Files inboundAfter;
  for (const Aside& aside : asides)
    inboundAfter.push_back("c/IN/" + std::string(aside.ticket) + ".BAD");
  for (const std::string& file : received) inboundAfter.push_back("c/IN/" + file);
  std::sort(inboundAfter.begin(), inboundAfter.end());
  EXPECT_EQ(inboundAfter, tree.files("c/IN"));

  // Outside the inbound directory only the error log and the batch job are
  // new, and the note that waits for the next run; no list was placed, so
  // none is noted.
  std::map<std::string, std::string> outsideAfter = filesOutsideInbound(tree);
  for (const char* written :
       {"c/WC/TIC/QUORVANE.ERR", "c/WC/QVNXYZ.BAT", "c/WC/TIC/QVWORK/QUORVANE.HND"}) {
    // erase returns 1 only if the path was there, so this line checks that the run wrote the file
    // and also takes it out before the maps are compared.
    EXPECT_EQ(1u, outsideAfter.erase(written)) << written;
  }
  // Equal maps mean that the configuration and both tables are unchanged, nothing reached the area
  // directories, and no receipt log was begun.
  EXPECT_EQ(outsideBefore, outsideAfter);
}

TEST(TicRunTest, ARunWhoseTicketsAreAllSetAsideEndsNormally) {
  ScopedTempTree tree;
  makeBoard(tree);
  writeTicket(tree, "ONLY.TIC", "Area NET_A\nDesc no file line\n");
  const testing::ProgramResult result = runBoard(tree);
  // Setting a ticket aside counts as handling it, so the status is 0 here, unlike the 1 of a run
  // that finds no ticket at all.
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  const std::string console = kBanner + kProcessingHead +
                              dosText("ONLY.TIC           Set aside as ONLY.BAD: no File line\n") +
                              kClosing;
  EXPECT_EQ(console, consoleUpTo(result, console));
  EXPECT_EQ(kLogHeader + kStamp + dosText("Ticket ONLY.TIC set aside as ONLY.BAD: no File line\n"),
            tree.read("c/WC/TIC/QUORVANE.ERR"));
  EXPECT_EQ(Files{"c/IN/ONLY.BAD"}, tree.files("c/IN"));
}

TEST(TicRunTest, NoTicketIsReportedAndNothingIsWritten) {
  ScopedTempTree tree;
  makeBoard(tree);
  const testing::ProgramResult result = runBoard(tree);
  EXPECT_EQ(1, result.exitStatus);
  // The whole console is compared here: the run stops after the banner and this message, with
  // neither the processing heading nor the closing lines.
  EXPECT_EQ(kBanner + dosText("No TIC files to process.\n"), result.console);
  EXPECT_EQ(kLogHeader + kStamp + dosText("No TIC files to process.\n"),
            tree.read("c/WC/TIC/QUORVANE.ERR"));
  // Only the error log is new: no bulletin, although one is configured, and no batch job or note.
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((Files{"c/WC/TIC/QUORVANE.BBS", "c/WC/TIC/QUORVANE.CFG", "c/WC/TIC/QUORVANE.ERR"}),
            tree.files("c"));
  EXPECT_EQ(Files{}, tree.files("d"));
}

}  // namespace
}  // namespace qv
