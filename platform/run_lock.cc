/*
 * Claims the current directory through a host lock, retried every 100 ms until the deadline.
 */
#include "platform/run_lock.h"

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/dos_fs.h"
#include "platform/host_calls.h"

namespace qv {

namespace {

enum class Hold { taken, heldByAnother };

Hold tryHold(const std::string& hostDirectory) {
  // The descriptor stays open for the life of the process: it is the hold.
  if (host::lockDirectory(hostDirectory.c_str()) >= 0) return Hold::taken;
  // Only EWOULDBLOCK shows another holder; any other failure counts as taken, so a host without
  // locks does not stop the run.
  return errno == EWOULDBLOCK ? Hold::heldByAnother : Hold::taken;
}

}  // namespace

bool holdCurrentDirectoryWaiting(int waitSeconds, void (*beforeWaiting)()) {
  const std::string hostDirectory = hostPathOf(currentDirectory());
  if (tryHold(hostDirectory) == Hold::taken) return true;
  beforeWaiting();
  // Counted from after the callback. With 0 seconds the loop is skipped and the result is false.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (tryHold(hostDirectory) == Hold::taken) return true;
  }
  return false;
}

}  // namespace qv
