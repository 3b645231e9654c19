// quorvane: processes the tickets of the inbound directory and hands off to
// the BBS's import batch job. Takes no arguments and waits for no key.
#include <cstdio>

#include "core/exit_status.h"
#include "platform/setup.h"
#include "run/run_sequence.h"

int main() {
  try {
    qv::startPlatform(qv::setupFromEnvironment());
  } catch (const qv::HostSetupError& problem) {
    std::fprintf(stderr, "quorvane: %s\n", problem.what());
    return qv::kHostSetupError;
  }
  return qv::runQuorvane();
}
