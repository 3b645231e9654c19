/*
 * Times a whole program run that carries a 1 GiB file from C: to D:, and sets a run with a tiny
 * file followed by mv against it. The large file is written once and then travels: it waits in a
 * stash on C:, is renamed into the inbound directory for a step, and is brought back from D:
 * afterwards. Rounds holds these steps and relies on the file being in the stash whenever a round
 * begins. A failed step fills the problem field, which ends the loop, so no later round meets a
 * missing stash.
 */
#include "bench/move_rounds.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "bench/child_run.h"
#include "bench/scale_board.h"

namespace qv::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBlock = std::size_t{1} << 20;
constexpr BoardShape kOneTicket{1, 1};  // area 1 lies on D:

// Bytes that no file system could store in a shortcut (no zeros, no repeats).
bool writeLargeFile(const std::string& path) {
  std::string block(kBlock, '\0');
  // The state lives outside the block loop, so each block continues the sequence instead of
  // repeating the first. With this multiplier and increment the 32-bit state recurs only after
  // 2^32 steps, four times the 2^30 bytes written.
  std::uint32_t state = 12345;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool written = true;
  for (std::int64_t done = 0; written && done < kLargeBytes; done += kBlock) {
    for (char& byte : block) {
      state = state * 1103515245u + 12345u;
      byte = static_cast<char>(state >> 24);
    }
    written = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
  }
  // close stands first so that the descriptor is released even after a failed write; its result
  // counts because some file systems report a write error only there.
  return ::close(fd) == 0 && written;
}

