// quorvane: processes the tickets of the inbound directory and hands off to
// the BBS's import batch job. Waits for no key. "--version" and "--help" as
// the first argument only print; any other argument is ignored, since a mail
// program's exec line may pass some.
#include <cstdio>
#include <cstring>

#include "core/exit_status.h"
#include "core/run_context.h"
#include "platform/setup.h"
#include "run/run_sequence.h"

namespace {

const char* const kHelp =
    "Usage: quorvane [--help | --version]\n"
    "Processes the TIC files of the inbound directory: logs and announces every\n"
    "received file, places it in its file area, writes a QWK reply packet and\n"
    "hands off to a batch job that lets the BBS import the packet and the files.\n"
    "Start it from the directory that holds QUORVANE.CFG and QUORVANE.BBS.\n"
    "Environment: QUORVANE_DRIVE_A to QUORVANE_DRIVE_Z (host directories that\n"
    "serve as drives), COMSPEC (the command interpreter, such as qvcmd),\n"
    "QUORVANE_LOCK_WAIT, QUORVANE_CLOCK, QUORVANE_NO_WAIT, QUORVANE_DISPLAY; for\n"
    "DOS programs in DOSBox, QUORVANE_DOS, QUORVANE_DOS_PATH, QUORVANE_DOS_TIMEOUT.\n"
    "Exit status: 0 normal end, 1 problem reported, 2 fatal error, 3 host setup.\n"
    "See man quorvane and man quorvane.cfg.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    const qv::RunContext product;
    std::printf("quorvane %s\n", product.version.c_str());
    return qv::kNormalEnd;
  }
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kHelp, stdout);
    return qv::kNormalEnd;
  }
  try {
    qv::startPlatform(qv::setupFromEnvironment());
  } catch (const qv::HostSetupError& problem) {
    std::fprintf(stderr, "quorvane: %s\n", problem.what());
    return qv::kHostSetupError;
  }
  return qv::runQuorvane();
}
