// The platform's state for the life of the process: the setup, the drives with
// their current directories, the current drive, the directory search and what
// the lookup of names remembers. One object, replaced whole when a platform
// starts, so that nothing of an earlier setup survives. Internal to platform/.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/compact_names.h"
#include "platform/dos_path.h"
#include "platform/setup.h"

namespace qv {

struct Drive {
  std::string hostRoot;              // canonical host path of the drive's root
  std::vector<std::string> current;  // host names of the current directory's path
};

// The one directory search of the program (findFirstFile, findNextFile).
struct DirectorySearch {
  bool begun = false;
  std::string directoryPath;
  FileMatches matches;
  std::size_t next = 0;
};

// A directory's entries, held compactly and found by their a-z folded names. Kept while the
// directory's change time stays the same, and brought along with the program's own creations and
// removals, so that a large inbound directory is read once per run, not once per name.
struct DirectoryListing {
  struct timespec changed {};
  ino_t inode = 0;
  // Checked within the lookup cache's scope.
  bool checkedInScope = false;
  // Stamped after the program's own change within the scope: it counts as
  // checked in the scope that follows too.
  bool stampedInScope = false;
  // Asked of the host within this very scope (listed, or its stamp
  // compared), not only carried over from the scope before.
  bool lookedAtInScope = false;
  // Changed by the program within the scope: stamped as the scope ends.
  bool stampDue = false;
  CompactNames names;
};

// Keys looked up as they are made, in a buffer of the lookup's own, without
// a string of their own for each look.
struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};
template <typename Value>
using KeyedBy = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;

// The key of a found entry, the host directory path, "/" and the name in
// capitals, with its hash: a lookup hashes its key once for every table it
// asks and fills.
struct FoundKey {
  std::string text;
  std::size_t hash = 0;
};
struct FoundKeyView {
  std::string_view text;
  std::size_t hash = 0;
};
struct FoundKeyHash {
  using is_transparent = void;
  std::size_t operator()(const FoundKey& key) const { return key.hash; }
  std::size_t operator()(const FoundKeyView& key) const { return key.hash; }
};
struct FoundKeyEqual {
  using is_transparent = void;
  template <typename First, typename Second>
  bool operator()(const First& first, const Second& second) const {
    return first.hash == second.hash && first.text == second.text;
  }
};
using FoundBy = std::unordered_map<FoundKey, FoundEntry, FoundKeyHash, FoundKeyEqual>;

// What the case-blind lookup of names remembers, keyed by host directory
// path or by that path, "/" and the name in capitals.
struct LookupMemory {
  KeyedBy<DirectoryListing> listings;
  // Set while a lookup needs the entry's spelling alone (the old name of a
  // rename): a listing the scope has looked at tells it without a look at
  // the entry, which is then neither described nor kept.
  bool spellingOnly = false;
  // The listing asked for last, and its directory; nullptr when it went.
  DirectoryListing* lastListing = nullptr;
  std::string lastListingPath;
  // The directories that lookups found: the directories of a path are
  // resolved once per run, not once per name.
  FoundBy foundEntries;
  // Directory parts of DOS paths, by drive, start and the part in capitals:
  // made of found directories, so kept exactly as long as those are.
  KeyedBy<ResolvedDirectory> resolvedDirectories;
  // How many ScopedLookupCache objects live, and what lookups found within
  // them, files and missing names too.
  int scopes = 0;
  FoundBy foundInScope;
  std::vector<std::string> listingsInScope;  // the directories checked or changed in it
  // Where the keys of a directory part and of a found entry are made, and
  // the host path of a name a lookup asks the host about.
  std::string partKey;
  std::string foundKey;
  std::string entryPath;
  // The paths resolved last within a scope: a step asks about one path
  // several times in a row, and within a scope each answer stays until the
  // memory changes, which `changes` counts.
  struct ResolvedPath {
    std::string dosPath;
    std::uint64_t changes = 0;
    HostName name;
  };
  std::uint64_t changes = 1;
  std::array<ResolvedPath, 4> resolvedPaths;
  std::size_t nextResolvedPath = 0;
  // The path resolved last outside a scope, where nothing is remembered.
  HostName resolvedOutsideScope;
  // The old name of a rename, held while the new one is resolved, and where
  // the host paths of a host call's one or two names are made.
  HostName renamedFrom;
  std::string hostPath;
  std::string otherHostPath;
};

struct PlatformState {
  PlatformSetup setup;
  std::array<std::optional<Drive>, 26> drives;
  int currentDrive = 'C' - 'A';
  DirectorySearch search;
  LookupMemory lookups;
};

PlatformState& platformState();

}  // namespace qv
