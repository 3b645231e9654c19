// Whole runs in which the inbound directory changes under the run: what a
// ticket's check found is what is placed, or the ticket is set aside. The
// start directory is C:\WC\TIC, the inbound directory C:\IN.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "testing/board_files.h"
#include "testing/fault_board.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;
using testing::kBanner;
using testing::kClosing;
using testing::kLogHeader;
using testing::kProcessingHead;
using testing::kStamp;
using testing::ScopedTempTree;
using testing::writeTicket;
using Files = std::vector<std::string>;

void makeBoard(const ScopedTempTree& tree, const std::string& settings) {
  testing::writeBoardFiles(tree, {.start = "c/WC/TIC",
                                  .settings = "INBOUND=C:\\IN\nWCDIR=C:\\WC\n" + settings,
                                  .areaTable = "NET_A   Area_A     C:\\FILES\\A\\  12\n"
                                               "NET_B   Area_B     C:\\FILES\\B\\  13\n",
                                  .directories = {"c/FILES/A", "c/FILES/B", "c/IN"}});
}

testing::ProgramResult runBoard(const ScopedTempTree& tree,
                                const std::map<std::string, std::string>& environment = {}) {
  return testing::runProgram(tree, "c/WC/TIC", "quorvane", {}, environment);
}

using testing::consoleUpTo;
using testing::setAsideEntry;
using testing::setAsideRow;
using testing::ticketRow;

// Under DOSBox, the emulator the BBS's programs may run in, EMMXXXX0 and
// MSCD001 are devices whatever their extension: a batch job's copy of one
// would read the device without end.
TEST(PlacingRunTest, NamesThatDosBoxOpensAsDevicesAreSetAside) {
  ScopedTempTree tree;
  makeBoard(tree, "");
  writeTicket(tree, "E.TIC", "Area NET_A\nFile EMMXXXX0.ZIP\nDesc Device\n");
  writeTicket(tree, "M.TIC", "Area NET_A\nFile mscd001\nDesc Device\n");
  tree.write("c/IN/EMMXXXX0.ZIP", "bytes");
  tree.write("c/IN/MSCD001", "bytes");
  const testing::ProgramResult result = runBoard(tree);
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  const std::string reason = "File is not a plain DOS file name";
  const std::string console =
      kBanner + kProcessingHead + setAsideRow("E.TIC", reason) + setAsideRow("M.TIC", reason);
  EXPECT_EQ(console, consoleUpTo(result, console));
  EXPECT_EQ(kLogHeader + setAsideEntry("E.TIC", reason) + setAsideEntry("M.TIC", reason),
            tree.read("c/WC/TIC/QUORVANE.ERR"));
  EXPECT_EQ((Files{"c/IN/E.BAD", "c/IN/EMMXXXX0.ZIP", "c/IN/M.BAD", "c/IN/MSCD001"}),
            tree.files("c/IN"));
  EXPECT_EQ(Files{}, tree.files("c/FILES"));
}

std::string checkLines(const std::string& bytes) {
  return "Size " + std::to_string(bytes.size()) + "\nCrc " +
         testing::hexText(testing::referenceCrc32(bytes)) + "\n";
}

// One file sent to two areas: the mail program kept the second copy as
// FOO.ZIP.1. Each ticket takes a file of its own; without a second copy the
// later ticket finds its file taken.
TEST(PlacingRunTest, NoTwoTicketsTakeOneFile) {
  for (const bool secondCopy : {true, false}) {
    SCOPED_TRACE(secondCopy);
    ScopedTempTree tree;
    makeBoard(tree, "CHECK=YES\n");
    const std::string bytes = "the one file";
    writeTicket(tree, "A.TIC", "Area NET_A\nFile FOO.ZIP\nDesc Sent\n" + checkLines(bytes));
    writeTicket(tree, "B.TIC", "Area NET_B\nFile FOO.ZIP\nDesc Sent\n" + checkLines(bytes));
    tree.write("c/IN/FOO.ZIP", bytes);
    if (secondCopy) tree.write("c/IN/FOO.ZIP.1", bytes);
    const testing::ProgramResult result = runBoard(tree);
    EXPECT_EQ(0, result.exitStatus) << result.errors;
    const std::string reason = "File was taken by ticket A.TIC";
    const std::string console = kBanner + kProcessingHead +
                                ticketRow("A.TIC", "NET_A", "FOO.ZIP", " (12 bytes)") +
                                (secondCopy ? ticketRow("B.TIC", "NET_B", "FOO.ZIP", " (12 bytes)")
                                            : setAsideRow("B.TIC", reason));
    EXPECT_EQ(console, consoleUpTo(result, console));
    EXPECT_EQ(kLogHeader + (secondCopy ? "" : setAsideEntry("B.TIC", reason)),
              tree.read("c/WC/TIC/QUORVANE.ERR"));
    EXPECT_EQ(bytes, tree.read("c/FILES/A/FOO.ZIP"));
    EXPECT_EQ(dosText("FOO.ZIP      Sent\n"), tree.read("c/FILES/A/NET_A.BBS"));
    if (secondCopy) {
      EXPECT_EQ(bytes, tree.read("c/FILES/B/FOO.ZIP"));
      EXPECT_EQ(dosText("FOO.ZIP      Sent\n"), tree.read("c/FILES/B/NET_B.BBS"));
      EXPECT_EQ(Files{}, tree.files("c/IN"));
    } else {
      EXPECT_EQ(Files{}, tree.files("c/FILES/B"));
      EXPECT_EQ(Files{"c/IN/B.BAD"}, tree.files("c/IN"));
    }
  }
}

