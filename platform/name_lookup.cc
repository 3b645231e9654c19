#include "platform/name_lookup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <utility>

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
// A scope lasts a whole step of a run, the scan of every ticket, and most of
// what it finds is asked for once: it keeps fewer.
constexpr std::size_t kMaxFoundInScope = 256;
constexpr std::size_t kKeptBucketsInScope = 64;

LookupMemory& lookups() {
  return platformState().lookups;
}

// What the memory answers may differ from here on.
LookupMemory& changedLookups() {
  LookupMemory& memory = lookups();
  ++memory.changes;
  return memory;
}

// The key of `name` in a directory, made in the memory's own buffer.
FoundKeyView foundKeyOf(const std::string& directoryPath, std::string_view name) {
  std::string& key = lookups().foundKey;
  key.assign(directoryPath);
  key += '/';
  key += upperCaseAscii(name);
  return {key, std::hash<std::string_view>{}(key)};
}

FoundKey ownKey(const FoundKeyView& key) {
  return {std::string(key.text), key.hash};
}

// `key` is the entry's, made by the caller.
void forgetFoundEntry(const std::string& directoryPath, const std::string& entry,
                      const FoundKeyView& key) {
  LookupMemory& memory = changedLookups();
  // A scope's findings may hold a directory that the run's memory has let go.
  const auto inScope = memory.foundInScope.find(key);
  const bool directoryInScope = inScope != memory.foundInScope.end() &&
                                S_ISDIR(inScope->second.mode) && !inScope->second.link;
  if (inScope != memory.foundInScope.end()) {
    memory.foundInScope.erase(inScope);
    // The run's memory holds directories alone, and none that the scope
    // found to be anything else: the scope asks it first.
    if (!directoryInScope) return;
  }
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
  auto isBelow = [&below](const auto& found) { return found.first.text.starts_with(below); };
  std::erase_if(memory.foundEntries, isBelow);
  std::erase_if(memory.foundInScope, isBelow);
}

// Within a lookup cache's scope a listing is taken into it once.
void keepInScope(DirectoryListing& listing, const std::string& directoryPath) {
  LookupMemory& memory = lookups();
  if (!listing.checkedInScope && !listing.lookedAtInScope && !listing.stampDue)
    memory.listingsInScope.push_back(directoryPath);
  listing.checkedInScope = true;
}

// Right after the program's own change: the listing holds the directory as
// it is now. Within a lookup cache's scope, where the program takes the host
// for changed only by itself, the stamp waits for the scope's end, one look
// however many changes the scope made there; the listing then counts as
// checked in the next scope too, as the look that scope begins with would
// find it: another program's change since is found by the look before the
// next change of the program's own, which every ticket and placed file makes.
void stamp(DirectoryListing& listing, const std::string& directoryPath) {
  LookupMemory& memory = changedLookups();
  if (memory.scopes > 0) {
    keepInScope(listing, directoryPath);
    listing.lookedAtInScope = true;
    listing.stampDue = true;
    return;
  }
  struct ::stat info;
  if (host::stat(directoryPath.c_str(), &info) != 0) return;
  listing.changed = info.st_mtim;
  listing.inode = info.st_ino;
}

bool sameStamp(const DirectoryListing& listing, const struct ::stat& info) {
  return listing.inode == info.st_ino && listing.changed.tv_sec == info.st_mtim.tv_sec &&
         listing.changed.tv_nsec == info.st_mtim.tv_nsec;
}

// The memory's listing of a directory, if it holds one. The directory asked
// about last is at hand without a look in the table: a step asks about one
// directory several times in a row.
DirectoryListing* knownListing(const std::string& directoryPath) {
  LookupMemory& memory = lookups();
  if (memory.lastListing && memory.lastListingPath == directoryPath) return memory.lastListing;
  const auto found = memory.listings.find(directoryPath);
  if (found == memory.listings.end()) return nullptr;
  memory.lastListingPath.assign(directoryPath);
  memory.lastListing = &found->second;
  return memory.lastListing;
}

