// quorvane_bench WORK-DIRECTORY [TMPFS-DIRECTORY [GROUP...]]
//
// The benchmarks of `make bench`: placing a 1 GiB file against mv (group move), whole runs at
// scale against the floor program (scale), a run's fixed cost: start-up, few tickets on large
// boards and full directories (fixed), forwarding against the same boards without links
// (forward), and CHECK=YES against cat (check); every group unless some
// are named. Boards and the large file are made under WORK-DIRECTORY and removed again; so are the
// drives on a tmpfs, made under TMPFS-DIRECTORY (none or empty: those settings are skipped).
// System calls are counted with strace where it is installed. Prints one table; the figures never
// fail anything, so the exit status is 0 once the table is printed.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "bench/bench_table.h"
#include "bench/check_rounds.h"
#include "bench/move_rounds.h"
#include "bench/scale_runs.h"

namespace {

constexpr int kMoveRounds = 3;

// The processors this process may run on, as nproc counts them.
int usableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return CPU_COUNT(&set);
}

// strace on the PATH, or empty.
std::string findStrace() {
  const char* path = std::getenv("PATH");
  std::istringstream directories(path ? path : "/usr/bin:/bin");
  for (std::string directory; std::getline(directories, directory, ':');) {
    const std::string candidate = directory + "/strace";
    if (!directory.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

qv::bench::MoveFigures moveRounds(const qv::bench::MoveSetting& setting,
                                  const std::string& skipped = {}) {
  if (!skipped.empty()) {
    qv::bench::MoveFigures figures;
    figures.setting = setting;
    figures.skipped = skipped;
    return figures;
  }
  std::printf("Move rounds, %s ...\n", setting.heading.c_str());
  std::fflush(stdout);
  return qv::bench::runMoveRounds(setting, kMoveRounds);
}

}  // namespace

int main(int argc, char** argv) {
  const std::set<std::string> known{"move", "scale", "fixed", "forward", "check"};
  std::set<std::string> groups(argv + std::min(argc, 3), argv + argc);
  bool usable = argc >= 2;
  for (const std::string& group : groups) usable = usable && known.contains(group);
  if (!usable) {
    std::fprintf(stderr,
                 "usage: quorvane_bench WORK-DIRECTORY [TMPFS-DIRECTORY [GROUP...]]\n"
                 "  GROUP: move, scale, fixed, forward, check (default: all)\n");
    return 2;
  }
  if (groups.empty()) groups = known;
  const std::string work = std::filesystem::absolute(argv[1]).string();
  const std::string tmpfs =
      argc >= 3 && *argv[2] ? std::filesystem::absolute(argv[2]).string() : "";
  std::filesystem::create_directories(work);
  const std::string strace = findStrace();
  qv::bench::BenchFigures figures;
  figures.cores = usableCores();
  figures.straceFound = !strace.empty();
  const char* counted = strace.empty() ? " (no strace: no system calls counted)" : "";
  // The fixed-cost runs come first: the scale runs remove boards of 100,000
  // files, and ext4 makes files slowly for a while after.
  if (groups.contains("fixed")) {
    std::printf("Fixed-cost runs%s ...\n", counted);
    std::fflush(stdout);
    figures.fixedCost = qv::bench::runFixedCost(work, strace);
  }
  if (groups.contains("scale")) {
    std::printf("Scale runs%s ...\n", counted);
    std::fflush(stdout);
    figures.scale = qv::bench::runScale(work, strace);
  }
  if (groups.contains("forward")) {
    std::printf("Forwarding runs ...\n");
    std::fflush(stdout);
    figures.forwarding = qv::bench::runForwarding(work);
  }
  if (groups.contains("move")) {
    const std::string move = work + "/move";
    const std::string tmpfsSkipped = qv::bench::tmpfsSkipReason(tmpfs, work);
    figures.moves = {
        moveRounds({.heading = "C: and D: on one disk fs", .c = move + "/c", .d = move + "/d"}),
        moveRounds({.heading = "C: tmpfs -> D: disk", .c = tmpfs + "/c", .d = move + "/d"},
                   tmpfsSkipped),
        moveRounds({.heading = "C: disk -> D: tmpfs", .c = move + "/c", .d = tmpfs + "/d"},
                   tmpfsSkipped),
    };
  }
  if (groups.contains("check")) {
    std::printf("Check rounds (CHECK=NO, CHECK=YES and cat, 1 GiB) ...\n");
    std::fflush(stdout);
    figures.check = qv::bench::runCheckRounds(work);
  }
  qv::bench::printTable(figures);
  return 0;
}
