#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/host_calls.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

class FilesTest : public testing::PlatformTest {
 protected:
  // Every line of a file holding `bytes`, read as the steps read text files.
  std::vector<std::string> readAllLines(const std::string& bytes) {
    tree_.write("c/IN.TXT", bytes);
    openFile("IN.TXT", FileMode::input, 1);
    std::vector<std::string> lines;
    while (!endOfFile(1)) lines.push_back(readLine(1));
    closeFile(1);
    return lines;
  }

  void makeReadOnly(std::string_view relative) {
    ASSERT_EQ(0, ::chmod(tree_.path(relative).c_str(), 0444));
  }
};

const std::string kCtrlZ = "\x1A";

struct LineCase {
  std::string bytes;
  std::vector<std::string> lines;
  const char* reason;
};

TEST_F(FilesTest, ReadLineSplitsAtCrAndStopsAtCtrlZ) {
  // A line that ends with its CR exactly at the end of the first 64 KiB read,
  // and its LF in the next one.
  std::string boundary =
      std::string(30000, 'a') + "\r\n" + std::string(30000, 'b') + "\r\n" + std::string(5531, 'c');
  ASSERT_EQ(65535u, boundary.size());
  const LineCase cases[] = {
      {"A\r\n\r\nB", {"A", "", "B"}, "an empty line between two"},
      {"A\nB\n", {"A\nB\n"}, "LF alone ends no line"},
      {"A\r\nB\r\n", {"A", "B"}, "no empty line after the last line end"},
      {"A\r\nB", {"A", "B"}, "a last line without its end"},
      {"A\rB\r", {"A", "B"}, "CR alone ends a line"},
      {"A\r\r\nB", {"A", "", "B"}, "only an LF right after the CR is skipped"},
      {"A\r\n\nB", {"A", "\nB"}, "a second LF belongs to the next line"},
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

TEST_F(FilesTest, ReadLineAtCtrlZOrEndRaises62) {
  tree_.write("c/IN.TXT", "A\r\n" + kCtrlZ + "B\r\n");
  openFile("IN.TXT", FileMode::input, 1);
  EXPECT_FALSE(endOfFile(1));
  EXPECT_EQ("A", readLine(1));
  EXPECT_TRUE(endOfFile(1));
  EXPECT_DOS_ERROR(readLine(1), 62);
  EXPECT_TRUE(endOfFile(1));  // the Ctrl-Z is not consumed by the failed read
  closeFile(1);

  tree_.write("c/EMPTY.TXT", "");
  openFile("EMPTY.TXT", FileMode::input, 2);
  EXPECT_TRUE(endOfFile(2));
  EXPECT_DOS_ERROR(readLine(2), 62);
}

TEST_F(FilesTest, LineOverTheTextLimitRaises15) {
  tree_.write("c/LONG.TXT", std::string(32751, 'x') + "\r\nnext\r\n");
  openFile("LONG.TXT", FileMode::input, 1);
  EXPECT_DOS_ERROR(readLine(1), 15);
  // Without any line end at all, spread over several reads.
  tree_.write("c/HUGE.TXT", std::string(200000, 'y'));
  openFile("HUGE.TXT", FileMode::input, 2);
  EXPECT_DOS_ERROR(readLine(2), 15);
}

TEST_F(FilesTest, OutputEmptiesAtOnceAndWritesReachTheDiskAtOnce) {
  tree_.write("c/OUT.TXT", "old content");
  openFile("OUT.TXT", FileMode::output, 1);
  EXPECT_EQ("", tree_.read("c/OUT.TXT"));
  writeLine(1, "first");
  EXPECT_EQ("first\r\n", tree_.read("c/OUT.TXT"));  // nothing held back
  writeText(1, "sec");
  EXPECT_EQ("first\r\nsec", tree_.read("c/OUT.TXT"));
  closeFile(1);

  tree_.write("c/GONE.TXT", "old content");
  openFile("GONE.TXT", FileMode::output, 2);
  closeFile(2);
  EXPECT_EQ("", tree_.read("c/GONE.TXT"));
}

TEST_F(FilesTest, AppendStartsAtTheFirstCtrlZOfTheLast256Bytes) {
  struct AppendCase {
    std::string before;
    std::string after;
    const char* reason;
  };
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
    openFile("LOG.TXT", FileMode::append, 1);
    writeText(1, "new");
    closeFile(1);
    EXPECT_EQ(c.after, tree_.read("c/LOG.TXT"));
  }
  openFile("FRESH.LOG", FileMode::append, 1);
  writeLine(1, "x");
  closeFile(1);
  EXPECT_EQ("x\r\n", tree_.read("c/FRESH.LOG"));
}

TEST_F(FilesTest, BinaryCreatesAnEmptyFileAndKeepsContent) {
  openFile("NEW.BIN", FileMode::binary, 1);
  EXPECT_EQ(0, fileLength(1));
  closeFile(1);
  EXPECT_TRUE(tree_.exists("c/NEW.BIN"));
  EXPECT_EQ("", tree_.read("c/NEW.BIN"));

  tree_.write("c/OLD.BIN", "kept");
  openFile("OLD.BIN", FileMode::binary, 1);
  EXPECT_EQ(4, fileLength(1));
  closeFile(1);
  EXPECT_EQ("kept", tree_.read("c/OLD.BIN"));
}

TEST_F(FilesTest, BinaryReadsWritesAndSeeks) {
  tree_.write("c/DATA.BIN", "HELLO");
  openFile("DATA.BIN", FileMode::binary, 1);
  EXPECT_FALSE(endOfFile(1));
  EXPECT_EQ("HEL", readBytes(1, 3));
  EXPECT_FALSE(endOfFile(1));
  EXPECT_EQ("LO", readBytes(1, 5));
  EXPECT_TRUE(endOfFile(1));
  EXPECT_EQ("", readBytes(1, 1));
  EXPECT_TRUE(endOfFile(1));
  seekTo(1, 1);
  EXPECT_FALSE(endOfFile(1));
  EXPECT_EQ("EL", readBytes(1, 2));
  writeBytes(1, "p!");  // at the position the read left
  EXPECT_EQ("HELp!", tree_.read("c/DATA.BIN"));
  seekTo(1, 5);
  writeBytes(1, "\r\n\x1A");
  EXPECT_EQ(8, fileLength(1));
  seekTo(1, 3);
  EXPECT_EQ("p!\r\n\x1A", readBytes(1, 5));
  EXPECT_FALSE(endOfFile(1));  // it got all it asked for
  readBytes(1, 1);
  EXPECT_TRUE(endOfFile(1));
  writeBytes(1, "Z");
  EXPECT_FALSE(endOfFile(1));
  EXPECT_DOS_ERROR(seekTo(1, -1), 63);
  closeFile(1);
  EXPECT_EQ(std::string("HELp!\r\n\x1AZ"), tree_.read("c/DATA.BIN"));

  // A file of length 0 is at its end only once a read came back short.
  tree_.write("c/EMPTY.BIN", "");
  openFile("EMPTY.BIN", FileMode::binary, 2);
  EXPECT_FALSE(endOfFile(2));
  EXPECT_EQ("", readBytes(2, 1));
  EXPECT_TRUE(endOfFile(2));
}

TEST_F(FilesTest, ReadOnlyFileOpensForReadingOnly) {
  tree_.write("c/RO.TXT", "locked\r\n");
  makeReadOnly("c/RO.TXT");
  openFile("RO.TXT", FileMode::binary, 1);
  EXPECT_EQ("locked", readBytes(1, 6));
  EXPECT_DOS_ERROR(writeBytes(1, "x"), 75);
  EXPECT_DOS_ERROR(writeText(1, "x"), 75);
  closeFile(1);
  openFile("RO.TXT", FileMode::input, 1);
  EXPECT_EQ("locked", readLine(1));
  closeFile(1);
  EXPECT_DOS_ERROR(openFile("RO.TXT", FileMode::output, 2), 75);
  EXPECT_DOS_ERROR(openFile("RO.TXT", FileMode::append, 3), 75);
  EXPECT_EQ("locked\r\n", tree_.read("c/RO.TXT"));
  // The failed opens left their numbers free.
  openFile("OTHER.TXT", FileMode::output, 2);
  openFile("OTHER2.TXT", FileMode::output, 3);
}

TEST_F(FilesTest, FileTheHostRefusesToWriteOpensForReadingOnly) {
  tree_.write("c/SHARED.BIN", "data");
  {
    host::ScopedHostFault fault(host::Call::open, 1, EACCES, false);
    openFile("SHARED.BIN", FileMode::binary, 1);
  }
  EXPECT_EQ("data", readBytes(1, 4));
  EXPECT_DOS_ERROR(writeBytes(1, "x"), 75);
  EXPECT_EQ("data", tree_.read("c/SHARED.BIN"));
}

TEST_F(FilesTest, OperationInTheWrongModeRaises54) {
  tree_.write("c/IN.TXT", "line\r\n");
  openFile("IN.TXT", FileMode::input, 1);
  openFile("OUT.TXT", FileMode::output, 2);
  openFile("APP.TXT", FileMode::append, 3);
  openFile("BIN.BIN", FileMode::binary, 4);
  EXPECT_DOS_ERROR(readLine(2), 54);
  EXPECT_DOS_ERROR(readLine(3), 54);
  EXPECT_DOS_ERROR(readLine(4), 54);
  EXPECT_DOS_ERROR(endOfFile(2), 54);
  EXPECT_DOS_ERROR(endOfFile(3), 54);
  EXPECT_DOS_ERROR(readBytes(1, 1), 54);
  EXPECT_DOS_ERROR(readBytes(2, 1), 54);
  EXPECT_DOS_ERROR(writeBytes(1, "x"), 54);
  EXPECT_DOS_ERROR(writeBytes(3, "x"), 54);
  EXPECT_DOS_ERROR(writeText(1, "x"), 54);
  EXPECT_EQ("line", readLine(1));  // the failures left the input file alone
  EXPECT_EQ("", tree_.read("c/OUT.TXT"));
}

TEST_F(FilesTest, FileNumbersMustBeFreeToOpenAndOpenToUse) {
  openFile("A.TXT", FileMode::output, 1);
  EXPECT_DOS_ERROR(openFile("B.TXT", FileMode::output, 1), 55);
  EXPECT_FALSE(tree_.exists("c/B.TXT"));
  for (int number : {0, 21, -1}) {
    SCOPED_TRACE(number);
    EXPECT_DOS_ERROR(openFile("B.TXT", FileMode::output, number), 52);
    EXPECT_DOS_ERROR(writeText(number, "x"), 52);
  }
  openFile("T.TXT", FileMode::output, 20);
  closeFile(20);
  EXPECT_DOS_ERROR(writeText(20, "x"), 52);
  EXPECT_DOS_ERROR(readLine(20), 52);
  EXPECT_DOS_ERROR(endOfFile(20), 52);
  EXPECT_DOS_ERROR(fileLength(20), 52);
  EXPECT_DOS_ERROR(readBytes(20, 1), 52);
  EXPECT_DOS_ERROR(seekTo(20, 0), 52);
  EXPECT_DOS_ERROR(tabTo(20, 5), 52);
  closeFile(20);  // closing a closed number is no failure
}

TEST_F(FilesTest, EmptyOrWildcardNameRaises64) {
  for (const char* name : {"", "*.TXT", "A?.TXT", "SUB\\*", "C:\\X*"}) {
    SCOPED_TRACE(name);
    EXPECT_DOS_ERROR(openFile(name, FileMode::binary, 1), 64);
  }
  EXPECT_EQ(std::vector<std::string>{}, tree_.files("c"));
}

TEST_F(FilesTest, OpeningADirectoryRaises75) {
  tree_.makeDirectory("c/SUB");
  for (FileMode mode : {FileMode::input, FileMode::output, FileMode::append, FileMode::binary}) {
    EXPECT_DOS_ERROR(openFile("sub", mode, 1), 75);
    EXPECT_DOS_ERROR(openFile("C:\\", mode, 1), 75);
  }
  EXPECT_EQ(std::vector<std::string>{}, tree_.files());
}

TEST_F(FilesTest, ConsoleTakesOutputOnly) {
  for (FileMode mode : {FileMode::input, FileMode::append, FileMode::binary}) {
    EXPECT_DOS_ERROR(openFile("CONS:", mode, 1), 54);
    closeFile(1);
  }
  openFile("cons:", FileMode::output, 1);
  openFile("CONS:ignored", FileMode::output, 2);
  ::testing::internal::CaptureStdout();
  writeText(1, "Quorvane");
  tabTo(1, 10);
  writeLine(1, "1.03");
  writeLine(2, "second");
  EXPECT_EQ("Quorvane 1.03\r\nsecond\r\n", ::testing::internal::GetCapturedStdout());
  EXPECT_DOS_ERROR(endOfFile(1), 54);
  EXPECT_EQ(std::vector<std::string>{}, tree_.files("c"));
}

TEST_F(FilesTest, TabToPadsToTheColumnOrStartsANewLine) {
  struct TabCase {
    std::string before;
    int column;
    std::string padding;
  };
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
  int number = 1;
  for (const TabCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "after " << c.before.size() << " bytes, column " << c.column);
    openFile("TAB.TXT", FileMode::output, number);
    writeText(number, c.before);
    tabTo(number, c.column);
    writeText(number, "|");
    closeFile(number);
    EXPECT_EQ(c.before + c.padding + "|", tree_.read("c/TAB.TXT"));
    number = number % 20 + 1;
  }
}

