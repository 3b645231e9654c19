// One run of the program, step by step.
#pragma once

namespace qv {

/// Walks the run sequence on the started platform; returns the exit status.
int runQuorvane();

}  // namespace qv
