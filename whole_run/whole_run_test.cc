// Whole runs of the built program over a small board on two drives, one for
// every way a run can end, compared byte for byte: the console, the error log
// and the files the run leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/board_files.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;
using testing::ProgramResult;
using testing::runProgram;
using testing::ScopedTempTree;

using testing::kBanner;
using testing::kClosing;
using testing::kLogHeader;
using testing::kProcessingHead;
using testing::kStamp;

// The area table of the board: two ordinary areas on two drives and a
// passthrough area.
const char* const kAreaTable =
    "; the areas of the test board\n"
    "UTILS Utilities C:\\FILES\\UTILS\\ 12\n"
    "NODES Node_Lists D:\\NODES\\ 30\n"
    "PASS Passed_On C:\\PASS\\ P\n";

// A console row of a ticket: name, area from column 20, file from column 35,
// the size note from column 50.
std::string row(std::string ticket, std::string area, std::string file, const std::string& note) {
  // resize cuts as well as pads, so a name longer than its column would lose its end. The widths
  // 19 + 15 + 15 make 49 characters, which puts the note at column 50; the callers' notes bring
  // their own leading space.
  ticket.resize(19, ' ');
  area.resize(15, ' ');
  file.resize(15, ' ');
  return ticket + area + file + note + "\r\n";
}

std::string wcfileLine(const std::string& list, const std::string& fileArea) {
  return "@WCFILE /D:" + list + " /P:1,12,14,78 /A:" + fileArea + " /U:SYSOP /O /K /T /F\n";
}

// A test writes the board first, then its tickets and inbound files, runs the program once, and
// only then reads the tree. googletest builds a new fixture object for each test, so no file of
// one run reaches the next.
class WholeRunTest : public ::testing::Test {
 protected:
  // The board: start directory C:\BBS, inbound C:\IN, BBS directory `wcdir`
  // (host path) with stand-ins for the BBS's programs that print the
  // directory they run in and their arguments.
  void writeBoard(const std::string& settings, const std::string& start = "c/BBS",
                  const std::string& wcdir = "c/WC") {
    // The directories are the same whatever `wcdir` is: c/WC exists through c/WC/QWK even when a
    // test puts the BBS on drive D. A missing directory would change how a run ends, as the
    // INBOUND=C:\NOPE test shows.
    testing::writeBoardFiles(
        tree_, {.start = start,
                .settings = settings,
                .areaTable = kAreaTable,
                .directories = {"c/IN", "c/FILES/UTILS", "d/NODES", "c/PASS", "c/WC/QWK"}});
    // The scripts have lower-case names while the batch job calls TOMCAT and WCFILE, so their
    // output also shows that the call found its program across the difference in case.
    writeStandIn(wcdir + "/tomcat", "TOMCAT");
    writeStandIn(wcdir + "/wcfile", "WCFILE");
  }

  void writeStandIn(const std::string& relative, const std::string& name) {
    tree_.writeScript(relative, "echo \"" + name + " in ${PWD##*/}: $*\"\n");
  }

  // Writes the ticket alone. A test that wants the file received must also write it to c/IN;
  // without that the run reports "File not yet received."
  void writeTicket(const std::string& name, const std::string& area, const std::string& file,
                   const std::string& desc) {
    // The namespace must be spelled out: inside the class a plain writeTicket finds this member
    // first, and it takes no tree.
    testing::writeTicket(tree_, name,
                         "Area " + area + "\nOrigin 1:2/3\nFrom 1:2/3\nFile " + file + "\nDesc " +
                             desc + "\nPw SECRET\n");
  }

  // A received file for UTILS, one announced but not received for NODES, and
  // a passthrough file.
  void writeThreeTickets() {
    // The sizes in the expected rows come from these contents: ten digits give "(10 bytes)", and
    // "pp" gives "(2 bytes)". BAR.TXT is left out of c/IN on purpose.
    writeTicket("A.TIC", "UTILS", "FOO.TXT", "Foo file");
    tree_.write("c/IN/FOO.TXT", "0123456789");
    writeTicket("B.TIC", "NODES", "BAR.TXT", "Bar file");
    writeTicket("C.TIC", "PASS", "PAS.TXT", "Passed on");
    tree_.write("c/IN/PAS.TXT", "pp");
  }

  ProgramResult run(const std::string& start = "c/BBS") { return runProgram(tree_, start); }

