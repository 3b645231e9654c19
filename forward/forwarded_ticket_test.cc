#include "forward/forwarded_ticket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

FtnAddress address(std::string_view text) {
  return parseFtnAddress(text).value();
}

std::vector<FtnAddress> addresses(std::initializer_list<std::string_view> texts) {
  std::vector<FtnAddress> list;
  for (std::string_view text : texts) list.push_back(address(text));
  return list;
}

TEST(PathLineTest, TheMomentInUtcWithTheDayOfTheMonthInTwoDigits) {
  EXPECT_EQ("Path 2:5020/2 1798102800 Thu Dec 24 09:00:00 2026 UTC",
            pathLine(address("2:5020/2"), 1798102800));
  EXPECT_EQ("Path 2:5020/2.1 1796374861 Fri Dec 04 09:01:01 2026 UTC",
            pathLine(address("2:5020/2.1"), 1796374861));
  EXPECT_EQ("Path 1:1/1 0 Thu Jan 01 00:00:00 1970 UTC", pathLine(address("1:1/1"), 0));
  EXPECT_EQ("Path 1:1/1 951825599 Tue Feb 29 11:59:59 2000 UTC",
            pathLine(address("1:1/1"), 951825599));
}

TEST(ForwardingLinksTest, NoneToTheSenderTheOriginOrAnySystemThatSawTheFile) {
  const std::vector<FtnAddress> area =
      addresses({"2:5020/1", "2:5020/3", "2:5020/3.1", "2:5020/4", "2:5020/5", "2:5020/6"});
  struct Case {
    std::string_view text;
    std::vector<FtnAddress> links;
  };
  const Case cases[] = {
      {"Area UTILS\r\nFrom 2:5020/1\r\nOrigin 2:5020/4\r\nSeenby 2:5020/5\r\n",
       addresses({"2:5020/3", "2:5020/3.1", "2:5020/6"})},
      // Keywords in any case, a tab after them, the sender's password after
      // its address, a domain, an address that does not read.
      {"AREA UTILS\nfrom\t2:5020/3@fidonet secret\norigin 2:5020/3.1.0\nSEENBY 2:5020/6.0\n"
       "Seenby 2:5020/1 \nSeenby nonsense\n",
       addresses({"2:5020/3.1", "2:5020/4", "2:5020/5"})},
      {"Area UTILS\rFrom 9:9/9\r", area},
      {"Seenby 2:5020/1\r\nSeenby 2:5020/3\r\nSeenby 2:5020/3.1\r\nSeenby 2:5020/4\r\n"
       "Seenby 2:5020/5\r\nSeenby 2:5020/6\r\n",
       {}},
      // A Seenby past the end of the text does not count.
      {"Area UTILS\r\n\x1ASeenby 2:5020/1\r\n", area},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(c.links, forwardingLinks(area, c.text));
  }
}

