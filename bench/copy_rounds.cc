/*
 * Times three ways of copying one large file from C: to D: and keeps the figures of each round.
 * runCopyRounds makes the directories and the file, starts the platform over them, then has Google
 * Benchmark run one benchmark per way and round, while KeepingReporter collects the results. The
 * rounds share the single file, so measureCopy must leave it back at the source each time. If
 * nothing failed, a separate program moves it once more for moveAlone, and the directories are
 * removed at the end.
 */
#include "bench/copy_rounds.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>

#include "core/run_context.h"
#include "placement/copy_pieces.h"
#include "placement/moves.h"
#include "platform/primitives.h"
#include "platform/setup.h"

namespace qv::bench {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "BIG.DAT";
constexpr std::size_t kBlock = std::size_t{1} << 20;
// Ties measureCopy, which sets the counter, to KeepingReporter, which looks it up by this name.
constexpr const char* kDeleteCounter = "delete_seconds";

std::string sourceOf(const CopySetting& place) {
  return place.c + "/" + kFileName;
}

std::string targetOf(const CopySetting& place) {
  return place.d + "/" + kFileName;
}

// One way of copying the file from C: to D:.
struct Contender {
  const char* name;
  // True when copy itself removes the source, so that measureCopy has nothing left to delete.
  bool deletesSource;
  std::function<bool(const CopySetting&)> copy;
};

// Bytes that no file system could store in a shortcut (no zeros, no repeats).
bool writeLargeFile(const std::string& path) {
  std::string block(kBlock, '\0');
  std::uint32_t state = 12345;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool written = true;
  // Whole blocks are written, so kCopyBytes has to be a multiple of kBlock, or holdsWholeFile
  // would reject the longer file.
  for (std::int64_t done = 0; written && done < kCopyBytes; done += kBlock) {
    for (char& byte : block) {
      state = state * 1103515245u + 12345u;
      // The generator works modulo 2 to the 32nd, where the low bits repeat after short periods,
      // so the top byte is used.
      byte = static_cast<char>(state >> 24);
    }
    written = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
  }
  // close comes first so that it also runs after a failed write; it can itself report a late write
  // error.
  return ::close(fd) == 0 && written;
}

// No writes pending from the round before, and the source in the page cache.
void settle(const std::string& source) {
  ::sync();
  std::string block(kBlock, '\0');
  const int fd = ::open(source.c_str(), O_RDONLY);
  if (fd < 0) return;
  while (::read(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
}

bool holdsWholeFile(const std::string& path) {
  std::error_code error;
  return static_cast<std::int64_t>(fs::file_size(path, error)) == kCopyBytes && !error;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The setting is not needed: startPlatformOver has already tied C: and D: to its directories. A
// DosError counts as a failed copy; other exceptions pass through.
bool moveAcrossDrives(const CopySetting&) {
  try {
    // Started at C:\, the run's move note lies there, as under a real run.
    moveIntoDirectory(recordRunContext(), kFileName, "D:\\");
    return true;
  } catch (const DosError&) {
    return false;
  }
}

bool copyWithCp(const CopySetting& place) {
  return runAndWait({"cp", sourceOf(place), targetOf(place)}) == 0;
}

// What the piece rule leaves possible at best: the same pieces, one buffer,
// no layer in between.
bool copyInBarePieces(const CopySetting& place) {
  const int in = ::open(sourceOf(place).c_str(), O_RDONLY);
  const int out = ::open(targetOf(place).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string piece(static_cast<std::size_t>(kCopyPieceSize), '\0');
  bool copied = in >= 0 && out >= 0;
  ssize_t got = 0;
  // Ends with got at 0 at the end of the file or -1 on a read error, which the return tells apart;
  // a short write stops it too.
  while (copied && (got = ::read(in, piece.data(), piece.size())) > 0)
    copied = ::write(out, piece.data(), static_cast<std::size_t>(got)) == got;
  if (in >= 0) ::close(in);
  if (out >= 0 && ::close(out) != 0) copied = false;
  return copied && got == 0;
}

// The copy back into the source's place for the next round, untimed: a
// rename within one file system, a copy from one to the other.
void putBack(const CopySetting& place, std::error_code& error) {
  fs::rename(targetOf(place), sourceOf(place), error);
  // Any other outcome, success included, is final and left in error for the caller.
  if (error != std::errc::cross_device_link) return;
  error.clear();
  fs::copy_file(targetOf(place), sourceOf(place), error);
  if (!error) fs::remove(targetOf(place), error);
}

// Only the copy counts as the iteration's time: settling comes before the clock starts, the size
// check after the time is taken. The delete has its own clock, so a way that keeps the source can
// be compared with one that removes it; for moveIntoDirectory that time is close to 0.
void measureCopy(benchmark::State& state, const CopySetting& place, const Contender& contender) {
  for (auto _ : state) {
    settle(sourceOf(place));
    const auto start = std::chrono::steady_clock::now();
    const bool copied = contender.copy(place);
    state.SetIterationTime(secondsSince(start));
    if (!copied || !holdsWholeFile(targetOf(place))) {
      state.SkipWithError("the copy did not arrive whole");
      return;
    }
    std::error_code error;
    const auto deleteStart = std::chrono::steady_clock::now();
    if (!contender.deletesSource) fs::remove(sourceOf(place), error);
    state.counters[kDeleteCounter] = secondsSince(deleteStart);
    if (!error) putBack(place, error);
    if (error) state.SkipWithError("cannot put the file back for the next round");
  }
}

const Contender kContenders[] = {
    {"moveIntoDirectory", true, moveAcrossDrives},
    {"cp", false, copyWithCp},
    {"pieces", false, copyInBarePieces},
};

// Each round begins with the next way, so that none always follows the same
// one (whose copy it then starts from).
void registerRounds(const CopySetting& place, int rounds) {
  constexpr std::size_t kWays = std::size(kContenders);
  for (int round = 1; round <= rounds; ++round) {
    for (std::size_t turn = 0; turn < kWays; ++turn) {
      // With three ways, round 1 goes 0, 1, 2, round 2 goes 1, 2, 0 and round 3 goes 2, 0, 1.
      const Contender& contender = kContenders[(turn + round - 1) % kWays];
      const std::string name = std::string(contender.name) + "/" + std::to_string(round);
      // The lambda keeps references: contender to an element of the static array, place to the
      // caller's setting, which must live until the benchmarks have run.
      benchmark::RegisterBenchmark(
          name.c_str(),
          [&place, &contender](benchmark::State& state) { measureCopy(state, place, contender); })
          ->Iterations(1)
          ->UseManualTime();
    }
  }
}

// Keeps the runs for the table instead of printing them.
class KeepingReporter : public benchmark::BenchmarkReporter {
 public:
  explicit KeepingReporter(CopyFigures& figures) : figures_(figures) {}
  // Returning false would keep the benchmarks from running.
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // A failed run adds no round, and a later failure replaces the text of an earlier one.
      if (run.error_occurred) {
        figures_.problem = run.benchmark_name() + ": " + run.error_message;
        continue;
      }
      const std::string name = run.benchmark_name();
      const auto counter = run.counters.find(kDeleteCounter);
      const CopyRound round{run.real_accumulated_time / static_cast<double>(run.iterations),
                            counter == run.counters.end() ? 0.0 : counter->second.value};
      // Compared by prefix because the library appends its own parts, such as the iteration count,
      // to the name.
      if (name.starts_with("moveIntoDirectory/")) figures_.move.push_back(round);
      if (name.starts_with("cp/")) figures_.cp.push_back(round);
      if (name.starts_with("pieces/")) figures_.pieces.push_back(round);
    }
  }

 private:
  CopyFigures& figures_;
};

void startPlatformOver(const CopySetting& place) {
  PlatformSetup setup;
  setup.driveRoots['C' - 'A'] = place.c;
  setup.driveRoots['D' - 'A'] = place.d;
  setup.startHostDirectory = place.c;
  setup.noWait = true;
  setup.displayPath = place.scratch + "/display";
  startPlatform(setup);
}

std::string spaceProblem(const std::string& root) {
  struct statvfs space {};
  if (::statvfs(root.c_str(), &space) != 0) return "cannot tell the free space of " + root;
  const double freeBytes = static_cast<double>(space.f_bavail) * space.f_frsize;
  // The file, its copy, and room to spare for everyone else.
  if (freeBytes >= 3.0 * kCopyBytes) return {};
  return "only " + std::to_string(freeBytes / kCopyBytes) + " GiB free under " + root;
}

std::array<std::string, 3> directoriesOf(const CopySetting& setting) {
  return {setting.c, setting.d, setting.scratch};
}

// Removes the setting's directories however its rounds end.
struct MadeDirectories {
  const CopySetting& setting;
  ~MadeDirectories() {
    // remove_all gets an error_code since an exception leaving a destructor would end the program.
    std::error_code ignored;
    for (const std::string& directory : directoriesOf(setting)) fs::remove_all(directory, ignored);
  }
};

void measureSetting(const CopySetting& setting, int rounds, CopyFigures& figures) {
  // Drives may lie inside the scratch directory: all are gone before any is made.
  for (const std::string& directory : directoriesOf(setting)) fs::remove_all(directory);
  for (const std::string& directory : directoriesOf(setting)) fs::create_directories(directory);
  // The disk side; a tmpfs side has been checked by tmpfsSkipReason.
  figures.problem = spaceProblem(setting.scratch);
  if (figures.problem.empty() && !writeLargeFile(sourceOf(setting)))
    figures.problem = "cannot write " + sourceOf(setting);
  if (figures.problem.empty()) {
    startPlatformOver(setting);
    registerRounds(setting, rounds);
    KeepingReporter reporter(figures);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The registered benchmarks refer to this setting; left in place, they would run again with
    // the next one.
    benchmark::ClearRegisteredBenchmarks();
  }
  if (figures.problem.empty()) {
    settle(sourceOf(setting));
    // The last round has put the file back on C:, so it can be moved again, this time in a process
    // of its own whose peak memory is not mixed with that of the rounds.
    figures.moveAlone =
        runMeasured({QUORVANE_BENCH_MOVE_ONCE, setting.c, setting.d, kFileName},
                    {"PATH=/usr/bin:/bin"}, setting.c, setting.scratch + "/move-once.txt");
    if (figures.moveAlone.exitStatus != 0 || !holdsWholeFile(targetOf(setting)))
      figures.problem = "quorvane_move_once did not move the file whole";
  }
}

}  // namespace

CopyFigures runCopyRounds(const CopySetting& setting, int rounds) {
  CopyFigures figures;
  figures.setting = setting;
  // Stands outside the try, so the directories are removed after an exception too.
  const MadeDirectories made{setting};
  try {
    measureSetting(setting, rounds, figures);
  } catch (const std::exception& failure) {
    figures.problem = failure.what();
  }
  return figures;
}

std::string tmpfsSkipReason(const std::string& directory, const std::string& diskDirectory) {
  struct statfs fileSystem {};
  struct stat tmpfsEntry {};
  struct stat diskEntry {};
  // The tests stop at the first that rejects the directory, so fileSystem is read only once statfs
  // has filled it.
  if (directory.empty() || ::statfs(directory.c_str(), &fileSystem) != 0 ||
      fileSystem.f_type != TMPFS_MAGIC ||
      static_cast<double>(fileSystem.f_bavail) * fileSystem.f_bsize < 2.0 * kCopyBytes)
    return "skipped (no tmpfs with 2 GiB free)";
  // Equal device numbers mean one file system, where a move could be a plain rename instead of a
  // copy.
  if (::stat(directory.c_str(), &tmpfsEntry) != 0 ||
      ::stat(diskDirectory.c_str(), &diskEntry) != 0 || tmpfsEntry.st_dev == diskEntry.st_dev)
    return "skipped (the work directory is on the tmpfs too)";
  return {};
}

}  // namespace qv::bench
