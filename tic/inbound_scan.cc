#include "tic/inbound_scan.h"

#include "board/passwords.h"
#include "core/error_log.h"
#include "placement/moves.h"
#include "platform/primitives.h"
#include "tic/announce.h"
#include "tic/receipt.h"
#include "tic/ticket.h"

namespace qv {
namespace {

struct ScanState {
  bool headShown = false;
  bool firstOfRun = true;  // until a ticket has been processed
  BulletinState bulletin;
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

// The ticket takes the first of X.BAD, X.B01 to X.B99 that holds nothing,
// so an earlier set-aside ticket of the same name stays for the operator.
// Empty when every one of them is taken; the ticket then keeps its name.
std::string renameAside(const std::string& ticketName) {
  for (int number = 0; number < 100; ++number) {
    const std::string extension =
        number == 0 ? std::string(".BAD")
                    : std::string(".B") + char('0' + number / 10) + char('0' + number % 10);
    const std::string asideName = renamedTicket(ticketName, extension);
    if (hasContentElseDelete(asideName)) continue;
    renameFile(ticketName, asideName);
    return asideName;
  }
  return {};
}

// The received file is left as it is; only the ticket changes its name, so
// it is never processed again.
void setAsideTicket(const RunContext& context, const std::string& ticketName,
                    const std::string& reason) {
  const std::string asideName = renameAside(ticketName);
  const std::string outcome =
      asideName.empty() ? "set aside, no free name to rename it to" : "set aside as " + asideName;
  writeErrorEntry(context, "Ticket " + ticketName + " " + outcome + ": " + reason);
  showTicketRow(ticketName, "S" + outcome.substr(1) + ": " + reason);
}

// A work file that a failed run left under the same name is replaced.
void giveWorkName(const std::string& ticketName) {
  const std::string workName = renamedTicket(ticketName, ".QVN");
  deleteWhetherPresent(workName);
  renameFile(ticketName, workName);
}

void processTicket(const RunContext& context, const Settings& settings,
                   const PasswordTable& passwords, const std::string& ticketName,
                   ScanState& state) {
  if (!state.headShown) {
    showProcessingHead();
    state.headShown = true;
  }
  if (!isUsableTicketName(ticketName)) {
    leaveUnusableTicket(context, ticketName);
    return;
  }
  const TicketReading reading = readTicket(ticketName);
  std::string problem = ticketProblem(reading);
  // A directory of that name could never be received, and would end this
  // run and every later one at the size check.
  if (problem.empty() && isDirectory(reading.ticket.file)) problem = "File names a directory";
  if (problem.empty())
    problem = passwordProblem(passwords, reading.ticket.from, reading.ticket.password);
  if (!problem.empty()) {
    setAsideTicket(context, ticketName, problem);
    return;
  }
  const Ticket& ticket = reading.ticket;
  const std::string sizeNote = checkReceived(ticket.file);
  const ResolvedArea area = recordReceipt(context, settings.REPORT, ticket, ticketName, sizeNote);
  announceTicket(settings.BULL, ticket, sizeNote, state.firstOfRun, area, state.bulletin);
  giveWorkName(ticketName);
  state.firstOfRun = false;
}

}  // namespace

void scanInbound(const RunContext& context, const Settings& settings) {
  if (leftPart(settings.INBOUND, 1) != std::string(1, context.startDrive))
    changeDrive(settings.INBOUND);
  changeDirectory(settings.INBOUND);
  // Before anything else, also in a run that finds no ticket: a move that
  // an earlier run left half done may have left a received file twice.
  finishInterruptedMove(context);
  // Read before the ticket search begins: its own search would end that one.
  const PasswordTable passwords = readPasswordTable(context);
  std::string ticketName = findFirstFile("*.TIC");
  if (ticketName.empty())
    reportProblem(context, Problem{.consoleLines = {"No TIC files to process."},
                                   .logText = "No TIC files to process.",
                                   .continuationLines = {},
                                   .beep = true,
                                   .pauseSeconds = 2,
                                   .restoreStartDirectory = true});
  ScanState state;
  for (; !ticketName.empty(); ticketName = findNextFile())
    processTicket(context, settings, passwords, ticketName, state);
  closeBulletin(context, settings.BULL);
}

}  // namespace qv
