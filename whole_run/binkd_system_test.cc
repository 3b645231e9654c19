// The board in a small FTN system of Debian's binkd nodes on loopback: an
// uplink that sends tickets and files to the board, whose binkd runs
// quorvane through the event script, and two downlinks of the board, the
// node 2:5020/3 and the board's point 2:5020/2.1, that take what the board
// forwards through its outbound C:\BINKD\OUTB. The other tests put flow
// files into the board's outbound by hand, in binkd's own names, and show
// what binkd does with them. Skipped where binkd is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testing/binkd_nodes.h"
#include "testing/board_files.h"
#include "testing/fault_board.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::BinkdNode;
using testing::dosText;
using testing::filesIn;
using testing::hostFileText;
using Files = std::map<std::string, std::string>;

constexpr std::chrono::seconds kSessionLimit{10};

class BinkdSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::binkdProgram().empty())
      GTEST_SKIP() << "binkd is not installed (apt-get install binkd)";
    const std::vector<int> ports = testing::freeLoopbackPorts(4);
    uplink_ = {.address = "2:5020/1",
               .folder = tree_.path("uplink"),
               .port = ports[0],
               .links = {{"2:5020/2", ports[1], "UPLINK"}}};
    // The board answers every session and calls the uplink and the node
    // 2:5020/3, never its point; it looks at its outbound every second.
    board_ = {
        .address = "2:5020/2",
        .folder = tree_.path("c/BINKD"),
        .port = ports[1],
        .links = {{"2:5020/1", ports[0], "UPLINK"},
                  {"2:5020/3", ports[2], "DOWNLINK"},
                  {"2:5020/2.1", 0, "POINT"}},
        .inbound = tree_.path("c/MAIL/INBOUND"),
        .moreLines = "rescan-delay 1\ncall-delay 1\n" + testing::eventExecLine(tree_, "c/WC/TIC")};
    downlink_ = {.address = "2:5020/3",
                 .folder = tree_.path("downlink"),
                 .port = ports[2],
                 .links = {{"2:5020/2", ports[1], "DOWNLINK"}}};
    point_ = {.address = "2:5020/2.1",
              .folder = tree_.path("point"),
              .port = ports[3],
              .links = {{"2:5020/2", ports[1], "POINT"}}};
    for (const BinkdNode* node : {&uplink_, &board_, &downlink_, &point_})
      testing::writeBinkdNode(*node);
  }

  // A file of the board's own that a flow line names, by its host path.
  std::string boardFile(const std::string& name, const std::string& bytes) const {
    tree_.write("board/files/" + name, bytes);
    return tree_.path("board/files/" + name);
  }

  std::string boardOutbound(const std::string& name) const {
    return board_.outbound() + "/" + name;
  }

  testing::ScopedTempTree tree_;
  BinkdNode uplink_, board_, downlink_, point_;
};

// The uplink's ticket for `file` of `area`, as a processor of the field
// writes it, with its Path and Seenby and the lines `more` before its Pw.
std::string fieldTicket(const std::string& area, const std::string& file, const std::string& bytes,
                        const std::string& password, const std::string& more = {}) {
  return dosText("Area " + area + "\nFile " + file + "\nDesc The file " + file +
                 "\nOrigin 2:5020/1\nFrom 2:5020/1\nTo 2:5020/2\nSize " +
                 std::to_string(bytes.size()) + "\nCrc " +
                 testing::hexText(testing::referenceCrc32(bytes)) +
                 "\nPath 2:5020/1 1797930000 Tue Dec 22 09:00:00 2026 UTC\nSeenby 2:5020/1\n" +
                 more + "Pw " + password + "\n");
}

// The board's own tickets give the CRC-32 in upper-case hex digits.
std::string crcInCapitals(const std::string& bytes) {
  std::string hex = testing::hexText(testing::referenceCrc32(bytes));
  for (char& digit : hex)
    digit = static_cast<char>(std::toupper(static_cast<unsigned char>(digit)));
  return hex;
}