  // Lists drive C before drive D, and the vectors are compared element by element, so an expected
  // list must keep that order. Files outside both drives, such as "display" at the top of the
  // tree, do not appear.
  std::vector<std::string> filesLeft() const {
    std::vector<std::string> found = tree_.files("c");
    for (const std::string& file : tree_.files("d")) found.push_back(file);
    return found;
  }

  ScopedTempTree tree_;
};

// The rows follow the order in which the run takes the tickets, A, B, C, and match the files of
// writeThreeTickets.
const std::string kThreeTicketRows = row("A.TIC", "UTILS", "FOO.TXT", " (10 bytes)") +
                                     row("B.TIC", "NODES", "BAR.TXT", " (File not yet received.)") +
                                     row("C.TIC", "PASS", "PAS.TXT", " (2 bytes)");

TEST_F(WholeRunTest, WithoutBbsIdTheBatchImportsTheFilesButNoMail) {
  // CONF, QWKDIR and PACKER are given although no mail is wanted, so that the missing BBSID alone
  // decides that there is neither a packet nor a TOMCAT line.
  writeBoard("CONF=1\nQWKDIR=C:\\WC\\QWK\\\nPACKER=zip\nINBOUND=C:\\IN\nWCDIR=C:\\WC\n");
  writeThreeTickets();

  ProgramResult result = run();

  EXPECT_EQ(0, result.exitStatus) << result.errors;
  // The console holds the program's own output followed by that of the batch job. NODES is
  // imported although BAR.TXT never arrived, while the passthrough area gets no WCFILE call.
  EXPECT_EQ(kBanner + kProcessingHead + kThreeTicketRows + kClosing +
                "WCFILE in WC: /D:C:\\FILES\\UTILS\\UTILS.BBS /P:1,12,14,78 /A:12 /U:SYSOP "
                "/O /K /T /F\n"
                "WCFILE in WC: /D:D:\\NODES\\NODES.BBS /P:1,12,14,78 /A:30 /U:SYSOP /O /K /T /F\n",
            result.console);
  EXPECT_EQ(kLogHeader, tree_.read("c/BBS/QUORVANE.ERR"));
  // The job goes back to the start directory in two steps, drive first, because cd with a path on
  // another drive does not change the current drive.
  EXPECT_EQ(dosText("@echo off\n" + wcfileLine("C:\\FILES\\UTILS\\UTILS.BBS", "12") +
                    wcfileLine("D:\\NODES\\NODES.BBS", "30") + "@cls\n@C:\n@cd C:\\BBS\n@exit\n"),
            tree_.read("c/WC/QVNXYZ.BAT"));
  // The scan list names BAR.TXT before it has arrived and leaves out the passthrough file.
  EXPECT_EQ(dosText("C:\\FILES\\UTILS\\FOO.TXT\nD:\\NODES\\BAR.TXT\n"),
            tree_.read("c/WC/RUNLATER.TXT"));
  EXPECT_EQ(dosText("FOO.TXT      Foo file\n"), tree_.read("c/FILES/UTILS/UTILS.BBS"));
  EXPECT_EQ(dosText("BAR.TXT      Bar file\n"), tree_.read("d/NODES/NODES.BBS"));
  // Unlike the scan list, the receipt log also records the passthrough file. Underscores in an
  // area's title become blanks here: Node_Lists is logged as "Node Lists".
  EXPECT_EQ(dosText("\n--- Quorvane 1.03\n    12-22-2026 at 10:30:45\n"
                    "    Received file in Area UTILS [Utilities]\n"
                    "    File: FOO.TXT (10 bytes)\n    Desc: Foo file\n"
                    "\n--- Quorvane 1.03\n    12-22-2026 at 10:30:45\n"
                    "    Received file in Area NODES [Node Lists]\n"
                    "    File: BAR.TXT (File not yet received.)\n    Desc: Bar file\n"
                    "\n--- Quorvane 1.03\n    12-22-2026 at 10:30:45\n"
                    "    Received file in Area PASS [Passed On]\n"
                    "    File: PAS.TXT (2 bytes)\n    Desc: Passed on\n"),
            tree_.read("c/BBS/QUORVANE.LOG"));
  // Nothing is left under c/IN, so the tickets and received files have all been taken away, the
  // ticket of the absent BAR.TXT included. PASS gets a PASS.BBS even though nothing imports it.
  EXPECT_EQ((std::vector<std::string>{
                "c/BBS/QUORVANE.BBS", "c/BBS/QUORVANE.CFG", "c/BBS/QUORVANE.ERR",
                "c/BBS/QUORVANE.LOG", "c/BBS/QVWORK/QUORVANE.HND", "c/BBS/QVWORK/QUORVANE.PND",
                "c/BBS/QVWORK/TEMP.MSG", "c/FILES/UTILS/FOO.TXT", "c/FILES/UTILS/UTILS.BBS",
                "c/PASS/PAS.TXT", "c/PASS/PASS.BBS", "c/WC/QVNXYZ.BAT", "c/WC/RUNLATER.TXT",
                "c/WC/tomcat", "c/WC/wcfile", "d/NODES/NODES.BBS"}),
            filesLeft());
}