// Another process cuts the received file short while its checksum is taken
// over the mapped file: the ticket is set aside and the run goes on.
TEST(PlacingRunTest, AFileCutShortWhileItIsCheckedSetsItsTicketAside) {
  ScopedTempTree tree;
  makeBoard(tree, "CHECK=YES\n");
  const std::string big = testing::patternBytes(300000);
  writeTicket(tree, "A.TIC", "Area NET_A\nFile BIG.ZIP\nDesc Big\n" + checkLines(big));
  writeTicket(tree, "B.TIC", "Area NET_A\nFile NINE.ZIP\nDesc Nine\n" + checkLines("123456789"));
  tree.write("c/IN/BIG.ZIP", big);
  tree.write("c/IN/NINE.ZIP", "123456789");
  const testing::ProgramResult result = testing::runProgram(
      tree, "c/WC/TIC", "quorvane_interruptible", {}, {{"QUORVANE_TEST_CUT_AT_MAP", "4096"}});
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  const std::string reason = "File changed while it was checked";
  const std::string console = kBanner + kProcessingHead + setAsideRow("A.TIC", reason) +
                              ticketRow("B.TIC", "NET_A", "NINE.ZIP", " (9 bytes)");
  EXPECT_EQ(console, consoleUpTo(result, console));
  EXPECT_EQ(kLogHeader + setAsideEntry("A.TIC", reason), tree.read("c/WC/TIC/QUORVANE.ERR"));
  EXPECT_EQ((Files{"c/IN/A.BAD", "c/IN/BIG.ZIP"}), tree.files("c/IN"));
  EXPECT_EQ(4096u, tree.read("c/IN/BIG.ZIP").size());
  EXPECT_EQ("123456789", tree.read("c/FILES/A/NINE.ZIP"));
}

