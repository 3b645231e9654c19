// Running DOS command lines and batch files over the platform's drives, the
// way the DOS command interpreter runs them.
#pragma once

#include <string_view>

#include "interpreter/batch_record.h"
#include "platform/dos_setup.h"

namespace qv::qvcmd {

// Exit statuses of qvcmd, beside the status of a program it ran.
inline constexpr int kDone = 0;
inline constexpr int kCommandRefused = 1;      // bad command, drive, directory or redirection
inline constexpr int kInterpreterFailure = 2;  // a numbered failure, e.g. an unreadable batch
inline constexpr int kHostSetupError = 3;      // no usable drives or start directory

/// Runs one command line: an optional "@", a built-in ("echo", "cls", "X:",
/// "cd", "exit", "rem"), a batch file, or a program, with its output
/// redirected by ">", ">>" or ">NUL". A batch file runs line by line to its
/// end or its "exit"; a batch file named in a batch runs in the place of the
/// rest. Messages ("Bad command or file name") go to the console, whatever
/// the redirection. Returns the exit status: the program's own for a line
/// that ran one, kCommandRefused for a line that could not run, kDone after
/// a batch file, "exit" and the other built-ins; a batch file ends with
/// `record`'s batch status. Each line of a batch file that runs something is
/// recorded in `record` as it ends.
/// A line that names a DOS program (found on the DOS path of `dos`) runs it
/// in DOSBox when `dos` names the emulator; consecutive such lines of a batch
/// file share one DOS session. Without the emulator such a line is a bad
/// command, with a line on standard error naming the setting.
int runCommandLine(std::string_view line, const DosSetup& dos, BatchRecord& record);

}  // namespace qv::qvcmd
