/*
 * Runs one host program with its output redirected, waits for it and sums the result up as a
 * ProgramRun. The redirection comes first, so a file that cannot be made ends the run before a
 * program starts. After the spawn the descriptor is closed here, and a started program is waited
 * for before the directory listings are forgotten.
 */
#include "interpreter/child_process.h"

#include <fcntl.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/dos_error.h"
#include "platform/dos_fs.h"
#include "platform/host_calls.h"
#include "platform/name_lookup.h"

namespace qv::qvcmd {
bool openRedirection(const Redirection& output, int& fd) {
  fd = -1;
  if (output.target == Redirection::Target::console) return true;
  std::string hostPath = "/dev/null";
  if (output.target == Redirection::Target::file) {
    try {
      hostPath = hostPathOf(output.dosPath);
    } catch (const DosError&) {
      return false;
    }
  }
  int flags = O_WRONLY | O_CREAT | (output.append ? O_APPEND : O_TRUNC);
  fd = qv::host::open(hostPath.c_str(), flags, 0666);
  return fd >= 0;
}

ProgramRun runHostProgram(const std::string& hostPath, std::vector<std::string> argv,
                          const Redirection& output) {
  ProgramRun run;
  std::vector<char*> argPointers;
  // These pointers reach into argv's own strings, so argv must stay unchanged until spawn has
  // returned.
  for (std::string& text : argv) argPointers.push_back(text.data());
  argPointers.push_back(nullptr);
  std::string hostDirectory = hostPathOf(currentDirectory());

  int outputFd;
  if (!openRedirection(output, outputFd)) {
    run.outcome = ProgramRun::Outcome::outputNotMade;
    return run;
  }
  pid_t pid;
  int failure = qv::host::spawn(&pid, hostPath.c_str(), argPointers.data(), hostDirectory.c_str(),
                                nullptr, outputFd);
  if (outputFd >= 0) qv::host::close(outputFd);
  if (failure == 0) {
    int status = 0;
    if (qv::host::waitpid(pid, &status, 0) < 0) {
      // Saved at once, as later calls may overwrite errno.
      int cause = errno;
      raise(errorNumberFromErrno(cause), Where::current(), Doing::waitingForProgram, hostPath,
            cause);
    }
    // An exit status of 3 stays 3; an end by SIGKILL, signal 9, gives 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  } else {
    run.outcome = ProgramRun::Outcome::notStarted;
  }
  // The program, or the redirection, may have made, removed or renamed anything.
  forgetDirectoryListings();
  return run;
}

}  // namespace qv::qvcmd
