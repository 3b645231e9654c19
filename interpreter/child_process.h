// Starting a program found on the host and waiting for it.
#pragma once

#include <string>
#include <vector>

#include "interpreter/command_line.h"

namespace qv::qvcmd {

/// The outcome of a program run.
struct ProgramRun {
  enum class Outcome { ran, notStarted, outputNotMade };
  Outcome outcome = Outcome::ran;
  int status = 0;  // Outcome::ran: its exit status, or 128 + the signal that ended it
};

/// Opens the file a command's standard output goes to, made or emptied at
/// once: `fd` is its descriptor, or -1 for the console, which stays the
/// process's own. False when the file cannot be made.
bool openRedirection(const Redirection& output, int& fd);

/// Runs `hostPath` with `argv` (argv[0] first) in the host directory of the
/// current DOS directory, its standard output as `output` says (a file is
/// made, or emptied, at once), and waits for it. No host shell is involved.
/// A redirection file that cannot be made starts nothing (outputNotMade); a
/// program the host refuses to start gives notStarted. A failed wait raises.
/// Afterwards the platform forgets what it knew of directory listings, since
/// the program may have changed anything.
ProgramRun runHostProgram(const std::string& hostPath, std::vector<std::string> argv,
                          const Redirection& output);

}  // namespace qv::qvcmd
