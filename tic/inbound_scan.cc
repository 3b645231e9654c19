#include "tic/inbound_scan.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "board/passwords.h"
#include "core/error_log.h"
#include "core/work_directory.h"
#include "core/work_files.h"
#include "placement/moves.h"
#include "platform/name_lookup.h"
#include "platform/primitives.h"
#include "tic/announce.h"
#include "tic/file_check.h"
#include "tic/forward_orders.h"
#include "tic/handed_off.h"
#include "tic/hatch.h"
#include "tic/held_tickets.h"
#include "tic/placement_orders.h"
#include "tic/receipt.h"
#include "tic/set_aside.h"
#include "tic/ticket.h"
#include "tic/undo_note.h"
#include "tic/unplaced.h"

namespace qv {
namespace {

struct ScanState {
  ScanState(const RunContext& context, std::string_view listedTickets)
      : orderNotePath(startDirectoryFile(context, kOrderNoteName)),
        entriesPath(workFilePath(context, kEntriesMessage)),
        passthroughPath(workFilePath(context, kPassthroughMessage)),
        forwardOrdersPath(qv::forwardOrdersPath(context)),
        claimed(listedTickets),
        note(context),
        entriesRecord(context) {}

  // The run's own files that every ticket's step appends to, named once.
  const std::string orderNotePath;
  const std::string entriesPath;
  const std::string passthroughPath;
  const std::string forwardOrdersPath;
  File forwardOrders;  // open from the first order noted to the end of the scan

  bool headShown = false;
  bool firstOfRun = true;  // until a ticket has been processed
  AnnounceState announce;
  ReceiptFiles receiptFiles;
  ClaimedFiles claimed;           // the files, second copies too, that tickets of this run took
  std::string_view listedTicket;  // the ticket in hand as the listing holds it; empty for a hatch
  HeldTickets heldBefore;         // as earlier runs noted them
  HeldTickets heldNow;            // the tickets this run holds
  bool ordersNoted = false;       // QUORVANE.PLC exists
  ClockInstant now;
  StepNote note;
  EntriesRecord entriesRecord;
  EntryStarts starts;  // where the ticket's entries begin
  // The files of the ticket's step and the path of its area's list, which
  // is one of them; their buffers are reused from ticket to ticket.
  std::vector<AppendedFile> appended;
  std::string areaListPath;
  std::string ticketText;  // the ticket read, its buffer reused likewise
  // The area and file of each hatch this run has taken.
  std::set<std::pair<std::string, std::string>> hatched;
};

// A host may hold names that no DOS directory could: with a backslash, a
// colon or a wildcard the ticket's own name would reach another directory or
// drive, one beyond 127 characters could never be renamed, and control bytes
// would break the console row and the log line.
bool isUsableTicketName(const std::string& name) {
  if (name.size() > 127) return false;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '\\' || c == ':' || c == '*' || c == '?') return false;
  }
  return true;
}

std::string visibleText(std::string text) {
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return text;
}

void leaveUnusableTicket(const RunContext& context, const std::string& ticketName) {
  const std::string shown = visibleText(ticketName);
  writeErrorEntry(context, "Ticket " + shown + " left as it is: its name is no DOS file name");
  showTicketRow(shown, "Left as it is: its name is no DOS file name");
}

// A work file that a failed run left under the same name is replaced.
void giveWorkName(const std::string& ticketName) {
  const std::string workName = renamedTicket(ticketName, kWorkNameExtension);
  deleteWhetherPresent(workName);
  renameFile(ticketName, workName);
}

// The ticket keeps its name and content and waits for a later run, unless
// it has waited longer than HOLD days since a run first held it.
void holdTicket(const RunContext& context, const Settings& settings, const Ticket& ticket,
                const std::string& ticketName, ScanState& state) {
  const auto noted = state.heldBefore.find(ticketName);
  const ClockInstant since = noted == state.heldBefore.end() ? state.now : noted->second;
  const int days = holdDays(settings);
  if (waitedLongerThan(since, state.now, days)) {
    setAsideTicket(context, ticketName,
                   "File did not arrive within " + std::to_string(days) + " days");
    return;
  }
  state.heldNow[ticketName] = since;
  showReceiptRow(ticketName, ticket, " (Waiting for the file.)");
}

