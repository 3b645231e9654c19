#include "bench/scale_runs.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/child_run.h"

namespace qv::bench {
namespace {

// Every shape gets as many rounds, but the largest fewer: the best of more
// rounds would favour the smaller runs, and the ratios that matter are
// taken below 50,000. A shared machine's speed swings by a fifth and more
// between runs a few seconds apart, so each shape below that gets enough
// rounds for both programs to meet a quiet spell.
constexpr int kRounds = 9;
constexpr int kRoundsAtTheLargest = 3;
constexpr int kLargest = 50000;
// A run of a few tickets takes milliseconds, where a busy spell weighs most.
constexpr int kFixedCostRounds = 21;
constexpr int kForwardingRounds = 5;

// The interpreter of the start-up runs: ends at once.
std::string endingAtOnce() {
  return ::access("/bin/true", X_OK) == 0 ? "/bin/true" : QUORVANE_BENCH_COMSPEC;
}

std::vector<std::string> programOf(bool floor, const BoardPlaces& places) {
  if (floor) return {QUORVANE_BENCH_FLOOR, places.c, places.d};
  return {QUORVANE_BENCH_QUORVANE};
}

// The total of strace -c's summary, -1 when there is none.
long countedCalls(const std::string& summaryPath) {
  std::ifstream summary(summaryPath);
  std::string line;
  long calls = -1;
  while (std::getline(summary, line)) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    if (fields.size() >= 5 && fields.back() == "total") calls = std::atol(fields[3].c_str());
  }
  return calls;
}

struct Measured {
  ChildRun run;
  bool finished = false;
  long syscalls = -1;
};

// One run of a program on a fresh board, removed again when it finished
// unless the caller keeps it.
Measured measureOnce(const std::string& root, const BoardPlaces& places, const BoardShape& shape,
                     bool floor, const std::string& comspec, const std::string& strace,
                     bool keepBoard = false) {
  std::filesystem::remove_all(root);
  writeBoard(places, shape);
  std::vector<std::string> argv = programOf(floor, places);
  const std::string summary = root + "/strace.txt";
  if (!strace.empty()) argv.insert(argv.begin(), {strace, "-f", "-c", "-o", summary});
  Measured measured;
  measured.run = runMeasured(argv, runEnvironment(places, root + "/display", comspec),
                             startHostDirectory(places), root + "/console.txt");
  measured.finished =
      measured.run.exitStatus == 0 && boardFinished(places, shape, !floor && places.bbsid);
  if (!strace.empty()) measured.syscalls = countedCalls(summary);
  if (measured.finished && !keepBoard) std::filesystem::remove_all(root);
  return measured;
}

void record(const Measured& measured, RunFigure& figure) {
  figure.seconds =
      figure.rounds == 0 ? measured.run.seconds : std::min(figure.seconds, measured.run.seconds);
  figure.peakKib = std::max(figure.peakKib, measured.run.peakKib);
  ++figure.rounds;
  figure.finished = measured.finished;
}

void runRound(const std::string& workDirectory, const BoardShape& shape, bool floor,
              RunFigure& figure) {
  const std::string root = workDirectory + "/scale-" + std::to_string(shape.areas) + "-" +
                           std::to_string(shape.tickets) + (floor ? "-floor" : "");
  record(measureOnce(root, placesUnder(root), shape, floor, QUORVANE_BENCH_COMSPEC, {}), figure);
}

}  // namespace

