// The ticket reader: a TIC file of the fuzz bytes in the inbound directory,
// read and judged; when its fields pass, the received file it names is looked
// for as the inbound scan does. A ticket's fields come from outside, so they
// must reach nothing but files of the inbound directory.
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_tree.h"
#include "platform/dos_fs.h"
#include "tic/file_check.h"
#include "tic/placement_orders.h"
#include "tic/ticket.h"

namespace {

bool sameReading(const qv::TicketReading& a, const qv::TicketReading& b) {
  return a.ticket.area == b.ticket.area && a.ticket.file == b.ticket.file &&
         a.ticket.desc == b.ticket.desc && a.ticket.from == b.ticket.from &&
         a.ticket.password == b.ticket.password && a.ticket.size == b.ticket.size &&
         a.ticket.crc == b.ticket.crc && a.ticket.replaces == b.ticket.replaces &&
         a.hasArea == b.hasArea && a.hasFile == b.hasFile && a.hasSize == b.hasSize &&
         a.hasCrc == b.hasCrc && a.hasReplaces == b.hasReplaces && a.lineTooLong == b.lineTooLong &&
         a.fileTooLarge == b.fileTooLarge;
}

const std::string kArrivedBytes = "PK\x03\x04 received";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qv;
  const std::string bytes(fuzzing::bytesOf(data, size));
  fuzzing::startFreshRun({"c/BBS", "c/IN"},
                         {{"c/IN/00000001.TIC", bytes},
                          {"c/IN/ARRIVED.ZIP", kArrivedBytes},
                          {"c/IN/ARRIVED.ZIP.1", kArrivedBytes}},
                         "BBS");
  fuzzing::runReader([&] {
    changeDirectory("C:\\IN");
    const TicketReading reading = readTicket("00000001.TIC");
    if (!sameReading(reading, parseTicket(bytes)))
      fuzzing::fail("readTicket and parseTicket disagree");
    if (!ticketProblem(reading).empty()) return;
    replacesProblem(reading.ticket.replaces);
    // As the scan does with CHECK=YES, waiting (HOLD) or not.
    FileExpectation expectation;
    if (!readExpectation(reading, expectation).empty()) return;
    findArrival(reading.ticket.file, expectation, true, bytes.size() % 2 == 0, ClaimedFiles{});
    renamedTicket("00000001.TIC", ".QVN");
  });
  // Looking for a received file leaves no file behind and changes none.
  const std::vector<std::string> expected = {"c/IN/00000001.TIC", "c/IN/ARRIVED.ZIP",
                                             "c/IN/ARRIVED.ZIP.1"};
  if (fuzzing::treeFiles("c") != expected || !fuzzing::treeFiles("d").empty())
    fuzzing::fail("the files of the tree changed");
  if (fuzzing::readTreeFile("c/IN/00000001.TIC") != bytes ||
      fuzzing::readTreeFile("c/IN/ARRIVED.ZIP") != kArrivedBytes ||
      fuzzing::readTreeFile("c/IN/ARRIVED.ZIP.1") != kArrivedBytes)
    fuzzing::fail("a file was changed by reading it");
  return 0;
}
