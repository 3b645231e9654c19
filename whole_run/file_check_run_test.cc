// Whole runs with the checks of received files: CHECK (Size and Crc lines,
// second copies of a name), HOLD (tickets waiting for their file) and
// REPLACES (older versions deleted once the new one is placed), each on and
// off. The start directory is C:\WC\TIC, the inbound directory C:\IN.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "testing/board_files.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;
using testing::kLogHeader;
using testing::kStamp;
using testing::ScopedTempTree;
using testing::writeTicket;
using Files = std::vector<std::string>;

using testing::kBanner;
using testing::kClosing;
using testing::kProcessingHead;

// CRC-32 of zlib and PKZIP: "123456789" gives CBF43926, "lead 68" 000636A4.
const std::string kNine = "123456789";
const std::string kLeadingZeros = "lead 68";

void makeBoard(const ScopedTempTree& tree, const std::string& settings) {
  testing::writeBoardFiles(tree, {.start = "c/WC/TIC",
                                  .settings = "INBOUND=C:\\IN\nWCDIR=C:\\WC\n" + settings,
                                  .areaTable = "NET_A   Area_A     C:\\FILES\\A\\  12\n"
                                               "NET_B   Area_B     C:\\FILES\\B\\  13\n"
                                               "PASSED  Passed_On  D:\\PASS\\     P\n",
                                  .directories = {"c/FILES/A", "c/FILES/B", "d/PASS", "c/IN"}});
}

testing::ProgramResult runBoard(const ScopedTempTree& tree, const std::string& clock = {}) {
  std::map<std::string, std::string> environment;
  if (!clock.empty()) environment["QUORVANE_CLOCK"] = clock;
  return testing::runProgram(tree, "c/WC/TIC", "quorvane", {}, environment);
}

using testing::consoleUpTo;
using testing::setAsideEntry;
using testing::setAsideRow;
using testing::ticketRow;