// The ticket the board sends to `link` for a file the uplink sent, with the
// board's Path line at the test clock read as UTC.
std::string forwardedTicket(const std::string& area, const std::string& file,
                            const std::string& bytes, const std::string& link,
                            const std::string& password) {
  return dosText("Area " + area + "\nFile " + file + "\nDesc The file " + file +
                 "\nOrigin 2:5020/1\nSize " + std::to_string(bytes.size()) + "\nCrc " +
                 testing::hexText(testing::referenceCrc32(bytes)) + "\nFrom 2:5020/2\nTo " + link +
                 "\nCreated by Quorvane 1.03\n"
                 "Path 2:5020/1 1797930000 Tue Dec 22 09:00:00 2026 UTC\n"
                 "Path 2:5020/2 1797935445 Tue Dec 22 10:30:45 2026 UTC\n"
                 "Seenby 2:5020/1\nSeenby 2:5020/2\nSeenby 2:5020/2.1\nSeenby 2:5020/3\nPw " +
                 password + "\n");
}

// What a downlink received: its files by name, and the tickets, whose names
// the board chose, as their texts in order.
struct Received {
  Files files;
  std::multiset<std::string> tickets;
};

Received receivedBy(const BinkdNode& node, const std::set<std::string>& fileNames) {
  Received received;
  for (const auto& [name, bytes] : filesIn(node.inboundPath())) {
    if (fileNames.contains(name))
      received.files[name] = bytes;
    else
      received.tickets.insert(bytes);
  }
  return received;
}

