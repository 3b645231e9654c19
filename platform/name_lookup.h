// The remembered directory listings behind the case-blind lookup of names.
#pragma once

namespace qv {

/// Drops every remembered directory listing; called after another program
/// (the command interpreter) may have changed the directories.
void forgetDirectoryListings();

/// While one lives, the program takes the host for changed only by itself:
/// each name is asked of the host once, each directory's listing checked
/// once, and the listings brought up to date with the program's own changes
/// when it goes. A step that handles one ticket, or one file, holds one, so
/// that a name costs one look per ticket; outside it every lookup asks anew.
/// A scope begins by confirming the directory the host works in (the current
/// directory), so that one put in its place is taken up from there on.
class ScopedLookupCache {
 public:
  ScopedLookupCache();
  ~ScopedLookupCache();
  ScopedLookupCache(const ScopedLookupCache&) = delete;
  ScopedLookupCache& operator=(const ScopedLookupCache&) = delete;
};

}  // namespace qv