TEST(FileCheckRunTest, SizeAndCrcLinesJudgeTheFileOnlyWithCheck) {
  struct Case {
    const char* settings;
    const char* lines;   // the ticket's Size and Crc lines
    std::string bytes;   // the received file; empty: not arrived
    const char* reason;  // why the ticket is set aside; empty: it is taken
  };
  const Case cases[] = {
      {"", "Size 1\nCrc 0\n", kNine, ""},
      {"", "Size nine\nCrc none\n", kNine, ""},
      {"CHECK=NO\n", "Size 1\n", kNine, ""},
      {"CHECK=YES\n", "", kNine, ""},
      {"CHECK=YES\n", "Size 9\nCrc CBF43926\n", kNine, ""},
      {"CHECK=yes\n", "Size 0009\nCrc cbf43926\n", kNine, ""},
      {"CHECK=YES\n", "Crc 636A4\n", kLeadingZeros, ""},
      {"CHECK=YES\n", "Crc 0000000636a4\n", kLeadingZeros, ""},
      {"CHECK=YES\n", "Size 9\nCrc CBF43926\n", "", ""},
      {"CHECK=YES\n", "Size 10\nCrc CBF43926\n", kNine, "File is shorter than the ticket says"},
      {"CHECK=YES\n", "Size 8\n", kNine, "File is longer than the ticket says"},
      {"CHECK=YES\n", "Size 9\nCrc CBF43927\n", kNine, "File CRC-32 differs from the ticket"},
      {"CHECK=YES\n", "Crc 636A5\n", kLeadingZeros, "File CRC-32 differs from the ticket"},
      {"CHECK=YES\n", "Size 9 bytes\n", kNine, "Size line is not a number"},
      {"CHECK=YES\n", "Size -9\n", kNine, "Size line is not a number"},
      {"CHECK=YES\n", "Size \n", "", "Size line is not a number"},
      {"CHECK=YES\n", "Crc 0xCBF43926\n", kNine, "Crc line is not a CRC-32"},
      {"CHECK=YES\n", "Crc 1CBF43926\n", kNine, "Crc line is not a CRC-32"},
      {"CHECK=YES\n", "Crc CBF4392G\n", kNine, "Crc line is not a CRC-32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + c.lines);
    ScopedTempTree tree;
    makeBoard(tree, c.settings);
    writeTicket(tree, "T.TIC", std::string("Area NET_A\nFile ONE.ZIP\nDesc One\n") + c.lines);
    if (!c.bytes.empty()) tree.write("c/IN/ONE.ZIP", c.bytes);
    const testing::ProgramResult result = runBoard(tree);
    EXPECT_EQ(0, result.exitStatus) << result.errors;
    const bool taken = std::string(c.reason).empty();
    const std::string note = c.bytes.empty() ? " (File not yet received.)"
                                             : " (" + std::to_string(c.bytes.size()) + " bytes)";
    const std::string console =
        kBanner + kProcessingHead +
        (taken ? ticketRow("T.TIC", "NET_A", "ONE.ZIP", note) : setAsideRow("T.TIC", c.reason)) +
        kClosing;
    EXPECT_EQ(console, consoleUpTo(result, console));
    EXPECT_EQ(kLogHeader + (taken ? "" : setAsideEntry("T.TIC", c.reason)),
              tree.read("c/WC/TIC/QUORVANE.ERR"));
    // A file that is not the ticket's stays in the inbound directory as it
    // came; nothing of the ticket is listed, logged or placed.
    if (taken) {
      EXPECT_EQ(Files{}, tree.files("c/IN"));
      if (!c.bytes.empty()) {
        EXPECT_EQ(c.bytes, tree.read("c/FILES/A/ONE.ZIP"));
      }
    } else {
      Files inbound = {"c/IN/T.BAD"};
      if (!c.bytes.empty()) inbound.insert(inbound.begin(), "c/IN/ONE.ZIP");
      EXPECT_EQ(inbound, tree.files("c/IN"));
      if (!c.bytes.empty()) {
        EXPECT_EQ(c.bytes, tree.read("c/IN/ONE.ZIP"));
      }
      EXPECT_EQ(Files{}, tree.files("c/FILES"));
      EXPECT_FALSE(tree.exists("c/WC/TIC/QUORVANE.LOG"));
    }
  }
}

// Two versions of one name arrive for two areas: the mail program kept the
// second as FOO.ZIP.1. Each ticket places its own bytes under FOO.ZIP, one
// of them across drives; a lone second copy in small letters is taken too.
TEST(FileCheckRunTest, SecondCopiesOfANameGoWithTheTicketTheyMatch) {
  ScopedTempTree tree;
  makeBoard(tree, "CHECK=YES\n");
  writeTicket(tree, "A.TIC", "Area PASSED\nFile FOO.ZIP\nDesc Second\nCrc F0399A2E\n");
  writeTicket(tree, "B.TIC", "Area NET_A\nFile FOO.ZIP\nDesc First\nSize 11\nCrc 52C51600\n");
  writeTicket(tree, "C.TIC", "Area NET_B\nFile BAR.ZIP\nDesc Lone\nSize 9\n");
  tree.write("c/IN/FOO.ZIP", "version one");
  tree.write("c/IN/FOO.ZIP.1", "version two!");
  tree.write("c/IN/FOO.ZIP.12", "version three");
  tree.write("c/IN/bar.zip.2", kNine);
  const testing::ProgramResult result = runBoard(tree);
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  const std::string console = kBanner + kProcessingHead +
                              ticketRow("A.TIC", "PASSED", "FOO.ZIP", " (12 bytes)") +
                              ticketRow("B.TIC", "NET_A", "FOO.ZIP", " (11 bytes)") +
                              ticketRow("C.TIC", "NET_B", "BAR.ZIP", " (9 bytes)") + kClosing;
  EXPECT_EQ(console, consoleUpTo(result, console));
  EXPECT_EQ(kLogHeader, tree.read("c/WC/TIC/QUORVANE.ERR"));
  EXPECT_EQ("version two!", tree.read("d/PASS/FOO.ZIP"));
  EXPECT_EQ("version one", tree.read("c/FILES/A/FOO.ZIP"));
  EXPECT_EQ(kNine, tree.read("c/FILES/B/BAR.ZIP"));
  EXPECT_EQ(dosText("BAR.ZIP      Lone\n"), tree.read("c/FILES/B/NET_B.BBS"));
  // The copy no ticket matched stays; of the run's notes only those of the
  // hand-off are left, with the entries that it took.
  EXPECT_EQ((Files{"c/IN/FOO.ZIP.12"}), tree.files("c/IN"));
  EXPECT_EQ((Files{"c/WC/TIC/QUORVANE.BBS", "c/WC/TIC/QUORVANE.CFG", "c/WC/TIC/QUORVANE.ERR",
                   "c/WC/TIC/QUORVANE.LOG", "c/WC/TIC/QVWORK/QUORVANE.HND",
                   "c/WC/TIC/QVWORK/QUORVANE.PND", "c/WC/TIC/QVWORK/TEMP.MSG"}),
            tree.files("c/WC/TIC"));
}

TEST(FileCheckRunTest, AHeldTicketWaitsOverRunsUntilItsFileArrives) {
  ScopedTempTree tree;
  makeBoard(tree, "HOLD=3\n");
  writeTicket(tree, "W.TIC", "Area NET_A\nFile LATE.ZIP\nDesc Late\n");
  writeTicket(tree, "Z.TIC", "Area NET_A\nFile EMPTY.ZIP\nDesc Empty\n");
  tree.write("c/IN/EMPTY.ZIP", "");
  const std::string ticket = tree.read("c/IN/W.TIC");

  // Only held tickets: no "No TIC files" report, nothing processed.
  testing::ProgramResult result = runBoard(tree, testing::kTestClock);
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  std::string console = kBanner + kProcessingHead +
                        ticketRow("W.TIC", "NET_A", "LATE.ZIP", " (Waiting for the file.)") +
                        ticketRow("Z.TIC", "NET_A", "EMPTY.ZIP", " (Waiting for the file.)") +
                        kClosing;
  EXPECT_EQ(console, consoleUpTo(result, console));
  EXPECT_EQ(kLogHeader, tree.read("c/WC/TIC/QUORVANE.ERR"));
  EXPECT_EQ((Files{"c/IN/EMPTY.ZIP", "c/IN/W.TIC", "c/IN/Z.TIC"}), tree.files("c/IN"));
  EXPECT_EQ(ticket, tree.read("c/IN/W.TIC"));
  EXPECT_EQ("", tree.read("c/IN/EMPTY.ZIP"));
  EXPECT_FALSE(tree.exists("c/WC/TIC/QUORVANE.LOG"));
  EXPECT_EQ(Files{}, tree.files("c/FILES"));
  EXPECT_EQ(dosText("2026-12-22 10:30:45.00 W.TIC\n2026-12-22 10:30:45.00 Z.TIC\n"),
            tree.read("c/WC/TIC/QUORVANE.HLD"));

  // A day later one file has come: its ticket is processed as usual and
  // leaves the note; the other waits on from the first run's time.
  tree.write("c/IN/LATE.ZIP", "late bytes");
  result = runBoard(tree, "2026-12-23 09:00:00.00");
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  console = kBanner + kProcessingHead + ticketRow("W.TIC", "NET_A", "LATE.ZIP", " (10 bytes)") +
            ticketRow("Z.TIC", "NET_A", "EMPTY.ZIP", " (Waiting for the file.)") + kClosing;
  EXPECT_EQ(console, consoleUpTo(result, console));
  EXPECT_EQ("late bytes", tree.read("c/FILES/A/LATE.ZIP"));
  EXPECT_EQ(dosText("\n--- Quorvane 1.03\n    12-23-2026 at 09:00:00\n"
                    "    Received file in Area NET_A [Area A]\n"
                    "    File: LATE.ZIP (10 bytes)\n    Desc: Late\n"),
            tree.read("c/WC/TIC/QUORVANE.LOG"));
  EXPECT_EQ((Files{"c/IN/EMPTY.ZIP", "c/IN/Z.TIC"}), tree.files("c/IN"));
  EXPECT_EQ(dosText("2026-12-22 10:30:45.00 Z.TIC\n"), tree.read("c/WC/TIC/QUORVANE.HLD"));
}

TEST(FileCheckRunTest, AHeldTicketIsSetAsideOnceItHasWaitedLongerThanHold) {
  struct Case {
    const char* clock;  // of the second run
    bool expired;
  };
  const Case cases[] = {
      {"2026-12-25 10:30:45.00", false},  // three days exactly
      {"2026-12-25 10:30:45.01", true},
      {"2027-01-02 00:00:00.00", true},  // over a year's end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock);
    ScopedTempTree tree;
    makeBoard(tree, "HOLD=03\n");
    writeTicket(tree, "W.TIC", "Area NET_A\nFile LATE.ZIP\nDesc Late\n");
    EXPECT_EQ(0, runBoard(tree, testing::kTestClock).exitStatus);
    const testing::ProgramResult result = runBoard(tree, c.clock);
    EXPECT_EQ(0, result.exitStatus) << result.errors;
    const std::string reason = "File did not arrive within 3 days";
    const std::string console =
        kBanner + kProcessingHead +
        (c.expired ? setAsideRow("W.TIC", reason)
                   : ticketRow("W.TIC", "NET_A", "LATE.ZIP", " (Waiting for the file.)")) +
        kClosing;
    EXPECT_EQ(console, consoleUpTo(result, console));
    if (c.expired) {
      const std::string log = tree.read("c/WC/TIC/QUORVANE.ERR");
      EXPECT_TRUE(log.starts_with(kLogHeader) &&
                  log.ends_with(dosText("  Ticket W.TIC set aside as W.BAD: " + reason + "\n")))
          << log;
      EXPECT_EQ(Files{"c/IN/W.BAD"}, tree.files("c/IN"));
      EXPECT_FALSE(tree.exists("c/WC/TIC/QUORVANE.HLD"));
    } else {
      EXPECT_EQ(Files{"c/IN/W.TIC"}, tree.files("c/IN"));
      EXPECT_EQ(dosText("2026-12-22 10:30:45.00 W.TIC\n"), tree.read("c/WC/TIC/QUORVANE.HLD"));
    }
  }
}

// The area's directory holds older versions; the ticket for FOO3.ZIP names
// them. Each kind of refused pattern is logged without being quoted and
// deletes nothing; an area the table lacks deletes nothing.
TEST(FileCheckRunTest, ReplacesDeletesOlderVersionsOnlyInTheSafeForm) {
  struct Case {
    const char* settings;
    const char* pattern;
    Files kept;           // of the older files in C:\FILES\A
    const char* refusal;  // the error-log reason; empty: none
  };
  const Files older = {"BAR.ZIP", "FOO1.ZIP", "FOO2.ZIP", "NET_B.BBS", "QUORVANE.TXT"};
  const Files onlyFoo = {"BAR.ZIP", "NET_B.BBS", "QUORVANE.TXT"};
  const char* notPlain = "not a plain DOS file name";
  const char* wildcards = "its name part is wildcards alone";
  const Case cases[] = {
      {"", "FOO?.ZIP", older, ""},
      {"REPLACES=NO\n", "FOO?.ZIP", older, ""},
      {"REPLACES=yes\n", "foo1.zip", {"BAR.ZIP", "FOO2.ZIP", "NET_B.BBS", "QUORVANE.TXT"}, ""},
      {"REPLACES=YES\n", "FOO*.ZIP", onlyFoo, ""},
      {"REPLACES=YES\n", "  FOO?.*  ", onlyFoo, ""},
      {"REPLACES=YES\n", "NET_?.BBS", older, ""},
      {"REPLACES=YES\n", "QUORVANE.*", older, ""},
      {"REPLACES=YES\n", "C:FOO1.ZIP", older, notPlain},
      {"REPLACES=YES\n", "C:\\FILES\\A\\FOO1.ZIP", older, notPlain},
      {"REPLACES=YES\n", "..\\A\\FOO1.ZIP", older, notPlain},
      {"REPLACES=YES\n", "A/FOO1.ZIP", older, notPlain},
      {"REPLACES=YES\n", ".", older, notPlain},
      {"REPLACES=YES\n", "..", older, notPlain},
      {"REPLACES=YES\n", "FOO 1.ZIP", older, notPlain},
      {"REPLACES=YES\n", "LONGERNAME.ZIP", older, notPlain},
      {"REPLACES=YES\n", "", older, notPlain},
      {"REPLACES=YES\n", "*", older, wildcards},
      {"REPLACES=YES\n", "*.*", older, wildcards},
      {"REPLACES=YES\n", "????????.*", older, wildcards},
      {"REPLACES=YES\n", "*.ZIP", older, wildcards},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + c.pattern);
    ScopedTempTree tree;
    makeBoard(tree, c.settings);
    for (const std::string& name : older) tree.write("c/FILES/A/" + name, "old " + name);
    tree.write("c/FILES/B/FOO1.ZIP", "another area's");
    writeTicket(tree, "T.TIC",
                std::string("Area NET_A\nFile FOO3.ZIP\nDesc New\nReplaces ") + c.pattern + "\n");
    tree.write("c/IN/FOO3.ZIP", "new foo");
    const testing::ProgramResult result = runBoard(tree);
    EXPECT_EQ(0, result.exitStatus) << result.errors;
    Files expected = c.kept;
    expected.push_back("FOO3.ZIP");
    expected.push_back("NET_A.BBS");
    std::sort(expected.begin(), expected.end());
    Files inArea;
    for (const std::string& file : tree.files("c/FILES/A")) inArea.push_back(file.substr(10));
    EXPECT_EQ(expected, inArea);
    EXPECT_EQ("new foo", tree.read("c/FILES/A/FOO3.ZIP"));
    EXPECT_EQ("another area's", tree.read("c/FILES/B/FOO1.ZIP"));
    const std::string refusal = c.refusal;
    EXPECT_EQ(
        kLogHeader +
            (refusal.empty()
                 ? ""
                 : kStamp + dosText("Ticket T.TIC: Replaces line refused: " + refusal + "\n")),
        tree.read("c/WC/TIC/QUORVANE.ERR"));
    std::string replacesLines;
    for (const std::string& name : older)
      if (std::find(c.kept.begin(), c.kept.end(), name) == c.kept.end())
        replacesLines += dosText("    Replaces: " + name + "\n");
    EXPECT_EQ(dosText("\n--- Quorvane 1.03\n    12-22-2026 at 10:30:45\n"
                      "    Received file in Area NET_A [Area A]\n"
                      "    File: FOO3.ZIP (7 bytes)\n    Desc: New\n") +
                  replacesLines,
              tree.read("c/WC/TIC/QUORVANE.LOG"));
  }
}

