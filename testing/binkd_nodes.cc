/*
 * Runs real binkd processes on loopback ports for tests and gives the helpers around them. A node
 * is first written to disk as a configuration with its directories; a process group is then
 * started on that configuration, and the node's log tells when it listens. Flow files go into the
 * outbound by rename, and results are read back as maps of file names to bytes. Each group is
 * killed and reaped by stop(), which the destructor also calls, so an early return or a throw
 * leaves no binkd running. The last two functions write the settings of the event script and the
 * text of a ticket.
 */
#include "testing/binkd_nodes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "testing/fault_board.h"
#include "testing/program_run.h"

namespace fs = std::filesystem;

namespace qv::testing {

std::string binkdProgram() {
  return hostProgram("binkd", "/usr/sbin:/usr/local/sbin");
}

std::vector<int> freeLoopbackPorts(int count) {
  // All sockets stay bound until every port is known, so no two are alike.
  std::vector<int> sockets, ports;
  for (int i = 0; i < count; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0 here, so the kernel picks a free one at bind and getsockname reads back
    // which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Recorded before bind is tried, so that a socket whose bind fails is closed below as well.
    if (fd >= 0) sockets.push_back(fd);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      break;
    ports.push_back(ntohs(address.sin_port));
  }
  for (int fd : sockets) ::close(fd);
  // Checked only after the sockets are closed, so the throw leaks none of them.
  if (static_cast<int>(ports.size()) != count) throw std::runtime_error("no free loopback port");
  return ports;
}

void writeBinkdNode(const BinkdNode& node) {
  for (const std::string& directory :
       {node.outbound(), node.inboundPath(), node.folder + "/inbound-nonsecure"})
    fs::create_directories(directory);
  std::string config = "domain fidonet " + node.outbound() + " 2\naddress " + node.address +
                       "@fidonet\nsysname \"" + node.address +
                       "\"\nsysop \"Test\"\nlocation \"Loopback\"\nnodeinfo 115200,TCP,BINKP\n" +
                       "iport " + std::to_string(node.port) + "\nlog " + node.logPath() +
                       "\nloglevel 4\nconlog 0\ninbound " + node.inboundPath() +
                       "\ninbound-nonsecure " + node.folder + "/inbound-nonsecure\n";
  for (const BinkdLink& link : node.links)
    config += "node " + link.address + "@fidonet " +
              (link.port ? "127.0.0.1:" + std::to_string(link.port) : std::string("-")) + " " +
              link.password + "\n";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // a binkd is started on it.
  std::ofstream(node.configPath(), std::ios::binary) << config << node.moreLines;
}

// A file that does not exist yet reads as empty, which lets awaitListening poll a log that binkd
// has still to create.
std::string hostFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::map<std::string, std::string> filesIn(const std::string& hostDirectory) {
  std::map<std::string, std::string> files;
  std::error_code ignored;
  // When the directory cannot be opened, the iterator equals the end at once and the map stays
  // empty.
  for (const auto& entry : fs::directory_iterator(hostDirectory, ignored))
    if (entry.is_regular_file(ignored))
      files[entry.path().filename().string()] = hostFileText(entry.path().string());
  return files;
}

void placeWhole(const std::string& hostPath, const std::string& bytes) {
  fs::create_directories(fs::path(hostPath).parent_path());
  // The partial file lies beside its target, so the rename stays within one file system and
  // replaces the name in one step.
  const std::string partial = hostPath + ".partial";
  std::ofstream(partial, std::ios::binary) << bytes;
  fs::rename(partial, hostPath);
}

bool becomesTrueWithin(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  for (auto deadline = std::chrono::steady_clock::now() + limit;
       std::chrono::steady_clock::now() < deadline;
       std::this_thread::sleep_for(std::chrono::milliseconds(20)))
    if (done()) return true;
  // Asked once more after the deadline, so a condition met during the last sleep counts, and a
  // limit of 0 still asks once.
  return done();
}

BinkdGroup::BinkdGroup(const BinkdNode& node, const std::vector<std::string>& options) {
  // Sessions orphaned by the kill become this process's children, so that
  // stop() reaps every one of them.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  // POSIX_SPAWN_SETPGROUP makes the child the leader of a new group, so its process id is also the
  // group id that stop() signals and waits for.
  HostProgramStart start{.argv = {binkdProgram()},
                         // The test clock's moments are read as UTC, as the
                         // tests' expected Path lines are.
                         .environment = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "TZ=UTC"},
                         .directory = "/",
                         .outputPath = node.folder + "/output",
                         .spawnFlags = POSIX_SPAWN_SETPGROUP};
  start.argv.insert(start.argv.end(), options.begin(), options.end());
  start.argv.push_back(node.configPath());
  pid_ = startHostProgram(start);
}

