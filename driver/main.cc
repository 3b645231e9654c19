// quorvane: processes the tickets of the inbound directory and hands off to
// the BBS's import batch job. Takes no arguments and waits for no key.
#include <cstdio>

#include "driver/exit_status.h"
#include "driver/run_sequence.h"
#include "platform/setup.h"

int main() {
  try {
    qv::startPlatform(qv::setupFromEnvironment());
  } catch (const qv::HostSetupError& problem) {
    std::fprintf(stderr, "quorvane: %s\n", problem.what());
    return qv::kHostSetupError;
  }
  return qv::runQuorvane();
}
