// quorvane_bench WORK-DIRECTORY [TMPFS-DIRECTORY] [--benchmark_... flags]
//
// The benchmarks of `make bench`: whole runs at scale, the copy across drives
// against cp, and peak memory. Boards and the large file are made under
// WORK-DIRECTORY and removed again; so are the drives of the copies between
// two file systems, made under TMPFS-DIRECTORY (a directory on a tmpfs; none
// or empty: those copies are skipped). Prints one table; the figures never
// fail anything, so the exit status is 0 once the table is printed.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <cstdio>
#include <filesystem>

#include "bench/bench_table.h"
#include "bench/copy_rounds.h"
#include "bench/scale_runs.h"

namespace {

constexpr int kCopyRounds = 5;
// Fewer: across two file systems every round also copies the file back.
constexpr int kCopyRoundsAcross = 3;

// The processors this process may run on, as nproc counts them.
int usableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return CPU_COUNT(&set);
}

qv::bench::CopyFigures copyRounds(const qv::bench::CopySetting& setting, int rounds,
                                  const std::string& skipped = {}) {
  if (!skipped.empty()) {
    qv::bench::CopyFigures figures;
    figures.setting = setting;
    figures.skipped = skipped;
    return figures;
  }
  std::printf("Copy rounds, %s (%d of each way, 1 GiB) ...\n", setting.heading.c_str(), rounds);
  std::fflush(stdout);
  return qv::bench::runCopyRounds(setting, rounds);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 2 && argc != 3) {
    std::fprintf(
        stderr, "usage: quorvane_bench WORK-DIRECTORY [TMPFS-DIRECTORY] [--benchmark_... flags]\n");
    return 2;
  }
  const std::string work = std::filesystem::absolute(argv[1]).string();
  const std::string tmpfs =
      argc == 3 && *argv[2] ? std::filesystem::absolute(argv[2]).string() : "";
  std::filesystem::create_directories(work);
  std::printf("Scale runs ...\n");
  std::fflush(stdout);
  const auto scale = qv::bench::runScale(work);
  const std::string copy = work + "/copy";
  const std::string tmpfsSkipped = qv::bench::tmpfsSkipReason(tmpfs, work);
  const std::vector<qv::bench::CopyFigures> copies{
      copyRounds({.heading = "C: and D: both on the work directory's disk",
                  .memoryFigure = "peak RSS, 1 GiB move in a process alone",
                  .c = copy + "/c",
                  .d = copy + "/d",
                  .scratch = copy},
                 kCopyRounds),
      copyRounds({.heading = "C: on tmpfs, D: on the work directory's disk",
                  .memoryFigure = "peak RSS, 1 GiB move alone, C: tmpfs -> D: disk",
                  .c = tmpfs + "/c",
                  .d = copy + "/d",
                  .scratch = copy},
                 kCopyRoundsAcross, tmpfsSkipped),
      copyRounds({.heading = "C: on the work directory's disk, D: on tmpfs",
                  .memoryFigure = "peak RSS, 1 GiB move alone, C: disk -> D: tmpfs",
                  .c = copy + "/c",
                  .d = tmpfs + "/d",
                  .scratch = copy},
                 kCopyRoundsAcross, tmpfsSkipped),
  };
  qv::bench::printTable(usableCores(), scale, copies);
  return 0;
}
