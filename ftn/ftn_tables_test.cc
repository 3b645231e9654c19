/*
 * Checks address parsing, the two tables and the forwarding settings on texts held in memory, then
 * the reading of the table files through a directory tree made for the test. Lists of problems are
 * compared whole, so a change in wording, order or line number fails a test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/exit_status.h"
#include "ftn/address.h"
#include "ftn/forward_table.h"
#include "ftn/ftn_settings.h"
#include "ftn/link_table.h"
#include "ftn/table_problems.h"
#include "testing/program_run.h"
#include "testing/run_step.h"

namespace qv {
namespace {

using Lines = std::vector<std::string>;

// For texts that must parse: value() throws on an empty optional, which fails the test instead of
// comparing a made-up address.
FtnAddress address(std::string_view text) {
  return parseFtnAddress(text).value();
}

// Each text is parsed and written back, so one table covers both directions: "002:05020/0003"
// loses its zeros, and a domain or a zero point is gone from the result.
TEST(FtnAddressTest, ReadsEveryFormAndComparesAsNumbers) {
  struct Case {
    std::string_view text;
    std::string written;  // empty: does not parse
  };
  const Case cases[] = {
      {"2:5020/3", "2:5020/3"},
      {"2:5020/3.0", "2:5020/3"},
      {"2:5020/3@fidonet", "2:5020/3"},
      {"2:5020/3.7@fido-net_2", "2:5020/3.7"},
      {"65535:65535/65535.65535", "65535:65535/65535.65535"},
      {"2:0/0", "2:0/0"},
      {"002:05020/0003", "2:5020/3"},
      {"0:5020/3", ""},   // no zone 0
      {"2:65536/3", ""},  // beyond a 16-bit word
      {"5020/3", ""},     // no zone
      {"2:5020", ""},     // no node
      {"2:5020/3.", ""},  // no point after the dot
      {"2:5020/3.1.2", ""},
      {"2:5020/3@", ""},  // no domain after the at
      {"2:5020/3@fido.net", ""},
      {"2:5020/ 3", ""},
      {" 2:5020/3", ""},
      {"2:-1/3", ""},
      {"fidonet#2:5020/3", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    // Names the failing text in quotes, which keeps the leading blank of " 2:5020/3" visible.
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    const std::optional<FtnAddress> read = parseFtnAddress(c.text);
    EXPECT_EQ(c.written, read ? ftnAddressText(*read) : "");
  }
  EXPECT_EQ(address("2:5020/3"), address("2:5020/3.0@fidonet"));
  // Zone, net, node, point: numbers, not texts.
  EXPECT_LT(address("2:5020/3"), address("2:5020/3.1"));
  // The node decides before the point is looked at: 3 is less than 10, whatever the point. As
  // texts the order would be the reverse, "3" coming after "1"; the next line does the same for
  // net 999 and 5020.
  EXPECT_LT(address("2:5020/3.9"), address("2:5020/10"));
  EXPECT_LT(address("2:999/1"), address("2:5020/1"));
  EXPECT_LT(address("2:5020/1"), address("3:1/1"));
}

TEST(LinkTableTest, ReadsLinksAndNamesEveryBadLine) {
  const LinkTableReading reading = parseLinkTable({
      "; links of the board",
      "2:5020/3   Secret1\tcrash",
      "",
      "2:5020/3.1@fidonet pw2 HOLD",
      "2:5020/4 pw3",
      "2:5020/5 pw4 normal extra",
      "   ",
      "2:5020 pw5 normal",
      "2:5020/6 pw6 fast",
      "2:5020/3.0 pw7 direct",
      " ;2:5020/8 pw8 normal",
      "3:1/1 pw9 Immediate",
  });
  EXPECT_TRUE(reading.table.present);
  EXPECT_EQ(
      (Lines{"QUORVANE.LNK line 5: not three words (address password flavour)",
             "QUORVANE.LNK line 6: not three words (address password flavour)",
             "QUORVANE.LNK line 7: not three words (address password flavour)",
             "QUORVANE.LNK line 8: bad address 2:5020", "QUORVANE.LNK line 9: unknown flavour fast",
             "QUORVANE.LNK line 10: address 2:5020/3.0 twice",
             "QUORVANE.LNK line 11: bad address ;2:5020/8"}),  // indented: no comment
      reading.problems);
  ASSERT_EQ(3u, reading.table.links.size());
  const Link* first = reading.table.find(address("2:5020/3@fidonet"));
  ASSERT_NE(nullptr, first);
  EXPECT_EQ("Secret1", first->password);
  EXPECT_EQ(Flavour::crash, first->flavour);
  EXPECT_EQ(Flavour::hold, reading.table.find(address("2:5020/3.1"))->flavour);
  EXPECT_EQ(Flavour::immediate, reading.table.find(address("3:1/1"))->flavour);
  EXPECT_EQ(nullptr, reading.table.find(address("2:5020/4")));
  // Letter case is ignored in passwords, but the whole must match: a beginning of it or an empty
  // text is refused.
  EXPECT_TRUE(passwordMatches(*first, "SECRET1"));
  EXPECT_TRUE(passwordMatches(*first, "secret1"));
  EXPECT_FALSE(passwordMatches(*first, "Secret"));
  EXPECT_FALSE(passwordMatches(*first, ""));
}

TEST(ForwardTableTest, ReadsAreasAndNamesEveryBadLine) {
  const LinkTable links = parseLinkTable({"2:5020/3 a normal", "2:5020/3.1 b hold"}).table;
  AreaTable areas;
  // The tags "MISSING" and "nodelist" are left out on purpose, as the lines below use them for an
  // unknown area and for one that differs only in letter case.
  for (const char* tag : {"NODELIST", "UTILS", "GAMES", "NEWS"})
    areas.add(AreaEntry{tag, "D", "C:\\FILES\\", "1"});
  const ForwardTableReading reading = parseForwardTable(
      {
          "NODELIST 2:5020/3 2:5020/3.1@fidonet",
          "; GAMES 2:5020/3",
          "UTILS\t2:5020/3.1",
          "nodelist 2:5020/3",
          "NODELIST 2:5020/3",
          "MISSING 2:5020/3",
          "GAMES",
          "NEWS 2:5020/3 2:5020/9 2:5020 2:5020/3.0",
          "   ",
      },
      links, areas);
  EXPECT_EQ(
      (Lines{"QUORVANE.FWD line 4: area nodelist not in QUORVANE.BBS",
             "QUORVANE.FWD line 5: area NODELIST twice",
             "QUORVANE.FWD line 6: area MISSING not in QUORVANE.BBS",
             "QUORVANE.FWD line 7: area GAMES has no link",
             "QUORVANE.FWD line 8: 2:5020/9 not in QUORVANE.LNK",
             "QUORVANE.FWD line 8: bad address 2:5020",
             "QUORVANE.FWD line 8: address 2:5020/3.0 twice", "QUORVANE.FWD line 9: no area tag"}),
      reading.problems);
  ASSERT_EQ(2u, reading.table.areas.size());
  const ForwardArea* nodelist = reading.table.find("NODELIST");
  ASSERT_NE(nullptr, nodelist);
  // The links keep the order of the line, and the domain of the second is gone.
  EXPECT_EQ((std::vector<FtnAddress>{address("2:5020/3"), address("2:5020/3.1")}), nodelist->links);
  EXPECT_EQ((std::vector<FtnAddress>{address("2:5020/3.1")}), reading.table.find("UTILS")->links);
  // The first address of NEWS is a valid link, yet the other faults on the line keep the whole
  // area out.
  EXPECT_EQ(nullptr, reading.table.find("NEWS"));
}

// Each improper case also expects an empty ticout, which shows that a refusal leaves `judged` as
// it was.
TEST(FtnSettingsTest, JudgesTheTextsInKeyOrder) {
  struct Case {
    std::string_view address, outbound, ticout;
    bool linkTable;
    std::string improper;
    std::string judgedTicout;
  };
  // The rows run from missing settings to malformed ones. "2:5020" is refused even without a link
  // table, "OUTBOUND9" has nine characters where a DOS name takes eight, and an outbound set
  // without TICOUT gives its TICS subdirectory.
  const Case cases[] = {
      {"", "", "", false, "", ""},  // a board that only receives
      {"", "", "", true, "ADDRESS", ""},
      {"2:5020/2", "", "", true, "OUTBOUND", ""},
      {" 2:5020/2 ", "c:\\ftn\\outb\\", "", true, "", "C:\\FTN\\OUTB\\TICS"},
      {"2:5020/2", "C:\\FTN\\OUTB", "D:\\TICOUT\\", true, "", "D:\\TICOUT"},
      {"2:5020", "C:\\FTN\\OUTB", "", false, "ADDRESS", ""},
      {"2:5020/2", "C:\\FTN\\OUTB.001", "", true, "OUTBOUND", ""},  // zones' names clash
      {"2:5020/2", "C:\\", "", true, "OUTBOUND", ""},
      {"2:5020/2", "FTN\\OUTB", "", true, "OUTBOUND", ""},
      {"2:5020/2", "C:\\FTN\\\\OUTB", "", true, "OUTBOUND", ""},
      {"2:5020/2", "C:\\FTN\\OUTBOUND9", "", true, "OUTBOUND", ""},
      {"2:5020/2", "C:\\FTN\\OUTB", "TICS", true, "TICOUT", ""},
      {"2:5020/2", "C:\\FTN\\OUTB", "C:\\A*\\", true, "TICOUT", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.address) + "|" + std::string(c.outbound) +
                                          "|" + std::string(c.ticout)));
    // Fresh for each case, so that no result of an earlier row can pass for this one's.
    FtnSettings judged;
    EXPECT_EQ(c.improper, improperFtnSetting(c.address, c.outbound, c.ticout, c.linkTable, judged));
    EXPECT_EQ(c.judgedTicout, judged.ticout);
  }
  FtnSettings judged;
  // Lower case goes in and capitals come out; the domain is accepted but not kept.
  ASSERT_EQ("", improperFtnSetting("2:5020/2@fidonet", "c:\\ftn\\outb", "", true, judged));
  EXPECT_EQ(address("2:5020/2"), judged.address.value());
  EXPECT_EQ("C:\\FTN\\OUTB", judged.outbound);
}

// The base class supplies the run context and the file tree; "c/" in the tree is where the tables
// are looked for.
class FtnTableFileTest : public testing::RunStepTest {};

TEST_F(FtnTableFileTest, TablesAreReadFromTheStartDirectoryWhenThere) {
  EXPECT_FALSE(readLinkTable(context_).table.present);
  // Looking for a missing table must not create it.
  EXPECT_FALSE(tree_.exists("c/QUORVANE.LNK"));
  // Covers a file name in lower case, a byte order mark before the first address and CR LF line
  // ends at once; none of them may spoil the first line.
  tree_.write("c/quorvane.lnk",
              "\xEF\xBB\xBF"
              "2:5020/3 pw normal\r\n2:5020/4 pw\r\n");
  const LinkTableReading links = readLinkTable(context_);
  EXPECT_TRUE(links.table.present);
  // The bad second line costs only itself: the first link stays in the table beside the reported
  // problem.
  EXPECT_EQ(1u, links.table.links.size());
  EXPECT_EQ((Lines{"QUORVANE.LNK line 2: not three words (address password flavour)"}),
            links.problems);

  AreaTable areas;
  areas.add(AreaEntry{"UTILS", "D", "C:\\FILES\\", "1"});
  EXPECT_FALSE(readForwardTable(context_, links.table, areas).table.present);
  tree_.write("c/QUORVANE.FWD", "UTILS 2:5020/3\r\n");
  // The area is accepted only because 2:5020/3 was read from the link file above and UTILS is in
  // the area table.
  EXPECT_EQ(1u, readForwardTable(context_, links.table, areas).table.areas.size());
}

TEST_F(FtnTableFileTest, ProblemsEndStartUpWithEveryOneListed) {
  // Removes any earlier report, so that the comparison below sees the text of this one alone.
  std::filesystem::remove(tree_.path("c/QUORVANE.ERR"));
  // Reporting ends the run and does not return, so the call is wrapped to catch its exit status.
  EXPECT_EQ(kProblemReported, testing::endStatusOf([&] {
              reportTableProblems(context_, {"QUORVANE.LNK line 2: bad address 2:5020",
                                             "QUORVANE.FWD line 1: area X twice"});
            }));
  // One stamp serves the whole report; the second problem starts with a blank in its place.
  EXPECT_EQ(testing::dosText(testing::kStamp + "QUORVANE.LNK line 2: bad address 2:5020\n" +
                             " QUORVANE.FWD line 1: area X twice\n"),
            tree_.read("c/QUORVANE.ERR"));
}

}  // namespace
}  // namespace qv
