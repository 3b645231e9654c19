// quorvane_bench WORK-DIRECTORY [--benchmark_... flags]
//
// The benchmarks of `make bench`: whole runs at scale, the copy across drives
// against cp, and peak memory. Boards and the large file are made under
// WORK-DIRECTORY and removed again. Prints one table; the figures never fail
// anything, so the exit status is 0 once the table is printed.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <cstdio>
#include <filesystem>

#include "bench/bench_table.h"
#include "bench/copy_rounds.h"
#include "bench/scale_runs.h"

namespace {

constexpr int kCopyRounds = 5;

// The processors this process may run on, as nproc counts them.
int usableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return CPU_COUNT(&set);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: quorvane_bench WORK-DIRECTORY [--benchmark_... flags]\n");
    return 2;
  }
  const std::string work = std::filesystem::absolute(argv[1]).string();
  std::filesystem::create_directories(work);
  std::printf("Scale runs ...\n");
  std::fflush(stdout);
  const auto scale = qv::bench::runScale(work);
  std::printf("Copy rounds (%d of each way, 1 GiB) ...\n", kCopyRounds);
  std::fflush(stdout);
  const auto copy = qv::bench::runCopyRounds(work, kCopyRounds);
  qv::bench::printTable(usableCores(), scale, copy);
  return 0;
}