TEST_F(FilesTest, ColumnCountsFromTheLastLineEnd) {
  openFile("COL.TXT", FileMode::output, 1);
  writeLine(1, "a long first line");
  writeText(1, "ab");
  writeSpaces(1, 3);
  tabTo(1, 8);
  writeNumber(1, 53, 7);
  tabTo(1, 14);
  writeText(1, "|");
  closeFile(1);
  EXPECT_EQ("a long first line\r\nab" + std::string(6, ' ') + "53" + std::string(3, ' ') + "|",
            tree_.read("c/COL.TXT"));
}

TEST_F(FilesTest, WriteNumberWritesSignDigitsAndASpace) {
  openFile("NUM.TXT", FileMode::output, 1);
  writeNumber(1, 53, 7);
  writeNumber(1, 1234, 15);
  writeNumber(1, -7, 7);
  writeNumber(1, 0, 7);
  closeFile(1);
  EXPECT_EQ(" 53  1234 -7  0 ", tree_.read("c/NUM.TXT"));
}

TEST_F(FilesTest, HostWriteFailuresRaiseTheirNumbers) {
  struct FaultCase {
    int hostErrno;
    int number;
  };
  const FaultCase cases[] = {{ENOSPC, 61}, {EDQUOT, 61}, {EFBIG, 61}, {EIO, 57}, {EROFS, 70}};
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "errno " << c.hostErrno);
    openFile("LOG.TXT", FileMode::output, 1);
    writeLine(1, "kept");
    {
      host::ScopedHostFault fault(host::Call::write, 1, c.hostErrno);
      EXPECT_DOS_ERROR(writeLine(1, "lost"), c.number);
      EXPECT_EQ(1, fault.hits());
    }
    closeFile(1);
    EXPECT_EQ("kept\r\n", tree_.read("c/LOG.TXT"));  // written before the failure
  }
  openFile("DATA.BIN", FileMode::binary, 2);
  host::ScopedHostFault fault(host::Call::write, 1, ENOSPC);
  EXPECT_DOS_ERROR(writeBytes(2, "x"), 61);
}

