// Starting the programs that the benchmarks time, and reading back what the
// small timer program (timed_run.cc) measured.
#pragma once

#include <string>
#include <vector>

namespace qv::bench {

/// What one measured program run took.
struct ChildRun {
  double seconds = 0;   // wall time, steady clock
  long peakKib = 0;     // ru_maxrss of the program and the programs it waited for
  int exitStatus = -1;  // 128 + signal when a signal ended it; -1: not measured
};

/// Runs `argv` under quorvane_timed in `hostDirectory`, with exactly the
/// variables of `environment` ("NAME=value") and standard output and error
/// into `outputPath`, and waits for it. A program that cannot be started, or
/// a timer that reports nothing, gives exitStatus -1.
ChildRun runMeasured(const std::vector<std::string>& argv,
                     const std::vector<std::string>& environment, const std::string& hostDirectory,
                     const std::string& outputPath);

/// Runs `argv` with this process's environment and streams and waits for it;
/// the exit status, or -1 when it could not be started or was killed.
int runAndWait(const std::vector<std::string>& argv);

}  // namespace qv::bench