// The whole system: the uplink sends five tickets to the board, whose
// binkd runs the event script; quorvane places three files and forwards
// them through binkd's outbound to the node 2:5020/3 (hold) and the board's
// point 2:5020/2.1, which poll for them. The node's flag, held by a live
// process, keeps its sends for the next run; the point's flag names an
// ended process and goes. A file that the node has seen goes to the point
// alone; a pass-through file goes from the board once both have it; a file
// the board hatches reaches both with the board's Path alone.
TEST_F(BinkdSystemTest, TheBoardForwardsWhatItsUplinkSendsAndWhatItHatchesToItsDownlinks) {
  testing::writeBoardFiles(
      tree_, {.start = "c/WC/TIC",
              .settings = "UPLOADER=Sysop\nCONF=1\nINBOUND=C:\\MAIL\\INBOUND\n"
                          "QWKDIR=C:\\WC\\QWK\\\nWCDIR=C:\\WC\nCHECK=YES\n"
                          "ADDRESS=2:5020/2@fidonet\nOUTBOUND=C:\\BINKD\\OUTB\n",
              .areaTable = "UTILS Utilities C:\\FILES\\UTILS\\ 12\n"
                           "NODES Node_Lists D:\\NODES\\ 30\n"
                           "PASS Passed_On C:\\FILES\\PASS\\ P\n"
                           "NEWS Board_News C:\\FILES\\NEWS\\ 14\n",
              .directories = {"c/MAIL/INBOUND", "c/FILES/UTILS", "d/NODES", "c/FILES/PASS",
                              "c/FILES/NEWS", "c/WC/QWK"}});
  tree_.write("c/WC/TIC/QUORVANE.LNK", dosText("; the board's links\n"
                                               "2:5020/1    TICPW    normal\n"
                                               "2:5020/3    DOWNPW   hold\n"
                                               "2:5020/2.1  POINTPW  normal\n"));
  tree_.write("c/WC/TIC/QUORVANE.FWD", dosText("UTILS 2:5020/1 2:5020/3 2:5020/2.1\n"
                                               "NODES 2:5020/1 2:5020/3 2:5020/2.1\n"
                                               "PASS  2:5020/1 2:5020/3 2:5020/2.1\n"
                                               "NEWS  2:5020/3 2:5020/2.1\n"));
  tree_.writeScript("c/WC/wcfile", "exit 0\n");
  tree_.write("c/BINKD/outb/139c0003.bsy", std::to_string(::getpid()) + "\n");
  tree_.write("c/BINKD/outb/139c0002.pnt/00000001.bsy", "999999999\n");

  struct Sent {
    std::string ticket, area, file, password, more;
  };
  const std::vector<Sent> tickets = {
      {"QV000001.TIC", "UTILS", "DIRSORT.ZIP", "TICPW", ""},
      {"QV000002.TIC", "NODES", "NODEDIFF.353", "TICPW", "Seenby 2:5020/3\n"},
      {"QV000003.TIC", "PASS", "PASSED.ZIP", "tICpW", ""},
      {"QV000004.TIC", "UTILS", "WRONG.ZIP", "NOTIT", ""},
      {"QV000005.TIC", "NEWS", "STRANGE.ZIP", "TICPW", ""},
  };
  std::string fileLines, ticketLines;
  Files sent;
  for (const Sent& ticket : tickets) {
    const std::string bytes = testing::binaryBytes(3000) + ticket.file;
    sent[ticket.file] = bytes;
    sent[ticket.ticket] =
        fieldTicket(ticket.area, ticket.file, bytes, ticket.password, ticket.more);
    tree_.write("uplink/files/" + ticket.file, sent[ticket.file]);
    tree_.write("uplink/files/" + ticket.ticket, sent[ticket.ticket]);
    fileLines += tree_.path("uplink/files/" + ticket.file) + "\r\n";
    ticketLines += "^" + tree_.path("uplink/files/" + ticket.ticket) + "\r\n";
  }
  testing::placeWhole(uplink_.outbound() + "/139c0002.flo", fileLines + ticketLines);

  testing::BinkdServer downlink(downlink_);
  testing::BinkdMailer board(board_);
  ASSERT_TRUE(testing::callOnce(uplink_));
  ASSERT_TRUE(testing::becomesTrueWithin(
      [&] { return hostFileText(board_.logPath()).find("rc=") != std::string::npos; },
      std::chrono::seconds(30)))
      << hostFileText(board_.logPath());
  EXPECT_NE(std::string::npos, hostFileText(board_.logPath()).find("rc=0"))
      << tree_.read("console.log");
  EXPECT_EQ(sent["DIRSORT.ZIP"], tree_.read("c/FILES/UTILS/DIRSORT.ZIP"));
  EXPECT_EQ(sent["NODEDIFF.353"], tree_.read("d/NODES/NODEDIFF.353"));
  EXPECT_EQ((Files{{"QV000004.BAD", sent["QV000004.TIC"]},
                   {"QV000005.BAD", sent["QV000005.TIC"]},
                   {"STRANGE.ZIP", sent["STRANGE.ZIP"]},
                   {"WRONG.ZIP", sent["WRONG.ZIP"]}}),
            filesIn(board_.inboundPath()));
  EXPECT_EQ(testing::kLogHeader + testing::kStamp +
                dosText("Ticket QV000004.TIC set aside as QV000004.BAD: wrong password\n") +
                testing::kStamp +
                dosText("Ticket QV000005.TIC set aside as QV000005.BAD: From 2:5020/1 is not a "
                        "link of area NEWS\n") +
                testing::kStamp +
                dosText("Busy flag C:\\BINKD\\OUTB\\139C0002.PNT\\00000001.BSY removed: the "
                        "process it named has ended\n"),
            tree_.read("c/WC/TIC/QUORVANE.ERR"));
  const std::string console = tree_.read("console.log");
  for (const char* kept : {"Kept for 2:5020/3: DIRSORT.ZIP", "Kept for 2:5020/3: PASSED.ZIP"})
    EXPECT_NE(std::string::npos, console.find(kept)) << kept << " in\n" << console;
  EXPECT_FALSE(tree_.exists("c/BINKD/outb/139c0003.hlo"));

  // The point takes what waits for it.
  const std::set<std::string> names = {"DIRSORT.ZIP", "NODEDIFF.353", "PASSED.ZIP", "HATCHED.TXT"};
  ASSERT_TRUE(testing::pollOnce(point_, "2:5020/2"));
  Received point = receivedBy(point_, names);
  EXPECT_EQ((Files{{"DIRSORT.ZIP", sent["DIRSORT.ZIP"]},
                   {"NODEDIFF.353", sent["NODEDIFF.353"]},
                   {"PASSED.ZIP", sent["PASSED.ZIP"]}}),
            point.files);
  EXPECT_EQ(
      (std::multiset<std::string>{
          forwardedTicket("UTILS", "DIRSORT.ZIP", sent["DIRSORT.ZIP"], "2:5020/2.1", "POINTPW"),
          forwardedTicket("NODES", "NODEDIFF.353", sent["NODEDIFF.353"], "2:5020/2.1", "POINTPW"),
          forwardedTicket("PASS", "PASSED.ZIP", sent["PASSED.ZIP"], "2:5020/2.1", "POINTPW")}),
      point.tickets);
  EXPECT_TRUE(tree_.exists("c/FILES/PASS/PASSED.ZIP"));

  // The node's flag is gone: the board's hatch does the kept sends first.
  ASSERT_EQ(0, ::unlink(boardOutbound("139c0003.bsy").c_str()));
  const std::string news = "The board's news of the week.\r\n";
  tree_.write("hatched.txt", news);
  const testing::ProgramResult hatch =
      testing::runProgram(tree_, "c/WC/TIC", "quorvane",
                          {"hatch", "NEWS", tree_.path("hatched.txt"), "The board's news"},
                          {{"TZ", "UTC"}, {"QUORVANE_BUSY_WAIT", "0"}});
  EXPECT_EQ(0, hatch.exitStatus) << hatch.errors;
  EXPECT_EQ(news, tree_.read("c/FILES/NEWS/HATCHED.TXT"));

  // Hold: the board's binkd never calls the node for it, however often it
  // looks at its outbound.
  ::usleep(2'500'000);
  EXPECT_EQ(Files{}, filesIn(downlink_.inboundPath()));
  EXPECT_EQ(std::string::npos, hostFileText(board_.logPath()).find("call to 2:5020/3@"));
  ASSERT_TRUE(downlink.stop());

  const auto hatchedTicket = [&](const std::string& link, const std::string& password) {
    return dosText("Area NEWS\nFile HATCHED.TXT\nDesc The board's news\nOrigin 2:5020/2\nSize " +
                   std::to_string(news.size()) + "\nCrc " + crcInCapitals(news) +
                   "\nFrom 2:5020/2\nTo " + link +
                   "\nCreated by Quorvane 1.03\n"
                   "Path 2:5020/2 1797935445 Tue Dec 22 10:30:45 2026 UTC\n"
                   "Seenby 2:5020/2\nSeenby 2:5020/2.1\nSeenby 2:5020/3\nPw " +
                   password + "\n");
  };
  ASSERT_TRUE(testing::pollOnce(downlink_, "2:5020/2"));
  const Received node = receivedBy(downlink_, names);
  EXPECT_EQ((Files{{"DIRSORT.ZIP", sent["DIRSORT.ZIP"]},
                   {"HATCHED.TXT", news},
                   {"PASSED.ZIP", sent["PASSED.ZIP"]}}),
            node.files);
  EXPECT_EQ((std::multiset<std::string>{
                forwardedTicket("UTILS", "DIRSORT.ZIP", sent["DIRSORT.ZIP"], "2:5020/3", "DOWNPW"),
                forwardedTicket("PASS", "PASSED.ZIP", sent["PASSED.ZIP"], "2:5020/3", "DOWNPW"),
                hatchedTicket("2:5020/3", "DOWNPW")}),
            node.tickets);

  ASSERT_TRUE(testing::pollOnce(point_, "2:5020/2"));
  point = receivedBy(point_, names);
  EXPECT_EQ(news, point.files["HATCHED.TXT"]);
  EXPECT_EQ(1u, point.tickets.count(hatchedTicket("2:5020/2.1", "POINTPW")));
  EXPECT_EQ(4u, point.tickets.size());

  // Both have the pass-through file: the next run deletes it, and nothing
  // waits in the outbound but its empty ticket directory.
  EXPECT_TRUE(tree_.exists("c/FILES/PASS/PASSED.ZIP"));
  const testing::ProgramResult after =
      testing::runProgram(tree_, "c/WC/TIC", "quorvane", {}, {{"TZ", "UTC"}});
  EXPECT_EQ(1, after.exitStatus) << after.errors;
  EXPECT_FALSE(tree_.exists("c/FILES/PASS/PASSED.ZIP"));
  EXPECT_EQ(Files{}, filesIn(board_.outbound()));
  EXPECT_EQ(Files{}, filesIn(board_.outbound() + "/TICS"));
  EXPECT_EQ(Files{}, filesIn(board_.outbound() + "/139c0002.pnt"));
  ASSERT_TRUE(board.stop()) << "a process of the board's binkd outlived the kill";
}

