// The board's outgoing tickets in TICOUT, where they wait until the mail
// program has sent and deleted them.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "platform/foreign_files.h"

namespace qv {

/// Makes outgoing tickets under 8.3 names of their own: eight letters and
/// digits (the run's start time in thousandths of a second, counted on for
/// each further ticket, in base 36) and ".TIC". One object serves a whole
/// run, so that many tickets a second cost no wait and no search.
class OutgoingTickets {
 public:
  explicit OutgoingTickets(std::int64_t unixTime);

  /// Creates a ticket holding `bytes` in `ticout`, readable and writable by
  /// its owner alone (it holds a link's password), never over any entry
  /// there: a name that is taken is passed over for the next. Returns the
  /// name it made.
  std::string create(const ForeignDirectory& ticout, std::string_view bytes);

  /// The name that create would make next, passed on from: one that `taken`
  /// (names in capitals, as foreignNamesInCapitals gives them) lacks, added
  /// to it. For a ticket whose name is noted before it is made
  /// (createForeignFile then makes it).
  std::string nextFreeName(std::set<std::string>& taken);

 private:
  std::uint64_t next_;
};

}  // namespace qv
