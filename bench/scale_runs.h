// Whole runs of the program over boards of growing size, each timed as a
// process of its own.
#pragma once

#include <string>
#include <vector>

#include "bench/scale_board.h"

namespace qv::bench {

struct ScaleFigure {
  BoardShape shape;
  int rounds = 0;
  double seconds = 0;    // the shortest wall time of the rounds
  long peakKib = 0;      // the largest peak of the rounds
  bool finished = true;  // every round ended with status 0 and its board placed
};

/// Each shape (N = 100, 1,000 and 10,000 tickets over M = 10 and 500 areas)
/// on a fresh board under `workDirectory` every round, removed afterwards:
/// five rounds, three of 10,000 tickets, the shapes taking turns within each
/// round so that a busy spell of the machine falls on all of them alike. A
/// board whose run failed stays, and its shape runs no further round.
std::vector<ScaleFigure> runScale(const std::string& workDirectory);

}  // namespace qv::bench