// One poll of the downlink takes every line of its flow file, CR LF ended, in
// order: a plain line's file is sent and left, a "^" line's deleted, a "#"
// line's cut to nothing; a line whose file is missing is passed over. Each
// file arrives under its own base name in its letter case, and the flow file
// and binkd's busy flag are gone after the session.
TEST_F(BinkdSystemTest, AFlowFileSendsEveryFileAndLeavesDeletesOrTruncatesItAsItsLineSays) {
  const Files files = {{"Plain.Zip", "plain bytes"},
                       {"QV000001.TIC", "ticket bytes"},
                       {"nodediff.353", "nodelist bytes"},
                       {"AFTER.ZIP", "after the missing one"}};
  const std::string flowLines = boardFile("Plain.Zip", files.at("Plain.Zip")) + "\r\n^" +
                                boardFile("QV000001.TIC", files.at("QV000001.TIC")) + "\r\n#" +
                                boardFile("nodediff.353", files.at("nodediff.353")) + "\r\n" +
                                tree_.path("board/files/MISSING.ZIP") + "\r\n" +
                                boardFile("AFTER.ZIP", files.at("AFTER.ZIP")) + "\r\n";
  testing::placeWhole(boardOutbound("139c0003.flo"), flowLines);

  testing::BinkdServer board(board_);
  ASSERT_TRUE(testing::pollOnce(downlink_, "2:5020/2"));
  EXPECT_EQ(files, filesIn(downlink_.inboundPath()));
  EXPECT_EQ((Files{{"AFTER.ZIP", "after the missing one"},
                   {"Plain.Zip", "plain bytes"},
                   {"nodediff.353", ""}}),
            filesIn(tree_.path("board/files")));
  EXPECT_EQ(Files{}, filesIn(board_.outbound()));
}

