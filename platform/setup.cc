#include "platform/setup.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/dos_path.h"
#include "platform/name_lookup.h"
#include "platform/platform_state.h"

namespace qv {
namespace {

std::string canonical(const std::string& hostPath) {
  char resolved[PATH_MAX];
  if (!::realpath(hostPath.c_str(), resolved)) return {};
  return resolved;
}

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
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
  char working[PATH_MAX];
  if (!::getcwd(working, sizeof working))
    throw HostSetupError("the working directory cannot be read");
  setup.startHostDirectory = working;
  if (std::string clock = variable("QUORVANE_CLOCK"); !clock.empty()) {
    ClockInstant instant;
    if (!parseClockInstant(clock, instant))
      throw HostSetupError("QUORVANE_CLOCK is not of the form YYYY-MM-DD HH:MM:SS.hh");
    setup.fixedClock = instant;
  }
  std::string noWait = variable("QUORVANE_NO_WAIT");
  setup.noWait = !noWait.empty() && noWait != "0";
  setup.displayPath = variable("QUORVANE_DISPLAY");
  setup.comspec = variable("COMSPEC");
  return setup;
}

void startPlatform(const PlatformSetup& setup) {
  forgetDirectoryListings();
  endSearch();
  PlatformState state;
  state.setup = setup;
  std::string start = canonical(setup.startHostDirectory);
  std::size_t longest = 0;
  bool found = false;
  for (int drive = 0; drive < 26; ++drive) {
    const std::string& root = setup.driveRoots[static_cast<std::size_t>(drive)];
    if (root.empty()) continue;
    std::string hostRoot = canonical(root);
    if (hostRoot.empty())
      throw HostSetupError(std::string("drive ") + char('A' + drive) +
                           ": names no directory: " + root);
    Drive entry{hostRoot, {}};
    std::vector<std::string> names;
    if (!start.empty() && namesBelow(hostRoot, start, names) &&
        (!found || hostRoot.size() > longest)) {
      found = true;
      longest = hostRoot.size();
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
}

const PlatformSetup& platformSetup() {
  return platformState().setup;
}

}  // namespace qv
