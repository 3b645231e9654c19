// The whole system behind Debian's binkd: a hub node sends files and their
// tickets to the board's node on loopback, and the board's binkd starts
// quorvane through the event script after the session, in / with the bare
// environment of a service. Skipped where binkd is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "testing/binkd_nodes.h"
#include "testing/board_files.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;
using testing::ScopedTempTree;

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

struct HubFile {
  std::string hostName;  // as the hub sends it
  std::string dosName;   // as the ticket names it
  std::string area;
  std::string bytes;
  std::string ticketName;
};

TEST(MailerRunTest, BinkdDeliversAndItsEventPlacesLogsListsAndAnnouncesEveryFileOnce) {
  if (testing::binkdProgram().empty())
    GTEST_SKIP() << "binkd is not installed (apt-get install binkd)";

  ScopedTempTree tree;
  const std::vector<HubFile> files = {
      {"DIRSORT.ZIP", "DIRSORT.ZIP", "UTILS", testing::binaryBytes(70000), "QV000001.TIC"},
      {"nodediff.353", "NODEDIFF.353", "NODES", "Nodelist difference\r\n", "QV000002.TIC"},
      {"README.TXT", "README.TXT", "UTILS", "Read me first.\r\n", "qv000003.tic"},
  };

  // The hub: every file and its ticket in the outbound for the board.
  std::string flowList;
  for (const HubFile& file : files) {
    tree.write("hub/files/" + file.hostName, file.bytes);
    tree.write("hub/files/" + file.ticketName,
               testing::uplinkTicket(file.area, file.dosName, file.bytes));
    flowList += tree.path("hub/files/" + file.hostName) + "\n";
  }
  for (const HubFile& file : files) flowList += tree.path("hub/files/" + file.ticketName) + "\n";
  tree.write("hub/outb/139c0002.flo", flowList);  // net 5020, node 2

  // The board: binkd's inbound is quorvane's, and the stand-ins of the BBS's
  // programs note how they were called.
  testing::writeBoardFiles(
      tree,
      {.start = "c/WC/TIC",
       .settings = "BBSID=TESTBBS\nUPLOADER=Sysop\nCONF=1\nPACKER=zip\n"
                   "INBOUND=C:\\MAIL\\INBOUND\nQWKDIR=C:\\WC\\QWK\\\nWCDIR=C:\\WC\n"
                   "CHECK=YES\nHOLD=3\n",
       .areaTable = "UTILS Utilities C:\\FILES\\UTILS\\ 12\nNODES Node_Lists D:\\NODES\\ 30\n",
       .directories = {"c/MAIL/INBOUND", "c/FILES/UTILS", "d/NODES", "c/WC/QWK"}});
  for (const std::string program : {"tomcat", "wcfile"})
    tree.writeScript("c/WC/" + program, "echo \"$*\" >>" + tree.path(program + ".calls") + "\n");
  const std::vector<int> ports = testing::freeLoopbackPorts(2);
  const testing::BinkdNode hub{.address = "2:5020/1",
                               .folder = tree.path("hub"),
                               .port = ports[0],
                               .links = {{"2:5020/2", ports[1], "TESTPASS"}}};
  const testing::BinkdNode board{.address = "2:5020/2",
                                 .folder = tree.path("board"),
                                 .port = ports[1],
                                 .links = {{"2:5020/1", ports[0], "TESTPASS"}},
                                 .inbound = tree.path("c/MAIL/INBOUND"),
                                 .moreLines = testing::eventExecLine(tree, "c/WC/TIC")};
  testing::writeBinkdNode(hub);
  testing::writeBinkdNode(board);

  const auto started = std::chrono::steady_clock::now();
  testing::BinkdServer hubServer(hub);
  // The board polls the hub, and its session's exec runs before its binkd ends.
  ASSERT_TRUE(testing::pollOnce(board, "2:5020/1"));
  const bool delivered = tree.exists("console.log");
  ASSERT_TRUE(hubServer.stop()) << "a process of the hub's binkd outlived the kill";
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("binkd delivery and the event's run: %.2f s\n", seconds);
  ASSERT_TRUE(delivered) << tree.read("board/binkd.log");

  // One run, started once for the session's tickets, that ended normally.
  const std::string boardLog = tree.read("board/binkd.log");
  const std::string console = tree.read("console.log");
  EXPECT_EQ(1u, occurrences(boardLog, "executing `")) << boardLog;
  EXPECT_EQ(1u, occurrences(boardLog, "rc=0")) << boardLog;
  EXPECT_EQ(1u, occurrences(console, "exit status 0\n")) << console;
  EXPECT_FALSE(tree.exists("hub/outb/139c0002.flo"));
  EXPECT_EQ(std::vector<std::string>{}, tree.files("c/MAIL/INBOUND"));

  const std::string receipts = tree.read("c/WC/TIC/QUORVANE.LOG");
  const std::string utilsList = tree.read("c/FILES/UTILS/UTILS.BBS");
  const std::string nodesList = tree.read("d/NODES/NODES.BBS");
  const std::string message = testing::zipMember(tree.path("c/WC/QWK/TESTBBS.REP"), "TESTBBS.MSG");
  for (const HubFile& file : files) {
    const std::string target =
        (file.area == "UTILS" ? "c/FILES/UTILS/" : "d/NODES/") + file.dosName;
    EXPECT_EQ(file.bytes, tree.read(target)) << target;
    EXPECT_EQ(1u, occurrences(receipts, "File: " + file.dosName + " (")) << file.dosName << "\n"
                                                                         << receipts;
    EXPECT_EQ(1u, occurrences(utilsList + nodesList, file.dosName + " ")) << file.dosName << "\n"
                                                                          << utilsList << nodesList;
    EXPECT_EQ(1u, occurrences(message, "File: " + file.dosName + " (")) << file.dosName << "\n"
                                                                        << message;
  }
  EXPECT_EQ("Sysop /U\n", tree.read("tomcat.calls"));
  EXPECT_EQ(
      "/D:C:\\FILES\\UTILS\\UTILS.BBS /P:1,12,14,78 /A:12 /U:Sysop /O /K /T /F\n"
      "/D:D:\\NODES\\NODES.BBS /P:1,12,14,78 /A:30 /U:Sysop /O /K /T /F\n",
      tree.read("wcfile.calls"));
}

}  // namespace
}  // namespace qv
