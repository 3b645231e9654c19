#include "tic/set_aside.h"

#include "core/error_log.h"
#include "core/work_files.h"
#include "platform/primitives.h"
#include "tic/receipt.h"
#include "tic/ticket.h"

namespace qv {
namespace {

// The ticket takes the first of X.BAD, X.B01 to X.B99 that holds nothing,
// so an earlier set-aside ticket of the same name stays for the operator.
// Empty when every one of them is taken; the ticket then keeps its name.
std::string renameAside(const std::string& ticketName) {
  for (int number = 0; number < 100; ++number) {
    const std::string extension =
        number == 0 ? std::string(kSetAsideExtension)
                    : std::string(".B") + char('0' + number / 10) + char('0' + number % 10);
    const std::string asideName = renamedTicket(ticketName, extension);
    // Whatever holds the name stays, a link included, but for an empty file;
    // asking creates nothing.
    const EntryFacts holder = inspectEntry(asideName);
    if (holder.kind == EntryKind::plainFile && holder.length == 0)
      deleteMatching(asideName);
    else if (holder.kind != EntryKind::missing)
      continue;
    renameFile(ticketName, asideName);
    return asideName;
  }
  return {};
}

}  // namespace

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

}  // namespace qv
