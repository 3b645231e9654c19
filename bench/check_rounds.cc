/*
 * Measures what the check costs by running one board repeatedly with CHECK=NO and CHECK=YES and
 * reading the same file with cat. runCheckRounds builds the board and writes the file once; a run
 * moves the file from inbound to placed, so refillInbound has to bring it back before the next
 * step that needs it. The shortest times and the largest peak of the rounds are kept. After a
 * failed round the board stays on disk; otherwise it is removed.
 */
#include "bench/check_rounds.h"

#include <isa-l/crc.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/child_run.h"
#include "bench/scale_board.h"

namespace qv::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 3;
// Must be a multiple of kWritePiece: writeReceivedFile writes whole pieces, here 1,024 of them,
// and the ticket states kFileBytes as the size.
constexpr std::size_t kFileBytes = std::size_t{1} << 30;
constexpr std::size_t kWritePiece = std::size_t{1} << 20;

// Text after the last newline is dropped, so the last line passed in has to end with one too.
void writeDosText(const fs::path& path, const std::string& lines) {
  std::ofstream file(path, std::ios::binary);
  for (std::size_t from = 0, end; (end = lines.find('\n', from)) != std::string::npos;
       from = end + 1)
    file << lines.substr(from, end - from) << "\r\n";
}

// The received file, of bytes that change along it, and its CRC-32.
std::uint32_t writeReceivedFile(const fs::path& path) {
  std::vector<unsigned char> piece(kWritePiece);
  std::ofstream file(path, std::ios::binary);
  std::uint32_t crc = 0;
  for (std::size_t at = 0; at < kFileBytes; at += kWritePiece) {
    for (std::size_t i = 0; i < kWritePiece; ++i)
      piece[i] = static_cast<unsigned char>((at + i) * 7 / 3);
    // The CRC so far goes in as the start value, so the pieces chain into the CRC of the whole
    // file.
    crc = crc32_gzip_refl(crc, piece.data(), kWritePiece);
    file.write(reinterpret_cast<const char*>(piece.data()), kWritePiece);
  }
  return crc;
}

struct Board {
  std::string root, inbound, placed, ticket;
};

void writeSettings(const Board& board, const char* check) {
  writeDosText(board.root + "/c/WC/TIC/QUORVANE.CFG",
               std::string("INBOUND=C:\\IN\nWCDIR=C:\\WC\nCHECK=") + check + "\n");
}

// Puts the ticket and the file back where a mail program leaves them.
void refillInbound(const Board& board) {
  // On the first run the file still lies in inbound and nothing is renamed.
  if (fs::exists(board.placed)) fs::rename(board.placed, board.inbound + "/BIG.DAT");
  std::ofstream(board.inbound + "/BIG.TIC", std::ios::binary) << board.ticket;
}

ChildRun runBoard(const Board& board, const char* check) {
  writeSettings(board, check);
  refillInbound(board);
  const BoardPlaces places = placesUnder(board.root);
  const ChildRun run =
      runMeasured({QUORVANE_BENCH_QUORVANE},
                  runEnvironment(places, board.root + "/display", QUORVANE_BENCH_COMSPEC),
                  startHostDirectory(places), board.root + "/console.txt");
  // Exit status 0 without the file in its area counts as a failed run: the empty ChildRun carries
  // exitStatus -1.
  if (run.exitStatus == 0 && !fs::exists(board.placed)) return ChildRun{};
  return run;
}

}  // namespace

CheckFigures runCheckRounds(const std::string& workDirectory) {
  Board board;
  board.root = workDirectory + "/check";
  board.inbound = board.root + "/c/IN";
  board.placed = board.root + "/c/FILES/BIG/BIG.DAT";
  fs::remove_all(board.root);
  for (const char* directory : {"c/WC/TIC", "c/IN", "c/FILES/BIG", "d"})
    fs::create_directories(board.root + "/" + directory);
  writeDosText(board.root + "/c/WC/TIC/QUORVANE.BBS", "BIG Big_files C:\\FILES\\BIG\\ 1\n");
  const std::uint32_t crc = writeReceivedFile(board.inbound + "/BIG.DAT");
  char crcText[9];
  // Eight digits with leading zeros, so 0x1A2B becomes 00001A2B; the ninth byte is the terminator.
  std::snprintf(crcText, sizeof crcText, "%08X", crc);
  board.ticket = "Area BIG\r\nFile BIG.DAT\r\nDesc One large file\r\nSize " +
                 std::to_string(kFileBytes) + "\r\nCrc " + crcText + "\r\n";
  CheckFigures figures;
  const std::string data = board.inbound + "/BIG.DAT";
  // cat FILE >/dev/null as a shell runs it; once before the rounds, so that
  // the page cache is warm for all of them.
  const std::vector<std::string> catToNull = {"/bin/sh", "-c", "exec /bin/cat \"$0\" >/dev/null",
                                              data};
  runAndWait(catToNull);
  for (int round = 1; round <= kRounds && figures.problem.empty(); ++round) {
    const ChildRun unchecked = runBoard(board, "NO");
    const ChildRun checked = runBoard(board, "YES");
    // The CHECK=YES run left the file in its area, while cat reads it under inbound.
    refillInbound(board);
    const ChildRun cat = runMeasured(catToNull, {}, board.root, board.root + "/cat.txt");
    if (unchecked.exitStatus != 0 || checked.exitStatus != 0 || cat.exitStatus != 0) {
      figures.problem = "a run failed in round " + std::to_string(round) + ", see " + board.root;
      return figures;
    }
    // The figures start at 0, which would win every std::min, so the first round sets them.
    const bool first = figures.rounds == 0;
    figures.uncheckedSeconds =
        first ? unchecked.seconds : std::min(figures.uncheckedSeconds, unchecked.seconds);
    figures.checkedSeconds =
        first ? checked.seconds : std::min(figures.checkedSeconds, checked.seconds);
    figures.catSeconds = first ? cat.seconds : std::min(figures.catSeconds, cat.seconds);
    figures.checkedPeakKib = std::max(figures.checkedPeakKib, checked.peakKib);
    ++figures.rounds;
  }
  fs::remove_all(board.root);
  return figures;
}

}  // namespace qv::bench
