// Case-blind lookup of DOS names among host directory entries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

/// The host entry that a DOS name (capitals) reaches among `entries`: the one
/// spelt exactly in capitals wins, else the first in byte order whose a-z
/// folded form equals the name; empty when none does.
std::string pickHostEntry(const std::vector<std::string>& entries, std::string_view dosName);

/// Drops every remembered directory listing; called after another program
/// (the command interpreter) may have changed the directories.
void forgetDirectoryListings();

}  // namespace qv