// With REPLACES=YES, the older versions in the area's directory that the
// arrived file supersedes. A refused pattern is logged, never quoted, and
// the ticket goes on; a file that has not arrived supersedes nothing.
std::vector<std::string> olderVersions(const RunContext& context, const Settings& settings,
                                       const AreaTable& areas, const AreaEntry& area,
                                       const TicketReading& reading, const std::string& ticketName,
                                       bool arrived) {
  if (settings.REPLACES != "YES" || !reading.hasReplaces) return {};
  const Ticket& ticket = reading.ticket;
  const std::string refusal = replacesProblem(ticket.replaces);
  if (!refusal.empty()) {
    writeErrorEntry(context, "Ticket " + ticketName + ": Replaces line refused: " + refusal);
    return {};
  }
  if (!arrived) return {};
  return filesToReplace(areas, area.targetDirectory, ticket.replaces, ticket.file);
}

// The run's logs stay open from their first entry to the end of the scan,
// each written at its own position: only while no two of them are one file.
bool distinctFiles(const std::vector<std::string>& names) {
  std::set<std::string> hostPaths;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    try {
      if (!hostPaths.insert(hostPathOf(name)).second) return false;
    } catch (const DosError&) {
      // A path that leads nowhere fails where it is first written.
    }
  }
  return true;
}

// The files that the ticket's step may append to, with their lengths, in
// `state.appended`, and where its entries begin in `state.starts`: those the
// scan holds open tell them without a look at the host, and the placement
// note is missing while the scan has written none.
const std::vector<AppendedFile>& filesTheTicketAppends(const RunContext& context,
                                                       const Settings& settings,
                                                       const AreaEntry& area, const Ticket& ticket,
                                                       bool forwarded, ScanState& state) {
  state.areaListPath = workFilePath(context, areaListName(ticket.area));
  std::vector<AppendedFile>& appended = state.appended;
  appended.clear();
  appended.push_back(
      {state.orderNotePath, state.ordersNoted ? existingLength(state.orderNotePath) : -1});
  appended.push_back(appendedFile(state.areaListPath, state.receiptFiles.heldList(ticket.area)));
  appended.push_back(appendedFile(state.entriesRecord.path(), &state.entriesRecord.file()));
  appended.push_back(appendedFile(settings.REPORT, &state.receiptFiles.log));
  state.starts = EntryStarts{.receiptLog = std::max<std::int64_t>(appended.back().length, 0),
                             .pageLines = state.announce.pageLines};
  if (forwarded) appended.push_back(appendedFile(state.forwardOrdersPath, &state.forwardOrders));
  if (area.isPassthrough()) {
    appended.push_back(appendedFile(state.passthroughPath));
    return appended;
  }
  appended.push_back(appendedFile(state.entriesPath, &state.announce.messageText));
  state.starts.entries = std::max<std::int64_t>(appended.back().length, 0);
  if (!settings.BULL.empty()) {
    appended.push_back(appendedFile(settings.BULL, &state.announce.bulletin));
    // A bulletin begun anew is written from its start.
    state.starts.bulletin =
        state.announce.begun ? std::max<std::int64_t>(appended.back().length, 0) : 0;
  }
  return appended;
}

// Who may send a ticket: the links of QUORVANE.LNK, else those of
// QUORVANE.PWD where the board has one.
struct Senders {
  const std::optional<Forwarding>& forwarding;
  PasswordTable passwords;
};

std::string senderProblem(const Senders& senders, const Ticket& ticket) {
  if (senders.forwarding)
    return linkSenderProblem(*senders.forwarding, ticket.area, ticket.from, ticket.password);
  return passwordProblem(senders.passwords, ticket.from, ticket.password);
}

