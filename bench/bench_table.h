// The one table that `make bench` prints.
#pragma once

#include <vector>

#include "bench/check_rounds.h"
#include "bench/move_rounds.h"
#include "bench/scale_runs.h"

namespace qv::bench {

/// Prints the figures beside their comparisons and targets, then how they
/// were taken. `straceFound` tells whether system calls were counted.
void printTable(int cores, const std::vector<ScaleFigure>& scale, const ScaleFigure& startup,
                const ForwardingFigure& forwarding, const std::vector<MoveFigures>& moves,
                const CheckFigures& check, bool straceFound);

}  // namespace qv::bench
