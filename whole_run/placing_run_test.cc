// Whole runs in which the inbound directory changes under the run: what a
// ticket's check found is what is placed, or the ticket is set aside. The
// start directory is C:\WC\TIC, the inbound directory C:\IN.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "testing/board_files.h"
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

std::string padded(std::string text, std::size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

std::string asideRow(const std::string& ticket, const std::string& reason) {
  const std::string base = ticket.substr(0, ticket.size() - 4);
  return dosText(padded(ticket, 19) + "Set aside as " + base + ".BAD: " + reason + "\n");
}

std::string asideEntry(const std::string& ticket, const std::string& reason) {
  const std::string base = ticket.substr(0, ticket.size() - 4);
  return kStamp + dosText("Ticket " + ticket + " set aside as " + base + ".BAD: " + reason + "\n");
}

std::string consoleUpTo(const testing::ProgramResult& result, const std::string& expected) {
  return result.console.substr(0, expected.size());
}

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
      kBanner + kProcessingHead + asideRow("E.TIC", reason) + asideRow("M.TIC", reason);
  EXPECT_EQ(console, consoleUpTo(result, console));
  EXPECT_EQ(kLogHeader + asideEntry("E.TIC", reason) + asideEntry("M.TIC", reason),
            tree.read("c/WC/TIC/QUORVANE.ERR"));
  EXPECT_EQ((Files{"c/IN/E.BAD", "c/IN/EMMXXXX0.ZIP", "c/IN/M.BAD", "c/IN/MSCD001"}),
            tree.files("c/IN"));
  EXPECT_EQ(Files{}, tree.files("c/FILES"));
}

}  // namespace
}  // namespace qv
