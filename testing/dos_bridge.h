// Test support for the DOS bridge: the DOS test programs of the build, whether
// DOSBox can run here at all, and a DOSBox that counts its sessions.
#pragma once

#include <string>
#include <vector>

#include "testing/temp_tree.h"

namespace qv::testing {

/// The host path of a DOS test program of the build ("PROBE", "PACK" or
/// "TAKE").
std::string dosTestProgram(const std::string& name);

/// Empty when the DOS tests can run here; otherwise why not (nasm or dosbox
/// missing, or DOSBox cannot start headless on this machine). Found out once.
const std::string& dosSkipReason();

/// Writes tree/bin/dosbox, which appends its process id to tree/sessions and
/// becomes the host's dosbox; returns its path, for QUORVANE_DOS.
std::string countingDosbox(const ScopedTempTree& tree);

/// The process ids in tree/sessions, one per DOS session started.
std::vector<int> dosSessions(const ScopedTempTree& tree);

}  // namespace qv::testing
