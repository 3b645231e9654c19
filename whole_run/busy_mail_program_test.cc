// Whole runs whose batch job runs while the BBS's mail program is busy: it
// leaves the reply packet in the QWK directory, and the files it announces
// must reach the BBS with the next packet, each once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/fault_board.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::ProgramResult;
using testing::ScopedTempTree;

const std::string kWaitingPacket = "c/WC/QWK/DEMOBBS.REP";

// A ticket that arrives after the first run, named after its tickets.
void writeLateTicket(const ScopedTempTree& tree) {
  testing::writeTicket(tree, "Q.TIC", "Area UTILS\nFile NEW.TXT\nDesc NEW.TXT described\n");
  tree.write("c/IN/NEW.TXT", "new bytes");
}

// The packets TOMCAT took, in no particular order.
std::vector<std::string> takenPackets(const ScopedTempTree& tree) {
  std::vector<std::string> packets;
  for (const std::string& packet : tree.files(testing::kImportedMessages))
    packets.push_back(tree.read(packet));
  return packets;
}

// The first batch job finds TOMCAT busy; the second run, with a new ticket,
// delivers a packet that TOMCAT takes. That packet is the one a single run
// over all the files delivers: the first run's files and the new one, each
// once. The lists went to WCFILE in the first batch job and are not repeated.
TEST(BusyMailProgramRunTest, ThePacketLeftWaitingIsReplacedByOneThatAlsoHoldsItsFiles) {
  ScopedTempTree reference;
  testing::writeBoard(reference, "", false, true);
  writeLateTicket(reference);
  const ProgramResult single = testing::runOnBoard(reference, "quorvane");
  ASSERT_EQ(0, single.exitStatus) << single.errors;
  const std::vector<std::string> expected = takenPackets(reference);
  ASSERT_EQ(1u, expected.size());

  ScopedTempTree tree;
  testing::writeBoard(tree, "", false, true);
  tree.write(testing::kMailProgramBusyOnce, "");
  const ProgramResult first = testing::runOnBoard(tree, "quorvane");
  ASSERT_EQ(0, first.exitStatus) << first.errors;
  EXPECT_TRUE(takenPackets(tree).empty());
  ASSERT_TRUE(tree.exists(kWaitingPacket));
  const std::string importedByFirst = tree.read(testing::kImportedLists);

  writeLateTicket(tree);
  const ProgramResult second = testing::runOnBoard(tree, "quorvane");
  ASSERT_EQ(0, second.exitStatus) << second.errors;
  EXPECT_EQ(expected, takenPackets(tree));
  EXPECT_FALSE(tree.exists(kWaitingPacket));
  EXPECT_EQ(importedByFirst + testing::dosText("NEW.TXT      NEW.TXT described\n"),
            tree.read(testing::kImportedLists));
  for (const char* log : {"c/WC/NEWFILES.BBS", "c/BBS/QUORVANE.LOG"})
    EXPECT_EQ(reference.read(log), tree.read(log)) << log;
  // Once taken, the entries are gone: a further run finds nothing to do.
  EXPECT_EQ(1, testing::runOnBoard(tree, "quorvane").exitStatus);
  EXPECT_EQ(1u, takenPackets(tree).size());
}

// A run with nothing new still delivers the waiting announcement again, so
// that a mail program that was busy imports it with its next batch job.
TEST(BusyMailProgramRunTest, ARunWithoutTicketsDeliversTheWaitingAnnouncementAgain) {
  ScopedTempTree reference;
  testing::writeBoard(reference, "", false, true);
  ASSERT_EQ(0, testing::runOnBoard(reference, "quorvane").exitStatus);
  const std::vector<std::string> expected = takenPackets(reference);

  ScopedTempTree tree;
  testing::writeBoard(tree, "", false, true);
  tree.write(testing::kMailProgramBusyOnce, "");
  ASSERT_EQ(0, testing::runOnBoard(tree, "quorvane").exitStatus);
  const ProgramResult again = testing::runOnBoard(tree, "quorvane");
  EXPECT_EQ(0, again.exitStatus) << again.errors;
  EXPECT_EQ(expected, takenPackets(tree));
  EXPECT_FALSE(tree.exists(kWaitingPacket));
}

}  // namespace
}  // namespace qv
