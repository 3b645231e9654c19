// Waiting, the speaker, the command interpreter and the end of the process.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"

namespace qv {

/// Thrown by endRun so that the entry point closes down and exits with the
/// status; it is no failure and derives from nothing a handler catches.
struct RunEnded {
  int exitStatus;
};

/// Waits n seconds (n x 18.2065 timer ticks); at once with no-wait.
void pauseSeconds(int n);
/// BEL on the display, then about 8 ticks.
void beep();
/// A directory whose programs a command finds before those of the inherited
/// search paths: the DOS directory goes first on the command's
/// QUORVANE_DOS_PATH, and with `onHostPath` its host directory also first on
/// its PATH. Empty: both paths as inherited.
struct ProgramDirectory {
  std::string dosDirectory;
  bool onHostPath = false;
};

/// Runs "COMSPEC /C command" (command cut to 124 characters) in the host
/// directory of the current DOS directory and waits; returns the
/// interpreter's exit status (128 plus the signal's number for one ended by
/// a signal), for the caller to tell when the command made nothing. 5
/// without COMSPEC, 53 when it cannot be found, 7 without memory.
/// COMSPEC itself is found on the process's own PATH.
int runCommand(std::string_view command, const ProgramDirectory& first = {},
               const Where& where = Where::current());
/// Replaces the process with "COMSPEC /C command"; no open file goes with it
/// (every file opens close-on-exec). Each of `variables` ("NAME=value") is set
/// for the interpreter in the place of an inherited one of that name.
[[noreturn]] void handOffToCommand(std::string_view command, const ProgramDirectory& first = {},
                                   const std::vector<std::string>& variables = {},
                                   const Where& where = Where::current());
/// Ends the run with the exit status; the files of the steps it leaves close
/// as they go.
[[noreturn]] void endRun(int exitStatus);

}  // namespace qv