// The current listing of the directory, read again when it changed behind
// the program's back. A directory that cannot be read raises: taking its
// names for missing would create a second file beside an existing one.
// `known` is what the memory holds for it.
DirectoryListing& currentListing(const std::string& directoryPath, DirectoryListing* known,
                                 const Where& where) {
  LookupMemory& memory = lookups();
  if (memory.scopes > 0 && known && known->checkedInScope) return *known;
  struct ::stat info;
  if (host::stat(directoryPath.c_str(), &info) != 0) {
    int cause = errno;
    raise(errorNumberFromErrno(cause, true), where, Doing::readingDirectory,
          dosPathOfHost(directoryPath), cause);
  }
  if (known && sameStamp(*known, info)) {
    if (memory.scopes > 0) {
      keepInScope(*known, directoryPath);
      known->lookedAtInScope = true;
    }
    return *known;
  }
  ++memory.changes;
  DirectoryListing listing;
  listing.changed = info.st_mtim;
  listing.inode = info.st_ino;
  forEachDirectoryName(directoryPath, where,
                       [&listing](std::string_view name) { listing.names.append(name); });
  listing.names.sort();
  const bool wasInScope =
      known && (known->checkedInScope || known->lookedAtInScope || known->stampDue);
  if (memory.scopes > 0) {
    if (!wasInScope) memory.listingsInScope.push_back(directoryPath);
    listing.checkedInScope = true;
    listing.lookedAtInScope = true;
  }
  if (known) return *known = std::move(listing);
  return memory.listings[directoryPath] = std::move(listing);
}

DirectoryListing& currentListing(const std::string& directoryPath, const Where& where) {
  return currentListing(directoryPath, knownListing(directoryPath), where);
}

// The entry's mode, links followed; a link that leads nowhere keeps its own.
// False when the entry is not there.
bool describeEntry(const char* hostPath, FoundEntry& found) {
  struct ::stat info;
  if (host::lstat(hostPath, &info) != 0) return false;
  found.mode = info.st_mode;
  found.ownMode = info.st_mode;
  found.links = info.st_nlink;
  found.size = info.st_size;
  found.device = info.st_dev;
  found.inode = info.st_ino;
  found.owner = info.st_uid;
  found.modified =
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  found.describedAt = lookups().changes;
  found.link = S_ISLNK(info.st_mode);
  if (found.link && host::stat(hostPath, &info) == 0) {
    found.mode = info.st_mode;
    found.device = info.st_dev;
    found.inode = info.st_ino;
    found.owner = info.st_uid;
  }
  return true;
}

// The host path of a spelling in a directory, made in the memory's buffer.
const char* entryPath(const std::string& directoryPath, std::string_view spelling) {
  std::string& path = lookups().entryPath;
  path.assign(directoryPath);
  path += '/';
  path += spelling;
  return path.c_str();
}

// The name's key is the host path of its capitals spelling as well.
FoundEntry lookUpEntry(const std::string& directoryPath, const FoundKeyView& key,
                       const Where& where) {
  LookupMemory& memory = lookups();
  const std::string_view capitals = key.text.substr(directoryPath.size() + 1);
  FoundEntry found;
  // A listing already at hand names the spelling to ask the host about; a
  // name it lacks, or one gone since, is looked for as below.
  if (DirectoryListing* known = knownListing(directoryPath)) {
    // Asked of the directory first: unchanged but for the program's own
    // doing, its listing tells a missing name without a look for it.
    const DirectoryListing& listing = currentListing(directoryPath, known, where);
    std::string listed = listing.names.firstSpelling(capitals);
    if (listed.empty()) return {};
    if (describeEntry(entryPath(directoryPath, listed), found)) {
      found.entry = std::move(listed);
      return found;
    }
  }
  // A name spelt in capitals on disk wins and needs no directory read.
  if (describeEntry(memory.foundKey.c_str(), found)) {
    found.entry = capitals;
    return found;
  }
  DirectoryListing& listing = currentListing(directoryPath, where);
  for (const std::string& spelling : listing.names.spellings(capitals)) {
    // The listing may hold a capitals spelling that has just gone.
    if (spelling == capitals) continue;
    describeEntry(entryPath(directoryPath, spelling), found);
    found.entry = spelling;
    return found;
  }
  return {};
}

}  // namespace