// `hatchDirectory` is empty for a ticket of the inbound directory, else the
// directory of the board's own hatch that the ticket and its file lie in.
void processTicket(const RunContext& context, const Settings& settings, const AreaTable& areas,
                   const Senders& senders, const std::string& ticketName, ScanState& state,
                   std::string_view hatchDirectory = {}) {
  if (!state.headShown) {
    showProcessingHead();
    state.headShown = true;
  }
  if (!isUsableTicketName(ticketName)) {
    leaveUnusableTicket(context, ticketName);
    return;
  }
  TicketReading reading;
  try {
    reading = readTicket(ticketName, state.ticketText);
  } catch (const DosError& failure) {
    // Gone since the scan began, as a search would no longer yield it.
    if (failure.number() == kFileNotFound) return;
    // A ticket that shares its bytes with another file is not read; the
    // search yields no link, FIFO or device, so one is there only since.
    const bool notPlain = failure.number() == kPathFileAccessError &&
                          (failure.hostErrno() == 0 || failure.hostErrno() == ELOOP);
    if (!notPlain) throw;
    setAsideTicket(context, ticketName, "Ticket has more than one link");
    return;
  }
  std::string problem = ticketProblem(reading);
  // The board sends its own hatch; no link's password names it.
  if (problem.empty() && hatchDirectory.empty()) problem = senderProblem(senders, reading.ticket);
  // A file for an area the table lacks would never be placed, so it is
  // neither listed nor announced.
  const AreaEntry* area = problem.empty() ? areas.find(reading.ticket.area) : nullptr;
  if (problem.empty() && area == nullptr)
    problem = "Area " + reading.ticket.area + " is not in " + kAreaTableName;
  // The area's file of that name is the board's own in this run: a later
  // ticket's order for it would take the hatch's place.
  if (problem.empty() && hatchDirectory.empty() &&
      state.hatched.contains({reading.ticket.area, reading.ticket.file}))
    problem = "File is one that this board hatches in this run";
  // Only a regular file of its own is received: a link would publish what
  // it leads to, a FIFO or a device would hang or feed the run.
  if (problem.empty()) problem = placementClash(reading.ticket, *area, areas);
  if (problem.empty()) problem = receivedFileProblem(reading.ticket.file);
  if (problem.empty()) problem = placingProblem(reading.ticket, *area);
  FileExpectation expectation;
  if (problem.empty() && settings.CHECK == "YES") problem = readExpectation(reading, expectation);
  const Ticket& ticket = reading.ticket;
  const Arrival arrival = problem.empty()
                              ? findArrival(ticket.file, expectation, settings.CHECK == "YES",
                                            holdDays(settings) > 0, state.claimed)
                              : Arrival{};
  if (problem.empty()) problem = arrival.problem;
  // The records that outlast the scan name a hatch's ticket and file by
  // their full paths, so that what the placing and a later run do to them
  // reaches the hatch's directory, never the inbound directory.
  const std::string recordedName =
      hatchDirectory.empty() ? ticketName : std::string(hatchDirectory) + "\\" + ticketName;
  const std::string source = hatchDirectory.empty() || arrival.source.empty()
                                 ? arrival.source
                                 : std::string(hatchDirectory) + "\\" + arrival.source;
  // A ticket whose file could not be placed is tried again for as many days.
  const auto unplaced = state.heldBefore.find(unplacedTicketKey(recordedName));
  if (problem.empty() && unplaced != state.heldBefore.end()) {
    if (waitedLongerThan(unplaced->second, state.now, placingDays(settings)))
      problem = "File could not be placed";
    else
      state.heldNow.insert(*unplaced);
  }
  if (!problem.empty()) {
    setAsideTicket(context, ticketName, problem);
    return;
  }
  if (arrival.source.empty() && holdDays(settings) > 0) {
    holdTicket(context, settings, ticket, recordedName, state);
    return;
  }
  if (!source.empty())
    state.claimed.add(source, hatchDirectory.empty() ? state.listedTicket : recordedName);
  const std::string sizeNote =
      arrival.source.empty() ? " (File not yet received.)" : sizeNoteOf(arrival.length);
  const std::vector<std::string> replaced =
      olderVersions(context, settings, areas, *area, reading, ticketName, !arrival.source.empty());
  // Only a file that has arrived is passed on, once it is placed.
  const bool forwarded = !arrival.source.empty() && senders.forwarding &&
                         senders.forwarding->areas.find(area->tag) != nullptr;
  // From the first append to the work name the ticket is one step: a run
  // stopped inside it leaves the lengths for the next to cut back to, and
  // the ticket, still under its name, is processed again whole.
  state.note.start(ticketName, reading.read,
                   filesTheTicketAppends(context, settings, *area, ticket, forwarded, state));
  state.entriesRecord.note(recordedName, ticket, state.starts, source, arrival.checked);
  // Noted before the list line, so that no list line is ever placed
  // without the order that belongs to it.
  notePlacementOrder(context, ticket.area, ticket.file,
                     PlacementOrder{source.empty() ? ticket.file : source, replaced},
                     state.ordersNoted);
  if (forwarded)
    noteForwardOrder(context, state.forwardOrders, area->tag, ticket.file, state.ticketText);
  const ResolvedArea resolved = recordReceipt(context, *area, settings.REPORT, state.receiptFiles,
                                              ticket, ticketName, sizeNote, replaced);
  announceTicket(context, settings.BULL, ticket, sizeNote, state.firstOfRun, resolved,
                 state.announce);
  giveWorkName(ticketName);
  if (!hatchDirectory.empty()) state.hatched.insert({ticket.area, ticket.file});
  state.firstOfRun = false;
}

