// qvcmd: the command interpreter of the host. Started as "qvcmd /C command",
// it runs one DOS command line over the drives of QUORVANE_DRIVE_A..Z, as
// quorvane's packer command and hand-off batch file need, and the BBS's DOS
// programs in DOSBox when QUORVANE_DOS names it. "qvcmd --version"
// prints its name and version, "qvcmd --help" its usage.
#include <cstdio>
#include <cstring>
#include <string>

#include "interpreter/interpreter.h"
#include "platform/dos_error.h"
#include "platform/host_calls.h"
#include "platform/setup.h"
#include "platform/text.h"

namespace {

const char* const kUsage = "usage: qvcmd /C command\n";

const char* const kHelp =
    "Runs one DOS command line, or the batch file it names, over the drives of\n"
    "QUORVANE_DRIVE_A to QUORVANE_DRIVE_Z, as quorvane's packer command and\n"
    "hand-off batch job need: @, echo, rem, cls, X:, cd, exit, >NUL, > FILE,\n"
    ">> FILE, NAME.BAT, and programs from the host PATH. DOS programs (NAME.COM,\n"
    "NAME.EXE, on QUORVANE_DOS_PATH) run in DOSBox when QUORVANE_DOS is set.\n"
    "qvcmd --version prints its version. See man qvcmd.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace qv::qvcmd;
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("qvcmd " QUORVANE_VERSION);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc < 2 || qv::upperCaseAscii(argv[1]) != "/C") {
    std::fputs(kUsage, stderr);
    return kCommandRefused;
  }
  // The command comes as one argument from quorvane, but may come in words.
  std::string command;
  for (int i = 2; i < argc; ++i) command += (i > 2 ? " " : "") + std::string(argv[i]);
  // The run lock that quorvane hands over lasts until this interpreter ends;
  // a program the batch job leaves running must not keep it.
  qv::host::keepInheritedDescriptorsFromChildren();
  qv::DosSetup dos;
  BatchRecord record = BatchRecord::fromEnvironment();
  try {
    qv::PlatformSetup platform = qv::setupFromEnvironment();
    dos = dosSetupFromEnvironment(platform);
    qv::startPlatform(platform);
  } catch (const qv::HostSetupError& problem) {
    std::fprintf(stderr, "qvcmd: %s\n", problem.what());
    return kHostSetupError;
  }
  try {
    return runCommandLine(command, dos, record);
  } catch (const qv::DosError& failure) {
    std::fprintf(stderr, "qvcmd: %d %s: %s\n", failure.number(),
                 std::string(qv::errorText(failure.number())).c_str(), failure.what());
    return kInterpreterFailure;
  }
}
