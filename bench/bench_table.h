// The one table that `make bench` prints.
#pragma once

#include <optional>
#include <vector>

#include "bench/check_rounds.h"
#include "bench/move_rounds.h"
#include "bench/scale_runs.h"

namespace qv::bench {

/// What one invocation measured; a group left empty was not run.
struct BenchFigures {
  int cores = 0;
  bool straceFound = false;  // whether system calls were counted
  std::vector<MoveFigures> moves;
  std::vector<ScaleFigure> scale;
  std::vector<ScaleFigure> fixedCost;
  std::optional<ForwardingFigure> forwarding;
  std::optional<CheckFigures> check;
};

/// Prints the figures beside their comparisons and targets, then how they
/// were taken.
void printTable(const BenchFigures& figures);

}  // namespace qv::bench
