// quorvane as a test build that meets what a temporary directory cannot give
// a test running as root:
//
// QUORVANE_STOP_AT=k stops the process dead right before its k-th file-system
// operation of the run, as a crash or a power cut would stop it: no handler,
// no closing of files, exit status 99.
//
// QUORVANE_TEST_FAULT=<call>:<nth>:<errno>[:persistent] makes the nth host
// call of that kind in the run fail with that errno (every later one too with
// ":persistent"), e.g. "write:12:ENOSPC" or "open:3:EROFS". <call> is a name of
// qv::host::Call (open, write, rename, stat, ...), <errno> one of the names in
// kErrnoNames. Once the fault has struck, the line "quorvane_interruptible:
// injected fault hit" goes to standard error, so a test can tell a fault that
// the run survived from one that it never reached.
//
// QUORVANE_TEST_CUT_AT_MAP=n cuts the file to n bytes right before the first
// mapping of a file for reading, as another process cutting a received file
// short while its checksum is taken would.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/exit_status.h"
#include "platform/host_calls.h"
#include "platform/setup.h"
#include "run/hatch_command.h"
#include "run/run_sequence.h"

namespace {

using qv::host::Call;

struct CallName {
  std::string_view name;
  Call call;
};
constexpr CallName kCallNames[] = {
    {"open", Call::open},
    {"close", Call::close},
    {"read", Call::read},
    {"write", Call::write},
    {"lseek", Call::lseek},
    {"fstat", Call::fstat},
    {"stat", Call::stat},
    {"lstat", Call::lstat},
    {"access", Call::access},
    {"ftruncate", Call::ftruncate},
    {"unlink", Call::unlink},
    {"mkdir", Call::mkdir},
    {"rename", Call::rename},
    {"opendir", Call::opendir},
    {"readdir", Call::readdir},
    {"closedir", Call::closedir},
    {"copy_file_range", Call::copyFileRange},
    {"sendfile", Call::sendfile},
    {"futimens", Call::futimens},
    {"fdatasync", Call::syncData},
    {"mmap", Call::mapForReading},
    {"munmap", Call::unmap},
    {"madvise", Call::adviseSequential},
};

struct ErrnoName {
  std::string_view name;
  int value;
};
constexpr ErrnoName kErrnoNames[] = {
    {"ENOENT", ENOENT}, {"EACCES", EACCES}, {"EROFS", EROFS},           {"ENOSPC", ENOSPC},
    {"EIO", EIO},       {"EMFILE", EMFILE}, {"EXDEV", EXDEV},           {"ENOTDIR", ENOTDIR},
    {"ENOSYS", ENOSYS}, {"EINVAL", EINVAL}, {"EOPNOTSUPP", EOPNOTSUPP}, {"ENODEV", ENODEV},
};

long stopAt = 0;
long cutAtMap = -1;
long operations = 0;
bool faultArmed = false;
bool faultReported = false;
Call faultCall = Call::count;

void beforeFileOperation() {
  if (faultArmed && !faultReported && qv::host::faultHits(faultCall) > 0) {
    faultReported = true;
    std::fputs("quorvane_interruptible: injected fault hit\n", stderr);
  }
  if (++operations == stopAt) _exit(99);
}

void cutFirstMappedFile(int fd) {
  if (cutAtMap < 0) return;
  const std::string descriptor = "/proc/self/fd/" + std::to_string(fd);
  if (::truncate(descriptor.c_str(), cutAtMap) != 0) std::perror("quorvane_interruptible: cut");
  cutAtMap = -1;
}

// The next ':'-separated field of `rest`, taken off its front.
std::string_view takeField(std::string_view& rest) {
  const std::size_t colon = rest.find(':');
  const std::string_view field = rest.substr(0, colon);
  rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  return field;
}

// False for a description that does not read as above.
bool injectDescribedFault(std::string_view description) {
  const std::string_view callName = takeField(description);
  const std::string nth(takeField(description));
  const std::string_view errnoName = takeField(description);
  const std::string_view persistence = takeField(description);
  const bool persistent = persistence == "persistent";
  if (!persistence.empty() && !persistent) return false;
  const int count = std::atoi(nth.c_str());
  if (count < 1) return false;
  for (const CallName& call : kCallNames) {
    if (call.name != callName) continue;
    for (const ErrnoName& error : kErrnoNames) {
      if (error.name != errnoName) continue;
      qv::host::injectFault(call.call, count, error.value, persistent);
      faultCall = call.call;
      faultArmed = true;
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // As the program takes "hatch AREA FILE DESCRIPTION [--replaces PATTERN]".
  const bool hatching = argc > 1 && std::string_view(argv[1]) == "hatch";
  const std::vector<std::string_view> hatchWords(argv + (hatching ? 2 : argc), argv + argc);
  if (hatching && !qv::hatchWordsFit(hatchWords)) return qv::kProblemReported;
  if (const char* text = std::getenv("QUORVANE_STOP_AT")) stopAt = std::atol(text);
  if (const char* text = std::getenv("QUORVANE_TEST_CUT_AT_MAP")) cutAtMap = std::atol(text);
  try {
    qv::startPlatform(qv::setupFromEnvironment());
  } catch (const qv::HostSetupError& problem) {
    std::fprintf(stderr, "quorvane: %s\n", problem.what());
    return qv::kHostSetupError;
  }
  if (const char* text = std::getenv("QUORVANE_TEST_FAULT")) {
    if (!injectDescribedFault(text)) {
      std::fprintf(stderr, "quorvane_interruptible: unusable QUORVANE_TEST_FAULT \"%s\"\n", text);
      return qv::kHostSetupError;
    }
  }
  qv::host::setFileOperationHook(beforeFileOperation);
  qv::host::setMapWatch(cutFirstMappedFile);
  return hatching ? qv::hatchCommand(hatchWords) : qv::runQuorvane();
}
