// Sending placed files on to the links of their areas, exactly once: for
// each link a ticket in TICOUT and two lines in its flow file, then an entry
// of the receipt log. The sends of a file are noted in the work directory
// before the first is made and as each is done, so that a run stopped
// anywhere leaves the next run to make exactly those that are missing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "board/area_table.h"
#include "core/run_context.h"
#include "ftn/forwarding.h"
#include "ftn/outbound.h"
#include "ftn/outgoing_tickets.h"
#include "platform/files.h"
#include "platform/foreign_files.h"
#include "tic/forward_orders.h"

namespace qv {

/// One send as the note of sends holds it.
struct NotedSend {
  FtnAddress address;
  std::string ticket;  // its name in TICOUT
  enum class State { open, sent, kept, dropped } state = State::open;
  bool made = false;  // the ticket was whole in TICOUT
};

/// The sends of one file: those of a file just placed, or sends that an
/// earlier run kept, made again.
struct NotedFile {
  bool kept = false;            // sends an earlier run kept, whose tickets exist
  std::int64_t order = -1;      // the forward order's place in its note; -1 for kept sends
  std::int64_t logLength = -1;  // the receipt log's length before its entry; -1: none written
  std::string tag, file, target;
  std::vector<NotedSend> sends;
  bool whole = false;  // every send named
  bool done = false;   // sends and receipt entry done
};

/// The sends of one run; the busy flags' wait of QUORVANE_BUSY_WAIT is
/// shared by all of them.
class FileSends {
 public:
  FileSends(const RunContext& context, const Forwarding& forwarding, const AreaTable& areas,
            const std::string& REPORT);

  /// Before the scan, what earlier runs left: the sends of a file that a
  /// stopped run had begun are finished, the sends kept for busy links are
  /// made (first of all this run's), and each pass-through file whose
  /// tickets the mail program has all sent is deleted.
  void finishEarlierWork();

  /// The placing step's word that `fileName` of `area` is placed at `target`
  /// (its DOS path): each link of the area that the received ticket does not
  /// name gets the file, once, however often it is told.
  void filePlaced(const AreaEntry& area, const std::string& fileName, const std::string& target);

  /// After the placing, once the entries of files it could not place are
  /// out of the receipt log: the queued files' flow lines and receipt
  /// entries are made, then the orders and the note of the sends go.
  void finishPlacing();

 private:
  bool makeTickets(NotedFile& file, bool resumed);
  void resumeSends(NotedFile& file, std::map<FtnAddress, std::string>& flowTexts);
  void sendQueued(bool resumed);
  void logStaleFlags(const FlowSend& flow);
  void writeReceipts(bool resumed);
  void appendNote(const std::string& lines);
  File& receiptLog();

  const RunContext& context_;
  const Forwarding& forwarding_;
  const AreaTable& areas_;
  const std::string& REPORT_;
  ForeignDirectory outbound_;
  ForeignDirectory ticout_;
  std::int64_t unixTime_;
  OutgoingTickets tickets_;
  BusyBudget budget_;
  ForwardOrders orders_;
  bool ordersRead_ = false;
  std::set<std::int64_t> ordersSent_;  // orders the note of sends names
  // The names in TICOUT at the first send and those this run gave since:
  // the mail program only ever deletes tickets there.
  std::optional<std::set<std::string>> ticketNames_;
  std::string notePath_;
  File note_;
  File receiptLog_;
  std::string text_;  // a note line or an entry being composed
  // Files whose tickets are made, waiting for their flow lines: the lines
  // of all of them go to a link under one taking of its flag.
  std::vector<NotedFile> queue_;
  std::set<std::string> settled_;  // kept sends made or dropped by this run
};

}  // namespace qv