FoundEntry findEntry(const std::string& directoryPath, std::string_view dosName,
                     const Where& where) {
  if (dosName.empty() || dosName.find('/') != std::string_view::npos ||
      dosName.find('\0') != std::string_view::npos)
    return {};
  LookupMemory& memory = lookups();
  const FoundKeyView key = foundKeyOf(directoryPath, dosName);
  // What a scope found holds the directories found in it as well.
  if (memory.scopes > 0) {
    if (const auto cached = memory.foundInScope.find(key); cached != memory.foundInScope.end())
      return cached->second;
  }
  if (const auto cached = memory.foundEntries.find(key); cached != memory.foundEntries.end())
    return cached->second;
  if (memory.spellingOnly && memory.scopes > 0) {
    const DirectoryListing* known = knownListing(directoryPath);
    if (known && known->checkedInScope) {
      FoundEntry spelt;
      spelt.entry = known->names.firstSpelling(key.text.substr(directoryPath.size() + 1));
      return spelt;
    }
  }
  FoundEntry found = lookUpEntry(directoryPath, key, where);
  if (memory.scopes > 0) {
    if (memory.foundInScope.size() >= kMaxFoundInScope) {
      memory.foundInScope.clear();
      ++memory.changes;
    }
    memory.foundInScope.emplace(ownKey(key), found);
  }
  if (!S_ISDIR(found.mode) || found.link) return found;
  if (memory.foundEntries.size() >= kMaxFoundEntries) {
    memory.foundEntries.clear();
    memory.resolvedDirectories.clear();
    ++memory.changes;
  }
  memory.foundEntries.emplace(ownKey(key), found);
  return found;
}

