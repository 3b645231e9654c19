/*
 * Tests the check of a received file from the ticket's lines to the file chosen. The first test
 * needs no files: it parses ticket text and compares the expectation or the problem. The others
 * run in a temporary tree with C:\IN as the current directory, because the functions under test
 * take bare file names. Each test loops over a table of cases, and SCOPED_TRACE names the case
 * that failed.
 */
#include "tic/file_check.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/host_calls.h"
#include "platform/primitives.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using Files = std::vector<std::string>;

TEST(ReadExpectationTest, SizeAndCrcLinesOfTheirKindOrNot) {
  struct Case {
    std::string text;
    std::string problem;
    FileExpectation expected;
  };
  // The limits count digits after leading zeros are dropped: a Size may have 18, so 10^18 with its
  // 19 is refused, and a Crc 8, so 1FFFFFFFF with 9 is refused while the sixteen-digit one passes.
  // An absent line is no problem, but a Crc line without a value is one. The blanks around 12 and
  // ab must be gone after parsing, as only digits are accepted.
  const Case cases[] = {
      {"", "", {}},
      {"Size 0\r\nCrc 0\r\n", "", {true, 0, true, 0}},
      {"Size 000123\r\nCrc 00000000fFfFfFfF\r\n", "", {true, 123, true, 0xFFFFFFFF}},
      {"Size 999999999999999999\r\n", "", {true, 999999999999999999, false, 0}},
      {"Size 1000000000000000000\r\n", "Size line is not a number", {}},
      {"Size 12 \r\nCrc  ab\r\n", "", {true, 12, true, 0xAB}},
      {"Size 1e3\r\n", "Size line is not a number", {}},
      {"Size +3\r\n", "Size line is not a number", {}},
      {"Size 1 2\r\n", "Size line is not a number", {}},
      {"Crc \r\n", "Crc line is not a CRC-32", {}},
      {"Crc 1FFFFFFFF\r\n", "Crc line is not a CRC-32", {}},
      {"Crc -1\r\n", "Crc line is not a CRC-32", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FileExpectation expectation;
    EXPECT_EQ(c.problem, readExpectation(parseTicket(c.text), expectation));
    // After a problem the values are not compared: a good Size may already be stored when the Crc
    // line is refused.
    if (!c.problem.empty()) continue;
    EXPECT_EQ(c.expected.hasSize, expectation.hasSize);
    EXPECT_EQ(c.expected.size, expectation.size);
    EXPECT_EQ(c.expected.hasCrc, expectation.hasCrc);
    EXPECT_EQ(c.expected.crc, expectation.crc);
  }
}

class FileCheckTest : public testing::PlatformTest {
 protected:
  void SetUp() override {
    testing::PlatformTest::SetUp();
    // The tree's c/IN is the directory that the code under test sees as C:\IN; it must exist
    // before it can become the current one.
    tree_.makeDirectory("c/IN");
    changeDirectory("C:\\IN");
  }
};

// zlib's values; the long files end inside a piece, at its end and empty.
TEST_F(FileCheckTest, Crc32IsZlibsOverTheWholeFile) {
  struct Case {
    std::string bytes;
    std::uint32_t crc;
  };
  // CBF43926 is the customary check value of CRC-32 for these nine digits. A run of zero bytes
  // does not give 0, so skipped bytes would show; the empty file gives 0 because nothing is added
  // to the starting value.
  const Case cases[] = {
      {"", 0},
      {"123456789", 0xCBF43926},
      {std::string(1000000, 'a'), 0xDC25BFBC},
      {std::string(262144, '\0'), 0xE20EEA22},
      {testing::binaryBytes(600000), 0xD92FDC1D},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    tree_.write("c/IN/F.ZIP", c.bytes);
    EXPECT_EQ(c.crc, fileCrc32("F.ZIP"));
    // Where the host maps nothing of the file, it is read.
    host::ScopedHostFault refused(host::Call::mapForReading, 1, ENODEV);
    EXPECT_EQ(c.crc, fileCrc32("F.ZIP"));
  }
}

TEST_F(FileCheckTest, ArrivalUnderTheNameOrAsAMatchingSecondCopy) {
  // Only the bytes 123456789 meet this expectation: 12345678 fails by its length, 123456780 has
  // the right length and fails by its CRC-32.
  FileExpectation nine;
  ASSERT_EQ("", readExpectation(parseTicket("Size 9\r\nCrc CBF43926\r\n"), nine));
  struct Case {
    const char* reason;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    bool checking, holding;
    std::string source;
    std::string problem;
    Files left;
  };
  // An unchecked file passes even with 8 bytes, and is reported under the name asked for, not the
  // host's foo.zip. In the case with two copies, FOO.ZIP fails by length and .1 by CRC-32, so .22
  // is taken and the first problem is dropped. The last case has a suffix of four digits, one that
  // is no number, and one without its dot.
  const Case cases[] = {
      {"unchecked", {{"foo.zip", "12345678"}}, false, false, "FOO.ZIP", "", {"c/IN/foo.zip"}},
      {"missing", {}, false, false, "", "", {}},
      {"empty, deleted", {{"FOO.ZIP", ""}}, false, false, "", "", {}},
      {"empty, waits", {{"FOO.ZIP", ""}}, false, true, "", "", {"c/IN/FOO.ZIP"}},
      {"missing, waits", {}, true, true, "", "", {}},
      {"checked", {{"FOO.ZIP", "123456789"}}, true, false, "FOO.ZIP", "", {"c/IN/FOO.ZIP"}},
      {"mismatch",
       {{"FOO.ZIP", "123456780"}},
       true,
       false,
       "",
       "File CRC-32 differs from the ticket",
       {"c/IN/FOO.ZIP"}},
      {"second copy for a mismatch",
       {{"FOO.ZIP", "12345678"}, {"FOO.ZIP.1", "123456780"}, {"Foo.Zip.22", "123456789"}},
       true,
       false,
       "FOO.ZIP.22",
       "",
       {"c/IN/FOO.ZIP", "c/IN/FOO.ZIP.1", "c/IN/Foo.Zip.22"}},
      {"second copy for a missing file, waiting or not",
       {{"FOO.ZIP.999", "123456789"}},
       true,
       true,
       "FOO.ZIP.999",
       "",
       {"c/IN/FOO.ZIP.999"}},
      {"no second copy without checking",
       {{"FOO.ZIP.1", "123456789"}},
       false,
       false,
       "",
       "",
       {"c/IN/FOO.ZIP.1"}},
      {"not second copies",
       {{"FOO.ZIP.1000", "123456789"}, {"FOO.ZIP.X", "123456789"}, {"FOO.ZIP1", "123456789"}},
       true,
       false,
       "",
       "",
       {"c/IN/FOO.ZIP.1000", "c/IN/FOO.ZIP.X", "c/IN/FOO.ZIP1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // The directory is emptied first, because `left` is compared with its whole listing; only an
    // empty file that need not wait may vanish.
    for (const std::string& file : tree_.files("c/IN")) std::filesystem::remove(tree_.path(file));
    for (const auto& [name, bytes] : c.files) tree_.write("c/IN/" + name, bytes);
    const Arrival arrival = findArrival("FOO.ZIP", nine, c.checking, c.holding, ClaimedFiles{});
    EXPECT_EQ(c.source, arrival.source);
    EXPECT_EQ(c.problem, arrival.problem);
    EXPECT_EQ(c.left, tree_.files("c/IN"));
    if (c.source.empty()) continue;
    // Only the unchecked case delivers the 8-byte file; every other source had to match Size 9.
    EXPECT_EQ(static_cast<std::int64_t>(c.source == "FOO.ZIP" && !c.checking ? 8 : 9),
              arrival.length);
    EXPECT_EQ(arrival.length, arrival.checked.length);
  }
  // A file or a second copy that a ticket of the run took is not taken again.
  ClaimedFiles claimed;
  claimed.add("FOO.ZIP.999", "A.TIC");
  EXPECT_EQ("", findArrival("FOO.ZIP", nine, true, false, claimed).source);
  claimed.add("FOO.ZIP", "B.TIC");
  tree_.write("c/IN/FOO.ZIP", "123456789");
  // The bytes match the ticket, so the claim alone turns the file away: it is looked up before any
  // comparison.
  const Arrival taken = findArrival("FOO.ZIP", nine, true, false, claimed);
  EXPECT_EQ("", taken.source);
  EXPECT_EQ("File was taken by ticket B.TIC", taken.problem);
}

}  // namespace
}  // namespace qv
