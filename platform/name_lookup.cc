#include "platform/name_lookup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>

#include "platform/dos_path.h"
#include "platform/host_calls.h"
#include "platform/platform_state.h"
#include "platform/text.h"

namespace qv {
namespace {

// The found directories are kept until the program itself creates or removes
// that name there, or another program runs; a file is asked of the host at
// every lookup outside a lookup cache's scope, since received files come and
// go. Both memories are bounded, so that a long run or a long scope holds no
// more than a working set.
constexpr std::size_t kMaxFoundEntries = 4096;

LookupMemory& lookups() {
  return platformState().lookups;
}

// What the memory answers may differ from here on.
LookupMemory& changedLookups() {
  LookupMemory& memory = lookups();
  ++memory.changes;
  return memory;
}

std::string foundKey(const std::string& directoryPath, std::string_view capitals) {
  std::string key = directoryPath;
  key += '/';
  key += capitals;
  return key;
}

// The same key, made in the memory's own buffer, for a look that may find it.
std::string_view foundKeyToLook(const std::string& directoryPath, std::string_view capitals) {
  std::string& key = lookups().foundKey;
  key.assign(directoryPath);
  key += '/';
  key += capitals;
  return key;
}

void forgetFoundEntry(const std::string& directoryPath, const std::string& entry) {
  LookupMemory& memory = changedLookups();
  const std::string_view key = foundKeyToLook(directoryPath, upperCaseAscii(entry));
  // A scope's findings may hold a directory that the run's memory has let go.
  const auto inScope = memory.foundInScope.find(key);
  const bool directoryInScope = inScope != memory.foundInScope.end() &&
                                S_ISDIR(inScope->second.mode) && !inScope->second.link;
  if (inScope != memory.foundInScope.end()) memory.foundInScope.erase(inScope);
  const auto remembered = memory.foundEntries.find(key);
  if (remembered != memory.foundEntries.end())
    memory.foundEntries.erase(remembered);
  else if (!directoryInScope)
    return;
  memory.resolvedDirectories.clear();
  // What was found below a directory was found through it: a directory the
  // program renames, and one it then makes under the old name, hold none of
  // it.
  const std::string below = directoryPath + "/" + entry + "/";
  auto isBelow = [&below](const auto& found) { return found.first.starts_with(below); };
  std::erase_if(memory.foundEntries, isBelow);
  std::erase_if(memory.foundInScope, isBelow);
}

// Right after the program's own change: the listing holds the directory as
// it is now. Within a lookup cache's scope it also counts as checked, there
// and in the next scope, as the look that scope begins with would find it:
// another program's change since is found by the look before the next
// change of the program's own, which every ticket and placed file makes.
void stamp(DirectoryListing& listing, const std::string& directoryPath) {
  LookupMemory& memory = changedLookups();
  struct ::stat info;
  if (host::stat(directoryPath.c_str(), &info) != 0) return;
  listing.changed = info.st_mtim;
  listing.inode = info.st_ino;
  if (memory.scopes == 0) return;
  if (!listing.checkedInScope) memory.listingsInScope.push_back(directoryPath);
  listing.checkedInScope = true;
  listing.stampedInScope = true;
}

bool sameStamp(const DirectoryListing& listing, const struct ::stat& info) {
  return listing.inode == info.st_ino && listing.changed.tv_sec == info.st_mtim.tv_sec &&
         listing.changed.tv_nsec == info.st_mtim.tv_nsec;
}

// The current listing of the directory, read again when it changed behind
// the program's back. A directory that cannot be read raises: taking its
// names for missing would create a second file beside an existing one.
DirectoryListing& currentListing(const std::string& directoryPath, const Where& where) {
  LookupMemory& memory = lookups();
  if (memory.scopes > 0) {
    const auto known = memory.listings.find(directoryPath);
    if (known != memory.listings.end() && known->second.checkedInScope) return known->second;
  }
  struct ::stat info;
  if (host::stat(directoryPath.c_str(), &info) != 0) {
    int cause = errno;
    raise(errorNumberFromErrno(cause, true), where, "look in " + directoryPath, cause);
  }
  auto found = memory.listings.find(directoryPath);
  if (found != memory.listings.end() && sameStamp(found->second, info)) {
    if (memory.scopes > 0 && !found->second.checkedInScope) {
      found->second.checkedInScope = true;
      memory.listingsInScope.push_back(directoryPath);
    }
    return found->second;
  }
  ++memory.changes;
  DirectoryListing listing;
  listing.changed = info.st_mtim;
  listing.inode = info.st_ino;
  forEachDirectoryName(directoryPath, where,
                       [&listing](std::string_view name) { listing.names.append(name); });
  listing.names.sort();
  if (memory.scopes > 0) {
    listing.checkedInScope = true;
    memory.listingsInScope.push_back(directoryPath);
  }
  return memory.listings[directoryPath] = std::move(listing);
}

// The entry's mode, links followed; a link that leads nowhere keeps its own.
// False when the entry is not there.
bool describeEntry(const std::string& hostPath, FoundEntry& found) {
  struct ::stat info;
  if (host::lstat(hostPath.c_str(), &info) != 0) return false;
  found.mode = info.st_mode;
  found.ownMode = info.st_mode;
  found.links = info.st_nlink;
  found.size = info.st_size;
  found.device = info.st_dev;
  found.inode = info.st_ino;
  found.owner = info.st_uid;
  found.link = S_ISLNK(info.st_mode);
  if (found.link && host::stat(hostPath.c_str(), &info) == 0) {
    found.mode = info.st_mode;
    found.device = info.st_dev;
    found.inode = info.st_ino;
    found.owner = info.st_uid;
  }
  return true;
}

}  // namespace

namespace {

FoundEntry lookUpEntry(const std::string& directoryPath, const std::string& capitals,
                       const Where& where) {
  FoundEntry found;
  // A listing already at hand names the spelling to ask the host about; a
  // name it lacks, or one gone since, is looked for as below.
  if (lookups().listings.contains(directoryPath)) {
    // Asked of the directory first: unchanged but for the program's own
    // doing, its listing tells a missing name without a look for it.
    const DirectoryListing& listing = currentListing(directoryPath, where);
    std::string listed = listing.names.firstSpelling(capitals);
    if (listed.empty()) return {};
    if (describeEntry(directoryPath + "/" + listed, found)) {
      found.entry = std::move(listed);
      return found;
    }
  }
  // A name spelt in capitals on disk wins and needs no directory read.
  if (describeEntry(directoryPath + "/" + capitals, found)) {
    found.entry = capitals;
    return found;
  }
  DirectoryListing& listing = currentListing(directoryPath, where);
  for (const std::string& spelling : listing.names.spellings(capitals)) {
    // The listing may hold a capitals spelling that has just gone.
    if (spelling == capitals) continue;
    describeEntry(directoryPath + "/" + spelling, found);
    found.entry = spelling;
    return found;
  }
  return {};
}

}  // namespace

FoundEntry findEntry(const std::string& directoryPath, std::string_view dosName,
                     const Where& where) {
  std::string capitals = upperCaseAscii(dosName);
  if (capitals.empty() || capitals.find('/') != std::string::npos ||
      capitals.find('\0') != std::string::npos)
    return {};
  LookupMemory& memory = lookups();
  {
    const std::string_view key = foundKeyToLook(directoryPath, capitals);
    // What a scope found holds the directories found in it as well.
    if (memory.scopes > 0) {
      if (const auto cached = memory.foundInScope.find(key); cached != memory.foundInScope.end())
        return cached->second;
    }
    if (const auto cached = memory.foundEntries.find(key); cached != memory.foundEntries.end())
      return cached->second;
  }
  FoundEntry found = lookUpEntry(directoryPath, capitals, where);
  std::string key = foundKey(directoryPath, capitals);
  if (memory.scopes > 0) {
    if (memory.foundInScope.size() >= kMaxFoundEntries) {
      memory.foundInScope.clear();
      ++memory.changes;
    }
    memory.foundInScope.emplace(key, found);
  }
  if (!S_ISDIR(found.mode) || found.link) return found;
  if (memory.foundEntries.size() >= kMaxFoundEntries) {
    memory.foundEntries.clear();
    memory.resolvedDirectories.clear();
    ++memory.changes;
  }
  memory.foundEntries.emplace(std::move(key), found);
  return found;
}

const ResolvedDirectory* knownDirectory(std::string_view key) {
  const LookupMemory& memory = lookups();
  const auto known = memory.resolvedDirectories.find(key);
  return known == memory.resolvedDirectories.end() ? nullptr : &known->second;
}

void rememberDirectory(const std::string& key, const ResolvedDirectory& resolved) {
  LookupMemory& memory = lookups();
  if (memory.resolvedDirectories.size() >= kMaxFoundEntries) memory.resolvedDirectories.clear();
  memory.resolvedDirectories.insert_or_assign(key, resolved);
}

std::vector<std::string> listedSpellings(const std::string& directoryPath, std::string_view dosName,
                                         const Where& where) {
  const DirectoryListing& listing = currentListing(directoryPath, where);
  return listing.names.spellings(upperCaseAscii(dosName));
}

std::string lookupEntry(const std::string& directoryPath, std::string_view dosName,
                        const Where& where) {
  return findEntry(directoryPath, dosName, where).entry;
}

std::string lookupEntry(const std::string& directoryPath, std::string_view dosName) {
  try {
    return lookupEntry(directoryPath, dosName, Where::current());
  } catch (const DosError&) {
    return {};
  }
}

namespace {

// After the program's own change of `entry`: its found entry is forgotten,
// and the directory's remembered listing, if there is one, is the caller's
// to bring along.
DirectoryListing* listingAfterOwnChange(const std::string& directoryPath,
                                        const std::string& entry) {
  forgetFoundEntry(directoryPath, entry);
  LookupMemory& memory = lookups();
  const auto found = memory.listings.find(directoryPath);
  return found == memory.listings.end() ? nullptr : &found->second;
}

}  // namespace

// The program's own change is taken into the stamp at once, also within a
// lookup cache's scope: a stamp taken only when the scope ends would hold
// whatever another program did to the directory meanwhile, and the listing
// would never show it.
void noteEntryChangeComing(const std::string& directoryPath) {
  LookupMemory& memory = changedLookups();
  const auto found = memory.listings.find(directoryPath);
  if (found == memory.listings.end()) return;
  struct ::stat info;
  if (host::stat(directoryPath.c_str(), &info) != 0 || !sameStamp(found->second, info))
    memory.listings.erase(found);
}

void noteEntryCreated(const std::string& directoryPath, const std::string& entry) {
  if (DirectoryListing* listing = listingAfterOwnChange(directoryPath, entry)) {
    listing->names.insert(entry);
    stamp(*listing, directoryPath);
  }
}

void noteEntryRemoved(const std::string& directoryPath, const std::string& entry) {
  if (DirectoryListing* listing = listingAfterOwnChange(directoryPath, entry)) {
    listing->names.remove(entry);
    stamp(*listing, directoryPath);
  }
}

void noteEntryMoved(const std::string& fromDirectoryPath, const std::string& fromEntry,
                    const std::string& toDirectoryPath, const std::string& toEntry) {
  LookupMemory& memory = lookups();
  std::optional<FoundEntry> moved;
  if (memory.scopes > 0) {
    const auto found =
        memory.foundInScope.find(foundKeyToLook(fromDirectoryPath, upperCaseAscii(fromEntry)));
    if (found != memory.foundInScope.end() && !found->second.entry.empty() &&
        !S_ISDIR(found->second.mode))
      moved = found->second;
  }
  if (fromDirectoryPath != toDirectoryPath) {
    noteEntryRemoved(fromDirectoryPath, fromEntry);
    noteEntryCreated(toDirectoryPath, toEntry);
  } else {
    forgetFoundEntry(fromDirectoryPath, fromEntry);
    if (DirectoryListing* listing = listingAfterOwnChange(toDirectoryPath, toEntry)) {
      listing->names.rename(fromEntry, toEntry);
      stamp(*listing, toDirectoryPath);
    }
  }
  if (!moved) return;
  moved->entry = toEntry;
  ++memory.changes;
  memory.foundInScope.insert_or_assign(foundKey(toDirectoryPath, upperCaseAscii(toEntry)), *moved);
}

ScopedLookupCache::ScopedLookupCache() {
  // The names a scope takes from the working directory all come from one
  // directory: the one at its path as the scope begins.
  if (changedLookups().scopes++ == 0) host::confirmWorkingDirectory();
}

ScopedLookupCache::~ScopedLookupCache() {
  LookupMemory& memory = changedLookups();
  if (--memory.scopes > 0) return;
  // Let go of the table, not only of its entries: clearing keeps every
  // bucket of the largest scope so far, and each small scope after a large
  // one (start-up's, over every area) would pay for emptying them all.
  memory.foundInScope = {};
  std::vector<std::string> carried;
  for (std::string& directoryPath : memory.listingsInScope) {
    const auto found = memory.listings.find(directoryPath);
    if (found == memory.listings.end()) continue;
    found->second.checkedInScope = found->second.stampedInScope;
    if (found->second.stampedInScope) carried.push_back(std::move(directoryPath));
    found->second.stampedInScope = false;
  }
  memory.listingsInScope = std::move(carried);
}

void forgetDirectoryListings() {
  LookupMemory& memory = lookups();
  const int scopes = memory.scopes;
  memory = LookupMemory{};
  memory.scopes = scopes;
}

void forEachDirectoryEntry(
    const std::string& directoryPath, const Where& where,
    const std::function<void(std::string_view name, unsigned char type)>& visit) {
  DIR* dir = host::opendir(directoryPath.c_str());
  if (!dir) {
    int cause = errno;
    raise(errorNumberFromErrno(cause, true), where, "read directory " + directoryPath, cause);
  }
  errno = 0;
  while (struct dirent* entry = host::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") visit(name, entry->d_type);
    errno = 0;
  }
  int cause = errno;
  host::closedir(dir);
  if (cause != 0)
    raise(errorNumberFromErrno(cause), where, "read directory " + directoryPath, cause);
}

void forEachDirectoryName(const std::string& directoryPath, const Where& where,
                          const std::function<void(std::string_view name)>& visit) {
  forEachDirectoryEntry(directoryPath, where,
                        [&visit](std::string_view name, unsigned char) { visit(name); });
}

std::vector<std::string> readDirectory(const std::string& directoryPath, const Where& where) {
  std::vector<std::string> names;
  forEachDirectoryName(directoryPath, where,
                       [&names](std::string_view name) { names.emplace_back(name); });
  return names;
}

bool ownerBitGrants(unsigned mode, std::uint32_t owner, unsigned ownerBit) {
  // A link that leads nowhere keeps its own mode, which tells nothing.
  return S_ISREG(mode) && (mode & ownerBit) != 0 && owner == host::realUserId();
}

bool isReadOnly(const std::string& hostPath, unsigned mode) {
  if ((mode & 0222) == 0) return true;
  return host::access(hostPath.c_str(), W_OK) != 0;
}

}  // namespace qv
