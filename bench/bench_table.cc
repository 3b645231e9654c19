/*
 * Prints the collected benchmark figures as fixed-width rows on standard output, followed by notes
 * on how they were taken. printTable hands each group's figures to that group's row function,
 * which picks the runs it needs by shape, derives a ratio or a per-ticket cost, holds it against
 * one of the limits below and passes finished text to row. The functions share no state beyond
 * those constants, so the rows appear purely in call order. Failed or skipped measurements become
 * words or blank cells instead of numbers, and a group without figures adds neither rows nor a
 * note.
 */
#include "bench/bench_table.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace qv::bench {
namespace {

// A lower bound, unlike the other limits: the move ratio puts the comparison's time over our own,
// so larger is better.
constexpr double kMinMoveRatio = 0.95;
constexpr double kMaxMarginalRatio = 1.5;
constexpr double kMaxForwardingRatio = 2.0;
// Ten times the tickets in at most ten times the time, that is, no worse than linear growth.
constexpr double kMaxScaleRatio = 10.0;
constexpr double kMaxSyscallsPerTicket = 20.0;
constexpr double kMaxPeakMiB = 10.0;
constexpr double kMaxMovePeakMiB = 16.0;
// Bytes per ticket, on top of kNameBytesPerTicket: 64 + 24 gives the limit of 88 B that scaleRows
// prints.
constexpr double kMaxGrowthBeyondNames = 64.0;
constexpr double kMaxStartupRatio = 3.0;
// A run's fixed cost: one ticket on a board of 500 areas against 10 areas and
// against the floor, a mail session of 100 tickets there, a full directory
// against an empty one, and what each area adds.
constexpr double kMaxAreasRatio = 1.3;
constexpr double kMaxOneTicketToFloor = 2.5;
constexpr double kMaxSessionToFloor = 2.0;
constexpr double kMaxFullToEmpty = 1.3;
constexpr double kMaxSyscallsPerArea = 2.0;
constexpr double kMaxCheckToRead = 1.5;
// The two names a ticket brings into the inbound directory: QV000001.TIC and
// f0000001.zip.
constexpr double kNameBytesPerTicket = 24.0;

// The pattern must hold exactly one conversion for a double, so integer counts have to be
// converted by the caller. Text beyond 63 characters is cut off, not written past the buffer.
std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// The padded columns of row take 118 characters with their spaces, which leaves 14 under the last
// one.
void rule() {
  std::printf("%s\n", std::string(132, '-').c_str());
}

// The widths are minimums: a longer text is printed whole and pushes the later columns of its row
// to the right. Cells left at their defaults stay blank.
void row(const std::string& figure, const std::string& value, const std::string& comparison = {},
         const std::string& ratio = {}, const std::string& target = {},
         const std::string& met = {}) {
  std::printf("%-44s %-22s %-30s %-8s %-9s %s\n", figure.c_str(), value.c_str(), comparison.c_str(),
              ratio.c_str(), target.c_str(), met.c_str());
}

std::string verdict(bool met) {
  return met ? "yes" : "NO";
}

// Takes a copy because sorting would disturb the rounds' order, which moveRows needs for pairing.
// An even count gives the upper of the two middle values, so 1, 2, 3, 4 gives 3; no values give 0.
double medianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The first figure of exactly this shape, or nullptr when it was not measured. The pointer leads
// into `scale` and lasts no longer than that vector's elements. With the default of 0 files, a
// board with filled directories never matches.
const ScaleFigure* findShape(const std::vector<ScaleFigure>& scale, int areas, int tickets,
                             int filesInEachArea = 0) {
  for (const ScaleFigure& figure : scale)
    if (figure.shape.areas == areas && figure.shape.tickets == tickets &&
        figure.shape.filesInEachArea == filesInEachArea)
      return &figure;
  return nullptr;
}

// An unfinished run shows no time or peak, so that partial figures are not taken for results.
std::string runText(const RunFigure& run) {
  if (!run.finished) return "run FAILED";
  return format("%.4f s ", run.seconds) + format("%.1f MiB", run.peakKib / 1024.0);
}

// Ends after one explanatory row when the setting was skipped or a run went wrong; the medians
// below need at least one round of each size of run.
void moveRows(const MoveFigures& move) {
  const std::string name = "Move 1 GiB, " + move.setting.heading;
  if (!move.skipped.empty()) {
    row(name, move.skipped);
    return;
  }
  if (!move.problem.empty() || move.largeRun.empty() || move.smallRun.empty()) {
    row(name, "not measured: " + move.problem);
    return;
  }
  // The small run and the mv are added within each round before the median is taken, so a slow
  // round stays one sample. With small runs 1, 2, 3 and mv 30, 10, 20 the sums are 31, 12, 23 and
  // the median is 23, while the two medians printed in the row, 2 and 20, add up to 22.
  std::vector<double> comparisons;
  for (std::size_t i = 0; i < std::min(move.smallRun.size(), move.mv.size()); ++i)
    comparisons.push_back(move.smallRun[i] + move.mv[i]);
  const double large = medianOf(move.largeRun);
  const double comparison = medianOf(comparisons);
  // Above 1 means the whole run beat the small run plus mv. A 10.0 s run against 9.6 s gives 0.96
  // and meets the target; against 9.4 s it gives 0.94 and does not.
  const double ratio = comparison / large;
  row(name, format("run %.3f s", large),
      format("1 KiB run %.3f s", medianOf(move.smallRun)) +
          format(" + mv %.3f s", medianOf(move.mv)),
      format("%.2f", ratio), format(">= %.2f", kMinMoveRatio), verdict(ratio >= kMinMoveRatio));
  const double peakMiB = move.largeRunPeakKib / 1024.0;
  // A peak of 0 means nothing was measured and must not count as met, hence the test for more than
  // 0.
  row("  peak RSS of the 1 GiB run", format("%.1f MiB", peakMiB), {}, {},
      format("< %.0f MiB", kMaxMovePeakMiB), verdict(peakMiB > 0 && peakMiB < kMaxMovePeakMiB));
}

// For each board size, first one row per measured run, then the rows derived from pairs of runs,
// which appear only when both runs of the pair are present.
void scaleRows(const std::vector<ScaleFigure>& scale, bool straceFound) {
  for (int areas : {10, 500}) {
    for (const ScaleFigure& figure : scale) {
      if (figure.shape.areas != areas) continue;
      char name[64];
      std::snprintf(name, sizeof name, "Run M=%d N=%d (best of %d)", areas, figure.shape.tickets,
                    figure.quorvane.rounds);
      // The ratio stays blank unless both programs finished; runText still shows which one failed.
      const bool both = figure.quorvane.finished && figure.floor.finished;
      row(name, runText(figure.quorvane), "floor " + runText(figure.floor),
          both ? format("%.2f", figure.quorvane.seconds / figure.floor.seconds) : "");
    }
    const ScaleFigure* thousand = findShape(scale, areas, 1000);
    const ScaleFigure* tenThousand = findShape(scale, areas, 10000);
    const ScaleFigure* largest = findShape(scale, areas, 50000);
    const std::string m = "  M=" + std::to_string(areas) + " ";
    if (thousand && tenThousand) {
      // The member pointer chooses our program or the floor, so both go through the same
      // subtraction. Subtracting the smaller run cancels the start-up cost the two runs share,
      // leaving the cost of the 9,000 extra tickets: 0.55 s - 0.10 s is 0.45 s, or 50 us per
      // ticket.
      auto marginal = [&](const RunFigure ScaleFigure::*program) {
        return ((*tenThousand).*program).seconds - ((*thousand).*program).seconds;
      };
      const double ours = marginal(&ScaleFigure::quorvane) / 9000;
      const double floor = marginal(&ScaleFigure::floor) / 9000;
      row(m + "marginal cost per ticket", format("%.1f us", ours * 1e6),
          format("floor %.1f us", floor * 1e6), format("%.2f", ours / floor),
          format("<= %.1f", kMaxMarginalRatio), verdict(ours / floor <= kMaxMarginalRatio));
      const double scaleRatio = tenThousand->quorvane.seconds / thousand->quorvane.seconds;
      const double floorRatio = tenThousand->floor.seconds / thousand->floor.seconds;
      // Met in either of two ways: within the fixed limit, or growing no faster than the floor
      // did. At 10.5 against a floor of 10.8 the row still says yes, since the machine itself
      // slowed the larger run; the asterisk points to the note on this.
      row(m + "t(10,000) / t(1,000)", format("%.2f", scaleRatio), format("floor %.2f", floorRatio),
          {}, format("<= %.0f *", kMaxScaleRatio),
          verdict(scaleRatio <= kMaxScaleRatio || scaleRatio <= floorRatio));
      if (!straceFound) {
        row(m + "system calls per ticket", "skipped (no strace)");
      } else if (tenThousand->quorvane.syscalls > 0 && thousand->quorvane.syscalls > 0 &&
                 tenThousand->floor.syscalls > 0 && thousand->floor.syscalls > 0) {
        // Judged by our own count, not by the ratio to the floor: 210,000 - 30,000 calls over
        // 9,000 tickets is 20.0, just within the limit.
        const double ours = (tenThousand->quorvane.syscalls - thousand->quorvane.syscalls) / 9000.0;
        const double floor = (tenThousand->floor.syscalls - thousand->floor.syscalls) / 9000.0;
        row(m + "system calls per ticket", format("%.1f", ours), format("floor %.1f", floor),
            format("%.2f", ours / floor), format("<= %.0f", kMaxSyscallsPerTicket),
            verdict(ours <= kMaxSyscallsPerTicket));
      } else {
        row(m + "system calls per ticket", "not counted (a strace run failed)");
      }
    }
    if (thousand && largest) {
      const double peakMiB = largest->quorvane.peakKib / 1024.0;
      row(m + "peak RSS at N=50,000", format("%.1f MiB", peakMiB),
          format("floor %.1f MiB", largest->floor.peakKib / 1024.0), {},
          format("<= %.0f MiB", kMaxPeakMiB), verdict(peakMiB > 0 && peakMiB <= kMaxPeakMiB));
      // KiB to bytes, spread over the 50,000 - 1,000 extra tickets: a peak rising from 5,000 to
      // 9,000 KiB gives about 84 B per ticket, under the limit of 88.
      const double growth =
          (largest->quorvane.peakKib - thousand->quorvane.peakKib) * 1024.0 / 49000.0;
      const double limit = kMaxGrowthBeyondNames + kNameBytesPerTicket;
      row(m + "growth 1,000 -> 50,000 per ticket", format("%.0f B", growth),
          format("floor %.0f B",
                 (largest->floor.peakKib - thousand->floor.peakKib) * 1024.0 / 49000.0),
          {}, format("<= %.0f B", limit), verdict(growth <= limit));
    }
  }
}

// The quotient of two runs' times, or empty unless both finished.
std::string ratioText(const RunFigure& ours, const RunFigure& other) {
  return ours.finished && other.finished ? format("%.2f", ours.seconds / other.seconds) : "";
}

// The verdict compares times by multiplying, so it needs no division, and it is NO when either run
// failed. It uses unrounded times: a ratio of 1.304 prints as 1.30 yet misses a target of 1.3.
void ratioRow(const std::string& name, const RunFigure& ours, const std::string& otherName,
              const RunFigure& other, double target) {
  const bool both = ours.finished && other.finished;
  row(name, runText(ours), otherName + " " + runText(other), ratioText(ours, other),
      format("<= %.1f", target), verdict(both && ours.seconds <= target * other.seconds));
}

void fixedCostRows(const std::vector<ScaleFigure>& fixed, bool straceFound) {
  const ScaleFigure* at10 = findShape(fixed, 10, 1);
  const ScaleFigure* at500 = findShape(fixed, 500, 1);
  const ScaleFigure* session = findShape(fixed, 500, 100);
  const ScaleFigure* empty = findShape(fixed, 100, 1);
  // Differs from `empty` only in the 1,000 files per area, so their ratio shows what full
  // directories cost.
  const ScaleFigure* full = findShape(fixed, 100, 1, 1000);
  // The rows share these five runs, so one missing shape drops the whole section; this is also the
  // way out when the group was not run.
  if (!at10 || !at500 || !session || !empty || !full) return;
  const std::string best = " (best of " + std::to_string(at10->quorvane.rounds) + ")";
  ratioRow("Start-up: 1 ticket, M=10" + best, at10->quorvane, "floor", at10->floor,
           kMaxStartupRatio);
  ratioRow("Fixed: 1 ticket, M=500", at500->quorvane, "floor", at500->floor, kMaxOneTicketToFloor);
  // Sets our program against itself on the smaller board, which shows the growth with the number
  // of areas apart from any distance to the floor.
  ratioRow("  1 ticket, M=500 against M=10", at500->quorvane, "M=10", at10->quorvane,
           kMaxAreasRatio);
  ratioRow("Fixed: 100 tickets, M=500", session->quorvane, "floor", session->floor,
           kMaxSessionToFloor);
  ratioRow("Fixed: 1 ticket, M=100, 1,000 files each", full->quorvane, "empty", empty->quorvane,
           kMaxFullToEmpty);
  const std::string name = "  system calls per area (1 ticket)";
  if (!straceFound) {
    row(name, "skipped (no strace)");
  } else if (at10->quorvane.syscalls > 0 && at500->quorvane.syscalls > 0 &&
             at10->floor.syscalls > 0 && at500->floor.syscalls > 0) {
    // Both runs handle one ticket, so the difference belongs to the 490 extra areas: 1,180 calls
    // against 200 gives 980 / 490 = 2.00 per area.
    const double ours = (at500->quorvane.syscalls - at10->quorvane.syscalls) / 490.0;
    const double floor = (at500->floor.syscalls - at10->floor.syscalls) / 490.0;
    row(name, format("%.2f", ours) + format(" (%.0f at M=10)", at10->quorvane.syscalls * 1.0),
        format("floor %.2f", floor) + format(" (%.0f at M=10)", at10->floor.syscalls * 1.0), {},
        format("<= %.0f", kMaxSyscallsPerArea), verdict(ours <= kMaxSyscallsPerArea));
  } else {
    row(name, "not counted (a strace run failed)");
  }
}

// In each array element 0 is the board of 1,000 tickets and element 1 that of 10,000, so the
// differences are over 9,000 tickets. When any of the four runs failed, the differences mean
// nothing; `all` then keeps them out of the row and makes the verdict NO.
void forwardingRow(const ForwardingFigure& forwarding) {
  const bool all = forwarding.plain[0].finished && forwarding.plain[1].finished &&
                   forwarding.linked[0].finished && forwarding.linked[1].finished;
  const double plain = (forwarding.plain[1].seconds - forwarding.plain[0].seconds) / 9000;
  const double linked = (forwarding.linked[1].seconds - forwarding.linked[0].seconds) / 9000;
  row("Forwarding M=10, 2 links: marginal cost",
      all ? format("%.1f us", linked * 1e6) : "not finished",
      all ? format("no links %.1f us", plain * 1e6) : "", all ? format("%.2f", linked / plain) : "",
      format("<= %.0f", kMaxForwardingRatio),
      verdict(all && linked / plain <= kMaxForwardingRatio));
}

void checkRows(const CheckFigures& check) {
  if (!check.problem.empty()) {
    row("Check: 1 GiB received file", "not measured: " + check.problem);
    return;
  }
  const std::string best = " (best of " + std::to_string(check.rounds) + ")";
  row("Check: whole run, CHECK=NO" + best, format("%.4f s", check.uncheckedSeconds));
  row("Check: whole run, CHECK=YES" + best,
      format("%.4f s ", check.checkedSeconds) + format("%.1f MiB", check.checkedPeakKib / 1024.0));
  // The two runs differ in the CHECK setting, so subtracting removes the cost they share. With 1.2
  // s checked, 0.2 s unchecked and cat at 0.8 s, the check added 1.0 s: 1,024 MiB/s and a ratio of
  // 1.25, within 1.5.
  const double added = check.checkedSeconds - check.uncheckedSeconds;
  const double ratio = added / check.catSeconds;
  row("Check: CHECK=YES - CHECK=NO, 1 GiB",
      format("%.4f s ", added) + format("%.0f MiB/s", 1024 / added),
      format("cat >/dev/null %.4f s", check.catSeconds), format("%.2f", ratio),
      format("<= %.1f", kMaxCheckToRead), verdict(ratio <= kMaxCheckToRead));
}

}  // namespace