// A file that this run placed is no older version of a later ticket, though
// the later ticket, read before the placing, named the copy it replaced
// (spelt in small letters on the host). An older version not placed again
// goes.
TEST(FileCheckRunTest, AFilePlacedInTheRunOutlivesTheOlderVersionsOfLaterTickets) {
  ScopedTempTree tree;
  makeBoard(tree, "REPLACES=YES\n");
  tree.write("c/FILES/A/foo1.zip", "old 1");
  tree.write("c/FILES/A/FOO3.ZIP", "old 3");
  writeTicket(tree, "A.TIC", "Area NET_A\nFile FOO1.ZIP\nDesc New 1\n");
  writeTicket(tree, "B.TIC", "Area NET_A\nFile FOO2.ZIP\nDesc New 2\nReplaces FOO?.ZIP\n");
  tree.write("c/IN/FOO1.ZIP", "new 1");
  tree.write("c/IN/FOO2.ZIP", "new 2");
  const testing::ProgramResult result = runBoard(tree);
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ((Files{"c/FILES/A/FOO1.ZIP", "c/FILES/A/FOO2.ZIP", "c/FILES/A/NET_A.BBS"}),
            tree.files("c/FILES/A"));
  EXPECT_EQ("new 1", tree.read("c/FILES/A/FOO1.ZIP"));
  EXPECT_EQ("new 2", tree.read("c/FILES/A/FOO2.ZIP"));
}

