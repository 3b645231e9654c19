#include "platform/setup.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/dos_path.h"
#include "platform/host_calls.h"
#include "platform/platform_state.h"

namespace qv {
namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A wait in whole seconds: digits only, at most six of them; `unset` when
// the variable is not set.
int waitSeconds(const char* name, int unset) {
  const std::string wait = variable(name);
  if (wait.empty()) return unset;
  if (wait.size() > 6 || wait.find_first_not_of("0123456789") != std::string::npos)
    throw HostSetupError(std::string(name) + " is not a whole number of seconds");
  return std::stoi(wait);
}

// The host names of `path` below `root`, when `root` is `path` or one of its
// ancestors.
bool namesBelow(const std::string& root, const std::string& path, std::vector<std::string>& names) {
  if (root == "/") {
    if (path.empty() || path[0] != '/') return false;
  } else if (path.compare(0, root.size(), root) != 0 ||
             (path.size() > root.size() && path[root.size()] != '/')) {
    return false;
  }
  names.clear();
  std::string rest = path.substr(root == "/" ? 0 : root.size());
  std::size_t at = 0;
  while (at < rest.size()) {
    std::size_t slash = rest.find('/', at);
    if (slash == std::string::npos) slash = rest.size();
    if (slash > at) names.push_back(rest.substr(at, slash - at));
    at = slash + 1;
  }
  return true;
}

bool sameDirectory(const std::string& one, const std::string& other) {
  return !one.empty() && one[0] == '/' && sameHostInode(one, other);
}

// A host path without "." and ".." and without a closing slash; "/" stays.
std::string lexical(const std::string& hostPath) {
  std::string path = std::filesystem::path(hostPath).lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The DOS names of the start directory below a drive's root, taken from the
// names as given when they meet and else from the host's resolved names, so
// that a root, or a directory on the way, reached through a symbolic link
// still names the same DOS directory.
bool startBelow(const std::string& givenRoot, const std::string& hostRoot,
                const std::string& givenStart, const std::string& hostStart,
                std::vector<std::string>& names, std::size_t& matched) {
  const std::pair<std::string, std::string> tries[] = {{lexical(givenRoot), lexical(givenStart)},
                                                       {hostRoot, lexical(givenStart)},
                                                       {hostRoot, hostStart}};
  for (const auto& [root, start] : tries) {
    if (root.empty() || start.empty() || !namesBelow(root, start, names)) continue;
    matched = root.size();
    return true;
  }
  return false;
}

}  // namespace

PlatformState& platformState() {
  static PlatformState state;
  return state;
}

PlatformSetup setupFromEnvironment() {
  PlatformSetup setup;
  bool anyDrive = false;
  for (int drive = 0; drive < 26; ++drive) {
    std::string name = std::string("QUORVANE_DRIVE_") + char('A' + drive);
    setup.driveRoots[static_cast<std::size_t>(drive)] = variable(name.c_str());
    anyDrive = anyDrive || !setup.driveRoots[static_cast<std::size_t>(drive)].empty();
  }
  if (!anyDrive) setup.driveRoots['C' - 'A'] = "/";
  const std::string working = host::workingDirectory();
  if (working.empty()) throw HostSetupError("the working directory cannot be read");
  setup.startHostDirectory = working;
  // The name the program was started in, which a shell and the hand-off
  // give in PWD: reached through a symbolic link, the host's own name for
  // the directory may lie under no drive.
  if (std::string pwd = variable("PWD"); sameDirectory(pwd, setup.startHostDirectory))
    setup.startHostDirectory = pwd;
  if (std::string clock = variable("QUORVANE_CLOCK"); !clock.empty()) {
    ClockInstant instant;
    if (!parseClockInstant(clock, instant))
      throw HostSetupError("QUORVANE_CLOCK is not of the form YYYY-MM-DD HH:MM:SS.hh");
    setup.fixedClock = instant;
  }
  std::string noWait = variable("QUORVANE_NO_WAIT");
  setup.noWait = !noWait.empty() && noWait != "0";
  setup.displayPath = variable("QUORVANE_DISPLAY");
  // The display is opened for each write, wherever the host works by then:
  // a name from the start directory is taken in full while it means that.
  if (!setup.displayPath.empty() && setup.displayPath.front() != '/')
    setup.displayPath = working + "/" + setup.displayPath;
  setup.comspec = variable("COMSPEC");
  setup.lockWaitSeconds = waitSeconds("QUORVANE_LOCK_WAIT", setup.lockWaitSeconds);
  setup.busyWaitSeconds = waitSeconds("QUORVANE_BUSY_WAIT", setup.busyWaitSeconds);
  return setup;
}

std::vector<std::pair<char, std::string>> dropDrivesNamingNoDirectory(PlatformSetup& setup) {
  std::vector<std::pair<char, std::string>> dropped;
  for (int drive = 0; drive < 26; ++drive) {
    std::string& root = setup.driveRoots[static_cast<std::size_t>(drive)];
    if (root.empty() || !host::canonicalPath(root.c_str()).empty()) continue;
    dropped.emplace_back(char('A' + drive), root);
    root.clear();
  }
  return dropped;
}

void startPlatform(const PlatformSetup& setup) {
  host::keepFreedMemory();
  PlatformState state;
  state.setup = setup;
  // The lookup scopes are held by objects that live on the stack.
  state.lookups.scopes = platformState().lookups.scopes;
  std::string start = host::canonicalPath(setup.startHostDirectory.c_str());
  std::size_t longest = 0;
  bool found = false;
  for (int drive = 0; drive < 26; ++drive) {
    const std::string& root = setup.driveRoots[static_cast<std::size_t>(drive)];
    if (root.empty()) continue;
    std::string hostRoot = host::canonicalPath(root.c_str());
    if (hostRoot.empty())
      throw HostSetupError(std::string("drive ") + char('A' + drive) +
                           ": names no directory: " + root);
    Drive entry{hostRoot, {}};
    std::vector<std::string> names;
    std::size_t matched = 0;
    if (startBelow(root, hostRoot, setup.startHostDirectory, start, names, matched) &&
        (!found || matched > longest)) {
      found = true;
      longest = matched;
      state.currentDrive = drive;
      entry.current = names;
    }
    state.drives[static_cast<std::size_t>(drive)] = std::move(entry);
  }
  if (!found)
    throw HostSetupError("the working directory " + setup.startHostDirectory +
                         " lies under no drive");
  // Only the start drive starts away from its root.
  for (int drive = 0; drive < 26; ++drive) {
    auto& slot = state.drives[static_cast<std::size_t>(drive)];
    if (slot && drive != state.currentDrive) slot->current.clear();
  }
  platformState() = std::move(state);
  // Nothing of an earlier platform's directories holds for this one.
  host::forgetWorkingDirectory();
}

const PlatformSetup& platformSetup() {
  return platformState().setup;
}

}  // namespace qv
