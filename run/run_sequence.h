// One run of the program, step by step.
#pragma once

#include <optional>

#include "tic/hatch.h"

namespace qv {

/// Walks the run sequence on the started platform; returns the exit status.
/// With `hatch`, the run makes it once it holds the start directory and its
/// start-up has passed, and takes it first.
int runQuorvane(const std::optional<Hatch>& hatch = std::nullopt);

}  // namespace qv
