/*
 * Runs DOS commands through the interpreter named by COMSPEC, and times pauses and the bell in
 * timer ticks. Running a command and handing off to one prepare alike: the argument list first,
 * then the host path of the current DOS directory, then the environment, then a flush of stdio.
 * After that one spawns a child and waits for it, while the other replaces the process. A failed
 * start in either goes through one mapping from host errno to DOS error number.
 */
#include "platform/process.h"

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos_fs.h"
#include "platform/host_calls.h"
#include "platform/name_lookup.h"
#include "platform/screen.h"
#include "platform/setup.h"

extern char** environ;

namespace qv {
namespace {

constexpr double kTicksPerSecond = 18.2065;
constexpr std::size_t kMaxCommandLength = 124;
constexpr long kBeepTicks = 8;

void waitTicks(long ticks) {
  if (platformSetup().noWait || ticks <= 0) return;
  std::this_thread::sleep_for(std::chrono::duration<double>(ticks / kTicksPerSecond));
}

// "COMSPEC /C command" as the interpreter's three arguments: the command is
// one argument, so no host shell ever splits or expands it.
struct InterpreterCall {
  std::string program;
  std::string switchText = "/C";
  std::string command;
  char* argv[4];

  // The members are initialised in the order they are declared, so argv must stay last: it takes
  // pointers into the three strings, which have to exist by then.
  InterpreterCall(std::string_view commandText, const Where& where)
      : program(platformSetup().comspec),
        command(commandText.substr(0, kMaxCommandLength)),
        argv{program.data(), switchText.data(), command.data(), nullptr} {
    if (program.empty())
      raise(kIllegalCall, where, Doing::startingInterpreter, "COMSPEC is not set");
  }
  // A copy's argv would still point into the strings of the object it was copied from.
  InterpreterCall(const InterpreterCall&) = delete;
  InterpreterCall& operator=(const InterpreterCall&) = delete;
};

// The environment of the interpreter: the process's own, with the program
// directory put first on QUORVANE_DOS_PATH (DOS list, ";") and PATH (":"),
// and the given variables in the place of inherited ones of their names.
class CommandEnvironment {
 public:
  CommandEnvironment(const ProgramDirectory& first, const std::vector<std::string>& variables,
                     const Where& where) {
    // Leaves pointers_ empty, which envp() tells apart from a built list, as that holds at least
    // the closing nullptr.
    if (first.dosDirectory.empty() && variables.empty()) return;
    std::string hostDirectory;
    if (first.onHostPath) hostDirectory = hostPathOf(first.dosDirectory, where);
    // Entries about to be replaced are left out, so that no name stands twice with two values.
    // Their old values are still there for prepended(), which reads the process's own environment.
    for (char** entry = environ; *entry; ++entry) {
      std::string_view text = *entry;
      if (!first.dosDirectory.empty() && text.starts_with("QUORVANE_DOS_PATH=")) continue;
      if (first.onHostPath && text.starts_with("PATH=")) continue;
      if (namesOneOf(text, variables)) continue;
      entries_.emplace_back(text);
    }
    if (!first.dosDirectory.empty())
      entries_.push_back("QUORVANE_DOS_PATH=" +
                         prepended(first.dosDirectory, "QUORVANE_DOS_PATH", ';'));
    if (first.onHostPath) entries_.push_back("PATH=" + prepended(hostDirectory, "PATH", ':'));
    entries_.insert(entries_.end(), variables.begin(), variables.end());
    // Pointers are taken once entries_ is complete: a later push_back could move the strings and
    // leave them dangling.
    for (std::string& entry : entries_) pointers_.push_back(entry.data());
    pointers_.push_back(nullptr);
  }
  CommandEnvironment(const CommandEnvironment&) = delete;
  CommandEnvironment& operator=(const CommandEnvironment&) = delete;

  /// nullptr when the environment stays as it is.
  char* const* envp() { return pointers_.empty() ? nullptr : pointers_.data(); }

 private:
  // The compared prefix includes the "=": "TEMP=X" gives "TEMP=", which leaves an inherited
  // "TEMPDIR=Y" alone. Each variable must therefore contain one.
  static bool namesOneOf(std::string_view entry, const std::vector<std::string>& variables) {
    for (const std::string& variable : variables)
      if (entry.starts_with(std::string_view(variable).substr(0, variable.find('=') + 1)))
        return true;
    return false;
  }
  // With nothing inherited the directory stands alone, without a trailing separator, since an
  // empty PATH entry would mean the current directory.
  static std::string prepended(const std::string& directory, const char* variable, char separator) {
    const char* inherited = std::getenv(variable);
    if (!inherited || !*inherited) return directory;
    return directory + separator + inherited;
  }
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

// The cause of an interpreter that could not be started, as DOS gives it.
[[noreturn]] void raiseNotStarted(int hostErrno, const std::string& program, const Where& where) {
  int number;
  switch (hostErrno) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
      number = kFileNotFound;
      break;
    case ENOMEM:
    case E2BIG:
      number = kOutOfMemory;
      break;
    default:
      number = errorNumberFromErrno(hostErrno);
  }
  raise(number, where, Doing::startingInterpreter, program, hostErrno);
}

}  // namespace

void pauseSeconds(int n) {
  // Rounded to whole ticks: 5 seconds are 91.03 ticks, so 91, or about 4.998 seconds.
  waitTicks(std::lround(n * kTicksPerSecond));
}

void beep() {
  soundBell();
  waitTicks(kBeepTicks);
}

int runCommand(std::string_view command, const ProgramDirectory& first, const Where& where) {
  InterpreterCall call(command, where);
  std::string hostDirectory = hostPathOf(currentDirectory(), where);
  CommandEnvironment environment(first, {}, where);
  std::fflush(nullptr);
  pid_t pid;
  int failure =
      host::spawn(&pid, call.program.c_str(), call.argv, hostDirectory.c_str(), environment.envp());
  if (failure != 0) raiseNotStarted(failure, call.program, where);
  int status;
  pid_t waited = host::waitpid(pid, &status, 0);
  // Saved at once, because forgetting the listings may change errno before it is reported.
  int waitErrno = errno;
  // The command may have made, removed or renamed anything.
  forgetDirectoryListings();
  if (waited < 0)
    raise(errorNumberFromErrno(waitErrno), where, Doing::waitingForInterpreter, call.program,
          waitErrno);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void handOffToCommand(std::string_view command, const ProgramDirectory& first,
                      const std::vector<std::string>& variables, const Where& where) {
  InterpreterCall call(command, where);
  std::string hostDirectory = hostPathOf(currentDirectory(), where);
  CommandEnvironment environment(first, variables, where);
  // Text still in stdio buffers would be lost when the process image is replaced.
  std::fflush(nullptr);
  host::exec(call.program.c_str(), call.argv, hostDirectory.c_str(), environment.envp());
  // Reached only when exec fails, as a successful one does not return.
  raiseNotStarted(errno, call.program, where);
}

void endRun(int exitStatus) {
  throw RunEnded{exitStatus};
}

}  // namespace qv
