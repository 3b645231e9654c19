// The board of the scale runs: a settings file, an area table of M areas on
// two drives and N tickets in one inbound directory, each with its received
// file under a lower-case host name.
#pragma once

#include <string>
#include <vector>

namespace qv::bench {

struct BoardShape {
  int tickets = 0;
  int areas = 0;
};

/// Writes the board under `root` (which must not exist yet): drive C: in
/// root/c, D: in root/d, the start directory C:\WC\TIC, the inbound directory
/// C:\MAIL\INBOUND. Ticket i names area ((i - 1) mod M) + 1; areas of even
/// number lie on C: (their files are renamed), the others on D: (copied).
void writeBoard(const std::string& root, const BoardShape& shape);

/// The host directory the program starts in.
std::string startHostDirectory(const std::string& root);

/// The variables the program runs with: the drives, no waits, the fixed
/// clock, the display into root/display, `comspec`, and this process's PATH.
std::vector<std::string> runEnvironment(const std::string& root, const std::string& comspec);

/// True when a run has placed every received file in its area's directory
/// and left no ticket and no received file in the inbound directory.
bool boardFinished(const std::string& root, const BoardShape& shape);

}  // namespace qv::bench