// What the reading of the scan's record needs to know of the scan.
struct ScanCounts {
  std::size_t stoppedRunLines = 0;  // the record's lines from a stopped run
  std::size_t claims = 0;
  std::size_t nameBytes = 0;  // of the claimed names, their ends included
};

ScanCounts scanEveryTicket(const RunContext& context, const Settings& settings,
                           const AreaTable& areas, const std::optional<Forwarding>& forwarding) {
  // Before anything else, also in a run that finds no ticket: a move that
  // an earlier run left half done may have left a file twice.
  {
    const ScopedDirectory work(workDirectory(context));
    finishInterruptedMove(context);
  }
  const ScopedDirectory inbound(settings.INBOUND);
  finishInterruptedMove(context);
  undoUnfinishedStep(context);
  finishTakingBack(context);
  forgetHandedOffWork(context, settings, areas);
  const Senders senders{forwarding, readPasswordTable(context)};
  // Every name first: the checks of a ticket search directories themselves.
  // One buffer of names, each ended by NUL, not one string per ticket; each
  // ticket is looked at as its turn comes.
  std::string ticketNames = listFiles(kTicketPattern);
  ticketNames.shrink_to_fit();
  const std::vector<std::string> hatches = waitingHatches(context);
  // Work that an earlier run left unfinished is finished even without a
  // new ticket, so that what it received is imported and announced now.
  if (ticketNames.empty() && hatches.empty() && !hasWaitingWork(context, areas))
    reportProblem(context, Problem{.consoleLines = {"No TIC files to process."},
                                   .logText = "No TIC files to process.",
                                   .continuationLines = {},
                                   .beep = true,
                                   .pauseSeconds = 2,
                                   .restoreStartDirectory = true});
  ScanState state(context, ticketNames);
  state.claimed.reserve(
      static_cast<std::size_t>(std::count(ticketNames.begin(), ticketNames.end(), '\0')));
  ScanCounts counts{.stoppedRunLines = addStoppedRunClaims(context, state.claimed)};
  resumeAnnouncements(context, settings.BULL, state.announce);
  state.ordersNoted = hasPlacementOrders(context);
  state.announce.keepOpen = distinctFiles({settings.REPORT, settings.BULL, state.entriesPath});
  state.receiptFiles.keepOpen = state.announce.keepOpen;
  state.heldBefore = readHeldTickets(context);
  if (holdDays(settings) > 0 || !state.heldBefore.empty()) state.now = readClock();
  // Each name is asked of the host once in the scan, and each directory
  // looked at once: what another program changes meanwhile is seen by the
  // next run.
  const ScopedLookupCache oneLookPerName;
  // The board's own hatches come first, each taken from its own directory.
  for (const std::string& hatch : hatches) {
    const ScopedDirectory here(hatch);
    processTicket(context, settings, areas, senders, kHatchTicketName, state, hatch);
  }
  for (std::size_t at = 0; at < ticketNames.size();) {
    state.listedTicket = std::string_view(ticketNames.c_str() + at);
    at += state.listedTicket.size() + 1;
    processTicket(context, settings, areas, senders, std::string(state.listedTicket), state);
  }
  // Tickets no longer held (processed, set aside or gone) leave the note.
  state.note.finish();
  writeHeldTickets(context, state.heldNow);
  state.forwardOrders.close();
  state.entriesRecord.close();
  state.receiptFiles.log.close();
  state.receiptFiles.areaLists.clear();
  closeBulletin(context, settings.BULL, state.announce);
  counts.claims = state.claimed.size();
  counts.nameBytes = state.claimed.sourceBytes();
  return counts;
}

}  // namespace

CheckedFiles scanInbound(const RunContext& context, const Settings& settings,
                         const AreaTable& areas, const std::optional<Forwarding>& forwarding) {
  // The scan's claims and listing are gone before the check states are read
  // back for the placing: a run holds one or the other.
  const ScanCounts counts = scanEveryTicket(context, settings, areas, forwarding);
  return readCheckedFiles(context, counts.stoppedRunLines, counts.claims, counts.nameBytes);
}

}  // namespace qv
