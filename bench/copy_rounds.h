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

/// Where drives C: and D: lie on the host for one set of copy rounds, and how
/// the table names it.
struct CopySetting {
  std::string heading;       // the row above the setting's copy figures
  std::string memoryFigure;  // the name of its peak memory row
  std::string c;             // drive C:, where the file lies before every copy
  std::string d;             // drive D:, where every copy goes
  std::string scratch;       // on the work directory's disk: the display, the move's output
};

struct CopyFigures {
  CopySetting setting;
  std::string skipped;            // why the setting was not measured at all, when it was not
  std::vector<CopyRound> move;    // moveIntoDirectory from C:\ into D:\ (copy)
  std::vector<CopyRound> cp;      // cp between the same host directories
  std::vector<CopyRound> pieces;  // a bare read and write loop in 32,000-byte pieces
  ChildRun moveAlone;             // one more move, in a process of its own
  std::string problem;            // why the figures are missing, when they are
};

/// Makes a file of kCopyBytes on the setting's drive C: and runs `rounds`
/// rounds, each of the three ways of copying the file from C: to D:, one after
/// the other. Before each measured copy the file systems are synced and the
/// source read once, so that every copy starts with the source in the page
/// cache and no writes pending. Then one move runs in quorvane_move_once for
/// its peak memory. The setting's directories are made and removed again,
/// also when the rounds fail.
CopyFigures runCopyRounds(const CopySetting& setting, int rounds);

/// Empty when `directory` is a tmpfs with 2 GiB free, room for the file and
/// to spare, on a file system other than `diskDirectory`'s; otherwise why the
/// settings with a drive there are skipped.
std::string tmpfsSkipReason(const std::string& directory, const std::string& diskDirectory);

}  // namespace qv::bench