bool describeCapitalsSpelling(const std::string& directoryPath, std::string_view capitals,
                              FoundEntry& found) {
  // A listing at hand is asked first, as findEntry asks it.
  if (knownListing(directoryPath)) return false;
  if (!describeEntry(entryPath(directoryPath, capitals), found)) return false;
  found.entry = capitals;
  return true;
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

std::string spellingListedInScope(const std::string& directoryPath, std::string_view dosName) {
  if (lookups().scopes == 0) return {};
  const DirectoryListing* known = knownListing(directoryPath);
  if (!known || !known->checkedInScope) return {};
  return known->names.firstSpelling(upperCaseAscii(dosName));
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

// After the program's own change of `entry`, whose key `key` is: its found
// entry is forgotten, and the directory's remembered listing, if there is
// one, is the caller's to bring along.
DirectoryListing* listingAfterOwnChange(const std::string& directoryPath, const std::string& entry,
                                        const FoundKeyView& key) {
  forgetFoundEntry(directoryPath, entry, key);
  return knownListing(directoryPath);
}

void noteCreated(const std::string& directoryPath, const std::string& entry,
                 const FoundKeyView& key) {
  if (DirectoryListing* listing = listingAfterOwnChange(directoryPath, entry, key)) {
    listing->names.insert(entry);
    stamp(*listing, directoryPath);
  }
}

void noteRemoved(const std::string& directoryPath, const std::string& entry,
                 const FoundKeyView& key) {
  if (DirectoryListing* listing = listingAfterOwnChange(directoryPath, entry, key)) {
    listing->names.remove(entry);
    stamp(*listing, directoryPath);
  }
}

}  // namespace

// The program's own change is taken into the stamp at once, also within a
// lookup cache's scope: a stamp taken only when the scope ends would hold
// whatever another program did to the directory meanwhile, and the listing
// would never show it.
void noteEntryChangeComing(const std::string& directoryPath) {
  LookupMemory& memory = changedLookups();
  DirectoryListing* known = knownListing(directoryPath);
  // Asked of the host once in a scope: after that the scope takes every
  // change there for its own.
  if (!known || (memory.scopes > 0 && known->lookedAtInScope)) return;
  struct ::stat info;
  if (host::stat(directoryPath.c_str(), &info) != 0 || !sameStamp(*known, info)) {
    memory.lastListing = nullptr;
    memory.listings.erase(directoryPath);
    return;
  }
  if (memory.scopes == 0) return;
  keepInScope(*known, directoryPath);
  known->lookedAtInScope = true;
}

void noteEntryCreated(const std::string& directoryPath, const std::string& entry) {
  noteCreated(directoryPath, entry, foundKeyOf(directoryPath, entry));
}

void noteEntryRemoved(const std::string& directoryPath, const std::string& entry) {
  noteRemoved(directoryPath, entry, foundKeyOf(directoryPath, entry));
}

void noteEntryWritten(const std::string& directoryPath, const std::string& entry) noexcept {
  // Only a scope's findings hold a file; the run's memory holds directories.
  LookupMemory& memory = lookups();
  if (memory.scopes == 0) return;
  try {
    const auto found = memory.foundInScope.find(foundKeyOf(directoryPath, entry));
    if (found == memory.foundInScope.end()) return;
    memory.foundInScope.erase(found);
    ++memory.changes;
  } catch (...) {
    // Making the key failed for want of memory: forget everything the scope found.
    memory.foundInScope.clear();
    ++memory.changes;
  }
}

void noteEntryMoved(const std::string& fromDirectoryPath, const std::string& fromEntry,
                    const std::string& toDirectoryPath, const std::string& toEntry) {
  LookupMemory& memory = lookups();
  // Each name's key is made once, for the looks and the changes of both.
  const FoundKeyView fromKey = foundKeyOf(fromDirectoryPath, fromEntry);
  // What the scope found under the old name, taken out to be kept under the new one.
  FoundBy::node_type moved;
  if (memory.scopes > 0) {
    const auto found = memory.foundInScope.find(fromKey);
    if (found != memory.foundInScope.end() && !found->second.entry.empty() &&
        !S_ISDIR(found->second.mode))
      moved = memory.foundInScope.extract(found);
  }
  FoundKeyView key;
  if (fromDirectoryPath != toDirectoryPath) {
    noteRemoved(fromDirectoryPath, fromEntry, fromKey);
    key = foundKeyOf(toDirectoryPath, toEntry);
    noteCreated(toDirectoryPath, toEntry, key);
  } else {
    forgetFoundEntry(fromDirectoryPath, fromEntry, fromKey);
    key = foundKeyOf(toDirectoryPath, toEntry);
    if (DirectoryListing* listing = listingAfterOwnChange(toDirectoryPath, toEntry, key)) {
      listing->names.rename(fromEntry, toEntry);
      stamp(*listing, toDirectoryPath);
    }
  }
  if (moved.empty()) return;
  moved.key().text.assign(key.text);
  moved.key().hash = key.hash;
  moved.mapped().entry = toEntry;
  ++memory.changes;
  auto kept = memory.foundInScope.insert(std::move(moved));
  if (!kept.inserted) kept.position->second = std::move(kept.node.mapped());
}

ScopedLookupCache::ScopedLookupCache() {
  // The names a scope takes from the working directory all come from one
  // directory: the one at its path as the scope begins.
  if (changedLookups().scopes++ == 0) host::confirmWorkingDirectory();
}

ScopedLookupCache::~ScopedLookupCache() {
  LookupMemory& memory = changedLookups();
  if (--memory.scopes > 0) return;
  // Let go of a large table, not only of its entries: clearing keeps every
  // bucket of the largest scope so far, and each small scope after a large
  // one (start-up's, over every area) would pay for emptying them all. The
  // few buckets of a ticket's scope serve the next one.
  if (memory.foundInScope.bucket_count() > kKeptBucketsInScope)
    memory.foundInScope = {};
  else
    memory.foundInScope.clear();
  std::vector<std::string>& inScope = memory.listingsInScope;
  // A listing read anew within the scope is named twice; it is stamped and
  // carried once.
  std::sort(inScope.begin(), inScope.end());
  inScope.erase(std::unique(inScope.begin(), inScope.end()), inScope.end());
  std::size_t carried = 0;
  for (std::size_t i = 0; i < inScope.size(); ++i) {
    const auto found = memory.listings.find(inScope[i]);
    if (found == memory.listings.end()) continue;
    DirectoryListing& listing = found->second;
    listing.lookedAtInScope = false;
    if (std::exchange(listing.stampDue, false)) {
      struct ::stat info;
      if (host::stat(inScope[i].c_str(), &info) != 0) {
        // Gone: nothing the memory held of it is true any more.
        if (memory.lastListing == &listing) memory.lastListing = nullptr;
        memory.listings.erase(found);
        continue;
      }
      listing.changed = info.st_mtim;
      listing.inode = info.st_ino;
      listing.stampedInScope = true;
    }
    found->second.checkedInScope = found->second.stampedInScope;
    if (found->second.stampedInScope) std::swap(inScope[carried++], inScope[i]);
    found->second.stampedInScope = false;
  }
  inScope.resize(carried);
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
    raise(errorNumberFromErrno(cause, true), where, Doing::readingDirectory,
          dosPathOfHost(directoryPath), cause);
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
    raise(errorNumberFromErrno(cause), where, Doing::readingDirectory, dosPathOfHost(directoryPath),
          cause);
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
