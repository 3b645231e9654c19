/*
 * Checks how a ticket's text becomes fields, which readings are refused and in what words, and how
 * ticket files and received files are told apart on disk. The parsing tests hand strings straight
 * to parseTicket, and its reading on to ticketProblem, so they need no fixture. The later tests
 * share one that makes an inbound directory current: they fill the tree by host paths and then ask
 * by DOS names. Problem texts are compared whole, so rewording one fails here.
 */
#include "tic/ticket.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/primitives.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

// Only the field values are compared here. The hasArea and hasFile flags show in the next test,
// through the problem texts that depend on them.
TEST(ParseTicketTest, FieldsAsTheKeywordLinesGiveThem) {
  struct Case {
    const char* reason;
    std::string text;
    // Filled by position in the order Ticket declares its members: area, file, desc, from,
    // password, size, crc, replaces. Reordering the struct would silently shift the expected
    // values, as all eight are strings.
    Ticket expected;
  };
  const std::string desc80(80, 'd');
  // In "Desc  x " the first blank is the separator, so the value is " x " with both its blanks. In
  // "c\n\rFile" the LF and the CR end a line each, since only CR LF counts as one end; the empty
  // line between them has no separator and is passed over. Some literals are split after a
  // hexadecimal escape because a following A, D or F would be read as another digit of it.
  const Case cases[] = {
      {"a plain ticket, other keywords ignored",
       "Area NET_UTIL\r\nOrigin 1:2/3\r\nFile foo.zip\r\nDesc A Tool\r\nCrc 1234\r\n",
       {"NET_UTIL", "FOO.ZIP", "A Tool", "", "", "", "1234", ""}},
      {"area cut to 8 and upper-cased, code-page-437 letters too",
       "Area longtag_12\r\nFile x\x84.zip\r\n",
       {"LONGTAG_", "X\x8E.ZIP", "", "", "", "", "", ""}},
      {"desc cut to 70, its case kept",
       "Desc " + desc80 + "\r\n",
       {"", "", std::string(70, 'd'), "", "", "", "", ""}},
      {"area and file trimmed of blanks and tabs, desc kept after its separator",
       "Area  NET\t\r\nFile \tA.ZIP \r\nDesc  x \r\n",
       {"NET", "A.ZIP", " x ", "", "", "", "", ""}},
      {"area trimmed before it is cut to 8",
       "Area   LONGTAG_12 \r\n",
       {"LONGTAG_", "", "", "", "", "", "", ""}},
      {"the last line of a kind wins",
       "Desc first\r\nArea ONE\r\nDesc second\r\nArea TWO\r\n",
       {"TWO", "", "second", "", "", "", "", ""}},
      {"keywords in any case, ended by a blank or a tab",
       "AREA NET\r\nfile x.zip\r\nDeSc\tA tool\r\nfROM\t1:2/3\r\nPW\tpass\r\n",
       {"NET", "X.ZIP", "A tool", "1:2/3", "pass", "", "", ""}},
      {"a repeat in another spelling is a repeat of the keyword",
       "Crc 1111\r\nCRC 2222\r\nArea ONE\r\narea two\r\n",
       {"TWO", "", "", "", "", "", "2222", ""}},
      {"a keyword needs its separator, and longer words are other keywords",
       "Area\r\nAreadesc NET\r\nDescription y\r\nFilename A.ZIP\r\n",
       {"", "", "", "", "", "", "", ""}},
      {"sender and password trimmed",
       "From  1:234/5 \r\nPw  Secret \r\n",
       {"", "", "", "1:234/5", "Secret", "", "", ""}},
      {"CR alone and LF alone end a line, so no field holds a line end",
       "Area A\rFile B.ZIP\nDesc c\n\rFile C.ZIP\n",
       {"A", "C.ZIP", "c", "", "", "", "", ""}},
      {"a byte-order mark in front is passed over",
       "\xEF\xBB\xBF"
       "Area A\nFile B.ZIP\n",
       {"A", "B.ZIP", "", "", "", "", "", ""}},
      {"a last line without its end",
       "Area A\r\nFile B.ZIP",
       {"A", "B.ZIP", "", "", "", "", "", ""}},
      {"size, crc and replaces trimmed, replaces upper-cased",
       "Size  1234 \r\nCrc 0a1B\t\r\nReplaces  foo*.zip \r\n",
       {"", "", "", "", "", "1234", "0a1B", "FOO*.ZIP"}},
      {"Ctrl-Z ends the text",
       "Area A\r\n\x1A"
       "File B.ZIP\r\n",
       {"A", "", "", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const TicketReading reading = parseTicket(c.text);
    EXPECT_EQ(c.expected.area, reading.ticket.area);
    EXPECT_EQ(c.expected.file, reading.ticket.file);
    EXPECT_EQ(c.expected.desc, reading.ticket.desc);
    EXPECT_EQ(c.expected.from, reading.ticket.from);
    EXPECT_EQ(c.expected.password, reading.ticket.password);
    EXPECT_EQ(c.expected.size, reading.ticket.size);
    EXPECT_EQ(c.expected.crc, reading.ticket.crc);
    EXPECT_EQ(c.expected.replaces, reading.ticket.replaces);
  }
}

TEST(ParseTicketTest, ProblemsThatSetATicketAside) {
  // The keyword is one the reader ignores, yet the line still counts: its length, 7 + 32750 bytes,
  // is checked before its keyword is looked at.
  const std::string longLine = "Seenby " + std::string(kMaxTextLength, '1');
  struct Case {
    std::string text;
    std::string problem;
  };
  // The first failing check decides the text, so an empty ticket reports the missing Area line and
  // not the missing File line. "Area " with its separator sets hasArea and fails later on the
  // empty tag, while "Area" alone is no keyword line at all. The bundle rows vary one part at a
  // time: 1234ABCG has a letter that is no hexadecimal digit, 1234ABC is one character short, and
  // MO_ ends in neither digit nor letter.
  const Case cases[] = {
      {"Area NET\r\nFile A.ZIP\r\n", ""},
      {"Area NET\r\nFile A.ZIP\r\n" + longLine + "\r\n", "a line longer than 32750 bytes"},
      {"File A.ZIP\r\n", "no Area line"},
      {"Area NET\r\nDesc no file\r\n", "no File line"},
      {"", "no Area line"},
      {"Area NET\r\nFile \r\n", "File is not a plain DOS file name"},
      {"Area NET\r\nFile ..\\..\\CONFIG.SYS\r\n", "File is not a plain DOS file name"},
      {"Area NET\r\nFile *.*\r\n", "File is not a plain DOS file name"},
      {"Area NET\r\nFile LONGFILENAME.ZIP\r\n", "File is not a plain DOS file name"},
      {"Area \r\nFile A.ZIP\r\n", "Area cannot make a file name"},
      {"Area  NET\r\nFile A.ZIP\r\n", ""},
      {"Area\r\nFile A.ZIP\r\n", "no Area line"},
      {"area NET\r\nFILE A.ZIP\r\n", ""},
      {"Area \t\r\nFile A.ZIP\r\n", "Area cannot make a file name"},
      {"Area NET\r\nFile A.ZIP \r\n", ""},
      {"Area NET\r\nFile A .ZIP\r\n", "File is not a plain DOS file name"},
      {"Area N.T\r\nFile A.ZIP\r\n", "Area cannot make a file name"},
      {"Area ..\\X\r\nFile A.ZIP\r\n", "Area cannot make a file name"},
      {"Area NUL\r\nFile A.ZIP\r\n", "Area cannot make a file name"},
      // Names the run gives tickets in the inbound directory; its work files
      // lie elsewhere, so their names are ordinary ones.
      {"Area NET\r\nFile OLD.QVN\r\n", "File has a name the run uses for its own files"},
      {"Area NET\r\nFile X.TIC\r\n", "File has a name the run uses for its own files"},
      {"Area NET\r\nFile X.BAD\r\n", "File has a name the run uses for its own files"},
      {"Area NET\r\nFile X.B07\r\n", "File has a name the run uses for its own files"},
      {"Area NET\r\nFile QUORVANE.MOV\r\n", ""},
      {"Area NET\r\nFile TEMP.MSG\r\n", ""},
      {"Area NET\r\nFile NEWS.BBS\r\n", ""},
      {"Area NET\r\nFile DOORS.REP\r\n", ""},
      // The mail tosser's packets and bundles; names like them are files.
      {"Area NET\r\nFile 0000FFFF.PKT\r\n", "File is a mail packet"},
      {"Area NET\r\nFile X.PKT\r\n", "File is a mail packet"},
      {"Area NET\r\nFile 00A1b2FF.MO0\r\n", "File is a mail packet"},
      {"Area NET\r\nFile 1234ABCD.SUZ\r\n", "File is a mail packet"},
      {"Area NET\r\nFile 1234ABCD.FR9\r\n", "File is a mail packet"},
      {"Area NET\r\nFile DEMO.MOD\r\n", ""},
      {"Area NET\r\nFile GAME.SAV\r\n", ""},
      {"Area NET\r\nFile 1234ABCG.MO0\r\n", ""},
      {"Area NET\r\nFile 1234ABC.MO0\r\n", ""},
      {"Area NET\r\nFile 1234ABCD.MO\r\n", ""},
      {"Area NET\r\nFile 1234ABCD.MO_\r\n", ""},
      {"Area NET\r\nFile X.BAT\r\n", ""},
      {"Area NET\r\nFile QUORVAN.ZIP\r\n", ""},
  };
  for (const Case& c : cases) {
    // The row's text names it, cut to 60 bytes so that the overlong line does not flood the
    // output; PrintToString shows its CR, LF and tab as escapes.
    SCOPED_TRACE(::testing::PrintToString(c.text.substr(0, 60)));
    EXPECT_EQ(c.problem, ticketProblem(parseTicket(c.text)));
  }
  // Without the flag this empty reading would give "no Area line", so the size must be checked
  // before the fields. The number is 1024 * 1024.
  TicketReading tooLarge;
  tooLarge.fileTooLarge = true;
  EXPECT_EQ("larger than 1048576 bytes", ticketProblem(tooLarge));
}

TEST(PlainDosNameTest, AreaTagsThatNameAList) {
  EXPECT_TRUE(canNameAreaList("NET_UTIL"));
  EXPECT_TRUE(canNameAreaList("A"));
  // The list name would be ".BBS", with nothing before the dot.
  EXPECT_FALSE(canNameAreaList(""));
  EXPECT_FALSE(canNameAreaList("NET UTIL"));
  EXPECT_FALSE(canNameAreaList("NET.UTIL"));
  EXPECT_FALSE(canNameAreaList("C:X"));
  // Nine characters, one more than a DOS base name holds.
  EXPECT_FALSE(canNameAreaList("123456789"));
  EXPECT_FALSE(canNameAreaList("PRN"));
}

TEST(TicketNamesTest, WorkAndAsideNames) {
  EXPECT_EQ("ABC.QVN", renamedTicket("ABC.TIC", ".QVN"));
  // The last four of twelve characters go, which leaves the eight of the base name.
  EXPECT_EQ("QV000001.BAD", renamedTicket("QV000001.TIC", ".BAD"));
  EXPECT_EQ(" (1234 bytes)", sizeNoteOf(1234));
  // Beyond what 32 bits hold, so a narrower length type would show here.
  EXPECT_EQ(" (3000000000 bytes)", sizeNoteOf(3000000000));
}

// Gives each test an empty C:\IN as the current directory, because readTicket and
// receivedFileProblem take bare file names.
class ReadTicketTest : public testing::PlatformTest {
 protected:
  void SetUp() override {
    testing::PlatformTest::SetUp();
    tree_.makeDirectory("c/IN");
    changeDirectory("C:\\IN");
  }
};

TEST_F(ReadTicketTest, ReadsTheFileOnlyAndLeavesItAsItIs) {
  const std::string text =
      "Area net\r\nFile a.zip\r\nDesc Tool\r\n\x1A"
      "Desc hidden\r\n";
  // Written in small letters and opened as A.TIC below: the name is found whatever its case on the
  // host.
  tree_.write("c/IN/a.tic", text);
  const TicketReading reading = readTicket("A.TIC");
  EXPECT_EQ("NET", reading.ticket.area);
  EXPECT_EQ("A.ZIP", reading.ticket.file);
  // If the Ctrl-Z did not end the text, the later Desc line would win and this would be "hidden".
  EXPECT_EQ("Tool", reading.ticket.desc);
  EXPECT_EQ(text, tree_.read("c/IN/a.tic"));
}

TEST_F(ReadTicketTest, ALargeTicketIsNotRead) {
  // The two lines take 10 + 12 = 22 bytes, so this file is 22 bytes over the limit.
  tree_.write("c/IN/BIG.TIC", "Area NET\r\nFile A.ZIP\r\n" + std::string(kMaxTicketBytes, ' '));
  EXPECT_TRUE(readTicket("BIG.TIC").fileTooLarge);
  // Exactly kMaxTicketBytes long: the limit itself is still read, and only a greater length is
  // refused.
  tree_.write("c/IN/FITS.TIC",
              "Area NET\r\nFile A.ZIP\r\n" + std::string(kMaxTicketBytes - 22, ' '));
  const TicketReading fits = readTicket("FITS.TIC");
  EXPECT_FALSE(fits.fileTooLarge);
  EXPECT_TRUE(fits.lineTooLong);  // its last line is long, but the file was read
}

// In the area's directory the names of its lists and of the copy clash; the
// directories are compared on the host.
TEST_F(ReadTicketTest, NamesThatClashInTheTargetDirectory) {
  tree_.makeDirectory("c/FILES/A");
  tree_.makeDirectory("c/FILES/B");
  AreaTable areas;
  // The third area reaches A's directory by way of B and in small letters. Its text differs from
  // the first area's even when upper-cased, so only the host comparison can find the two equal.
  for (AreaEntry area : {AreaEntry{"NET_A", "A", "C:\\FILES\\A\\", "1"},
                         AreaEntry{"NET_B", "B", "C:\\FILES\\B\\", "2"},
                         AreaEntry{"SAME_A", "A2", "c:\\files\\b\\..\\a\\", "3"}})
    areas.add(area);
  // `area` must be one of the tags added above, since the result of find is dereferenced at once.
  // placementClash takes the directory from that entry, and of the ticket it reads the file name
  // alone.
  auto clash = [&](const char* area, const char* file) {
    Ticket ticket;
    ticket.area = area;
    ticket.file = file;
    return placementClash(ticket, *areas.find(area), areas);
  };
  const std::string own = "File has a name the run uses for its own files";
  EXPECT_EQ(own, clash("NET_A", "NET_A.BBS"));
  // Another area's list clashes too when both areas share a directory.
  EXPECT_EQ(own, clash("NET_A", "SAME_A.BBS"));
  // The copy's name is refused in every area, before any list name is compared.
  EXPECT_EQ(own, clash("NET_B", "QUORVANE.CPY"));
  // A list of NET_B lies in the other directory, so here the name is free.
  EXPECT_EQ("", clash("NET_A", "NET_B.BBS"));
  EXPECT_EQ("", clash("NET_B", "NET_A.BBS"));
  // Ends as a list does, but no area has the tag NEWS.
  EXPECT_EQ("", clash("NET_A", "NEWS.BBS"));
}

TEST_F(ReadTicketTest, OnlyARegularFileOfItsOwnIsReceived) {
  // Lies outside the inbound directory, so the links below would lead a reader out of it.
  tree_.write("outside/SECRET", "secret");
  const std::string secret = tree_.path("outside/SECRET");
  tree_.write("c/IN/PLAIN.ZIP", "plain");
  ASSERT_EQ(0, ::symlink(secret.c_str(), tree_.path("c/IN/LINK.ZIP").c_str()));
  // A hard link is an ordinary file by type; only its link count, now two, gives it away.
  ASSERT_EQ(0, ::link(secret.c_str(), tree_.path("c/IN/HARD.ZIP").c_str()));
  ASSERT_EQ(0, ::mkfifo(tree_.path("c/IN/FIFO.ZIP").c_str(), 0600));
  tree_.makeDirectory("c/IN/DIR.ZIP");
  EXPECT_EQ("", receivedFileProblem("PLAIN.ZIP"));
  // A file that is not there is no problem to this check; it refuses only entries of the wrong
  // kind.
  EXPECT_EQ("", receivedFileProblem("MISSING.ZIP"));
  EXPECT_EQ("File is a symbolic link", receivedFileProblem("LINK.ZIP"));
  EXPECT_EQ("File has more than one link", receivedFileProblem("HARD.ZIP"));
  EXPECT_EQ("File is a FIFO", receivedFileProblem("FIFO.ZIP"));
  EXPECT_EQ("File names a directory", receivedFileProblem("DIR.ZIP"));
  // A ticket is read only when it is a plain file, too.
  ASSERT_EQ(0, ::symlink(secret.c_str(), tree_.path("c/IN/LINK.TIC").c_str()));
  // readTicket catches nothing, so the error from opening the link reaches the caller instead of a
  // reading with a flag set.
  EXPECT_DOS_ERROR(readTicket("LINK.TIC"), 75);
}

}  // namespace
}  // namespace qv
