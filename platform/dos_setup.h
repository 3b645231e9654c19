// The settings of the DOS bridge: which emulator runs the BBS's DOS programs,
// where they are looked for, and how long a DOS session may take.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/setup.h"

namespace qv {

struct DosSetup {
  /// QUORVANE_DOS: the DOSBox program ("dosbox" or a host path); empty: DOS
  /// programs are found but not run.
  std::string emulator;
  /// QUORVANE_DOS_PATH: the DOS directories searched for NAME.COM and
  /// NAME.EXE, in order, each a full DOS path ("C:\WC").
  std::vector<std::string> path;
  /// QUORVANE_DOS_TIMEOUT: the longest a DOS session may run.
  int timeoutSeconds = 600;
};

/// True for a path that begins with a drive letter, a colon and a backslash.
bool isFullDosPath(std::string_view path);

/// QUORVANE_DOS, QUORVANE_DOS_PATH and QUORVANE_DOS_TIMEOUT. Raises
/// HostSetupError for a DOS path entry that is not a full DOS path, a timeout
/// that is not a whole number of seconds from 1 to 86400, and for
/// QUORVANE_DOS beside a drive Z: in `platform`, which DOSBox keeps for itself.
DosSetup dosSetupFromEnvironment(const PlatformSetup& platform);

}  // namespace qv
