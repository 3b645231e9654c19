// The whole system behind Debian's binkd: a hub node sends files and their
// tickets to the board's node on loopback, and the board's binkd starts
// quorvane through the event script after the session, in / with the bare
// environment of a service. Skipped where binkd is not installed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "testing/board_files.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;
using testing::ScopedTempTree;

// A loopback port that nothing listens on now.
int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("no free loopback port");
  ::close(fd);
  return ntohs(address.sin_port);
}

// One binkd in a process group of its own, started in / with the environment
// of Debian's service. The whole group (the manager and every session it
// forked, with the programs their exec started) is killed and reaped however
// the test ends.
class BinkdGroup {
 public:
  BinkdGroup(const std::string& binkd, const std::vector<std::string>& arguments,
             const std::string& outputPath) {
    // Sessions orphaned by the kill become this process's children, so that
    // stop() reaps every one of them.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    testing::HostProgramStart start{.argv = {binkd},
                                    .environment = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"},
                                    .directory = "/",
                                    .outputPath = outputPath,
                                    .spawnFlags = POSIX_SPAWN_SETPGROUP};
    start.argv.insert(start.argv.end(), arguments.begin(), arguments.end());
    pid_ = testing::startHostProgram(start);
  }
  ~BinkdGroup() { stop(); }
  BinkdGroup(const BinkdGroup&) = delete;
  BinkdGroup& operator=(const BinkdGroup&) = delete;

  /// Whether the manager ended by itself within `limit`; it stays unreaped,
  /// so its group id cannot be taken by another process before stop().
  bool endsWithin(std::chrono::milliseconds limit) const {
    for (auto deadline = std::chrono::steady_clock::now() + limit;
         std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
      siginfo_t info{};
      if (::waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_)
        return true;
    }
    return false;
  }

  /// Kills the group and reaps its members; true when none is left.
  bool stop() {
    if (pid_ <= 0) return true;
    ::kill(-pid_, SIGKILL);
    while (::waitpid(-pid_, nullptr, 0) > 0 || errno == EINTR) {
    }
    bool gone = ::kill(-pid_, 0) != 0 && errno == ESRCH;
    pid_ = -1;
    return gone;
  }

 private:
  pid_t pid_ = -1;
};

// A binkd configuration: one node on 127.0.0.1:port with its outbound and
// its log in its folder, the inbound given, and its peer.
std::string binkdConfig(const std::string& folder, const std::string& inbound,
                        const std::string& address, int port, const std::string& peerAddress,
                        int peerPort) {
  return "domain fidonet " + folder + "/outb 2\n" + "address " + address + "@fidonet\n" +
         "sysname \"" + address + "\"\nsysop \"Test\"\nlocation \"Loopback\"\n" +
         "nodeinfo 115200,TCP,BINKP\n" + "iport " + std::to_string(port) + "\n" + "log " + folder +
         "/binkd.log\nloglevel 4\nconlog 0\n" + "inbound " + inbound + "\ninbound-nonsecure " +
         folder + "/inbound-nonsecure\n" + "node " + peerAddress +
         "@fidonet 127.0.0.1:" + std::to_string(peerPort) + " TESTPASS\n";
}

std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string ticket(const std::string& area, const std::string& file, const std::string& bytes) {
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08X", crc32(bytes));
  return dosText("Area " + area + "\nOrigin 2:5020/1\nFrom 2:5020/1\nTo 2:5020/2\nFile " + file +
                 "\nDesc The file " + file + "\nSize " + std::to_string(bytes.size()) + "\nCrc " +
                 crc + "\nPw TESTPASS\n");
}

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
  const std::string binkd = testing::hostProgram("binkd", "/usr/sbin:/usr/local/sbin");
  if (binkd.empty()) GTEST_SKIP() << "binkd is not installed (apt-get install binkd)";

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
    tree.write("hub/files/" + file.ticketName, ticket(file.area, file.dosName, file.bytes));
    flowList += tree.path("hub/files/" + file.hostName) + "\n";
  }
  for (const HubFile& file : files) flowList += tree.path("hub/files/" + file.ticketName) + "\n";
  tree.write("hub/outb/139c0002.flo", flowList);  // net 5020, node 2
  tree.makeDirectory("hub/inbound");
  tree.makeDirectory("hub/inbound-nonsecure");

  // The board: binkd's inbound is quorvane's, and the stand-ins of the BBS's
  // programs note how they were called.
  testing::writeBoardFiles(
      tree,
      {.start = "c/WC/TIC",
       .settings = "BBSID=TESTBBS\nUPLOADER=Sysop\nCONF=1\nPACKER=zip\n"
                   "INBOUND=C:\\MAIL\\INBOUND\nQWKDIR=C:\\WC\\QWK\\\nWCDIR=C:\\WC\n"
                   "CHECK=YES\nHOLD=3\n",
       .areaTable = "UTILS Utilities C:\\FILES\\UTILS\\ 12\nNODES Node_Lists D:\\NODES\\ 30\n",
       .directories = {"c/MAIL/INBOUND", "c/FILES/UTILS", "d/NODES", "c/WC/QWK", "board/outb",
                       "board/inbound-nonsecure"}});
  for (const std::string program : {"tomcat", "wcfile"})
    tree.writeScript("c/WC/" + program, "echo \"$*\" >>" + tree.path(program + ".calls") + "\n");
  tree.write("event.conf",
             "# The board of the test\n"
             "QUORVANE_DRIVE_C=" +
                 tree.path("c") + "\nQUORVANE_DRIVE_D=" + tree.path("d") +
                 "\nSTART=" + tree.path("c/WC/TIC") + "\nCOMSPEC=" + testing::programDirectory() +
                 "/qvcmd\nPATH=" + testing::programDirectory() + ":" + tree.path("c/WC") +
                 ":/usr/bin:/bin\nLOG=" + tree.path("console.log") +
                 "\nQUORVANE_NO_WAIT=1\nQUORVANE_CLOCK=" + testing::kTestClock +
                 "\nQUORVANE_DISPLAY=" + tree.path("display") + "\n");

  const int hubPort = freePort();
  int boardPort = freePort();
  while (boardPort == hubPort) boardPort = freePort();
  tree.write("hub/binkd.cfg", binkdConfig(tree.path("hub"), tree.path("hub/inbound"), "2:5020/1",
                                          hubPort, "2:5020/2", boardPort));
  tree.write("board/binkd.cfg", binkdConfig(tree.path("board"), tree.path("c/MAIL/INBOUND"),
                                            "2:5020/2", boardPort, "2:5020/1", hubPort) +
                                    "exec \"" + testing::sourceDirectory() +
                                    "/mailer/quorvane-event " + tree.path("event.conf") +
                                    "\" *.tic\n");

  const auto started = std::chrono::steady_clock::now();
  BinkdGroup hub(binkd, {"-s", "-q", tree.path("hub/binkd.cfg")}, tree.path("hub/output"));
  // The board polls until the hub listens: each try is one session or a
  // refused connection that leaves nothing behind.
  bool delivered = false;
  while (!delivered && std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
    BinkdGroup board(binkd, {"-p", "-q", "-P", "2:5020/1", tree.path("board/binkd.cfg")},
                     tree.path("board/output"));
    ASSERT_TRUE(board.endsWithin(std::chrono::seconds(30))) << tree.read("board/binkd.log");
    ASSERT_TRUE(board.stop()) << "a process of the board's binkd outlived the kill";
    delivered = tree.exists("console.log");
    if (!delivered) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(hub.stop()) << "a process of the hub's binkd outlived the kill";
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
