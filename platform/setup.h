// How the platform meets this host: the drive roots, the start directory, the
// clock, waits, the display and the command interpreter. Read from the
// environment once, in the entry point; tests build it directly.
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"

namespace qv {

struct PlatformSetup {
  /// Host directory that is the root of each drive A: to Z:; empty: no drive.
  std::array<std::string, 26> driveRoots;
  /// The host directory current at start; it must lie under a drive.
  std::string startHostDirectory;
  std::optional<ClockInstant> fixedClock;
  bool noWait = false;
  /// File that receives the display bytes (appended); empty: /dev/tty.
  std::string displayPath;
  /// The command interpreter's host program; empty: none in the environment.
  std::string comspec;
  /// How long a run waits for another run that holds its start directory;
  /// not shortened by noWait, since it decides whether a run happens at all.
  int lockWaitSeconds = 600;
  /// How long, in all, a run waits for busy flags that the mail program
  /// holds before it keeps the sends for the next run.
  int busyWaitSeconds = 10;
};

/// A setup this host cannot serve (a start directory under no drive, a clock
/// text of the wrong form): the program ends at once with status 3.
struct HostSetupError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// QUORVANE_DRIVE_A..Z (none set: C: is "/"), the working directory (as PWD
/// names it when it names that directory), QUORVANE_CLOCK, QUORVANE_NO_WAIT,
/// QUORVANE_DISPLAY, COMSPEC, QUORVANE_LOCK_WAIT and QUORVANE_BUSY_WAIT (whole seconds).
PlatformSetup setupFromEnvironment();

/// Takes every drive whose root names no directory out of `setup`, so that a
/// check can name each and go on where a run ends; returns each one's letter
/// and root.
std::vector<std::pair<char, std::string>> dropDrivesNamingNoDirectory(PlatformSetup& setup);

/// Installs the setup: drives with their roots current, the start drive
/// current at the start directory, no file open, no search. Replaces any
/// earlier setup (tests start a fresh one per case).
void startPlatform(const PlatformSetup& setup);

/// The setup in force.
const PlatformSetup& platformSetup();

}  // namespace qv
