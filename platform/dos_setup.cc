/*
 * Reads the DOS bridge's settings from environment variables and checks them before anything uses
 * them. Text from each variable goes through its own parser, which returns a value or raises
 * HostSetupError; the check against drive Z: comes last, as it needs the emulator setting.
 */
#include "platform/dos_setup.h"

#include <cstdlib>
#include <string_view>

namespace qv {
namespace {

constexpr int kLongestTimeout = 86400;

// An unset variable and an empty one give the same result.
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A DOS path list as DOS writes one: entries apart by ";", empty ones skipped.
// A relative entry would be looked up in the current directory, which may
// be one that callers fill, so only full paths are taken.
std::vector<std::string> dosPathList(const std::string& text) {
  std::vector<std::string> entries;
  std::string_view rest = text;
  while (!rest.empty()) {
    std::size_t semicolon = rest.find(';');
    std::string entry(rest.substr(0, semicolon));
    rest = semicolon == std::string_view::npos ? std::string_view{} : rest.substr(semicolon + 1);
    if (entry.empty()) continue;
    if (!isFullDosPath(entry))
      throw HostSetupError("QUORVANE_DOS_PATH entry \"" + entry +
                           "\" is no full DOS path such as C:\\WC");
    while (entry.size() > 3 && entry.back() == '\\') entry.pop_back();
    // "C:\WC\" is kept as "C:\WC", but "C:\" stays whole because trimming stops at three
    // characters.
    entries.push_back(entry);
  }
  return entries;
}

int timeoutSeconds(const std::string& text) {
  if (text.empty()) return DosSetup{}.timeoutSeconds;
  int seconds = 0;
  for (char c : text) {
    // Testing the bound before each multiplication keeps the int from overflowing: "864001" passes
    // 86400 at the fifth digit, becomes 864001 and is refused below, and a seventh digit would
    // stop the loop.
    if (c < '0' || c > '9' || seconds > kLongestTimeout) {
      seconds = 0;
      break;
    }
    seconds = seconds * 10 + (c - '0');
  }
  if (seconds < 1 || seconds > kLongestTimeout)
    throw HostSetupError("QUORVANE_DOS_TIMEOUT \"" + text +
                         "\" is no number of seconds from 1 to 86400");
  return seconds;
}

}  // namespace

bool isFullDosPath(std::string_view entry) {
  // The size test comes first so that the three indexed characters exist.
  return entry.size() >= 3 &&
         ((entry[0] >= 'A' && entry[0] <= 'Z') || (entry[0] >= 'a' && entry[0] <= 'z')) &&
         entry[1] == ':' && entry[2] == '\\';
}

DosSetup dosSetupFromEnvironment(const PlatformSetup& platform) {
  DosSetup setup;
  setup.emulator = variable("QUORVANE_DOS");
  setup.path = dosPathList(variable("QUORVANE_DOS_PATH"));
  setup.timeoutSeconds = timeoutSeconds(variable("QUORVANE_DOS_TIMEOUT"));
  // Without an emulator, a drive Z: is allowed.
  if (!setup.emulator.empty() && !platform.driveRoots['Z' - 'A'].empty())
    throw HostSetupError(
        "QUORVANE_DRIVE_Z cannot be used with QUORVANE_DOS: DOSBox keeps Z: for itself");
  return setup;
}

}  // namespace qv