// The message file that the announcement of FOO.TXT becomes: the BBS-ID block,
// the header, and the text with 0xE3 line ends filled to whole blocks.
std::string expectedMessageFile() {
  std::string text;
  for (const char* line : {" The following files have been received:", "",
                           " Area: UTILS [Utilities]", " File: FOO.TXT (10 bytes)",
                           " Desc: Foo file", "", " Now available for download from this BBS.", "",
                           " * Quorvane 1.03 * The simple TIC processor for Wildcat!"})
    text += std::string(line) + "\xE3";
  // Rounds up to whole blocks of 128 bytes. The nine lines hold 202 characters and nine line ends,
  // 211 bytes; (211 + 127) / 128 is 2, so 45 blanks fill the text to 256.
  text.resize((text.size() + 127) / 128 * 128, ' ');
  // The count includes the header block: 1 + 2 gives "3", padded to its six columns.
  std::string blocks = std::to_string(1 + text.size() / 128);
  blocks.resize(6, ' ');
  // The fields have fixed widths and must add up to exactly 128 bytes: 1 + 7 + 8 + 5 + 3 * 25 + 12
  // + 8 + 6 + 1 + 5. A field one byte too long would shift all that follow it.
  std::string header = " ";
  header += "1      ";                       // conference, as the message number
  header += "12-22-26";                      // date
  header += "10:30";                         // time
  header += "ALL" + std::string(22, ' ');    // to
  header += "SYSOP" + std::string(20, ' ');  // from
  header += "New Files!" + std::string(15, ' ');
  header += std::string(12, ' ');  // password
  header += std::string(8, ' ');   // reference
  header += blocks;
  header += "\xE1";   // active
  header += "     ";  // conference word, logical number, network tag
  // The first block is the BBS ID filled to 128 bytes (7 + 121), so the whole file is 128 + 128 +
  // 256 = 512 bytes.
  return "DEMOBBS" + std::string(121, ' ') + header + text;
}

TEST_F(WholeRunTest, WithBbsIdTheAnnouncementIsPackedAndImportedFirst) {
  writeBoard(
      "BBSID=DEMOBBS\nCONF=1\nQWKDIR=C:\\WC\\QWK\\\nPACKER=zip\nINBOUND=C:\\IN\nWCDIR=C:\\WC\n");
  writeTicket("A.TIC", "UTILS", "FOO.TXT", "Foo file");
  tree_.write("c/IN/FOO.TXT", "0123456789");

  ProgramResult result = run();

  EXPECT_EQ(0, result.exitStatus) << result.errors;
  // TOMCAT has to come before WCFILE: the mail is imported first, then the file list.
  EXPECT_EQ(kBanner + kProcessingHead + row("A.TIC", "UTILS", "FOO.TXT", " (10 bytes)") + kClosing +
                "TOMCAT in WC: SYSOP /U\n"
                "WCFILE in WC: /D:C:\\FILES\\UTILS\\UTILS.BBS /P:1,12,14,78 /A:12 /U:SYSOP "
                "/O /K /T /F\n",
            result.console);
  EXPECT_EQ(kLogHeader, tree_.read("c/BBS/QUORVANE.ERR"));
  EXPECT_EQ(
      dosText("@echo off\n@TOMCAT SYSOP /U\n" + wcfileLine("C:\\FILES\\UTILS\\UTILS.BBS", "12") +
              "@cls\n@C:\n@cd C:\\BBS\n@exit\n"),
      tree_.read("c/WC/QVNXYZ.BAT"));
  // Info-ZIP unzip, found on the PATH by the interpreter, prints the packed file.
  ProgramResult unpacked = runProgram(tree_, "c/WC/QWK", "qvcmd", {"/C", "unzip -p DEMOBBS.REP"});
  // unzip -p writes the bare contents without names or messages, so the console can be compared
  // with the message file byte for byte.
  EXPECT_EQ(expectedMessageFile(), unpacked.console);
  EXPECT_EQ(
      (std::vector<std::string>{
          "c/BBS/QUORVANE.BBS", "c/BBS/QUORVANE.CFG", "c/BBS/QUORVANE.ERR", "c/BBS/QUORVANE.LOG",
          "c/BBS/QVWORK/QUORVANE.HND", "c/BBS/QVWORK/QUORVANE.PND", "c/BBS/QVWORK/TEMP.MSG",
          "c/FILES/UTILS/FOO.TXT", "c/FILES/UTILS/UTILS.BBS", "c/WC/QVNXYZ.BAT",
          "c/WC/QWK/DEMOBBS.REP", "c/WC/RUNLATER.TXT", "c/WC/tomcat", "c/WC/wcfile"}),
      filesLeft());
}

