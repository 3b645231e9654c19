/*
 * Tests where a link's files lie, how flow lines are appended under the busy flag, and how
 * outgoing tickets get their names. The fixture lays drive C: over a temporary tree, sends through
 * appendFlowLines, and the tests then compare the files left in that tree. Busy flags name real
 * processes: an ended child, the test itself or its parent.
 */
#include "ftn/outbound.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "ftn/outgoing_tickets.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

// An address that does not parse makes value() throw, so a mistyped one fails the test.
FtnAddress address(std::string_view text) {
  return parseFtnAddress(text).value();
}

TEST(OutboundPlaceTest, NamesAreTheMailProgramsInSmallLetters) {
  struct Case {
    std::string_view link;
    std::string zoneSuffix, pointDirectory, baseName;
  };
  // With own zone 2, net 5020 is 139c in hex and node 3 is 0003. Zone 4095 is the last to fit
  // three digits (fff); 4096 needs four (1000).
  const Case cases[] = {
      {"2:5020/3", "", "", "139c0003"},
      {"2:104/36", "", "", "00680024"},
      {"2:65535/65535", "", "", "ffffffff"},
      {"2:5020/3.1", "", "139c0003.pnt", "00000001"},
      {"2:5020/3.65535", "", "139c0003.pnt", "0000ffff"},
      {"3:1/1", ".003", "", "00010001"},
      {"1:1/1.2", ".001", "00010001.pnt", "00000002"},
      {"4095:1/1", ".fff", "", "00010001"},
      {"4096:1/1", ".1000", "", "00010001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.link));
    const OutboundPlace place = outboundPlace(address(c.link), 2);
    EXPECT_EQ(c.zoneSuffix, place.zoneSuffix);
    EXPECT_EQ(c.pointDirectory, place.pointDirectory);
    EXPECT_EQ(c.baseName, place.baseName);
  }
  EXPECT_EQ(".flo", flowExtension(Flavour::normal));
  EXPECT_EQ(".hlo", flowExtension(Flavour::hold));
  EXPECT_EQ(".clo", flowExtension(Flavour::crash));
  EXPECT_EQ(".dlo", flowExtension(Flavour::direct));
  EXPECT_EQ(".ilo", flowExtension(Flavour::immediate));
}

class FlowLinesTest : public testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    tree_.makeDirectory("c/ftn/outb");
    outbound_ = foreignDirectory("C:\\FTN\\OUTB");
  }
  // Each call sets the budget anew, and what is left stays in budget_ for the test to look at.
  // With the default of 0 a flag held by a live process ends the send without a wait.
  FlowSend send(std::string_view link, Flavour flavour, int budgetMilliseconds = 0) {
    budget_.millisecondsLeft = budgetMilliseconds;
    return appendFlowLines(outbound_, 2, Link{address(link), "pw", flavour}, "/srv/files/A.ZIP",
                           "/srv/ticout/AB000001.TIC", budget_);
  }
  // The id of a process that has ended.
  static long endedProcessId() {
    // The child must be waited for: until then it stays a zombie and its id still names a process.
    // It leaves by _exit, which runs none of the exit handlers inherited from the test.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
  }
  ForeignDirectory outbound_;
  BusyBudget budget_;
};

constexpr std::string_view kLines = "/srv/files/A.ZIP\r\n^/srv/ticout/AB000001.TIC\r\n";

TEST_F(FlowLinesTest, LinesGoToTheFlavoursFlowFileAndNoFlagStays) {
  EXPECT_TRUE(send("2:5020/3", Flavour::normal).sent);
  EXPECT_TRUE(send("2:5020/3", Flavour::normal).sent);
  EXPECT_TRUE(send("2:5020/3.1", Flavour::hold).sent);
  EXPECT_TRUE(send("3:1/1", Flavour::crash).sent);
  EXPECT_EQ(std::string(kLines) + std::string(kLines), tree_.read("c/ftn/outb/139c0003.flo"));
  EXPECT_EQ(kLines, tree_.read("c/ftn/outb/139c0003.pnt/00000001.hlo"));
  EXPECT_EQ(kLines, tree_.read("c/ftn/outb.003/00010001.clo"));
  // The whole listing is compared, so a .bsy file left by any of the four sends would fail here.
  EXPECT_EQ((std::vector<std::string>{"c/ftn/outb.003/00010001.clo", "c/ftn/outb/139c0003.flo",
                                      "c/ftn/outb/139c0003.pnt/00000001.hlo"}),
            tree_.files("c/ftn"));
}

TEST_F(FlowLinesTest, AFlowFileInCapitalsIsAppendedTo) {
  // The existing name must be found and kept, or the link would end up with two flow files
  // differing only in case.
  tree_.write("c/ftn/outb/139C0003.FLO", "~/srv/files/OLD.ZIP\r\n");
  EXPECT_TRUE(send("2:5020/3", Flavour::normal).sent);
  EXPECT_EQ("~/srv/files/OLD.ZIP\r\n" + std::string(kLines), tree_.read("c/ftn/outb/139C0003.FLO"));
  EXPECT_FALSE(tree_.exists("c/ftn/outb/139c0003.flo"));
}