// Prints the groups in the table's own order, which need not be the order they were measured in.
void printTable(const BenchFigures& figures) {
  std::printf("\nQuorvane benchmarks (%s build, %d cores by nproc)\n", QUORVANE_BENCH_BUILD_TYPE,
              figures.cores);
  rule();
  row("Figure", "Quorvane", "Comparison", "Ratio", "Target", "Met");
  rule();
  for (const MoveFigures& move : figures.moves) moveRows(move);
  scaleRows(figures.scale, figures.straceFound);
  fixedCostRows(figures.fixedCost, figures.straceFound);
  if (figures.forwarding) forwardingRow(*figures.forwarding);
  if (figures.check) checkRows(*figures.check);
  rule();
  // Each note depends on its group having figures; a move setting that was skipped still counts,
  // as it has a row. The notes are printf format strings, so a literal percent sign in them must
  // be doubled.
  if (!figures.moves.empty())
    std::printf(
        "Move: a whole run of one ticket whose received file (1 GiB) goes into an area on D:,\n"
        "  against the same run with a 1 KiB file plus mv of the 1 GiB file between the same two\n"
        "  host directories; the ways take turns at going first, median of the rounds; ratio =\n"
        "  (1 KiB run + mv) / (1 GiB run). Before each timed step: sync, then the large file read\n"
        "  once, so it is in the page cache with no writes pending; it goes back untimed.\n");
  // The name bytes come from the constant, but the 64 B, the ticket counts and the divisors are
  // plain text here and must be changed by hand together with the code above.
  if (!figures.scale.empty())
    std::printf(
        "Run: whole runs of the built quorvane and of quorvane_floor (per ticket only the\n"
        "  unavoidable work, on the host directly), each on a fresh board, taking turns in every\n"
        "  round; the shortest time of the rounds (a shared machine only ever adds time) and the\n"
        "  largest peak RSS (wait4, whole process tree, packer included). All tickets in one\n"
        "  inbound directory, received files under lower-case host names, areas on C: and D:\n"
        "  (directories of one file system), no waits, fixed clock, BBSID and BULL set, "
        "PACKER=zip\n"
        "  through qvcmd; the hand-off to QVNXYZ.BAT ends at once. Marginal cost =\n"
        "  (t(10,000) - t(1,000)) / 9,000; * met also at most the floor's own ratio of the\n"
        "  same run. System calls: strace -f -c over one more run at 1,000\n"
        "  and at 10,000 tickets, (calls(10,000) - calls(1,000)) / 9,000. Growth per ticket:\n"
        "  (peak(50,000) - peak(1,000)) / 49,000, against 64 B plus the %.0f bytes of the two\n"
        "  names each ticket brings into the inbound directory.\n",
        kNameBytesPerTicket);
  if (!figures.fixedCost.empty())
    std::printf(
        "Start-up and Fixed: boards as Run's but without BBSID, COMSPEC a program that ends at\n"
        "  once, all shapes taking turns in every round, shortest time; every run's board is\n"
        "  kept until the rounds end (a board removed just before a run makes each file the run\n"
        "  creates slower on ext4, the more the larger the board). 1,000 files each: every\n"
        "  area's directory holds 1,000 names that no ticket names (links of one empty file),\n"
        "  against the same board with empty directories. System calls per area: strace -f -c over "
        "one more run of one\n"
        "  ticket, (calls(M=500) - calls(M=10)) / 490.\n");
  if (figures.forwarding)
    std::printf(
        "Forwarding: the run's board at 1,000 and 10,000 tickets over 10 areas, each area with\n"
        "  two links besides the sender (a ticket and two flow lines each), against the same\n"
        "  boards without links, taking turns in every round; marginal cost as above.\n");
  if (figures.check)
    std::printf(
        "Check: one ticket with Size and Crc lines for a 1 GiB file, its area on the same drive\n"
        "  (the file is renamed), no BBSID; each round runs CHECK=NO, CHECK=YES, then /bin/sh -c\n"
        "  'cat FILE >/dev/null', the file renamed back untimed and read once before the rounds,\n"
        "  so the page cache is warm for all; shortest of the rounds; ratio = added time / cat.\n");
}

}  // namespace qv::bench