// No writes pending from the step before, and the file in the page cache.
void settle(const std::string& path) {
  ::sync();
  std::string block(kBlock, '\0');
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  while (::read(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
}

bool holdsLargeFile(const std::string& path) {
  std::error_code error;
  // On failure file_size returns the largest uintmax_t value, which the cast turns into -1, so a
  // missing file compares unequal. Only the length is checked, not the bytes.
  return static_cast<std::int64_t>(fs::file_size(path, error)) == kLargeBytes && !error;
}

// Moves the file back or on, untimed: a rename within one file system, a
// copy and a delete across two.
void putAt(const std::string& from, const std::string& to) {
  std::error_code error;
  fs::rename(from, to, error);
  // Whatever error the rename gave, the copy is tried next. The calls below take no error code, so
  // they throw on failure, and runMoveRounds turns the exception into the problem text.
  if (!error) return;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  fs::remove(from);
}

struct Rounds {
  BoardPlaces places;
  std::string stash;  // where the large file waits on C: between steps
  std::string scratch;

  // A fresh board of one ticket, its received file the large one (or 1 KiB).
  void freshBoard(bool large) {
    for (const std::string& directory : {places.c, places.d}) {
      for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        if (entry.path() != stash) fs::remove_all(entry.path());
    }
    // Zero bytes makes writeBoard leave out the received file, so the large one can take its name.
    places.receivedBytes = large ? 0 : 1024;
    writeBoard(places, kOneTicket);
    if (large) putAt(stash, receivedHostPath(places, 1));
  }

  // One whole run; its seconds, or a negative number when it failed.
  double timedRun(long& peakKib) {
    const ChildRun run =
        runMeasured({QUORVANE_BENCH_QUORVANE},
                    runEnvironment(places, scratch + "/display", QUORVANE_BENCH_COMSPEC),
                    startHostDirectory(places), scratch + "/console.txt");
    peakKib = std::max(peakKib, run.peakKib);
    if (run.exitStatus != 0 || !boardFinished(places, kOneTicket, true)) return -1;
    return run.seconds;
  }

  bool largeRound(MoveFigures& figures) {
    freshBoard(true);
    settle(receivedHostPath(places, 1));
    const double seconds = timedRun(figures.largeRunPeakKib);
    const std::string placed = placedHostPath(places, kOneTicket, 1);
    // boardFinished asks only whether the placed file exists, so its length is checked here as
    // well.
    if (seconds < 0 || !holdsLargeFile(placed)) {
      figures.problem = "the run did not place the 1 GiB file whole";
      return false;
    }
    figures.largeRun.push_back(seconds);
    putAt(placed, stash);
    return true;
  }

  bool smallRound(MoveFigures& figures) {
    freshBoard(false);
    settle(stash);
    long ignored = 0;
    const double seconds = timedRun(ignored);
    if (seconds < 0) {
      figures.problem = "the run of the 1 KiB file failed";
      return false;
    }
    // mv of the large file from the inbound directory to the same place.
    const std::string placed = placedHostPath(places, kOneTicket, 1);
    // The 1 KiB file holds the name mv is about to write; with it gone, mv creates its target
    // instead of replacing one.
    fs::remove(placed);
    const std::string received = receivedHostPath(places, 1);
    putAt(stash, received);
    settle(received);
    const auto start = std::chrono::steady_clock::now();
    const int status = runAndWait({"mv", received, placed});
    const std::chrono::duration<double> mvSeconds = std::chrono::steady_clock::now() - start;
    if (status != 0 || !holdsLargeFile(placed)) {
      figures.problem = "mv did not move the 1 GiB file whole";
      return false;
    }
    // Both figures are stored only once the run and mv have succeeded, so equal positions in
    // smallRun and mv belong to the same round.
    figures.smallRun.push_back(seconds);
    figures.mv.push_back(mvSeconds.count());
    putAt(placed, stash);
    return true;
  }
};

std::string spaceProblem(const std::string& root) {
  struct statvfs space {};
  if (::statvfs(root.c_str(), &space) != 0) return "cannot tell the free space of " + root;
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. With 2.5 GiB free
  // the message reads "only 2.500000 GiB free under" and the root.
  const double freeBytes = static_cast<double>(space.f_bavail) * space.f_frsize;
  // The file, its copy, and room to spare for everyone else.
  if (freeBytes >= 3.0 * kLargeBytes) return {};
  return "only " + std::to_string(freeBytes / kLargeBytes) + " GiB free under " + root;
}

}  // namespace

MoveFigures runMoveRounds(const MoveSetting& setting, int rounds) {
  MoveFigures figures;
  figures.setting = setting;
  // Scratch lies beside drive C:, not in it, because freshBoard empties both drives and would take
  // the display and console output along.
  const std::string scratch = setting.c + "-scratch";
  struct Removed {
    std::vector<std::string> directories;
    ~Removed() {
      std::error_code ignored;
      for (const std::string& directory : directories) fs::remove_all(directory, ignored);
    }
  } removed{{setting.c, setting.d, scratch}};
  try {
    for (const std::string& directory : removed.directories) {
      // Whatever the setting's directories already hold is deleted here, so they must not name
      // anything worth keeping.
      fs::remove_all(directory);
      fs::create_directories(directory);
    }
    figures.problem = spaceProblem(scratch);
    BoardPlaces places;
    places.c = setting.c;
    places.d = setting.d;
    Rounds state{places, setting.c + "/LARGE.STASH", scratch};
    if (figures.problem.empty() && !writeLargeFile(state.stash))
      figures.problem = "cannot write " + state.stash;
    // The && skips the second half of a round when the first has failed, since the large file may
    // not be back in the stash by then.
    for (int round = 1; figures.problem.empty() && round <= rounds; ++round) {
      // The two ways take turns at going first.
      if (round % 2 == 1)
        state.largeRound(figures) && state.smallRound(figures);
      else
        state.smallRound(figures) && state.largeRound(figures);
    }
  } catch (const std::exception& failure) {
    figures.problem = failure.what();
  }
  return figures;
}

std::string tmpfsSkipReason(const std::string& directory, const std::string& diskDirectory) {
  struct statfs fileSystem {};
  struct stat tmpfsEntry {};
  struct stat diskEntry {};
  // The tests run left to right, so fileSystem is read only after statfs has filled it.
  if (directory.empty() || ::statfs(directory.c_str(), &fileSystem) != 0 ||
      fileSystem.f_type != TMPFS_MAGIC ||
      static_cast<double>(fileSystem.f_bavail) * fileSystem.f_bsize < 2.0 * kLargeBytes)
    return "skipped (no tmpfs with 2 GiB free)";
  if (::stat(directory.c_str(), &tmpfsEntry) != 0 ||
      ::stat(diskDirectory.c_str(), &diskEntry) != 0 || tmpfsEntry.st_dev == diskEntry.st_dev)
    return "skipped (the work directory is on the tmpfs too)";
  return {};
}

}  // namespace qv::bench