TEST_F(FlowLinesTest, AFlagOfAnEndedProcessOrOfThisOneIsStaleAndRemoved) {
  for (const long holder : {endedProcessId(), ownProcessId()}) {
    SCOPED_TRACE(holder);
    // The first round leaves a flow file that would double the lines in the second. On the first
    // round there is nothing to remove, which is no error.
    std::filesystem::remove(tree_.path("c/ftn/outb/139c0003.flo"));
    // The flag is in capitals while the send makes its own in small letters, so this also shows
    // that the lookup ignores case.
    tree_.write("c/ftn/outb/139C0003.BSY", std::to_string(holder) + "\n");
    const FlowSend done = send("2:5020/3", Flavour::normal);
    EXPECT_TRUE(done.sent);
    EXPECT_EQ((std::vector<std::string>{"C:\\FTN\\OUTB\\139C0003.BSY"}), done.staleFlagsRemoved);
    EXPECT_EQ(kLines, tree_.read("c/ftn/outb/139c0003.flo"));
    EXPECT_EQ((std::vector<std::string>{"c/ftn/outb/139c0003.flo"}), tree_.files("c/ftn"));
  }
}

TEST_F(FlowLinesTest, AFlagOfALiveProcessKeepsTheSendOnceTheBudgetIsSpent) {
  // The parent of the test is alive; a flag without an id may be one whose
  // maker has not written it yet.
  for (const std::string& flag : {std::to_string(::getppid()) + "\n", std::string()}) {
    SCOPED_TRACE(flag);
    tree_.write("c/ftn/outb/139c0003.pnt/00000001.bsy", flag);
    // 250 ms are spent as waits of 100, 100 and 50; the fourth look finds the flag still there and
    // nothing left, so the send gives up.
    const FlowSend kept = send("2:5020/3.1", Flavour::normal, 250);
    EXPECT_FALSE(kept.sent);
    EXPECT_TRUE(kept.staleFlagsRemoved.empty());
    EXPECT_EQ(0, budget_.millisecondsLeft);
    EXPECT_EQ(flag, tree_.read("c/ftn/outb/139c0003.pnt/00000001.bsy"));
    EXPECT_FALSE(tree_.exists("c/ftn/outb/139c0003.pnt/00000001.flo"));
  }
}

TEST_F(FlowLinesTest, AFlagRemovedWhileWaitingLetsTheSendGoOn) {
  tree_.write("c/ftn/outb/139c0003.bsy", std::to_string(::getppid()) + "\n");
  const pid_t remover = ::fork();
  if (remover == 0) {
    ::usleep(150000);
    ::unlink(tree_.path("c/ftn/outb/139c0003.bsy").c_str());
    ::_exit(0);
  }
  // The first look finds the flag, and the child removes it after about 150 ms. The send should
  // then get through after some two steps, far inside its 5000 ms.
  const FlowSend done = send("2:5020/3", Flavour::normal, 5000);
  int status = 0;
  ::waitpid(remover, &status, 0);
  EXPECT_TRUE(done.sent);
  // Only bounds are checked, since the number of waits depends on scheduling; below 5000 proves at
  // least one wait.
  EXPECT_GT(budget_.millisecondsLeft, 0);
  EXPECT_LT(budget_.millisecondsLeft, 5000);
  EXPECT_EQ((std::vector<std::string>{"c/ftn/outb/139c0003.flo"}), tree_.files("c/ftn"));
}

TEST_F(FlowLinesTest, OutgoingTicketsGetNamesOfTheirOwnReadableByTheOwnerAlone) {
  tree_.makeDirectory("c/ftn/outb/tics");
  const ForeignDirectory ticout = foreignDirectory("C:\\FTN\\OUTB\\TICS");
  // The seconds times 1000 give 1798102800000, which is below 36 to the 8th and so does not wrap;
  // in base 36 it is MY1BZC00.
  OutgoingTickets tickets(1798102800);
  const std::string first = tickets.create(ticout, "Area A\r\n");
  EXPECT_EQ("MY1BZC00.TIC", first);
  // The next name is taken by another ticket: it is passed over, untouched.
  tree_.write("c/ftn/outb/tics/MY1BZC01.TIC", "other");
  EXPECT_EQ("MY1BZC02.TIC", tickets.create(ticout, "Area B\r\n"));
  EXPECT_EQ("other", tree_.read("c/ftn/outb/tics/MY1BZC01.TIC"));
  std::set<std::string> names{first, "MY1BZC01.TIC", "MY1BZC02.TIC"};
  // These count on from number 03 to 2U, past a carry into the second-last digit. Any repeated
  // name would leave the set smaller than 3 + 100.
  for (int i = 0; i < 100; ++i) names.insert(tickets.create(ticout, "Area C\r\n"));
  EXPECT_EQ(103u, names.size());
  EXPECT_EQ("Area A\r\n", tree_.read("c/ftn/outb/tics/" + first));
  struct ::stat info;
  ASSERT_EQ(0, ::stat(tree_.path("c/ftn/outb/tics/" + first).c_str(), &info));
  // The mask drops the file-type bits that st_mode also carries.
  EXPECT_EQ(0600u, info.st_mode & 0777);
}

}  // namespace
}  // namespace qv