// While the run places, another process keeps exchanging received files
// with a link to a secret outside every drive and with each other. Whatever
// it does, the areas get no link and no file but the one a ticket's check
// found, and every ticket it spoiled is set aside with the reason.
TEST(PlacingRunTest, FilesExchangedWhileTheRunPlacesNeverReachTheArea) {
  ScopedTempTree tree;
  makeBoard(tree, "CHECK=YES\n");
  tree.write("secret", "the secret");
  constexpr int kTickets = 300;
  std::map<std::string, std::string> bytesOf;
  for (int i = 0; i < kTickets; ++i) {
    const std::string name = "F" + std::to_string(i) + ".ZIP";
    const std::string bytes = "bytes of " + name + std::string(i % 7, '+');
    bytesOf[name] = bytes;
    writeTicket(tree, "T" + std::to_string(i) + ".TIC",
                "Area NET_" + std::string(i % 2 ? "A" : "B") + "\nFile " + name + "\nDesc " + name +
                    "\n" + checkLines(bytes));
    tree.write("c/IN/" + name, bytes);
  }
  // Each exchanger has names of its own and a link of its own.
  constexpr int kExchangers = 8;
  const std::string inbound = tree.path("c/IN");
  std::atomic<bool> done = false;
  std::vector<std::thread> exchangers;
  for (int k = 0; k < kExchangers; ++k) {
    const std::string link = inbound + "/EVIL" + std::to_string(k);
    std::filesystem::create_symlink(tree.path("secret"), link);
    exchangers.emplace_back([&done, inbound, link, k] {
      for (int i = k; !done; i = i + kExchangers < kTickets ? i + kExchangers : k) {
        const std::string name = inbound + "/F" + std::to_string(i) + ".ZIP";
        ::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
      }
    });
  }
  const testing::ProgramResult result = runBoard(tree);
  done = true;
  for (std::thread& exchanger : exchangers) exchanger.join();
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  int placed = 0;
  for (const char* area : {"c/FILES/A", "c/FILES/B"}) {
    for (const auto& entry : std::filesystem::directory_iterator(tree.path(area))) {
      const std::string name = entry.path().filename();
      ASSERT_FALSE(entry.is_symlink()) << name;
      if (name.ends_with(".BBS")) continue;
      ASSERT_TRUE(bytesOf.contains(name)) << name;
      EXPECT_EQ(bytesOf[name], tree.read(std::string(area) + "/" + name)) << name;
      ++placed;
    }
  }
  // The tickets not placed are set aside, each for what the exchange did.
  const std::string log = tree.read("c/WC/TIC/QUORVANE.ERR");
  int setAside = 0;
  for (std::size_t at = log.find("set aside as"); at != std::string::npos;
       at = log.find("set aside as", at + 1)) {
    const std::string reason = log.substr(at, log.find('\r', at) - at);
    EXPECT_TRUE(reason.ends_with("File changed while it was placed") ||
                reason.ends_with("File changed while it was checked") ||
                reason.ends_with("File is a symbolic link") ||
                reason.ends_with("than the ticket says") ||
                reason.ends_with("File CRC-32 differs from the ticket"))
        << reason;
    ++setAside;
  }
  EXPECT_EQ(kTickets, placed + setAside) << log;
}

// A run stopped after its scan leaves its tickets done and their files in
// the inbound directory for the next run to place. Swapped meanwhile, for a
// link to a secret or for other bytes, the file never reaches the area: the
// run that finishes the placing places only what the stopped run checked.
TEST(PlacingRunTest, AFileSwappedBeforeAStoppedRunsPlacingIsFinishedNeverReachesTheArea) {
  constexpr int kStoppedDead = 99;
  enum class Swap { link, otherBytes };
  for (const Swap swap : {Swap::link, Swap::otherBytes}) {
    SCOPED_TRACE(swap == Swap::link ? "a link" : "other bytes");
    bool swapped = false;
    for (int stopAt = 1; !swapped; ++stopAt) {
      ScopedTempTree tree;
      makeBoard(tree, "");
      writeTicket(tree, "T.TIC", "Area NET_A\nFile ONE.ZIP\nDesc One\n");
      tree.write("c/IN/ONE.ZIP", "checked bytes");
      tree.write("secret", "the secret");
      const testing::ProgramResult stopped =
          testing::runProgram(tree, "c/WC/TIC", "quorvane_interruptible", {},
                              {{"QUORVANE_STOP_AT", std::to_string(stopAt)}});
      ASSERT_EQ(kStoppedDead, stopped.exitStatus)
          << "the run ended before its placing began: " << stopped.errors;
      // The moment wanted: the ticket is done, its file not yet placed.
      if (!tree.exists("c/IN/T.QVN") || !tree.exists("c/IN/ONE.ZIP")) continue;
      swapped = true;
      std::filesystem::remove(tree.path("c/IN/ONE.ZIP"));
      if (swap == Swap::link)
        std::filesystem::create_symlink(tree.path("secret"), tree.path("c/IN/ONE.ZIP"));
      else
        tree.write("c/IN/ONE.ZIP", "swapped bytes");
      const testing::ProgramResult fresh = runBoard(tree);
      EXPECT_EQ(0, fresh.exitStatus) << fresh.errors;
      EXPECT_FALSE(std::filesystem::is_symlink(tree.path("c/FILES/A/ONE.ZIP")));
      EXPECT_FALSE(tree.exists("c/FILES/A/ONE.ZIP"));
      EXPECT_TRUE(tree.exists("c/IN/T.BAD"));
      const std::string log = tree.read("c/WC/TIC/QUORVANE.ERR");
      EXPECT_NE(std::string::npos, log.find("File changed while it was placed")) << log;
      EXPECT_EQ("the secret", tree.read("secret"));
    }
  }
}

}  // namespace
}  // namespace qv