std::vector<ScaleFigure> runScale(const std::string& workDirectory, const std::string& strace) {
  std::vector<ScaleFigure> figures;
  for (int areas : {10, 500})
    for (int tickets : {1, 100, 1000, 10000, kLargest})
      figures.emplace_back().shape = {tickets, areas};
  for (int round = 1; round <= kRounds; ++round) {
    for (ScaleFigure& figure : figures) {
      if (figure.shape.tickets == kLargest && round > kRoundsAtTheLargest) continue;
      // Each program goes first in every other round.
      for (bool floor : {round % 2 == 0, round % 2 != 0}) {
        RunFigure& program = floor ? figure.floor : figure.quorvane;
        if (program.finished) runRound(workDirectory, figure.shape, floor, program);
      }
    }
  }
  if (strace.empty()) return figures;
  for (ScaleFigure& figure : figures) {
    if (figure.shape.tickets != 1000 && figure.shape.tickets != 10000) continue;
    for (bool floor : {false, true}) {
      const std::string root = workDirectory + "/strace" + (floor ? "-floor" : "");
      const Measured measured =
          measureOnce(root, placesUnder(root), figure.shape, floor, QUORVANE_BENCH_COMSPEC, strace);
      if (measured.finished) (floor ? figure.floor : figure.quorvane).syscalls = measured.syscalls;
    }
  }
  return figures;
}

std::vector<ScaleFigure> runFixedCost(const std::string& workDirectory, const std::string& strace) {
  std::vector<ScaleFigure> figures;
  for (const BoardShape shape : {BoardShape{1, 10}, BoardShape{1, 500}, BoardShape{100, 500},
                                 BoardShape{1, 100}, BoardShape{1, 100, 1000}})
    figures.emplace_back().shape = shape;
  // Every run's board stays until the rounds end: ext4 makes a file slowly
  // while the inodes of a board just removed count as recently deleted, and a
  // run right after the removal of a board of 500 areas would pay for the
  // bench's own removal at each file it makes.
  const std::string boards = workDirectory + "/fixed";
  auto measure = [&](const ScaleFigure& figure, bool floor, const std::string& counting,
                     int round) {
    const BoardShape& shape = figure.shape;
    const std::string root =
        boards + "/" + std::to_string(shape.areas) + "-" + std::to_string(shape.tickets) + "-" +
        std::to_string(shape.filesInEachArea) + (floor ? "-floor-" : "-") + std::to_string(round);
    BoardPlaces places = placesUnder(root);
    places.bbsid = false;
    return measureOnce(root, places, shape, floor, endingAtOnce(), counting, true);
  };
  std::filesystem::remove_all(boards);
  for (int round = 1; round <= kFixedCostRounds; ++round) {
    for (ScaleFigure& figure : figures) {
      for (bool floor : {round % 2 == 0, round % 2 != 0}) {
        // The floor lists no area's directory: full ones change nothing for it.
        if (floor && figure.shape.filesInEachArea > 0) continue;
        RunFigure& program = floor ? figure.floor : figure.quorvane;
        if (program.finished) record(measure(figure, floor, {}, round), program);
      }
    }
  }
  std::filesystem::remove_all(boards);
  if (strace.empty()) return figures;
  for (ScaleFigure& figure : figures) {
    if (figure.shape.tickets != 1 || figure.shape.filesInEachArea > 0) continue;
    for (bool floor : {false, true}) {
      const Measured measured = measure(figure, floor, strace, 0);
      if (measured.finished) (floor ? figure.floor : figure.quorvane).syscalls = measured.syscalls;
    }
  }
  std::filesystem::remove_all(boards);
  return figures;
}

ForwardingFigure runForwarding(const std::string& workDirectory) {
  ForwardingFigure figure;
  constexpr int kTickets[2] = {1000, 10000};
  for (int round = 1; round <= kForwardingRounds; ++round) {
    for (int size = 0; size < 2; ++size) {
      for (bool links : {round % 2 == 0, round % 2 != 0}) {
        RunFigure& program = links ? figure.linked[size] : figure.plain[size];
        if (!program.finished) continue;
        const std::string root = workDirectory + "/forwarding" + (links ? "-links" : "");
        BoardPlaces places = placesUnder(root);
        places.links = links;
        record(measureOnce(root, places, {kTickets[size], 10}, false, QUORVANE_BENCH_COMSPEC, {}),
               program);
      }
    }
  }
  return figure;
}

}  // namespace qv::bench
