// The optional password table QUORVANE.PWD: with it, a ticket is taken only
// from a listed link that gives that link's password.
#pragma once

#include <string>
#include <vector>

#include "board/findings.h"
#include "core/run_context.h"

namespace qv {

struct LinkPassword {
  std::string address;  // as a ticket's "From " line gives it
  std::string password;
};

struct PasswordTable {
  bool present = false;  // without the table every ticket is taken
  std::vector<LinkPassword> links;
};

/// Reads QUORVANE.PWD of the start directory, if there is one, without
/// creating it. Empty lines and lines beginning with ";" are skipped; a line
/// of other than two words names no link. Uses the directory search, so it
/// must not run while a search is in progress.
PasswordTable readPasswordTable(const RunContext& context);

/// readPasswordTable, each line that names no link a remark at its line.
PasswordTable readPasswordTable(const RunContext& context, BoardFindings& findings);

/// Why the table refuses a ticket from `from` with the password `password`
/// (its sender is not listed, or its "Pw " differs from that link's password,
/// letter case aside); empty when the ticket is taken. The text never holds a
/// password.
std::string passwordProblem(const PasswordTable& table, const std::string& from,
                            const std::string& password);

}  // namespace qv
