// quorvane as a test build that stops dead at its k-th file-system operation
// (QUORVANE_STOP_AT=k), as a crash or a power cut would stop it: no handler,
// no closing of files, exit status 99.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "driver/exit_status.h"
#include "driver/run_sequence.h"
#include "platform/host_calls.h"
#include "platform/setup.h"

namespace {

long stopAt = 0;
long operations = 0;

void countOperation() {
  if (++operations == stopAt) _exit(99);
}

}  // namespace

int main() {
  if (const char* text = std::getenv("QUORVANE_STOP_AT")) stopAt = std::atol(text);
  try {
    qv::startPlatform(qv::setupFromEnvironment());
  } catch (const qv::HostSetupError& problem) {
    std::fprintf(stderr, "quorvane: %s\n", problem.what());
    return qv::kHostSetupError;
  }
  qv::host::setFileOperationHook(countOperation);
  return qv::runQuorvane();
}