const char* const kBbsIdSettings =
    "BBSID=DEMOBBS\nCONF=1\nQWKDIR=C:\\WC\\QWK\\\nPACKER=zip\nINBOUND=C:\\IN\nWCDIR=C:\\WC\n";

// A passthrough file is processed and logged but not announced, so with a BBS ID there is no mail
// to pack and nothing to import.
TEST_F(WholeRunTest, WithBbsIdAndNothingAnnouncedTheRunEndsWithoutHandOff) {
  writeBoard(kBbsIdSettings);
  writeTicket("C.TIC", "PASS", "PAS.TXT", "Passed on");
  tree_.write("c/IN/PAS.TXT", "pp");

  ProgramResult result = run();

  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ(kBanner + kProcessingHead + row("C.TIC", "PASS", "PAS.TXT", " (2 bytes)") + kClosing,
            result.console);
  EXPECT_EQ(kLogHeader, tree_.read("c/BBS/QUORVANE.ERR"));
  // No batch job, no empty packet left by the packet test, no work files.
  EXPECT_EQ(
      (std::vector<std::string>{"c/BBS/QUORVANE.BBS", "c/BBS/QUORVANE.CFG", "c/BBS/QUORVANE.ERR",
                                "c/BBS/QUORVANE.LOG", "c/BBS/QVWORK/QUORVANE.PND", "c/PASS/PAS.TXT",
                                "c/PASS/PASS.BBS", "c/WC/tomcat", "c/WC/wcfile"}),
      filesLeft());
}

// Same settings and ticket as the test before; the packet already in QWKDIR is the one difference,
// and it is enough to start the batch job with TOMCAT alone.
TEST_F(WholeRunTest, APacketAlreadyWaitingLetsTheRunHandOff) {
  writeBoard(kBbsIdSettings);
  tree_.write("c/WC/QWK/DEMOBBS.REP", "an earlier packet");
  writeTicket("C.TIC", "PASS", "PAS.TXT", "Passed on");
  tree_.write("c/IN/PAS.TXT", "pp");

  ProgramResult result = run();

  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ(kBanner + kProcessingHead + row("C.TIC", "PASS", "PAS.TXT", " (2 bytes)") + kClosing +
                "TOMCAT in WC: SYSOP /U\n",
            result.console);
  EXPECT_EQ(dosText("@echo off\n@TOMCAT SYSOP /U\n@cls\n@C:\n@cd C:\\BBS\n@exit\n"),
            tree_.read("c/WC/QVNXYZ.BAT"));
  // The waiting packet keeps its exact contents: the run neither replaces it nor adds to it.
  EXPECT_EQ("an earlier packet", tree_.read("c/WC/QWK/DEMOBBS.REP"));
}