bool BinkdGroup::endsWithin(std::chrono::milliseconds limit) const {
  return becomesTrueWithin(
      [this] {
        siginfo_t info{};
        // With WNOHANG, waitid also returns 0 while the process still runs; si_pid is then 0, so
        // the comparison tells the two cases apart. WNOWAIT leaves the process to be reaped by
        // stop().
        return ::waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid_;
      },
      limit);
}

bool BinkdGroup::stop() {
  if (pid_ <= 0) return true;
  ::kill(-pid_, SIGKILL);
  // Each positive result is one member reaped. The loop goes on after an interrupting signal and
  // ends when the group has no child left to wait for.
  while (::waitpid(-pid_, nullptr, 0) > 0 || errno == EINTR) {
  }
  // Signal 0 delivers nothing and only probes: ESRCH means that no process of the group exists.
  bool gone = ::kill(-pid_, 0) != 0 && errno == ESRCH;
  // Makes a second stop(), such as the destructor's, return early instead of signalling an id that
  // may since belong to another group.
  pid_ = -1;
  return gone;
}

namespace {

// binkd notes this once its socket listens; a call before would be refused.
void awaitListening(const BinkdNode& node) {
  // The closing newline keeps a port from matching a longer one: 4000 is not found in "listen on
  // *:40001".
  const std::string listening = "listen on *:" + std::to_string(node.port) + "\n";
  if (!becomesTrueWithin(
          [&] { return hostFileText(node.logPath()).find(listening) != std::string::npos; },
          std::chrono::seconds(10)))
    throw std::runtime_error("binkd of " + node.address + " does not listen:\n" +
                             hostFileText(node.logPath()));
}

}  // namespace

// The base is complete before the wait begins, so if the wait throws, its destructor still kills
// the group.
BinkdServer::BinkdServer(const BinkdNode& node) : BinkdGroup(node, {"-s", "-q"}) {
  awaitListening(node);
}

BinkdMailer::BinkdMailer(const BinkdNode& node) : BinkdGroup(node, {"-q"}) {
  awaitListening(node);
}

namespace {

::testing::AssertionResult runClient(const BinkdNode& node, std::vector<std::string> options) {
  // On the timeout path the destructor kills the group, after the log has been copied into the
  // failure message.
  BinkdGroup client(node, options);
  if (!client.endsWithin(std::chrono::seconds(30)))
    return ::testing::AssertionFailure() << "binkd of " << node.address << " did not end:\n"
                                         << hostFileText(node.logPath());
  if (!client.stop())
    return ::testing::AssertionFailure()
           << "a process of the binkd of " << node.address << " outlived the kill";
  return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult pollOnce(const BinkdNode& node, const std::string& address) {
  return runClient(node, {"-p", "-q", "-P", address});
}

::testing::AssertionResult callOnce(const BinkdNode& node) {
  return runClient(node, {"-p", "-q"});
}

std::string eventExecLine(const ScopedTempTree& tree, const std::string& startRelative) {
  tree.write("event.conf",
             "# The board of the test\n"
             "QUORVANE_DRIVE_C=" +
                 tree.path("c") + "\nQUORVANE_DRIVE_D=" + tree.path("d") +
                 "\nSTART=" + tree.path(startRelative) + "\nCOMSPEC=" + programDirectory() +
                 "/qvcmd\nPATH=" + programDirectory() + ":" + tree.path("c/WC") +
                 ":/usr/bin:/bin\nLOG=" + tree.path("console.log") +
                 "\nQUORVANE_NO_WAIT=1\nQUORVANE_BUSY_WAIT=0\nQUORVANE_CLOCK=" + kTestClock +
                 "\nQUORVANE_DISPLAY=" + tree.path("display") + "\n");
  // The quotes keep the script and its settings path together as one command; the pattern after
  // them selects the received files it is run for.
  return "exec \"" + sourceDirectory() + "/mailer/quorvane-event " + tree.path("event.conf") +
         "\" *.tic\n";
}

std::string uplinkTicket(const std::string& area, const std::string& name, const std::string& bytes,
                         const std::string& from, const std::string& password) {
  // Eight hexadecimal digits and the terminating null; shorter values are padded, so 0xABC is
  // written 00000ABC.
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08X", referenceCrc32(bytes));
  return dosText("Area " + area + "\nOrigin 2:5020/1\nFrom " + from + "\nTo 2:5020/2\nFile " +
                 name + "\nDesc The file " + name + "\nSize " + std::to_string(bytes.size()) +
                 "\nCrc " + crc + "\nPw " + password + "\n");
}

}  // namespace qv::testing
