// The remembered directory listings behind the case-blind lookup of names.
#pragma once

namespace qv {

/// Drops every remembered directory listing; called after another program
/// (the command interpreter) may have changed the directories.
void forgetDirectoryListings();

}  // namespace qv
