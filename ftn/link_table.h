// The link table QUORVANE.LNK: the systems the board exchanges files with,
// one a line, "address password flavour".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_context.h"
#include "ftn/address.h"

namespace qv {

/// How the mail program sends to a link: the first letter of its flow
/// file's extension.
enum class Flavour { normal, hold, crash, direct, immediate };

/// normal, hold, crash, direct or immediate, in any letter case.
std::optional<Flavour> parseFlavour(std::string_view word);

struct Link {
  FtnAddress address;
  std::string password;  // written only into outgoing tickets, never logged
  Flavour flavour = Flavour::normal;
};

struct LinkTable {
  bool present = false;     // QUORVANE.LNK exists
  std::vector<Link> links;  // in file order, each address once

  /// The link of that address; nullptr for none.
  const Link* find(const FtnAddress& address) const;
};

/// A table as read, with every problem it holds.
struct LinkTableReading {
  LinkTable table;
  std::vector<std::string> problems;  // "QUORVANE.LNK line N: REASON", in line order
};

/// The table from its lines (line 1 first): lines that isSkippedTableLine
/// passes carry nothing; every other line is three words split at blanks and
/// tabs. A line of another word count, an address that does not parse, an
/// unknown flavour or an address given before is left out and named in a
/// problem; no problem text holds a password.
LinkTableReading parseLinkTable(const std::vector<std::string>& lines);

/// Reads QUORVANE.LNK of the start directory when it exists (a UTF-8
/// byte-order mark in front passed over); without it the table is not
/// present and has no problem. Nothing is created to find out.
LinkTableReading readLinkTable(const RunContext& context);

/// Whether a ticket's password is the link's, letter case aside.
bool passwordMatches(const Link& link, std::string_view password);

}  // namespace qv