TEST_F(FilesTest, HostOpenFailuresRaiseTheirNumbersAndLeaveTheNumberFree) {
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
      host::ScopedHostFault fault(host::Call::open, 1, c.hostErrno);
      EXPECT_DOS_ERROR(openFile("OLD.TXT", mode, 1), c.number);
    }
    host::ScopedHostFault fault(host::Call::open, 1, c.hostErrno);
    EXPECT_DOS_ERROR(openFile("NEW.TXT", FileMode::output, 1), c.number);
  }
  openFile("OLD.TXT", FileMode::input, 1);
  EXPECT_EQ("old", readLine(1));
}

TEST_F(FilesTest, HostCloseFailureRaisesAndFreesTheNumber) {
  openFile("LOG.TXT", FileMode::output, 1);
  writeLine(1, "kept");
  {
    host::ScopedHostFault fault(host::Call::close, 1, EIO);
    EXPECT_DOS_ERROR(closeFile(1), 57);
  }
  openFile("LOG.TXT", FileMode::input, 1);
  EXPECT_EQ("kept", readLine(1));
}

TEST_F(FilesTest, HostReadFailureRaises57) {
  tree_.write("c/IN.TXT", "line\r\n");
  openFile("IN.TXT", FileMode::input, 1);
  {
    host::ScopedHostFault fault(host::Call::read, 1, EIO);
    EXPECT_DOS_ERROR(readLine(1), 57);
  }
  tree_.write("c/DATA.BIN", "bytes");
  openFile("DATA.BIN", FileMode::binary, 2);
  host::ScopedHostFault fault(host::Call::read, 1, EIO);
  EXPECT_DOS_ERROR(readBytes(2, 5), 57);
}

}  // namespace
}  // namespace qv
