// What CHECK=YES costs: whole runs over one large received file with the
// check and without it, against reading the file once with cat.
#pragma once

#include <string>

namespace qv::bench {

struct CheckFigures {
  int rounds = 0;
  double checkedSeconds = 0;    // whole run, CHECK=YES: best of the rounds
  double uncheckedSeconds = 0;  // whole run, CHECK=NO
  double catSeconds = 0;        // cat FILE >/dev/null, page cache warm
  long checkedPeakKib = 0;      // the larger peak of the CHECK=YES runs
  std::string problem;          // why a run failed; empty when all ended well
};

/// A board under `workDirectory` (removed afterwards) whose one ticket names
/// a 1 GiB received file with its Size and Crc lines; each round runs it
/// with CHECK=NO, with CHECK=YES and cat over the file, in turn, the file
/// renamed back into the inbound directory between runs.
CheckFigures runCheckRounds(const std::string& workDirectory);

}  // namespace qv::bench
