// The received text of each ticket whose file goes on to links, noted in the
// work directory when the ticket is taken, so that the sends are made from
// the text that was checked, once its file is placed, in this run or the
// next.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "core/run_context.h"
#include "platform/files.h"

namespace qv {

struct ForwardOrder {
  std::int64_t offset = 0;  // where the order begins in the note: it names the order
  std::string text;         // the received ticket's text, up to a Ctrl-Z
};

/// Area tag and file name, both in capitals, to the order noted last for them.
using ForwardOrders = std::map<std::pair<std::string, std::string>, ForwardOrder>;

/// The note's path, QUORVANE.FWQ in the work directory.
std::string forwardOrdersPath(const RunContext& context);

/// Appends one ticket's order to the note in one write: the line "TAG FILE
/// LENGTH" and LENGTH bytes of its text (cut at a Ctrl-Z, which would end
/// the note for the next append). `note` is opened at the first order and
/// stays open for the caller's next.
void noteForwardOrder(const RunContext& context, File& note, const std::string& tag,
                      const std::string& file, std::string_view text);

/// Every whole order of the note; none without one. An order cut short by a
/// stopped run is left out.
ForwardOrders readForwardOrders(const RunContext& context);

}  // namespace qv
