// Whole runs that place a 1 GiB file in an area on the other drive, against
// the same run placing a 1 KiB file plus mv of the 1 GiB file between the
// same two host directories, alternated round by round.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::bench {

/// The size of the large file.
inline constexpr std::int64_t kLargeBytes = std::int64_t{1} << 30;

/// Where drives C: (the inbound directory) and D: (the area) lie on the host
/// for one set of rounds, and how the table names it.
struct MoveSetting {
  std::string heading;
  std::string c;
  std::string d;
};

struct MoveFigures {
  MoveSetting setting;
  std::string skipped;           // why the setting was not measured at all
  std::string problem;           // why the figures are missing, when they are
  std::vector<double> largeRun;  // seconds of the run placing the 1 GiB file
  std::vector<double> smallRun;  // seconds of the run placing the 1 KiB file
  std::vector<double> mv;        // seconds of mv of the 1 GiB file
  long largeRunPeakKib = 0;      // the largest peak of the 1 GiB runs
};

/// Makes the 1 GiB file on the setting's C: and runs `rounds` rounds, each
/// of the two ways, the first way taking turns. Before each timed step the
/// file systems are synced and the large file read once, so that every step
/// starts with it in the page cache and no writes pending; the file goes back
/// untimed. The setting's directories are made and removed again.
MoveFigures runMoveRounds(const MoveSetting& setting, int rounds);

/// Empty when `directory` is a tmpfs with 2 GiB free, on a file system other
/// than `diskDirectory`'s; otherwise why the settings with a drive there are
/// skipped.
std::string tmpfsSkipReason(const std::string& directory, const std::string& diskDirectory);

}  // namespace qv::bench