TEST_F(WholeRunTest, StartAtADriveRootKeepsItsFilesThereAndReturnsToIt) {
  writeBoard("INBOUND=C:\\IN\nWCDIR=C:\\WC\n", "c");
  writeTicket("A.TIC", "UTILS", "FOO.TXT", "Foo file");
  tree_.write("c/IN/FOO.TXT", "0123456789");

  ProgramResult result = run("c");

  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ(kBanner + kProcessingHead + row("A.TIC", "UTILS", "FOO.TXT", " (10 bytes)") + kClosing +
                "WCFILE in WC: /D:C:\\FILES\\UTILS\\UTILS.BBS /P:1,12,14,78 /A:12 /U:SYSOP "
                "/O /K /T /F\n",
            result.console);
  EXPECT_EQ(kLogHeader, tree_.read("c/QUORVANE.ERR"));
  // At the root the backslash must stay: "cd C:" without it would only show the current directory
  // of drive C instead of changing to the root.
  EXPECT_EQ(dosText("@echo off\n" + wcfileLine("C:\\FILES\\UTILS\\UTILS.BBS", "12") +
                    "@cls\n@C:\n@cd C:\\\n@exit\n"),
            tree_.read("c/WC/QVNXYZ.BAT"));
  EXPECT_EQ((std::vector<std::string>{
                "c/FILES/UTILS/FOO.TXT", "c/FILES/UTILS/UTILS.BBS", "c/QUORVANE.BBS",
                "c/QUORVANE.CFG", "c/QUORVANE.ERR", "c/QUORVANE.LOG", "c/QVWORK/QUORVANE.HND",
                "c/QVWORK/QUORVANE.PND", "c/QVWORK/TEMP.MSG", "c/WC/QVNXYZ.BAT",
                "c/WC/RUNLATER.TXT", "c/WC/tomcat", "c/WC/wcfile"}),
            filesLeft());
}

TEST_F(WholeRunTest, WcdirOnAnotherDriveThanTheInboundHoldsAndRunsTheBatch) {
  writeBoard("INBOUND=C:\\IN\nWCDIR=D:\\BBSWC\n", "c/BBS", "d/BBSWC");
  writeTicket("A.TIC", "UTILS", "FOO.TXT", "Foo file");
  tree_.write("c/IN/FOO.TXT", "0123456789");

  ProgramResult result = run();

  EXPECT_EQ(0, result.exitStatus) << result.errors;
  // "in BBSWC" shows that the job ran in the directory on drive D, so its "@C:" line is what
  // brings it back to the start drive.
  EXPECT_EQ(kBanner + kProcessingHead + row("A.TIC", "UTILS", "FOO.TXT", " (10 bytes)") + kClosing +
                "WCFILE in BBSWC: /D:C:\\FILES\\UTILS\\UTILS.BBS /P:1,12,14,78 /A:12 "
                "/U:SYSOP /O /K /T /F\n",
            result.console);
  EXPECT_EQ(dosText("@echo off\n" + wcfileLine("C:\\FILES\\UTILS\\UTILS.BBS", "12") +
                    "@cls\n@C:\n@cd C:\\BBS\n@exit\n"),
            tree_.read("d/BBSWC/QVNXYZ.BAT"));
  EXPECT_EQ(dosText("C:\\FILES\\UTILS\\FOO.TXT\n"), tree_.read("d/BBSWC/RUNLATER.TXT"));
  // c/WC exists on this board too, so a job written to the usual place would show up here.
  EXPECT_FALSE(tree_.exists("c/WC/QVNXYZ.BAT"));
}

// The reported problems: each ends with status 1, its console lines and one
// log entry, and no batch job.
struct ReportCase {
  // Also the last part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  const char* removed;  // a file of the board taken away before the run
  const char* settings;
  // The whole console output with its DOS line ends already in place; `logEntry` instead comes
  // without stamp and line end, which the test adds.
  std::string console;
  std::string logEntry;
};

// googletest finds this by its argument's namespace and prints the case's name in a failure
// message instead of the bytes of the struct.
void PrintTo(const ReportCase& c, std::ostream* out) {
  *out << c.name;
}

// Must stand before kReportCases, which uses it while being built: within one source file such
// objects are initialized in the order of their definitions.
const std::string kCorrect = "Please correct this problem and try again.\n";
// Only the NoTickets case expects the banner, since the other three problems end the run before it
// is printed. ImproperSetting lacks PACKER as well as WCDIR, yet WCDIR alone is reported.
const ReportCase kReportCases[] = {
    {"NoAreaTable", "c/BBS/QUORVANE.BBS", kBbsIdSettings,
     dosText("QUORVANE.BBS is not in the current directory!\n" + kCorrect),
     "No QUORVANE.BBS in current directory."},
    {"NoSettings", "c/BBS/QUORVANE.CFG", kBbsIdSettings,
     dosText("QUORVANE.CFG is not in the current directory.\n" + kCorrect),
     "No QUORVANE.CFG in current directory."},
    {"ImproperSetting", "", "BBSID=DEMOBBS\nCONF=1\nQWKDIR=C:\\WC\\QWK\\\nINBOUND=C:\\IN\n",
     dosText("Improper WCDIR variable.\n" + kCorrect), "Improper WCDIR variable in QUORVANE.CFG"},
    {"NoTickets", "", kBbsIdSettings, kBanner + dosText("No TIC files to process.\n"),
     "No TIC files to process."},
};

