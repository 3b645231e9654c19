// moveIntoDirectory across two drives against cp between the same two host
// directories, alternated round by round, with Google Benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/child_run.h"

namespace qv::bench {

/// The size of the file copied.
inline constexpr std::int64_t kCopyBytes = std::int64_t{1} << 30;

/// One measured copy. A move deletes its source itself, within copySeconds;
/// for the others the source is deleted afterwards, in deleteSeconds, so
/// that they can be set against the move like for like.
struct CopyRound {
  double copySeconds = 0;
  double deleteSeconds = 0;
};

struct CopyFigures {
  std::vector<CopyRound> move;    // moveIntoDirectory from C:\ into D:\ (copy)
  std::vector<CopyRound> cp;      // cp between the same host directories
  std::vector<CopyRound> pieces;  // a bare read and write loop in 32,000-byte pieces
  ChildRun moveAlone;             // one more move, in a process of its own
  std::string problem;            // why the figures are missing, when they are
};

/// Makes a file of kCopyBytes under `workDirectory` and drives C: and D: over
/// two directories there, then runs `rounds` rounds, each of the three ways
/// of copying the file from C: to D:, one after the other. Before each
/// measured copy the file system is synced and the source read once, so that
/// every copy starts with the source in the page cache and no writes pending.
/// Then one move runs in quorvane_move_once for its peak memory. Everything
/// made is removed afterwards.
CopyFigures runCopyRounds(const std::string& workDirectory, int rounds);

}  // namespace qv::bench