TEST(FileCheckRunTest, ReplacesInAnAreaTheTableLacksOrForAMissingFileDeletesNothing) {
  ScopedTempTree tree;
  makeBoard(tree, "REPLACES=YES\n");
  tree.write("c/FILES/A/OLD.ZIP", "old");
  tree.write("c/IN/OLD.ZIP", "an old one waiting");
  writeTicket(tree, "A.TIC", "Area NO_SUCH\nFile NEW.ZIP\nDesc New\nReplaces OLD.ZIP\n");
  writeTicket(tree, "B.TIC", "Area NET_A\nFile LATE.ZIP\nDesc Late\nReplaces OLD.ZIP\n");
  writeTicket(tree, "C.TIC", "Area NET_A\nFile LATER.ZIP\nDesc Later\nReplaces *.*\n");
  tree.write("c/IN/NEW.ZIP", "new");
  const testing::ProgramResult result = runBoard(tree);
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ("old", tree.read("c/FILES/A/OLD.ZIP"));
  EXPECT_EQ("an old one waiting", tree.read("c/IN/OLD.ZIP"));
  EXPECT_EQ(std::string::npos, tree.read("c/WC/TIC/QUORVANE.LOG").find("Replaces:"));
  // A refused pattern is told of even when it would not have deleted anything.
  EXPECT_EQ(kLogHeader + kStamp +
                dosText("Ticket A.TIC set aside as A.BAD: Area NO_SUCH is not in QUORVANE.BBS\n") +
                kStamp +
                dosText("Ticket C.TIC: Replaces line refused: its name part is wildcards alone\n"),
            tree.read("c/WC/TIC/QUORVANE.ERR"));
}

}  // namespace
}  // namespace qv