class ReportedProblemTest : public WholeRunTest,
                            public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ReportedProblemTest, EndsWithStatusOneAndOneLogEntry) {
  const ReportCase& c = GetParam();
  writeBoard(c.settings);
  // Looks at the first character, so an empty name removes nothing; the pointer itself must not be
  // null. The removal has to follow writeBoard, which creates the file.
  if (*c.removed) std::filesystem::remove(tree_.path(c.removed));

  ProgramResult result = run();

  EXPECT_EQ(1, result.exitStatus) << result.errors;
  EXPECT_EQ(c.console, result.console);
  // Compares the complete log, so a second entry would fail the test as well as a wrong one.
  EXPECT_EQ(kLogHeader + kStamp + c.logEntry + "\r\n", tree_.read("c/BBS/QUORVANE.ERR"));
  EXPECT_FALSE(tree_.exists("c/WC/QVNXYZ.BAT"));
}

INSTANTIATE_TEST_SUITE_P(WholeRun, ReportedProblemTest, ::testing::ValuesIn(kReportCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WholeRunTest, AFailureEndsInTheFatalErrorHandlerWithStatusTwo) {
  writeBoard("INBOUND=C:\\NOPE\nWCDIR=C:\\WC\n");

  ProgramResult result = run();

  EXPECT_EQ(2, result.exitStatus);
  EXPECT_EQ(kBanner, result.console);
  // The place number belongs to the build; everything around it is fixed.
  std::string log = tree_.read("c/BBS/QUORVANE.ERR");
  const std::string entry = kStamp + "Error 76 at address ";
  // Finding the text at position 0 makes it a prefix check. It must stop the test on failure,
  // because the next offset is counted from the length of this prefix.
  ASSERT_EQ(0u, log.find(kLogHeader + entry)) << log;
  std::size_t place = kLogHeader.size() + entry.size();
  std::size_t placeEnd = log.find(' ', place);
  // Without a blank after the number, substr(placeEnd) below would throw, so the test stops here
  // and shows the log.
  ASSERT_NE(std::string::npos, placeEnd) << log;
  EXPECT_EQ(std::string::npos, log.substr(place, placeEnd - place).find_first_not_of("0123456789"))
      << log;
  // The rest starts at the blank that ends the place number, hence the leading " \n". It runs to
  // the end of the log, so nothing may follow the "Failed:" line.
  EXPECT_EQ(
      dosText(" \n"
              " Quorvane cannot find a path you specified in QUORVANE.CFG or QUORVANE.BBS.\n"
              " Please check your directories again.\n"
              " You should also check your configuration file to make sure that you follow\n"
              " the instructions on whether or not to terminate directory names with the '\\'\n"
              " (backslash) character.\n"
              " Failed: changing to a directory: C:\\NOPE\n"),
      log.substr(placeEnd));
  EXPECT_NE(std::string::npos,
            tree_.read("display").find(
                "Quorvane has exited with an error. Please check your QUORVANE.ERR file."));
  EXPECT_FALSE(tree_.exists("c/WC/QVNXYZ.BAT"));
}

// The board on drive C is complete; only the start directory, which lies in the tree but under
// neither c nor d, makes the setup unusable.
TEST_F(WholeRunTest, AStartOutsideEveryDriveIsAnUnusableSetup) {
  writeBoard(kBbsIdSettings);
  tree_.makeDirectory("elsewhere");

  ProgramResult result = runProgram(tree_, "elsewhere");

  // This end has its own status, apart from 1 for a reported problem and 2 for a fatal error. The
  // message goes to the error output alone: the console stays empty and no log is started in
  // c/BBS.
  EXPECT_EQ(3, result.exitStatus);
  EXPECT_EQ("", result.console);
  EXPECT_NE("", result.errors);
  EXPECT_FALSE(tree_.exists("c/BBS/QUORVANE.ERR"));
}

}  // namespace
}  // namespace qv
