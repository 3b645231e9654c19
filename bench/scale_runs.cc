#include "bench/scale_runs.h"

#include <algorithm>
#include <filesystem>

#include "bench/child_run.h"

namespace qv::bench {
namespace {

// Every shape gets as many rounds: the best of more rounds would favour the
// smaller runs and so the ratio of the largest to them.
constexpr int kRounds = 5;

void runRound(const std::string& workDirectory, ScaleFigure& figure) {
  const std::string root = workDirectory + "/scale-" + std::to_string(figure.shape.areas) + "-" +
                           std::to_string(figure.shape.tickets);
  std::filesystem::remove_all(root);
  writeBoard(root, figure.shape);
  const ChildRun run =
      runMeasured({QUORVANE_BENCH_QUORVANE}, runEnvironment(root, QUORVANE_BENCH_COMSPEC),
                  startHostDirectory(root), root + "/console.txt");
  figure.seconds = figure.rounds == 0 ? run.seconds : std::min(figure.seconds, run.seconds);
  figure.peakKib = std::max(figure.peakKib, run.peakKib);
  ++figure.rounds;
  figure.finished = run.exitStatus == 0 && boardFinished(root, figure.shape);
  if (figure.finished) std::filesystem::remove_all(root);
}

}  // namespace

std::vector<ScaleFigure> runScale(const std::string& workDirectory) {
  std::vector<ScaleFigure> figures;
  for (int areas : {10, 500})
    for (int tickets : {100, 1000, 10000}) figures.push_back({.shape = {tickets, areas}});
  for (int round = 1; round <= kRounds; ++round) {
    for (ScaleFigure& figure : figures)
      if (figure.finished) runRound(workDirectory, figure);
  }
  return figures;
}

}  // namespace qv::bench
