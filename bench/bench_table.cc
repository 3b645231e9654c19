#include "bench/bench_table.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace qv::bench {
namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kMaxScaleRatio = 11.0;
constexpr double kMinCopyRatio = 0.9;
constexpr double kMaxPeakMiB = 16.0;

std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

void rule() {
  std::printf("%s\n", std::string(112, '-').c_str());
}

void row(const std::string& figure, const std::string& value, const std::string& target = {},
         const std::string& met = {}) {
  std::printf("%-54s %-38s %-10s %s\n", figure.c_str(), value.c_str(), target.c_str(), met.c_str());
}

std::string verdict(bool met) {
  return met ? "yes" : "NO";
}

const ScaleFigure* findShape(const std::vector<ScaleFigure>& scale, int areas, int tickets) {
  for (const ScaleFigure& figure : scale)
    if (figure.shape.areas == areas && figure.shape.tickets == tickets) return &figure;
  return nullptr;
}

double medianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// MiB/s of each round: the copy alone, or with the delete of the source.
std::vector<double> rates(const std::vector<CopyRound>& rounds, bool withDelete) {
  std::vector<double> result;
  for (const CopyRound& round : rounds)
    result.push_back(kCopyBytes / kMiB /
                     (round.copySeconds + (withDelete ? round.deleteSeconds : 0)));
  return result;
}

std::string rateText(const std::vector<double>& rounds) {
  std::string text = format("%.0f MiB/s  (rounds", medianOf(rounds));
  for (double rate : rounds) text += format(" %.0f", rate);
  return text + ")";
}

void scaleRows(const std::vector<ScaleFigure>& scale) {
  for (const ScaleFigure& figure : scale) {
    char shape[64];
    std::snprintf(shape, sizeof shape, "Scale  M=%-3d N=%-5d wall time, best of %d",
                  figure.shape.areas, figure.shape.tickets, figure.rounds);
    row(shape,
        format("%.3f s/run  ", figure.seconds) +
            format("%.3f ms/ticket", 1000.0 * figure.seconds / figure.shape.tickets),
        {}, figure.finished ? "" : "run FAILED");
  }
  for (int areas : {10, 500}) {
    const ScaleFigure* thousand = findShape(scale, areas, 1000);
    const ScaleFigure* tenThousand = findShape(scale, areas, 10000);
    if (!thousand || !tenThousand) continue;
    const double ratio = tenThousand->seconds / thousand->seconds;
    row("Scale  M=" + std::to_string(areas) + "  t(10,000) / t(1,000)", format("%.2f", ratio),
        format("<= %.0f", kMaxScaleRatio), verdict(ratio <= kMaxScaleRatio));
  }
}

void copyRows(const CopyFigures& copy) {
  row("Copy   " + copy.setting.heading + ":", copy.skipped);
  if (!copy.skipped.empty()) return;
  if (!copy.problem.empty() || copy.move.empty() || copy.cp.empty() || copy.pieces.empty()) {
    row("Copy   1 GiB across drives", "not measured: " + copy.problem);
    return;
  }
  const std::vector<double> move = rates(copy.move, false);
  const std::vector<double> cp = rates(copy.cp, false);
  const std::vector<double> cpThenDelete = rates(copy.cp, true);
  const std::vector<double> piecesThenDelete = rates(copy.pieces, true);
  row("Copy   moveIntoDirectory C: -> D: (copy and delete)", rateText(move));
  row("Copy   cp between the same directories", rateText(cp));
  row("Copy   cp, then delete of the source", rateText(cpThenDelete));
  row("Copy   bare 32,000-byte read/write loop, then delete", rateText(piecesThenDelete));
  row("Copy   bare 32,000-byte read/write loop alone", rateText(rates(copy.pieces, false)));
  std::vector<double> deletes;
  for (const CopyRound& round : copy.cp) deletes.push_back(round.deleteSeconds);
  row("Copy   delete of the 1 GiB source after cp, median", format("%.3f s", medianOf(deletes)));
  const double toCp = medianOf(move) / medianOf(cp);
  row("Copy   moveIntoDirectory / cp", format("%.2f", toCp), format(">= %.1f", kMinCopyRatio),
      verdict(toCp >= kMinCopyRatio));
  row("Copy   moveIntoDirectory / (cp, then delete)",
      format("%.2f", medianOf(move) / medianOf(cpThenDelete)));
  row("Copy   moveIntoDirectory / (bare loop, then delete)",
      format("%.2f", medianOf(move) / medianOf(piecesThenDelete)));
}

void memoryRow(const std::string& figure, long peakKib) {
  const double mib = peakKib / 1024.0;
  row("Memory " + figure, format("%.1f MiB", mib), format("< %.0f MiB", kMaxPeakMiB),
      verdict(peakKib > 0 && mib < kMaxPeakMiB));
}

void memoryRows(const std::vector<ScaleFigure>& scale, const std::vector<CopyFigures>& copies) {
  for (int areas : {10, 500}) {
    if (const ScaleFigure* run = findShape(scale, areas, 10000))
      memoryRow("peak RSS, 10,000-ticket run, M=" + std::to_string(areas), run->peakKib);
  }
  for (const CopyFigures& copy : copies) {
    if (!copy.skipped.empty())
      row("Memory " + copy.setting.memoryFigure, copy.skipped);
    else if (copy.problem.empty())
      memoryRow(copy.setting.memoryFigure, copy.moveAlone.peakKib);
    else
      row("Memory " + copy.setting.memoryFigure, "not measured");
  }
}

}  // namespace

void printTable(int cores, const std::vector<ScaleFigure>& scale,
                const std::vector<CopyFigures>& copies) {
  std::printf("\nQuorvane benchmarks (%s build, %d cores by nproc)\n", QUORVANE_BENCH_BUILD_TYPE,
              cores);
  rule();
  row("Figure", "Value", "Target", "Met");
  rule();
  scaleRows(scale);
  for (const CopyFigures& copy : copies) copyRows(copy);
  memoryRows(scale, copies);
  rule();
  std::printf(
      "Scale: whole runs of the built quorvane, each on a fresh board, the shapes taking turns\n"
      "  in every round; the shortest time of the rounds is shown (a shared machine only ever\n"
      "  adds time). All tickets in one inbound directory, received files under lower-case host\n"
      "  names, areas on C: (files renamed) and D: (files copied), no waits, fixed clock, BBSID\n"
      "  and BULL set, PACKER=zip through qvcmd. COMSPEC is quorvane_bench_comspec: the packer\n"
      "  command goes to qvcmd, the hand-off to QVNXYZ.BAT ends at once. Wall time and peak RSS\n"
      "  (wait4) of the whole process tree, packer included.\n"
      "Copy: one 1 GiB file, C: and D: two directories of one file system, or one on a tmpfs\n"
      "  (make bench: a fresh directory under /dev/shm) and the other on the work directory's;\n"
      "  in every round each way copies it once, in turn, each round begun by the next way.\n"
      "  Before each measured copy: sync, then the source read once, so every copy starts with\n"
      "  the source in the page cache and no writes pending. The move deletes its source\n"
      "  itself; for the others the delete is timed apart. cp's time includes starting cp. No\n"
      "  copy waits for its data to reach the disk. Between rounds the file goes back to C:\n"
      "  untimed: renamed within one file system, copied across two.\n"
      "Memory: wait4's ru_maxrss, taken by quorvane_timed, which starts each measured program.\n");
}

}  // namespace qv::bench