TEST(ForwardedTicketTest, ReceivedLinesPassOnAndTheForwardersLinesAreMadeAnew) {
  const RunContext context;
  ForwardFacts facts;
  facts.ownAddress = address("2:5020/2");
  facts.link = address("2:5020/3.1");
  facts.linkPassword = "Down1";
  facts.areaLinks = addresses({"2:5020/3.1", "2:5020/10", "2:5020/3"});
  facts.placedSize = 12345;
  facts.placedCrc = 0x0A1B2C3D;
  facts.unixTime = 1798102800;
  const std::string ownLines =
      "From 2:5020/2\r\n"
      "To 2:5020/3.1\r\n"
      "Created by Quorvane 1.03\r\n";
  const std::string ownPath = "Path 2:5020/2 1798102800 Thu Dec 24 09:00:00 2026 UTC\r\n";
  struct Case {
    const char* reason;
    std::string received;
    std::string forwarded;
  };
  const Case cases[] = {
      {"a full ticket from an uplink",
       "Area NODELIST\r\n"
       "Areadesc Nodelist segments\r\n"
       "Origin 2:5020/1\r\n"
       "From 2:5020/1\r\n"
       "To 2:5020/2\r\n"
       "File NODELIST.Z23\r\n"
       "Lfile nodelist.z23\r\n"
       "Desc  Nodelist of day 023  \r\n"
       "Ldesc line one\r\n"
       "Replaces NODELIST.Z*\r\n"
       "Size 4711\r\n"
       "Date 1798000000\r\n"
       "Crc 1a2b3c4d\r\n"
       "Magic NODELIST\r\n"
       "X-Writer Something 1.0\r\n"
       "Created by Other 2.1\r\n"
       "Path 2:5020/1 1798100000 Thu Dec 24 08:13:20 2026 UTC Other/Linux 2.1\r\n"
       "Seenby 2:5020/1\r\n"
       "Seenby 2:5020/3\r\n"
       "Pw UPLINKPW\r\n",
       "Area NODELIST\r\n"
       "Areadesc Nodelist segments\r\n"
       "Origin 2:5020/1\r\n"
       "File NODELIST.Z23\r\n"
       "Lfile nodelist.z23\r\n"
       "Desc  Nodelist of day 023  \r\n"
       "Ldesc line one\r\n"
       "Replaces NODELIST.Z*\r\n"
       "Size 4711\r\n"
       "Date 1798000000\r\n"
       "Crc 1a2b3c4d\r\n"
       "X-Writer Something 1.0\r\n" +
           ownLines + "Path 2:5020/1 1798100000 Thu Dec 24 08:13:20 2026 UTC Other/Linux 2.1\r\n" +
           ownPath +
           "Seenby 2:5020/1\r\n"
           "Seenby 2:5020/2\r\n"
           "Seenby 2:5020/3\r\n"
           "Seenby 2:5020/3.1\r\n"
           "Seenby 2:5020/10\r\n"
           "Pw Down1\r\n"},
      {"keywords in other cases and line ends of every kind; no Size or Crc",
       "AREA UTILS\nFILE TOOL.ZIP\rFROM 2:5020/1 UPLINKPW\r\nPATH 2:5020/1 1\n"
       "seenby 2:5020/1@fidonet\npw x\ncreated by y\nmagic z\nto 2:5020/2\n",
       "AREA UTILS\r\nFILE TOOL.ZIP\r\nSize 12345\r\nCrc 0A1B2C3D\r\n" + ownLines +
           "PATH 2:5020/1 1\r\n" + ownPath +
           "Seenby 2:5020/1\r\nSeenby 2:5020/2\r\nSeenby 2:5020/3\r\nSeenby 2:5020/3.1\r\n"
           "Seenby 2:5020/10\r\nPw Down1\r\n"},
      {"a hatched ticket: no Path, no Seenby; a Size and Crc without data are filled in",
       "Area UTILS\r\nFile TOOL.ZIP\r\nSize\r\nCrc \r\nOrigin 2:5020/2\r\n",
       "Area UTILS\r\nFile TOOL.ZIP\r\nOrigin 2:5020/2\r\nSize 12345\r\nCrc 0A1B2C3D\r\n" +
           ownLines + ownPath +
           "Seenby 2:5020/2\r\nSeenby 2:5020/3\r\nSeenby 2:5020/3.1\r\nSeenby 2:5020/10\r\n"
           "Pw Down1\r\n"},
      {"a Seenby that does not read stays, after the ordered ones; one past Ctrl-Z is no line",
       "Area UTILS\r\nSize 1\r\nCrc 1\r\nSeenby 2:5020/10.0\r\nSeenby 292/854\r\n"
       "Seenby 2:5020/2\r\n\x1ASeenby 9:9/9\r\n",
       "Area UTILS\r\nSize 1\r\nCrc 1\r\n" + ownLines + ownPath +
           "Seenby 2:5020/2\r\nSeenby 2:5020/3\r\nSeenby 2:5020/3.1\r\nSeenby 2:5020/10\r\n"
           "Seenby 292/854\r\nPw Down1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(c.forwarded, composeForwardedTicket(context, c.received, facts));
  }
}

}  // namespace
}  // namespace qv
