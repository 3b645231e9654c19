// A system of Debian's binkd nodes on 127.0.0.1 for whole-system tests: each
// node's configuration, inbound, outbound and log in a folder of its own,
// each binkd in a process group of its own that is killed and reaped however
// the test ends.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "testing/temp_tree.h"

namespace qv::testing {

/// The host path of binkd, empty where it is not installed.
std::string binkdProgram();

/// `count` different loopback ports that nothing listens on now.
std::vector<int> freeLoopbackPorts(int count);

/// Another node as a node's configuration names it.
struct BinkdLink {
  std::string address;         // "2:5020/3" or "2:5020/2.1"
  int port = 0;                // where it is called; 0: never called
  std::string password = "-";  // the session password; "-": none
};

/// One node: its address in domain fidonet (default zone 2), listening on
/// `port`, its files below the host directory `folder`: binkd.cfg, the
/// outbound of its zone `outb` with the other zones' siblings beside it,
/// binkd.log (loglevel 4) and the inbound of unprotected sessions.
struct BinkdNode {
  std::string address;
  std::string folder;
  int port = 0;
  std::vector<BinkdLink> links{};
  std::string inbound{};    // host path of the protected sessions' inbound; empty: folder/inbound
  std::string moreLines{};  // further configuration lines ("exec ...", "rescan-delay 1")

  std::string configPath() const { return folder + "/binkd.cfg"; }
  std::string outbound() const { return folder + "/outb"; }
  std::string logPath() const { return folder + "/binkd.log"; }
  std::string inboundPath() const { return inbound.empty() ? folder + "/inbound" : inbound; }
};

/// Writes the node's configuration and makes its folder, outbound and
/// inbounds.
void writeBinkdNode(const BinkdNode& node);

/// The bytes of the host file `path`; empty when it cannot be read.
std::string hostFileText(const std::string& path);

/// Every regular file directly in the host directory, name to bytes: what
/// a node received, names in the letter case they came in.
std::map<std::string, std::string> filesIn(const std::string& hostDirectory);

/// Puts a flow file (or any file of the outbound) in place whole, by a
/// rename, so that a binkd that scans meanwhile never reads half of it;
/// makes the directories on the way.
void placeWhole(const std::string& hostPath, const std::string& bytes);

/// Whether `done` became true within `limit`, asked every 20 ms.
bool becomesTrueWithin(const std::function<bool()>& done, std::chrono::milliseconds limit);

/// One binkd of `node` with `options` before its configuration, in a process
/// group of its own, started in / with the environment of Debian's service.
/// The whole group (the manager and every session it forked, with the
/// programs their exec started) is killed and reaped however the test ends.
class BinkdGroup {
 public:
  BinkdGroup(const BinkdNode& node, const std::vector<std::string>& options);
  ~BinkdGroup() { stop(); }
  BinkdGroup(const BinkdGroup&) = delete;
  BinkdGroup& operator=(const BinkdGroup&) = delete;

  /// Whether the manager ended by itself within `limit`; it stays unreaped,
  /// so its group id cannot be taken by another process before stop().
  bool endsWithin(std::chrono::milliseconds limit) const;
  /// Kills the group and reaps its members; true when none is left.
  bool stop();

 private:
  pid_t pid_ = -1;
};

/// The node's binkd as a server only ("-s"): it answers calls and polls and
/// never calls. Returns once it listens; throws, naming its log, when it
/// does not within 10 s.
class BinkdServer : public BinkdGroup {
 public:
  explicit BinkdServer(const BinkdNode& node);
};

/// The node's binkd as server and client: besides answering, it calls every
/// link with a port for which a flow file other than hold waits, rescanning
/// its outbound as often as `moreLines` says ("rescan-delay 1"). Returns
/// once it listens, as BinkdServer does.
class BinkdMailer : public BinkdGroup {
 public:
  explicit BinkdMailer(const BinkdNode& node);
};

/// One client run of the node ("-p"): it polls `address` ("-P", a poll of
/// direct flavour), calls every link for which mail waits, and ends when its
/// queue is empty. Fails, with the node's log, when it does not end within
/// 30 s or leaves a process behind.
::testing::AssertionResult pollOnce(const BinkdNode& node, const std::string& address);
/// The same without a poll: the node sends what waits for its links.
::testing::AssertionResult callOnce(const BinkdNode& node);

/// The board's side of the event: writes the event script's settings
/// (tree/event.conf) for the tree's drives C: and D:, the start directory
/// tree/<startRelative>, the BBS's programs in tree/c/WC, the test clock and
/// the console output into tree/console.log, and returns binkd's exec line
/// that runs the event script on them after every session with tickets.
std::string eventExecLine(const ScopedTempTree& tree, const std::string& startRelative);

/// A ticket in DOS form as the uplink 2:5020/1 sends it to the board
/// 2:5020/2, for the file `name` of `area` with its Size and Crc, from
/// `from` with the password `password`.
std::string uplinkTicket(const std::string& area, const std::string& name, const std::string& bytes,
                         const std::string& from = "2:5020/1",
                         const std::string& password = "TESTPASS");

}  // namespace qv::testing
