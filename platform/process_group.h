// A host program that may hang (the DOS emulator) run in a process group of
// its own with a time limit: at the limit, or when a signal that stops this
// process arrives, the whole group is ended, so nothing is left running.
#pragma once

#include <string>
#include <vector>

namespace qv {

struct GroupCall {
  std::vector<std::string> argv;         // argv[0] is found on the process's PATH
  std::vector<std::string> environment;  // NAME=value, the whole environment
  std::string hostDirectory;             // where it starts
  std::string logPath;                   // its standard output and error
  int timeoutSeconds = 0;
};

struct GroupRun {
  enum class End { ended, notStarted, timedOut, stopped };
  End end = End::ended;
  int startErrno = 0;  // notStarted: why
  int stopSignal = 0;  // stopped: SIGINT, SIGTERM or SIGHUP
};

/// Starts the program with standard input from /dev/null and waits for it.
/// While it runs, SIGINT, SIGTERM and SIGHUP are caught; at the time limit or
/// at such a signal its group gets SIGTERM, and SIGKILL two seconds later
/// (a program in a tight loop may keep its emulator from ending on SIGTERM).
/// Whatever it left in its group is killed when it ends.
GroupRun runInProcessGroup(const GroupCall& call);

/// Ends the process by the signal a stopped run caught, as it would have
/// without the catch; returns only when that signal was ignored before.
void endBySignal(int signal);

}  // namespace qv