// A point's files wait in its boss's ".pnt" directory, the point as eight
// hex digits; the board never calls its point, which takes them when it
// polls with its own address.
TEST_F(BinkdSystemTest, APointPollsForTheFilesInItsBosssPointDirectory) {
  testing::placeWhole(boardOutbound("139c0002.pnt/00000001.flo"),
                      boardFile("FOR.PNT", "for the point") + "\r\n");
  testing::BinkdMailer board(board_);
  ASSERT_TRUE(testing::pollOnce(point_, "2:5020/2"));
  EXPECT_EQ((Files{{"FOR.PNT", "for the point"}}), filesIn(point_.inboundPath()));
  EXPECT_EQ(Files{}, filesIn(boardOutbound("139c0002.pnt")));
}

// Every other flavour makes the board's binkd call its link at once.
TEST_F(BinkdSystemTest, NormalCrashDirectAndImmediateFlowFilesMakeTheBoardCallItsLink) {
  testing::BinkdServer downlink(downlink_);
  testing::BinkdMailer board(board_);
  for (const std::string flavour : {"flo", "clo", "dlo", "ilo"}) {
    SCOPED_TRACE(flavour);
    const std::string name = "SENT." + flavour;
    testing::placeWhole(boardOutbound("139c0003." + flavour), boardFile(name, flavour) + "\r\n");
    EXPECT_TRUE(testing::becomesTrueWithin(
        [&] {
          return filesIn(downlink_.inboundPath()).count(name) == 1 &&
                 filesIn(board_.outbound()).empty();
        },
        kSessionLimit))
        << hostFileText(board_.logPath());
  }
}

// A busy flag that another program made keeps binkd from the node's flow
// files, whatever process it names: the downlink's poll gets nothing and the
// flow file stays as it was; once the flag is gone the next poll takes it.
TEST_F(BinkdSystemTest, ABusyFlagOfAnotherProgramKeepsTheSendForTheNextSession) {
  const std::string flowLines = boardFile("KEPT.ZIP", "kept") + "\r\n";
  testing::placeWhole(boardOutbound("139c0003.flo"), flowLines);
  testing::placeWhole(boardOutbound("139c0003.bsy"), "99999999\n");
  testing::BinkdServer board(board_);

  ASSERT_TRUE(testing::pollOnce(downlink_, "2:5020/2"));
  EXPECT_EQ(Files{}, filesIn(downlink_.inboundPath()));
  EXPECT_EQ((Files{{"139c0003.bsy", "99999999\n"}, {"139c0003.flo", flowLines}}),
            filesIn(board_.outbound()));

  ASSERT_EQ(0, ::unlink(boardOutbound("139c0003.bsy").c_str()));
  ASSERT_TRUE(testing::pollOnce(downlink_, "2:5020/2"));
  EXPECT_EQ((Files{{"KEPT.ZIP", "kept"}}), filesIn(downlink_.inboundPath()));
  EXPECT_EQ(Files{}, filesIn(board_.outbound()));
}

}  // namespace
}  // namespace qv
