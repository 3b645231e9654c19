// The platform's state for the life of the process: the setup, the drives with
// their current directories, and the current drive. Internal to platform/.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/setup.h"

namespace qv {

struct Drive {
  std::string hostRoot;              // canonical host path of the drive's root
  std::vector<std::string> current;  // host names of the current directory's path
};

struct PlatformState {
  PlatformSetup setup;
  std::array<std::optional<Drive>, 26> drives;
  int currentDrive = 'C' - 'A';
};

PlatformState& platformState();

}  // namespace qv
