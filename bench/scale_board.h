// The boards of the benchmark runs: a settings file, an area table of M areas
// on two drives and N tickets in one inbound directory, each with its received
// file under a lower-case host name.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qv::bench {

struct BoardShape {
  int tickets = 0;
  int areas = 0;
  int filesInEachArea = 0;  // files already in every area's directory, none of them listed
};

/// Where the drives lie on the host, and what the board holds.
struct BoardPlaces {
  std::string c;  // host root of drive C:
  std::string d;  // host root of drive D:
  std::size_t receivedBytes = 200;
  bool bbsid = true;   // BBSID (and so the reply packet) set
  bool links = false;  // every area forwarded to two links besides the sender
};

/// Places with C: in root/c and D: in root/d.
BoardPlaces placesUnder(const std::string& root);

/// Writes the board (C: and D: must not exist yet): the start directory
/// C:\WC\TIC, the inbound directory C:\MAIL\INBOUND. Ticket i names area
/// ((i - 1) mod M) + 1; areas of even number lie on C:, the others on D:.
/// Each area's directory holds `filesInEachArea` empty files of earlier runs.
void writeBoard(const BoardPlaces& places, const BoardShape& shape);

/// The host directory the program starts in.
std::string startHostDirectory(const BoardPlaces& places);
/// The host path of ticket i's received file in the inbound directory, and
/// where a run places it.
std::string receivedHostPath(const BoardPlaces& places, int ticket);
std::string placedHostPath(const BoardPlaces& places, const BoardShape& shape, int ticket);

/// The variables the program runs with: the drives, no waits, the fixed
/// clock, the display into `display`, `comspec`, and this process's PATH.
std::vector<std::string> runEnvironment(const BoardPlaces& places, const std::string& display,
                                        const std::string& comspec);

/// True when a run has placed every received file in its area's directory
/// and left no ticket and no received file in the inbound directory; with
/// `replyToo` (a whole run with BBSID) also the reply packet and the batch job.
bool boardFinished(const BoardPlaces& places, const BoardShape& shape, bool replyToo);

}  // namespace qv::bench
