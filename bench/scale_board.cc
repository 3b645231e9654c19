/*
 * Builds the disk tree of one benchmark board and later tells whether a run has dealt with all of
 * it. The small naming helpers at the top are shared by writeBoard, placedHostPath and
 * boardFinished, so the names written and the names looked for cannot drift apart. A caller takes
 * places from placesUnder, adjusts their fields, calls writeBoard, starts the program in
 * startHostDirectory with runEnvironment, and asks boardFinished before the tree is removed.
 */
#include "bench/scale_board.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qv::bench {
namespace {

namespace fs = std::filesystem;

// `format` must take exactly one int. The widths are minimums, so a larger number lengthens the
// name; the longest format here still fits the 32 bytes with a ten-digit number.
std::string numbered(const char* format, int number) {
  char text[32];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

std::string areaTag(int area) {
  return numbered("AREA%04d", area);
}
// The host name is the one the mail program wrote, in small letters; the
// ticket names it in capitals.
std::string receivedHostName(int ticket) {
  return numbered("f%07d.zip", ticket);
}
std::string receivedDosName(int ticket) {
  return numbered("F%07d.ZIP", ticket);
}
bool onDriveC(int area) {
  return area % 2 == 0;
}
// Tickets go round the areas in turn: with 10 areas, ticket 10 gives 9 % 10 + 1 = 10 and ticket 11
// starts again at 1. `shape.areas` must be at least 1, since it is the divisor.
int areaOf(const BoardShape& shape, int ticket) {
  return (ticket - 1) % shape.areas + 1;
}

// DOS text: every line ends with CR LF.
void writeDosText(const fs::path& path, const std::vector<std::string>& lines) {
  // Binary mode keeps the stream from translating line ends, so the CR LF written below reaches
  // the file as it stands.
  std::ofstream file(path, std::ios::binary);
  for (const std::string& line : lines) file << line << "\r\n";
}

std::string areaDirectory(const BoardPlaces& places, int area) {
  return (onDriveC(area) ? places.c : places.d) + "/FILES/" + areaTag(area);
}

std::string inboundOf(const BoardPlaces& places) {
  return places.c + "/MAIL/INBOUND";
}

}  // namespace

BoardPlaces placesUnder(const std::string& root) {
  BoardPlaces places;
  places.c = root + "/c";
  places.d = root + "/d";
  return places;
}

void writeBoard(const BoardPlaces& places, const BoardShape& shape) {
  const fs::path c = places.c;
  for (const char* directory : {"WC/TIC", "WC/QWK", "WC/DISP", "MAIL/INBOUND"})
    fs::create_directories(c / directory);
  fs::create_directories(places.d);
  std::vector<std::string> settings{"UPLOADER=Sysop",
                                    "CONF=1",
                                    "SUBJECT=New files this week",
                                    "PACKER=zip",
                                    "INBOUND=C:\\MAIL\\INBOUND",
                                    "QWKDIR=C:\\WC\\QWK\\",
                                    "WCDIR=C:\\WC",
                                    "BULL=C:\\WC\\DISP\\NEWFILES.BBS"};
  if (places.bbsid) settings.insert(settings.begin(), "BBSID=BENCHBBS");
  if (places.links) {
    settings.insert(settings.end(), {"ADDRESS=1:234/10", "OUTBOUND=C:\\MAIL\\OUTB"});
    fs::create_directories(c / "MAIL/OUTB");
    // The sender of every ticket, and two links of each area that get its files.
    std::vector<std::string> links{"1:234/5 BENCH normal"};
    std::vector<std::string> forwarding;
    for (int area = 1; area <= shape.areas; ++area) {
      // Each area gets two addresses of its own: area 1 has 102 and 103, area 2 has 104 and 105.
      // Starting at 102 keeps them clear of the sender's 5 and the board's own 10.
      const std::string first = "1:234/" + std::to_string(100 + 2 * area);
      const std::string second = "1:234/" + std::to_string(101 + 2 * area);
      links.insert(links.end(), {first + " Link normal", second + " Link normal"});
      forwarding.push_back(areaTag(area) + " 1:234/5 " + first + " " + second);
    }
    writeDosText(c / "WC/TIC/QUORVANE.LNK", links);
    writeDosText(c / "WC/TIC/QUORVANE.FWD", forwarding);
  }
  // Written only now because the links block above may still add ADDRESS and OUTBOUND to the
  // settings.
  writeDosText(c / "WC/TIC/QUORVANE.CFG", settings);
  std::vector<std::string> table{"; Area table of the benchmark runs"};
  for (int area = 1; area <= shape.areas; ++area) {
    const std::string directory = areaDirectory(places, area);
    fs::create_directories(directory);
    // Names of one empty file: a directory of that many entries, without as
    // many new inodes, whose making would slow the files the run then makes.
    const std::string first = directory + "/" + numbered("k%07d.zip", 1);
    // The unnamed stream creates the empty file and closes it at the end of the statement, so it
    // exists before the loop links to it. The file system's limit on links to one inode bounds
    // `filesInEachArea`.
    if (shape.filesInEachArea > 0) std::ofstream(first, std::ios::binary);
    for (int file = 2; file <= shape.filesInEachArea; ++file)
      fs::create_hard_link(first, directory + "/" + numbered("k%07d.zip", file));
    // The table's reader wants exactly four words to a line, hence the underscores in the
    // description, and a closing backslash on the directory. A number as the last word keeps the
    // area from being a passthrough one.
    table.push_back(areaTag(area) + "    Bench_area_" + std::to_string(area) + "    " +
                    (onDriveC(area) ? "C:" : "D:") + "\\FILES\\" + areaTag(area) + "\\    " +
                    std::to_string(area));
  }
  writeDosText(c / "WC/TIC/QUORVANE.BBS", table);
  const fs::path inbound = inboundOf(places);
  const std::string content(places.receivedBytes, 'x');
  for (int ticket = 1; ticket <= shape.tickets; ++ticket) {
    writeDosText(
        inbound / numbered("QV%06d.TIC", ticket),
        {"Area " + areaTag(areaOf(shape, ticket)), "Origin 1:234/5", "From 1:234/5", "To 1:234/10",
         "File " + receivedDosName(ticket),
         "Desc Benchmark file " + std::to_string(ticket) + " of the scale runs", "Crc 00000000",
         "Created by BenchHatch 1.0", "Path 1:234/5 1798800000 Tue Dec 22 08:00:00 2026 UTC",
         "Seenby 1:234/10", "Pw BENCH"});
    // With zero bytes no received file is made at all, not an empty one; receivedHostPath still
    // gives the path its ticket leads to.
    if (places.receivedBytes > 0)
      std::ofstream(inbound / receivedHostName(ticket), std::ios::binary) << content;
  }
}

std::string startHostDirectory(const BoardPlaces& places) {
  return places.c + "/WC/TIC";
}

std::string receivedHostPath(const BoardPlaces& places, int ticket) {
  return inboundOf(places) + "/" + receivedHostName(ticket);
}

// The placed file bears the ticket's capital spelling, not the inbound one, which matters on a
// host that tells case apart.
std::string placedHostPath(const BoardPlaces& places, const BoardShape& shape, int ticket) {
  return areaDirectory(places, areaOf(shape, ticket)) + "/" + receivedDosName(ticket);
}

std::vector<std::string> runEnvironment(const BoardPlaces& places, const std::string& display,
                                        const std::string& comspec) {
  // getenv returns null for an unset variable, which must not be made into a std::string; the
  // fallback covers that.
  const char* path = std::getenv("PATH");
  return {"QUORVANE_DRIVE_C=" + places.c,
          "QUORVANE_DRIVE_D=" + places.d,
          "QUORVANE_NO_WAIT=1",
          "QUORVANE_CLOCK=2026-12-22 10:30:45.00",
          "QUORVANE_DISPLAY=" + display,
          "COMSPEC=" + comspec,
          std::string("PATH=") + (path ? path : "/usr/bin:/bin")};
}

// The inbound directory must still exist, as the iterator throws otherwise.
bool boardFinished(const BoardPlaces& places, const BoardShape& shape, bool replyToo) {
  for (const fs::directory_entry& entry : fs::directory_iterator(inboundOf(places))) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".TIC") || name.ends_with(".zip")) return false;
  }
  // An empty inbound directory alone does not prove success, as a file could have been deleted or
  // put elsewhere, so each ticket's target is looked up too.
  for (int ticket = 1; ticket <= shape.tickets; ++ticket)
    if (!fs::exists(placedHostPath(places, shape, ticket))) return false;
  if (!replyToo) return true;
  // The packet's name comes from the BBSID that writeBoard sets, so the two must change together.
  // Without a BBSID, `replyToo` has to be false.
  return fs::exists(places.c + "/WC/QWK/BENCHBBS.REP") && fs::exists(places.c + "/WC/QVNXYZ.BAT");
}

}  // namespace qv::bench
