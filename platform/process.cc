#include "platform/process.h"

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/dos_fs.h"
#include "platform/host_calls.h"
#include "platform/name_lookup.h"
#include "platform/screen.h"
#include "platform/setup.h"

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

  InterpreterCall(std::string_view commandText, const char* operation, const Where& where)
      : program(platformSetup().comspec),
        command(commandText.substr(0, kMaxCommandLength)),
        argv{program.data(), switchText.data(), command.data(), nullptr} {
    if (program.empty()) raise(kIllegalCall, where, std::string(operation) + ": no COMSPEC");
  }
  InterpreterCall(const InterpreterCall&) = delete;
  InterpreterCall& operator=(const InterpreterCall&) = delete;
};

// The cause of an interpreter that could not be started, as DOS gives it.
[[noreturn]] void raiseNotStarted(int hostErrno, const std::string& program, const char* operation,
                                  const Where& where) {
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
  raise(number, where, std::string(operation) + " " + program, hostErrno);
}

}  // namespace

void pauseSeconds(int n) {
  waitTicks(std::lround(n * kTicksPerSecond));
}

void beep() {
  soundBell();
  waitTicks(kBeepTicks);
}

void runCommand(std::string_view command, const Where& where) {
  InterpreterCall call(command, "runCommand", where);
  std::string hostDirectory = hostPathOf(currentDirectory(), where);
  std::fflush(nullptr);
  pid_t pid;
  int failure = host::spawn(&pid, call.program.c_str(), call.argv, hostDirectory.c_str());
  if (failure != 0) raiseNotStarted(failure, call.program, "runCommand", where);
  int status;
  pid_t waited = host::waitpid(pid, &status, 0);
  int waitErrno = errno;
  // The command may have made, removed or renamed anything.
  forgetDirectoryListings();
  if (waited < 0)
    raise(errorNumberFromErrno(waitErrno), where, "runCommand: wait for " + call.program,
          waitErrno);
}

void handOffToCommand(std::string_view command, const Where& where) {
  InterpreterCall call(command, "handOffToCommand", where);
  std::string hostDirectory = hostPathOf(currentDirectory(), where);
  std::fflush(nullptr);
  host::exec(call.program.c_str(), call.argv, hostDirectory.c_str());
  raiseNotStarted(errno, call.program, "handOffToCommand", where);
}

void endRun(int exitStatus) {
  throw RunEnded{exitStatus};
}

}  // namespace qv
