/*
 * Starts a program in its own group and polls every 10 ms for its end, a caught stop signal or the
 * deadline. The signal handler only sets a flag; the polling loop acts on it and ends the group.
 * The earlier signal actions are back in place when the run returns, so a caller can then pass the
 * stop signal to endBySignal.
 */
#include "platform/process_group.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <thread>

#include "platform/host_calls.h"

namespace qv {
namespace {

constexpr auto kGracePeriod = std::chrono::seconds(2);
constexpr auto kPollInterval = std::chrono::milliseconds(10);
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t caughtSignal = 0;

extern "C" void noteStopSignal(int signal) {
  caughtSignal = signal;
}

// The stop signals are caught for the life of the object.
class CaughtStopSignals {
 public:
  CaughtStopSignals() {
    // A signal left from an earlier run must not stop this one.
    caughtSignal = 0;
    struct sigaction action {};
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
      host::setSignalAction(kStopSignals[i], &action, &previous_[i]);
  }
  ~CaughtStopSignals() {
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
      host::setSignalAction(kStopSignals[i], &previous_[i], nullptr);
  }
  CaughtStopSignals(const CaughtStopSignals&) = delete;
  CaughtStopSignals& operator=(const CaughtStopSignals&) = delete;

 private:
  struct sigaction previous_[std::size(kStopSignals)];
};

// Asks without blocking: a result of 0 means it still runs. ECHILD counts as gone, or the waiting
// loops would never end.
bool reaped(pid_t pid) {
  int status;
  pid_t result = host::waitpid(pid, &status, WNOHANG);
  return result == pid || (result < 0 && errno == ECHILD);
}

void endGroup(pid_t pid) {
  host::killGroup(pid, SIGTERM);
  auto giveUp = std::chrono::steady_clock::now() + kGracePeriod;
  while (!reaped(pid) && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(kPollInterval);
  // Sent even when the program ended in the grace period, because others in its group may still
  // run.
  host::killGroup(pid, SIGKILL);
  while (!reaped(pid)) std::this_thread::sleep_for(kPollInterval);
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

GroupRun runInProcessGroup(const GroupCall& call) {
  std::vector<std::string> argText = call.argv;
  std::vector<std::string> envText = call.environment;
  std::vector<char*> argv = pointers(argText);
  std::vector<char*> envp = pointers(envText);
  GroupRun run;
  // Set up before the start: a signal that arrives in between is noted instead of ending this
  // process with the program left running.
  CaughtStopSignals stopSignals;
  std::fflush(nullptr);
  pid_t pid;
  run.startErrno = host::spawnGroup(&pid, argv[0], argv.data(), call.hostDirectory.c_str(),
                                    envp.data(), call.logPath.c_str());
  if (run.startErrno != 0) {
    run.end = GroupRun::End::notStarted;
    return run;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(call.timeoutSeconds);
  // The end is tested first, so a program that finished by itself counts as ended even past its
  // deadline. With a limit of 0, one still running is ended on the first pass.
  while (!reaped(pid)) {
    if (caughtSignal) {
      endGroup(pid);
      run.end = GroupRun::End::stopped;
      run.stopSignal = caughtSignal;
      return run;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      endGroup(pid);
      run.end = GroupRun::End::timedOut;
      return run;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  host::killGroup(pid, SIGKILL);  // anything it left behind in its group
  return run;
}

void endBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  struct sigaction previous;
  host::setSignalAction(signal, nullptr, &previous);
  // Tested before the default action goes in: raising the signal would otherwise end a process
  // that had it ignored.
  if (previous.sa_handler == SIG_IGN) return;
  host::setSignalAction(signal, &action, nullptr);
  ::raise(signal);
}

}  // namespace qv
