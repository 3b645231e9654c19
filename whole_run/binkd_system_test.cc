// The board in a small FTN system of Debian's binkd nodes on loopback: an
// uplink that sends tickets and files to the board, whose binkd runs
// quorvane through the event script, and two downlinks of the board, the
// node 2:5020/3 and the board's point 2:5020/2.1, that take what the board's
// outbound holds for them. The downlinks' tests put flow files into the
// board's outbound by hand, in binkd's own names, and show what binkd does
// with them. Skipped where binkd is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "testing/binkd_nodes.h"
#include "testing/board_files.h"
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
        .folder = tree_.path("board"),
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

struct UplinkTicket {
  std::string name;
  std::string area;
  std::string file;
  std::string from;
  std::string password;
};

// The uplink calls the board with four tickets; the board's binkd runs the
// event after the session, and quorvane places the files of the two sound
// ones and sets aside the ticket with a wrong password and the one from a
// system that is not a link.
TEST_F(BinkdSystemTest, TheUplinksFilesArePlacedAndTicketsOfStrangersOrWrongPasswordsSetAside) {
  testing::writeBoardFiles(
      tree_,
      {.start = "c/WC/TIC",
       .settings = "UPLOADER=Sysop\nCONF=1\nINBOUND=C:\\MAIL\\INBOUND\n"
                   "QWKDIR=C:\\WC\\QWK\\\nWCDIR=C:\\WC\nCHECK=YES\n",
       .areaTable = "UTILS Utilities C:\\FILES\\UTILS\\ 12\nNODES Node_Lists D:\\NODES\\ 30\n",
       .directories = {"c/MAIL/INBOUND", "c/FILES/UTILS", "d/NODES", "c/WC/QWK"}});
  tree_.write("c/WC/TIC/QUORVANE.PWD", dosText("2:5020/1 TICPW\n"));
  tree_.writeScript("c/WC/wcfile", "exit 0\n");

  const std::vector<UplinkTicket> tickets = {
      {"QV000001.TIC", "UTILS", "DIRSORT.ZIP", "2:5020/1", "TICPW"},
      {"QV000002.TIC", "NODES", "NODEDIFF.353", "2:5020/1", "TICPW"},
      {"QV000003.TIC", "UTILS", "WRONG.ZIP", "2:5020/1", "NOTIT"},
      {"QV000004.TIC", "UTILS", "STRANGE.ZIP", "2:5020/9", "TICPW"},
  };
  std::string fileLines, ticketLines;
  Files sent;
  for (const UplinkTicket& ticket : tickets) {
    const std::string bytes = testing::binaryBytes(3000) + ticket.file;
    sent[ticket.file] = bytes;
    sent[ticket.name] =
        testing::uplinkTicket(ticket.area, ticket.file, bytes, ticket.from, ticket.password);
    tree_.write("uplink/files/" + ticket.file, sent[ticket.file]);
    tree_.write("uplink/files/" + ticket.name, sent[ticket.name]);
    fileLines += tree_.path("uplink/files/" + ticket.file) + "\r\n";
    ticketLines += "^" + tree_.path("uplink/files/" + ticket.name) + "\r\n";
  }
  // Files before their tickets, so that no ticket arrives without its file.
  testing::placeWhole(uplink_.outbound() + "/139c0002.flo", fileLines + ticketLines);

  testing::BinkdServer board(board_);
  ASSERT_TRUE(testing::callOnce(uplink_));
  ASSERT_TRUE(testing::becomesTrueWithin(
      [&] { return hostFileText(board_.logPath()).find("rc=") != std::string::npos; },
      std::chrono::seconds(30)))
      << hostFileText(board_.logPath());
  ASSERT_TRUE(board.stop()) << "a process of the board's binkd outlived the kill";

  EXPECT_NE(std::string::npos, hostFileText(board_.logPath()).find("rc=0"));
  EXPECT_EQ(Files{}, filesIn(uplink_.outbound()));
  EXPECT_EQ(sent["DIRSORT.ZIP"], tree_.read("c/FILES/UTILS/DIRSORT.ZIP"));
  EXPECT_EQ(sent["NODEDIFF.353"], tree_.read("d/NODES/NODEDIFF.353"));
  EXPECT_EQ((Files{{"QV000003.BAD", sent["QV000003.TIC"]},
                   {"QV000004.BAD", sent["QV000004.TIC"]},
                   {"STRANGE.ZIP", sent["STRANGE.ZIP"]},
                   {"WRONG.ZIP", sent["WRONG.ZIP"]}}),
            filesIn(board_.inboundPath()));
  EXPECT_EQ(testing::kLogHeader + testing::kStamp +
                dosText("Ticket QV000003.TIC set aside as QV000003.BAD: wrong password\n") +
                testing::kStamp +
                dosText("Ticket QV000004.TIC set aside as QV000004.BAD: sender not in "
                        "QUORVANE.PWD\n"),
            tree_.read("c/WC/TIC/QUORVANE.ERR"));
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

// Hold waits for the link's poll: the board's binkd calls the uplink for
// its normal flow file but never the downlink, however often it looks at
// its outbound, until the downlink polls.
TEST_F(BinkdSystemTest, AHoldFlowFileWaitsForItsLinksPoll) {
  testing::placeWhole(boardOutbound("139c0003.hlo"), boardFile("HELD.ZIP", "held") + "\r\n");
  testing::placeWhole(boardOutbound("139c0001.flo"), boardFile("CALLED.ZIP", "called") + "\r\n");
  testing::BinkdServer uplink(uplink_);
  testing::BinkdServer downlink(downlink_);
  testing::BinkdMailer board(board_);
  ASSERT_TRUE(testing::becomesTrueWithin(
      [&] { return filesIn(uplink_.inboundPath()).count("CALLED.ZIP") == 1; }, kSessionLimit))
      << hostFileText(board_.logPath());
  // Two more looks at the outbound.
  ::usleep(2'500'000);
  EXPECT_EQ(Files{}, filesIn(downlink_.inboundPath()));
  EXPECT_EQ(std::string::npos, hostFileText(board_.logPath()).find("call to 2:5020/3@"));

  ASSERT_TRUE(downlink.stop());
  ASSERT_TRUE(testing::pollOnce(downlink_, "2:5020/2"));
  EXPECT_EQ((Files{{"HELD.ZIP", "held"}}), filesIn(downlink_.inboundPath()));
  EXPECT_EQ(Files{}, filesIn(board_.outbound()));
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
