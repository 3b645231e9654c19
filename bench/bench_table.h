// The one table that `make bench` prints.
#pragma once

#include <vector>

#include "bench/copy_rounds.h"
#include "bench/scale_runs.h"

namespace qv::bench {

/// Prints the figures with their targets, then how they were taken.
void printTable(int cores, const std::vector<ScaleFigure>& scale,
                const std::vector<CopyFigures>& copies);

}  // namespace qv::bench
