// quorvane: processes the tickets of the inbound directory and hands off to
// the BBS's import batch job. Waits for no key. "--version" and "--help" as
// the first argument only print; "init" and "check" alone make and check a
// board; "hatch" and its words send a file of the board's own; another argument that begins with
// "-" is refused with the usage line. Other words are ignored, since a mail program's exec line may
// pass some.
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/exit_status.h"
#include "core/run_context.h"
#include "platform/dos_error.h"
#include "platform/setup.h"
#include "run/board_check.h"
#include "run/board_init.h"
#include "run/hatch_command.h"
#include "run/run_sequence.h"

namespace {

int refuseUsage() {
  std::fprintf(stderr, "usage: quorvane [--help | --version | init | check | %s]\n",
               qv::kHatchUsage);
  return qv::kHostSetupError;
}

const char* const kHelp =
    "Usage: quorvane [--help | --version | init | check | hatch AREA FILE DESCRIPTION\n"
    "                [--replaces PATTERN]]\n"
    "Processes the TIC files of the inbound directory: logs and announces every\n"
    "received file, places it in its file area, writes a QWK reply packet and\n"
    "hands off to a batch job that lets the BBS import the packet and the files.\n"
    "Start it from the directory that holds QUORVANE.CFG and QUORVANE.BBS.\n"
    "  quorvane init    writes QUORVANE.CFG and QUORVANE.BBS for a new board here\n"
    "  quorvane check   reports every problem of the board here; writes nothing\n"
    "  quorvane hatch AREA FILE DESCRIPTION [--replaces PATTERN]\n"
    "                   sends the host file FILE into the file echo AREA as the\n"
    "                   board's own, then makes a run that places it first\n"
    "Environment: QUORVANE_DRIVE_A to QUORVANE_DRIVE_Z (host directories that\n"
    "serve as drives), COMSPEC (the command interpreter, such as qvcmd),\n"
    "QUORVANE_LOCK_WAIT, QUORVANE_CLOCK, QUORVANE_NO_WAIT, QUORVANE_DISPLAY; for\n"
    "DOS programs in DOSBox, QUORVANE_DOS, QUORVANE_DOS_PATH, QUORVANE_DOS_TIMEOUT.\n"
    "Exit status: 0 normal end, 1 problem reported, 2 fatal error, 3 host setup\n"
    "or usage. See man quorvane and man quorvane.cfg.\n";

// The board commands start the platform as a run does; check names each
// drive variable that names no directory and goes on without that drive.
int boardCommand(std::string_view command) {
  std::vector<std::pair<char, std::string>> lostDrives;
  try {
    qv::PlatformSetup setup = qv::setupFromEnvironment();
    if (command == "check") lostDrives = qv::dropDrivesNamingNoDirectory(setup);
    qv::startPlatform(setup);
  } catch (const qv::HostSetupError& problem) {
    std::fprintf(stderr, "quorvane: %s\n", problem.what());
    return qv::kHostSetupError;
  }
  try {
    const qv::RunContext context = qv::recordRunContext();
    return command == "check" ? qv::checkBoard(context, lostDrives) : qv::initBoard(context);
  } catch (const qv::DosError& failure) {
    std::fprintf(stderr, "quorvane %s: error %d (%s): %s\n", std::string(command).c_str(),
                 failure.number(), std::string(qv::errorText(failure.number())).c_str(),
                 failure.what());
    return qv::kFatalError;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const std::string_view first = arguments.empty() ? std::string_view() : arguments.front();
  if (first == "--version") {
    const qv::RunContext product;
    std::printf("quorvane %s\n", product.version.c_str());
    return qv::kNormalEnd;
  }
  if (first == "--help") {
    std::fputs(kHelp, stdout);
    return qv::kNormalEnd;
  }
  if (first == "init" || first == "check")
    return arguments.size() == 1 ? boardCommand(first) : refuseUsage();
  const bool hatching = first == "hatch";
  const std::vector<std::string_view> hatchWords(arguments.begin() + (hatching ? 1 : 0),
                                                 arguments.end());
  if (hatching && !qv::hatchWordsFit(hatchWords)) return qv::kProblemReported;
  if (!hatching)
    for (std::string_view argument : arguments)
      if (argument.starts_with('-')) return refuseUsage();
  try {
    qv::startPlatform(qv::setupFromEnvironment());
  } catch (const qv::HostSetupError& problem) {
    std::fprintf(stderr, "quorvane: %s\n", problem.what());
    return qv::kHostSetupError;
  }
  return hatching ? qv::hatchCommand(hatchWords) : qv::runQuorvane();
}
