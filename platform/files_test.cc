/*
 * Tests File from open to close against real files in a temporary tree: line reading, text and
 * columns, binary positions, mapped visits, and the error numbers raised for misuse or host
 * failures. A test typically puts bytes under c/, opens them by their DOS name, and compares what
 * File returns with what the tree then holds. Failures come from ScopedHostFault, which makes a
 * chosen host call fail while it is in scope, or from real permissions and size limits. Call
 * counts, the operation hook and the path watch outlive a single File, so a test resets the counts
 * before measuring and removes its hook or watch afterwards.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host_calls.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

// The fixture supplies tree_, whose c/ directory is where a DOS name without a drive or path is
// looked up: c/IN.TXT in the tree is IN.TXT to File.
class FilesTest : public testing::PlatformTest {
 protected:
  // Every line of a file holding `bytes`, read as the steps read text files.
  std::vector<std::string> readAllLines(const std::string& bytes) {
    tree_.write("c/IN.TXT", bytes);
    File file = File::open("IN.TXT", FileMode::input);
    // atEnd has to be asked before each readLine, because a read with nothing left raises 62
    // instead of returning an empty line. An empty file therefore gives an empty vector, while a
    // lone CR LF gives one empty string.
    std::vector<std::string> lines;
    while (!file.atEnd()) lines.push_back(file.readLine());
    file.close();
    return lines;
  }

  void makeReadOnly(std::string_view relative) {
    // ASSERT_EQ leaves the enclosing function with a plain return, so this helper must return
    // void. It ends the helper alone; the calling test runs on.
    ASSERT_EQ(0, ::chmod(tree_.path(relative).c_str(), 0444));
  }
};

// Kept as a separate string because a hex escape takes in every hex digit that follows: written in
// one literal, \x1A before B or C would be read as a longer number.
const std::string kCtrlZ = "\x1A";

// One input file and the lines expected from it; reason names the case in a failure message.
struct LineCase {
  std::string bytes;
  std::vector<std::string> lines;
  const char* reason;
};

TEST_F(FilesTest, ReadLineSplitsAtCrLfCrOrLfAndStopsAtCtrlZ) {
  // A line that ends with its CR exactly at the end of the first 64 KiB read,
  // and its LF in the next one.
  std::string boundary =
      std::string(30000, 'a') + "\r\n" + std::string(30000, 'b') + "\r\n" + std::string(5531, 'c');
  // 30000 + 2 + 30000 + 2 + 5531 = 65535, so a CR appended to this is byte 65536, the last of the
  // first 64 KiB, and the LF after it opens the next read. If a length above changes, the two
  // boundary cases no longer test the split, which this check catches.
  ASSERT_EQ(65535u, boundary.size());
  // The rule behind the table: a CR takes an LF directly after it along, and nothing else. So LF
  // CR gives two line ends, CR CR LF gives two, and CR LF LF gives two.
  const LineCase cases[] = {
      {"A\r\n\r\nB", {"A", "", "B"}, "an empty line between two"},
      {"A\nB\n", {"A", "B"}, "LF alone ends a line, as files written on the host have it"},
      {"A\n\rB", {"A", "", "B"}, "an LF then a CR are two line ends"},
      {"A\r\nB\r\n", {"A", "B"}, "no empty line after the last line end"},
      {"A\r\nB", {"A", "B"}, "a last line without its end"},
      {"A\rB\r", {"A", "B"}, "CR alone ends a line"},
      {"A\r\r\nB", {"A", "", "B"}, "only an LF right after the CR is skipped"},
      {"A\r\n\nB", {"A", "", "B"}, "a second LF ends an empty line"},
      {"\r\n", {""}, "one empty line"},
      {"A\r\n" + kCtrlZ + "B\r\n", {"A"}, "Ctrl-Z after a line end ends the file"},
      {"AB" + kCtrlZ + "CD", {"AB"}, "Ctrl-Z mid-line ends the line and the file"},
      {kCtrlZ, {}, "Ctrl-Z alone"},
      {"", {}, "length 0"},
      {boundary + "\r\nD",
       {std::string(30000, 'a'), std::string(30000, 'b'), std::string(5531, 'c'), "D"},
       "CR LF across the 64 KiB read"},
      {boundary + "\r",
       {std::string(30000, 'a'), std::string(30000, 'b'), std::string(5531, 'c')},
       "a CR as the last byte of a 64 KiB read and of the file"},
      {std::string(32750, 'x') + "\r\n", {std::string(32750, 'x')}, "the longest line"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(c.lines, readAllLines(c.bytes));
  }
}

TEST_F(FilesTest, AByteOrderMarkAtTheStartIsPassedOverOnRequest) {
  // The literals are split after the mark because the A that follows is a hex digit and would
  // otherwise be drawn into the escape before it.
  const LineCase cases[] = {
      {"\xEF\xBB\xBF"
       "A\r\n",
       {"A"},
       "the mark before the first line"},
      {"\xEF\xBB\xBF", {}, "the mark alone"},
      {"\xEF\xBB"
       "A\r\n",
       {"\xEF\xBB"
        "A"},
       "two bytes of it are text"},
      {"A\xEF\xBB\xBF\r\n", {"A\xEF\xBB\xBF"}, "only at the start of the file"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.reason);
    tree_.write("c/IN.TXT", c.bytes);
    File file = File::open("IN.TXT", FileMode::input);
    // Must come before the first atEnd or readLine, since the mark counts only as the first bytes
    // of the file. With the mark alone, the file is then at its end and gives no line.
    file.skipByteOrderMark();
    std::vector<std::string> lines;
    while (!file.atEnd()) lines.push_back(file.readLine());
    EXPECT_EQ(c.lines, lines);
  }
  // Without the request the mark is text, as in every file the run writes.
  EXPECT_EQ(std::vector<std::string>{"\xEF\xBB\xBF"
                                     "A"},
            readAllLines("\xEF\xBB\xBF"
                         "A"));
}

TEST_F(FilesTest, ReadLineAtCtrlZOrEndRaises62) {
  // The B behind the Ctrl-Z must stay out of reach: the end is reported before the failed read and
  // again after it, so a caller that catches 62 cannot slip past the Ctrl-Z by trying again.
  tree_.write("c/IN.TXT", "A\r\n" + kCtrlZ + "B\r\n");
  File file1 = File::open("IN.TXT", FileMode::input);
  EXPECT_FALSE(file1.atEnd());
  EXPECT_EQ("A", file1.readLine());
  EXPECT_TRUE(file1.atEnd());
  EXPECT_DOS_ERROR(file1.readLine(), 62);
  EXPECT_TRUE(file1.atEnd());  // the Ctrl-Z is not consumed by the failed read
  file1.close();

  tree_.write("c/EMPTY.TXT", "");
  File file2 = File::open("EMPTY.TXT", FileMode::input);
  EXPECT_TRUE(file2.atEnd());
  EXPECT_DOS_ERROR(file2.readLine(), 62);
}

TEST_F(FilesTest, LineOverTheTextLimitRaises15) {
  // One byte more than the 32750 that the line-splitting test accepts as the longest line, so the
  // two tests together pin the limit from both sides.
  tree_.write("c/LONG.TXT", std::string(32751, 'x') + "\r\nnext\r\n");
  File file1 = File::open("LONG.TXT", FileMode::input);
  EXPECT_DOS_ERROR(file1.readLine(), 15);
  // Without any line end at all, spread over several reads.
  tree_.write("c/HUGE.TXT", std::string(200000, 'y'));
  // 200000 bytes are more than three reads of 64 KiB (196608), so a line without an end has to
  // raise 15 instead of being returned in pieces or cut.
  File file2 = File::open("HUGE.TXT", FileMode::input);
  EXPECT_DOS_ERROR(file2.readLine(), 15);
}

TEST_F(FilesTest, OutputEmptiesAtOnceAndWritesReachTheDiskAtOnce) {
  tree_.write("c/OUT.TXT", "old content");
  File file1 = File::open("OUT.TXT", FileMode::output);
  // Checked before anything is written: the open itself empties the file, not the first write. The
  // second half shows the same for a file closed without any write.
  EXPECT_EQ("", tree_.read("c/OUT.TXT"));
  file1.writeLine("first");
  EXPECT_EQ("first\r\n", tree_.read("c/OUT.TXT"));  // nothing held back
  file1.writeText("sec");
  EXPECT_EQ("first\r\nsec", tree_.read("c/OUT.TXT"));
  file1.close();

  tree_.write("c/GONE.TXT", "old content");
  File file2 = File::open("GONE.TXT", FileMode::output);
  file2.close();
  EXPECT_EQ("", tree_.read("c/GONE.TXT"));
}

TEST_F(FilesTest, AppendStartsAtTheFirstCtrlZOfTheLast256Bytes) {
  // The file's bytes before the append, and after "new" was written to it.
  struct AppendCase {
    std::string before;
    std::string after;
    const char* reason;
  };
  // With 300 bytes the searched tail starts at index 300 - 256 = 44, so index 44 is the first that
  // counts and 43 the last that does not.
  std::string body(300, '.');
  std::string early = body;
  early[10] = '\x1A';  // 290 bytes from the end: outside the searched tail
  std::string edge = body;
  edge[44] = '\x1A';  // the first of the last 256 bytes
  std::string outside = body;
  outside[43] = '\x1A';  // just before them
  std::string late = body;
  late[100] = '\x1A';  // inside the last 256 bytes
  late[200] = '\x1A';
  // Writing starts on top of the Ctrl-Z and nothing behind it is cut. For edge, "new" covers
  // indexes 44 to 46 and the old bytes go on from 47, so the length stays 300; for late, the
  // second Ctrl-Z at 200 survives.
  const AppendCase cases[] = {
      {"AB" + kCtrlZ, "ABnew", "over the Ctrl-Z: grows by the new text less one byte"},
      {"AB", "ABnew", "no Ctrl-Z: at the end"},
      {"", "new", "an empty file"},
      {early, early + "new", "a Ctrl-Z before the last 256 bytes is not found"},
      {outside, outside + "new", "257 bytes from the end is too early"},
      {edge, edge.substr(0, 44) + "new" + edge.substr(47), "256 bytes from the end is found"},
      {late, late.substr(0, 100) + "new" + late.substr(103),
       "the first Ctrl-Z of the tail; the file is not shortened"},
  };
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.reason);
    tree_.write("c/LOG.TXT", c.before);
    File file = File::open("LOG.TXT", FileMode::append);
    file.writeText("new");
    file.close();
    EXPECT_EQ(c.after, tree_.read("c/LOG.TXT"));
  }
  // A missing file is created by append as well, and writing starts at its beginning.
  File file = File::open("FRESH.LOG", FileMode::append);
  file.writeLine("x");
  file.close();
  EXPECT_EQ("x\r\n", tree_.read("c/FRESH.LOG"));
}

TEST_F(FilesTest, BinaryCreatesAnEmptyFileAndKeepsContent) {
  File file = File::open("NEW.BIN", FileMode::binary);
  EXPECT_EQ(0, file.length());
  file.close();
  EXPECT_TRUE(tree_.exists("c/NEW.BIN"));
  EXPECT_EQ("", tree_.read("c/NEW.BIN"));

  tree_.write("c/OLD.BIN", "kept");
  // The File closed above is used again by move assignment, which works because a closed File can
  // take over another's descriptor.
  file = File::open("OLD.BIN", FileMode::binary);
  EXPECT_EQ(4, file.length());
  file.close();
  EXPECT_EQ("kept", tree_.read("c/OLD.BIN"));
}

TEST_F(FilesTest, BinaryReadsAndWritesAtThePosition) {
  tree_.write("c/DATA.BIN", "HELLO");
  File file1 = File::open("DATA.BIN", FileMode::binary);
  EXPECT_FALSE(file1.atEnd());
  // The read leaves the position at 3, so the two bytes written next replace "LO" in place and
  // bring the position to 5, the end of the file.
  EXPECT_EQ("HEL", file1.readBytes(3));
  EXPECT_FALSE(file1.atEnd());  // it got all it asked for
  file1.writeBytes("p!");       // at the position the read left
  EXPECT_EQ("HELp!", tree_.read("c/DATA.BIN"));
  EXPECT_EQ("", file1.readBytes(1));
  EXPECT_TRUE(file1.atEnd());
  file1.writeBytes("\r\n\x1A");
  // A write ends the end-of-file state that the short read set, although the position is at the
  // end again. atEnd in mode binary tells about the last read, not about the position, so another
  // short read is needed to set it.
  EXPECT_FALSE(file1.atEnd());
  EXPECT_EQ(8, file1.length());
  EXPECT_EQ("", file1.readBytes(1));
  EXPECT_TRUE(file1.atEnd());
  file1.writeBytes("Z");
  EXPECT_FALSE(file1.atEnd());
  file1.close();
  // CR, LF and Ctrl-Z went through as plain bytes: mode binary neither translates line ends nor
  // stops at a Ctrl-Z.
  EXPECT_EQ(std::string("HELp!\r\n\x1AZ"), tree_.read("c/DATA.BIN"));

  // A file of length 0 is at its end only once a read came back short.
  tree_.write("c/EMPTY.BIN", "");
  File file2 = File::open("EMPTY.BIN", FileMode::binary);
  EXPECT_FALSE(file2.atEnd());
  EXPECT_EQ("", file2.readBytes(1));
  EXPECT_TRUE(file2.atEnd());
}

// The size of the windows visitBytes maps.
constexpr std::size_t kMapWindow = 8 * 1024 * 1024;

// Copies every piece, since the view handed to the visitor lasts only for that call.
std::string visitedBytes(File& file) {
  std::string visited;
  file.visitBytes([&visited](std::string_view bytes) { visited += bytes; });
  return visited;
}

TEST_F(FilesTest, VisitBytesPassesEveryByteFromThePositionMappedOrRead) {
  const std::string bytes = testing::binaryBytes(2 * kMapWindow + 1000);
  tree_.write("c/DATA.BIN", bytes);
  // refusedMap counts mapping calls from 1; maps and reads are the host calls expected, a refused
  // mapping included.
  struct Case {
    const char* reason;
    std::size_t from;
    int refusedMap;  // the first refused mapping, 0 for none
    int maps, reads;
  };
  // The file is two windows of 8 MiB and 1000 bytes: three mappings, then one read that finds the
  // end. From 8 MiB + 5, two mappings suffice. Without mapping, 130 reads match pieces of 128 KiB:
  // 128 for the two windows, one for the 1000 bytes, one that finds nothing. With the first window
  // mapped, 64 + 1 + 1 = 66. After a refusal no further mapping is tried.
  const Case cases[] = {
      {"mapped, the rest read once to find the end", 0, 0, 3, 1},
      {"from inside a window", kMapWindow + 5, 0, 2, 1},
      {"mapping refused", 0, 1, 1, 130},
      {"mapping refused after the first window", 0, 2, 2, 66},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    File file = File::openPlain("DATA.BIN");
    // Moves the position to the start of the case. It comes before the counts are reset, so that
    // its own read is not counted.
    file.readBytes(c.from);
    host::resetCallCounts();
    // Where no mapping is to be refused, the fault waits for call 1000, which a file needing three
    // mappings does not reach.
    host::ScopedHostFault refused(host::Call::mapForReading, c.refusedMap ? c.refusedMap : 1000,
                                  ENODEV);
    EXPECT_EQ(bytes.substr(c.from), visitedBytes(file));
    EXPECT_EQ(c.maps, host::callCount(host::Call::mapForReading));
    EXPECT_EQ(c.reads, host::callCount(host::Call::read));
    // Each window went before the next came, so memory stays flat.
    EXPECT_EQ(c.maps - (c.refusedMap ? 1 : 0), host::callCount(host::Call::unmap));
    EXPECT_TRUE(file.atEnd());
    EXPECT_EQ("", file.readBytes(1));
  }
}

// Hands the path to the hook, which takes no arguments. Empty means that there is nothing to cut,
// or that the cut has been made.
std::string shrinkingPath;

// Waits until the first window has been unmapped, so that the cut takes no bytes away from under a
// running visit. Clearing the path makes the cut happen once, even if the hook runs again while
// the count is still 1.
void cutToOneWindowAndABit() {
  if (host::callCount(host::Call::unmap) == 1 && !shrinkingPath.empty()) {
    EXPECT_EQ(0, ::truncate(shrinkingPath.c_str(), kMapWindow + 100)) << std::strerror(errno);
    shrinkingPath.clear();
  }
}

TEST_F(FilesTest, VisitBytesReadsWhatAFileCutShorterMeanwhileStillHolds) {
  const std::string bytes = testing::binaryBytes(3 * kMapWindow);
  tree_.write("c/DATA.BIN", bytes);
  File file = File::openPlain("DATA.BIN");
  host::resetCallCounts();
  // Set after the counts are reset and before the hook goes in, because the hook acts on both.
  shrinkingPath = tree_.path("c/DATA.BIN");
  host::setFileOperationHook(cutToOneWindowAndABit);
  const std::string visited = visitedBytes(file);
  host::setFileOperationHook(nullptr);
  EXPECT_EQ(bytes.substr(0, kMapWindow + 100), visited);
  // The length known at the call promised three windows, but the file now ends 100 bytes into the
  // second. That window is not mapped; its 100 bytes are read instead.
  EXPECT_EQ(1, host::callCount(host::Call::mapForReading));
}

TEST_F(FilesTest, AVisitThatFailsLeavesNothingMapped) {
  tree_.write("c/DATA.BIN", "bytes");
  File file = File::openPlain("DATA.BIN");
  EXPECT_EQ(5, file.plainLength());  // as the descriptor was judged
  host::resetCallCounts();
  EXPECT_DOS_ERROR(file.visitBytes([](std::string_view) {
    // Throws out of the visitor while its piece is still mapped. The error must reach the caller
    // unchanged, and the single unmap counted below shows that the mapping was released on the way
    // out.
    raise(kDiskFull, Where::current(), Doing::writingFile, "full");
  }),
                   kDiskFull);
  EXPECT_EQ(1, host::callCount(host::Call::unmap));
  {
    host::ScopedHostFault fault(host::Call::fstat, 1, EIO);
    EXPECT_DOS_ERROR(visitedBytes(file), 57);
  }
  // Still the one mapping of the first visit: when the host cannot tell the file's length, the
  // second visit raises 57 before it maps anything.
  EXPECT_EQ(1, host::callCount(host::Call::mapForReading));
}

TEST_F(FilesTest, ReadOnlyFileOpensForReadingOnly) {
  tree_.write("c/RO.TXT", "locked\r\n");
  makeReadOnly("c/RO.TXT");
  // Mode binary accepts a file it may not write and puts the refusal off to the first write.
  // Output and append have no use for such a file, so they raise 75 at the open, and the content
  // stays.
  File file1 = File::open("RO.TXT", FileMode::binary);
  EXPECT_EQ("locked", file1.readBytes(6));
  EXPECT_DOS_ERROR(file1.writeBytes("x"), 75);
  EXPECT_DOS_ERROR(file1.writeText("x"), 75);
  file1.close();
  file1 = File::open("RO.TXT", FileMode::input);
  EXPECT_EQ("locked", file1.readLine());
  file1.close();
  EXPECT_DOS_ERROR(File::open("RO.TXT", FileMode::output), 75);
  EXPECT_DOS_ERROR(File::open("RO.TXT", FileMode::append), 75);
  EXPECT_EQ("locked\r\n", tree_.read("c/RO.TXT"));
  // The failed opens left their numbers free.
  File file2 = File::open("OTHER.TXT", FileMode::output);
  File file3 = File::open("OTHER2.TXT", FileMode::output);
}

TEST_F(FilesTest, FileTheHostRefusesToWriteOpensForReadingOnly) {
  tree_.write("c/SHARED.BIN", "data");
  File file;
  {
    // The file's own permissions allow writing; the host's first open is what gets refused. That a
    // usable File comes back shows that the open was tried again for reading alone.
    host::ScopedHostFault fault(host::Call::open, 1, EACCES, false);
    file = File::open("SHARED.BIN", FileMode::binary);
  }
  EXPECT_EQ("data", file.readBytes(4));
  EXPECT_DOS_ERROR(file.writeBytes("x"), 75);
  EXPECT_EQ("data", tree_.read("c/SHARED.BIN"));
}

TEST_F(FilesTest, OperationInTheWrongModeRaises54) {
  tree_.write("c/IN.TXT", "line\r\n");
  File file1 = File::open("IN.TXT", FileMode::input);
  File file2 = File::open("OUT.TXT", FileMode::output);
  File file3 = File::open("APP.TXT", FileMode::append);
  File file4 = File::open("BIN.BIN", FileMode::binary);
  EXPECT_DOS_ERROR(file2.readLine(), 54);
  EXPECT_DOS_ERROR(file3.readLine(), 54);
  EXPECT_DOS_ERROR(file4.readLine(), 54);
  EXPECT_DOS_ERROR(file2.atEnd(), 54);
  EXPECT_DOS_ERROR(file3.atEnd(), 54);
  EXPECT_DOS_ERROR(file1.readBytes(1), 54);
  EXPECT_DOS_ERROR(file2.readBytes(1), 54);
  EXPECT_DOS_ERROR(file1.writeBytes("x"), 54);
  EXPECT_DOS_ERROR(file3.writeBytes("x"), 54);
  EXPECT_DOS_ERROR(file1.writeText("x"), 54);
  // A refused write must not disturb the read side: the first line is still there to be read.
  EXPECT_EQ("line", file1.readLine());  // the failures left the input file alone
  EXPECT_EQ("", tree_.read("c/OUT.TXT"));
}

TEST_F(FilesTest, AClosedOrMovedFromFileRaises52) {
  File closed = File::open("T.TXT", FileMode::output);
  closed.close();
  File empty;
  // A File closed by hand and one that never held a file must behave alike.
  for (File* file : {&closed, &empty}) {
    EXPECT_DOS_ERROR(file->writeText("x"), 52);
    EXPECT_DOS_ERROR(file->readLine(), 52);
    EXPECT_DOS_ERROR(file->atEnd(), 52);
    EXPECT_DOS_ERROR(file->length(), 52);
    EXPECT_DOS_ERROR(file->readBytes(1), 52);
    EXPECT_DOS_ERROR(file->tabTo(5), 52);
    file->close();  // closing a closed file is no failure
  }
  File first = File::open("M.TXT", FileMode::output);
  first.writeText("a");
  // Using first after the move is intended, as it must raise 52 like a closed File. The write
  // position travels with the file both ways, which is why the three writes join up to "abc".
  File second = std::move(first);
  EXPECT_DOS_ERROR(first.writeText("x"), 52);
  second.writeText("b");
  first = std::move(second);
  first.writeText("c");
  first.close();
  EXPECT_EQ("abc", tree_.read("c/M.TXT"));
}

TEST_F(FilesTest, AFileClosesOnceWhenItsOwnerLeavesOrTakesAnother) {
  host::resetCallCounts();
  try {
    File left = File::open("A.TXT", FileMode::output);
    left.writeText("a");
    raise(kDiskFull, Where::current(), Doing::writingFile, "a step fails");
  } catch (const DosError&) {
  }
  // The exception destroyed left, and that closed its file. The counts below add up from here: 2
  // after the assignment closed B.TXT, 3 after the explicit close, with no second close when
  // replaced goes out of scope.
  EXPECT_EQ(1, host::callCount(host::Call::close));
  {
    File replaced = File::open("B.TXT", FileMode::output);
    replaced = File::open("C.TXT", FileMode::output);
    EXPECT_EQ(2, host::callCount(host::Call::close));
    replaced.close();
  }
  EXPECT_EQ(3, host::callCount(host::Call::close));
  {
    // The close on leaving reports nothing, even when the host fails it.
    host::ScopedHostFault fault(host::Call::close, 1, EIO);
    // Declared after the fault and so destroyed before it: the fault is still in force when the
    // destructor closes the file. The count of 4 shows that the failed close was tried once and
    // not repeated.
    File failing = File::open("D.TXT", FileMode::output);
  }
  EXPECT_EQ(4, host::callCount(host::Call::close));
}

TEST_F(FilesTest, EmptyOrWildcardNameRaises64) {
  for (const char* name : {"", "*.TXT", "A?.TXT", "SUB\\*", "C:\\X*"}) {
    SCOPED_TRACE(name);
    EXPECT_DOS_ERROR(File::open(name, FileMode::binary), 64);
  }
  // A refused name must leave nothing behind, although mode binary creates missing files.
  EXPECT_EQ(std::vector<std::string>{}, tree_.files("c"));
}

TEST_F(FilesTest, OpeningADirectoryRaises75) {
  tree_.makeDirectory("c/SUB");
  for (FileMode mode : {FileMode::input, FileMode::output, FileMode::append, FileMode::binary}) {
    // Lower case finds SUB too, since DOS names are folded. The root of the drive is refused like
    // any other directory.
    EXPECT_DOS_ERROR(File::open("sub", mode), 75);
    EXPECT_DOS_ERROR(File::open("C:\\", mode), 75);
  }
  EXPECT_EQ(std::vector<std::string>{}, tree_.files());
}

TEST_F(FilesTest, ConsoleTakesOutputOnly) {
  for (FileMode mode : {FileMode::input, FileMode::append, FileMode::binary}) {
    EXPECT_DOS_ERROR(File::open("CONS:", mode), 54);
  }
  File file1 = File::open("cons:", FileMode::output);
  // What follows the colon plays no part in the name, and the console can be open more than once.
  File file2 = File::open("CONS:ignored", FileMode::output);
  ::testing::internal::CaptureStdout();
  file1.writeText("Quorvane");
  // "Quorvane" fills columns 1 to 8, so the next byte would land in 9 and one space brings it to
  // 10.
  file1.tabTo(10);
  file1.writeLine("1.03");
  file2.writeLine("second");
  EXPECT_EQ("Quorvane 1.03\r\nsecond\r\n", ::testing::internal::GetCapturedStdout());
  EXPECT_DOS_ERROR(file1.atEnd(), 54);
  EXPECT_EQ(std::vector<std::string>{}, tree_.files("c"));
}

TEST_F(FilesTest, TabToPadsToTheColumnOrStartsANewLine) {
  struct TabCase {
    std::string before;
    int column;
    std::string padding;
  };
  // After n bytes the next one lands in column n + 1. 13 bytes already stand at 14; 14 bytes are
  // past it, so a new line and 13 spaces follow; 5 bytes need 14 - 6 = 8 spaces. In the last case
  // the text counts as 4 bytes, so column 3 is behind and a new line is started.
  const TabCase cases[] = {
      {std::string(13, 'x'), 14, ""},
      {std::string(14, 'x'), 14, "\r\n" + std::string(13, ' ')},
      {std::string(5, 'x'), 14, std::string(8, ' ')},
      {"", 1, ""},
      {"", 14, std::string(13, ' ')},
      {"abc", 0, "\r\n"},  // below 1: column 1
      {"abc", -7, "\r\n"},
      {"abc", 257, "\r\n"},  // above 256: column 1
      {"", 257, ""},
      {"abc", 256, std::string(252, ' ')},
      {"A\r\nB", 3, "\r\n  "},  // a CR LF inside a text counts as two bytes
  };
  for (const TabCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "after " << c.before.size() << " bytes, column " << c.column);
    File file = File::open("TAB.TXT", FileMode::output);
    file.writeText(c.before);
    file.tabTo(c.column);
    // Marks where the next byte lands, so that missing or surplus padding shows in the comparison.
    file.writeText("|");
    file.close();
    EXPECT_EQ(c.before + c.padding + "|", tree_.read("c/TAB.TXT"));
  }
}

TEST_F(FilesTest, ColumnCountsFromTheLastLineEnd) {
  File file = File::open("COL.TXT", FileMode::output);
  file.writeLine("a long first line");
  file.writeText("ab");
  file.writeSpaces(3);
  // "ab" and three spaces make 5 bytes, so two more spaces reach column 8. " 53 " then fills
  // columns 8 to 11, and another two spaces reach 14. Had the 17 bytes of the first line been
  // counted, column 8 would already be passed and a new line would begin.
  file.tabTo(8);
  file.writeText(" 53 ");
  file.tabTo(14);
  file.writeText("|");
  file.close();
  EXPECT_EQ("a long first line\r\nab" + std::string(6, ' ') + "53" + std::string(3, ' ') + "|",
            tree_.read("c/COL.TXT"));
}

TEST_F(FilesTest, HostWriteFailuresRaiseTheirNumbers) {
  struct FaultCase {
    int hostErrno;
    int number;
  };
  const FaultCase cases[] = {{ENOSPC, 61}, {EDQUOT, 61}, {EFBIG, 61}, {EIO, 57}, {EROFS, 70}};
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "errno " << c.hostErrno);
    File file1 = File::open("LOG.TXT", FileMode::output);
    file1.writeLine("kept");
    {
      host::ScopedHostFault fault(host::Call::write, 1, c.hostErrno);
      EXPECT_DOS_ERROR(file1.writeLine("lost"), c.number);
      // One hit means that the text and its line end went out in a single host write, which was
      // not tried again after the failure.
      EXPECT_EQ(1, fault.hits());
    }
    file1.close();
    EXPECT_EQ("kept\r\n", tree_.read("c/LOG.TXT"));  // written before the failure
  }
  File file2 = File::open("DATA.BIN", FileMode::binary);
  host::ScopedHostFault fault(host::Call::write, 1, ENOSPC);
  EXPECT_DOS_ERROR(file2.writeBytes("x"), 61);
}

// The host takes part of a write and then refuses the rest, as a disk does
// that fills up during it; a file-size limit makes that happen for real.
TEST_F(FilesTest, AWriteThatFailsPartWayLeavesTheFileAsItWas) {
  enum class Way { append, binary, binaryAtOffset };
  for (Way way : {Way::append, Way::binary, Way::binaryAtOffset}) {
    SCOPED_TRACE(static_cast<int>(way));
    tree_.write("c/LOG.TXT", "old entry\r\n");
    struct ::rlimit saved;
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
    // Going over the size limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with EFBIG instead, and that becomes 61.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct ::rlimit limited = saved;
    // The old entry has 11 bytes, so the host can take 9 more before it refuses; the file has to
    // be cut back from 20 to 11. Just the soft limit is lowered, since a process may raise that
    // again without privileges.
    limited.rlim_cur = 20;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &limited));
    int raised = 0;
    // Caught here by hand so that the limit and the signal handler are restored before anything is
    // checked. The File is gone by then, closed as the exception left the block.
    try {
      File file = File::open("LOG.TXT", way == Way::append ? FileMode::append : FileMode::binary);
      if (way == Way::binary) {
        // Brings the position to the end of the old entry, where writeBytes then goes on.
        // writeBytesAt needs no such step, as it takes the offset itself.
        file.readBytes(11);
        file.writeBytes(std::string(30, 'x'));
      } else if (way == Way::binaryAtOffset) {
        file.writeBytesAt(11, std::string(30, 'x'));
      } else {
        file.writeLine(std::string(30, 'x'));
      }
    } catch (const DosError& failure) {
      raised = failure.number();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(61, raised);
    EXPECT_EQ("old entry\r\n", tree_.read("c/LOG.TXT"));
  }
}

TEST_F(FilesTest, HostOpenFailuresRaiseTheirNumbers) {
  struct FaultCase {
    int hostErrno;
    int number;
  };
  const FaultCase cases[] = {{EMFILE, 67}, {ENFILE, 67}, {EROFS, 70},
                             {EACCES, 75}, {EIO, 57},    {ENOSPC, 61}};
  tree_.write("c/OLD.TXT", "old\r\n");
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "errno " << c.hostErrno);
    for (FileMode mode : {FileMode::input, FileMode::output, FileMode::append}) {
      // A new fault for each mode, so that the first host open of every attempt is the one that
      // fails.
      host::ScopedHostFault fault(host::Call::open, 1, c.hostErrno);
      EXPECT_DOS_ERROR(File::open("OLD.TXT", mode), c.number);
    }
    // A missing name takes the creating path, which has to turn the host's errors into the same
    // numbers.
    host::ScopedHostFault fault(host::Call::open, 1, c.hostErrno);
    EXPECT_DOS_ERROR(File::open("NEW.TXT", FileMode::output), c.number);
  }
  // The old line is still there: an output open that the host refused did not empty the file.
  File file = File::open("OLD.TXT", FileMode::input);
  EXPECT_EQ("old", file.readLine());
}

TEST_F(FilesTest, HostCloseFailureRaisesAndClosesTheFile) {
  File log = File::open("LOG.TXT", FileMode::output);
  log.writeLine("kept");
  {
    host::ScopedHostFault fault(host::Call::close, 1, EIO);
    EXPECT_DOS_ERROR(log.close(), 57);
  }
  // 52 and not another 57: the File counts as closed even though the host reported a failure, so
  // the descriptor is not closed a second time.
  EXPECT_DOS_ERROR(log.writeText("x"), 52);
  File reread = File::open("LOG.TXT", FileMode::input);
  EXPECT_EQ("kept", reread.readLine());
}

TEST_F(FilesTest, HostReadFailureRaises57) {
  tree_.write("c/IN.TXT", "line\r\n");
  File file1 = File::open("IN.TXT", FileMode::input);
  {
    // Set up after the open, so that it strikes the first read made for readLine.
    host::ScopedHostFault fault(host::Call::read, 1, EIO);
    EXPECT_DOS_ERROR(file1.readLine(), 57);
  }
  tree_.write("c/DATA.BIN", "bytes");
  File file2 = File::open("DATA.BIN", FileMode::binary);
  host::ScopedHostFault fault(host::Call::read, 1, EIO);
  EXPECT_DOS_ERROR(file2.readBytes(5), 57);
}

// Outside the test so that the watch, a lambda without captures, can reach it.
std::vector<std::string> watchedCalls;

TEST_F(FilesTest, TheHostPathsOfAnOpenPassTheSeamsWatch) {
  watchedCalls.clear();
  host::setPathWatch([](const char* call, const char* path) {
    watchedCalls.push_back(std::string(call) + " " + path);
  });
  File::open("W.TXT", FileMode::output).close();
  host::setPathWatch(nullptr);
  // Looks for one entry and does not compare the whole list, because an open may make further host
  // calls on paths. The entry holds the full host path, not the DOS name.
  EXPECT_NE(watchedCalls.end(),
            std::find(watchedCalls.begin(), watchedCalls.end(), "open " + tree_.path("c/W.TXT")));
}

}  // namespace
}  // namespace qv
