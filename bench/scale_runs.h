// Whole runs of the program and of the floor program over boards of growing
// size, each timed as a process of its own.
#pragma once

#include <string>
#include <vector>

#include "bench/scale_board.h"

namespace qv::bench {

/// The figures of one program over one shape.
struct RunFigure {
  int rounds = 0;
  double seconds = 0;    // the shortest wall time of the rounds
  long peakKib = 0;      // the largest peak of the rounds
  long syscalls = -1;    // strace -f -c's count of one more run; -1: not counted
  bool finished = true;  // every round ended with status 0 and its board placed
};

struct ScaleFigure {
  BoardShape shape;
  RunFigure quorvane;
  RunFigure floor;
};

/// Each shape (N = 1, 100, 1,000, 10,000 and 50,000 tickets over M = 10 and
/// 500 areas) on a fresh board under `workDirectory` every round, removed
/// afterwards, by quorvane and by quorvane_floor in turn; the shapes take
/// turns within each round so that a busy spell of the machine falls on all
/// of them alike. With `strace` (its path; empty: none), one more run of each
/// program at 1,000 and 10,000 tickets is counted by it. A board whose run
/// failed stays, and its program runs no further round of that shape.
std::vector<ScaleFigure> runScale(const std::string& workDirectory, const std::string& strace);

/// A run's fixed cost: the few tickets of one mail session on boards of 10,
/// 100 and 500 areas (100 of them with 1,000 files in each area's directory
/// and without), no BBSID, the hand-off to a program that ends at once; each
/// shape by quorvane and by quorvane_floor (but for the full directories),
/// taking turns as runScale's do. With `strace`, one more run of each program
/// over one ticket at 10 and at 500 areas is counted by it.
std::vector<ScaleFigure> runFixedCost(const std::string& workDirectory, const std::string& strace);

/// Forwarding: 1,000 and 10,000 tickets over 10 areas, each area with two
/// links that get its files, against the same boards without links; the
/// four take turns in every round.
struct ForwardingFigure {
  RunFigure plain[2];   // without links, at 1,000 and 10,000 tickets
  RunFigure linked[2];  // with them
};
ForwardingFigure runForwarding(const std::string& workDirectory);

}  // namespace qv::bench
