// DOS paths to host paths: drive letter, the drive's current directory, "."
// and ".." (which stops at the drive's root), and case-blind names. Internal
// to platform/.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_fs.h"

namespace qv {

/// Where a DOS name lies on the host.
struct HostName {
  int drive = 0;
  std::string directoryPath;  // host path of the directory that holds the entry
  std::string entry;          // the host entry it reaches, or the name in capitals
  bool exists = false;
  bool isDirectory = false;  // the entry exists and is a directory (or the root)
  // The entry's host mode (links followed) from the lookup that found it; 0
  // when it is missing, its status cannot be read, or the path ends at a
  // directory itself.
  unsigned mode = 0;
  bool link = false;  // the entry itself is a symbolic link
  // The entry's own status from the same lookup (a link's, not its target's).
  unsigned ownMode = 0;
  unsigned long links = 0;
  std::int64_t size = 0;
  // The host file system of the entry (links followed) or, for a path that
  // ends at a directory below the drive's root, of that directory; 0 when
  // the lookup did not tell it.
  std::uint64_t device = 0;
  // The inode of the entry (links followed) on that file system; 0 when the
  // lookup did not tell it.
  std::uint64_t inode = 0;
  // The user that owns the entry (links followed), as the lookup found it.
  std::uint32_t owner = 0;
  // The entry's own modification time and when the host described it, as
  // FoundEntry has them.
  std::int64_t modified = 0;
  std::uint64_t describedAt = 0;
  std::string path() const;
  /// The same, made in `buffer`, for a host call.
  const char* pathIn(std::string& buffer) const;
};

/// Resolves a DOS path whose directories must exist (76 otherwise); its last
/// name may be missing. A path that ends at a directory ("C:\", "..") gives
/// that directory with an empty entry. A drive without a root raises 68.
/// The answer is held by the lookup memory until the next path is resolved:
/// a caller that resolves another before it is done takes a copy.
const HostName& resolveName(std::string_view dosPath, const Where& where);

/// The DOS path of a host path below a drive's root (the drive whose root is
/// its longest prefix), for the operator's words; the host path itself when
/// it lies under no drive.
std::string dosPathOfHost(std::string_view hostPath);

/// Splits a DOS path at its last ":" or "\": the directory part with that
/// character, and the name behind it.
void splitDirectoryPart(std::string_view dosPath, std::string& directoryPart, std::string& name);

/// True when a name, in capitals, matches a DOS mask with "*" and "?"
/// (name and extension matched apart, "*.*" matching every name).
bool matchesMask(std::string_view name, std::string_view mask);

/// A DOS name as the host creates it: a-z in capitals.
std::string creationName(std::string_view dosName);

/// The remembered listing of a host directory follows the program's own
/// changes without reading the directory again. Before each such change,
/// noteEntryChangeComing tells whether another program changed the
/// directory since the listing was last checked: the listing then goes, so
/// that the stamp taken after the change never hides what that program did.
void noteEntryChangeComing(const std::string& directoryPath);
void noteEntryCreated(const std::string& directoryPath, const std::string& entry);
void noteEntryRemoved(const std::string& directoryPath, const std::string& entry);
/// The program has written the entry, a file: its length as found is gone.
void noteEntryWritten(const std::string& directoryPath, const std::string& entry) noexcept;
/// A rename of the program's own: within a lookup cache's scope, what the
/// lookup found of a file under its old name holds for the new one, so the
/// new name needs no look at the host.
void noteEntryMoved(const std::string& fromDirectoryPath, const std::string& fromEntry,
                    const std::string& toDirectoryPath, const std::string& toEntry);

/// A host entry that a DOS name reaches: its spelling (empty when missing)
/// and its host mode (links followed; 0 when its status cannot be read). A
/// symbolic link is an entry even when it leads nowhere; its mode is then
/// the link's own, so nothing takes it for a missing name and creates a file
/// where it points.
struct FoundEntry {
  std::string entry;
  unsigned mode = 0;
  bool link = false;
  // The entry's own status from the same lookup (a link's, not its target's).
  unsigned ownMode = 0;
  unsigned long links = 0;
  std::int64_t size = 0;
  std::uint64_t device = 0;   // the host file system of what the entry leads to
  std::uint64_t inode = 0;    // and its inode there
  std::uint32_t owner = 0;    // and the user that owns it
  std::int64_t modified = 0;  // the entry's own modification time, nanoseconds since the epoch
  // The lookups' count of changes (LookupMemory::changes) when the host
  // described the entry: while it stands, nothing the program did since can
  // have changed what the description tells.
  std::uint64_t describedAt = 0;
};

/// The host directories that a DOS path's directory part leads to.
struct ResolvedDirectory {
  std::string path;  // host path
  std::uint64_t device = 0;
};

/// A directory part that lookups resolved before, by a key that names the
/// drive, where the part starts and the part in capitals; kept exactly as
/// long as the lookups keep the directories it is made of. nullptr when not
/// known.
const ResolvedDirectory* knownDirectory(std::string_view key);
void rememberDirectory(const std::string& key, const ResolvedDirectory& resolved);

/// Case-blind lookup of one name in a host directory, with the entry's mode
/// taken by the same lookup, so that callers need not ask the host again.
/// A directory that cannot be read raises the number of the host's error.
FoundEntry findEntry(const std::string& directoryPath, std::string_view dosName,
                     const Where& where);
/// The entry spelt `capitals` in a host directory, described as findEntry
/// would find it but left out of the lookup memory: for a caller that looks
/// at many names once each. False when the host has no such spelling, or a
/// listing at hand may name another one: findEntry must answer then.
bool describeCapitalsSpelling(const std::string& directoryPath, std::string_view capitals,
                              FoundEntry& found);
/// Every host spelling of a DOS name in a host directory, in byte order (so
/// a capitals spelling first), from the remembered listing; the directory is
/// read again only when it has changed behind the program's back. Raises as
/// findEntry for a directory that cannot be read.
/// Within a lookup cache's scope: the first spelling of `dosName` in the
/// directory's listing as the scope has looked at it, without asking the
/// host; empty when the scope holds no such listing or it lacks the name.
std::string spellingListedInScope(const std::string& directoryPath, std::string_view dosName);

std::vector<std::string> listedSpellings(const std::string& directoryPath, std::string_view dosName,
                                         const Where& where);
/// The entry's spelling alone; empty when missing.
std::string lookupEntry(const std::string& directoryPath, std::string_view dosName,
                        const Where& where);
/// The same for a directory outside the drives (the host PATH): one that is
/// missing or cannot be read holds no such name.
std::string lookupEntry(const std::string& directoryPath, std::string_view dosName);

/// Links followed: two host paths name one file or directory.
bool sameHostInode(const std::string& first, const std::string& second);

/// Every entry of a host directory, read anew, handed to `visit` in the
/// host's order with its type as the directory tells it (DT_REG, DT_LNK, ...
/// or DT_UNKNOWN).
void forEachDirectoryEntry(
    const std::string& directoryPath, const Where& where,
    const std::function<void(std::string_view name, unsigned char type)>& visit);
/// The same, the names alone.
void forEachDirectoryName(const std::string& directoryPath, const Where& where,
                          const std::function<void(std::string_view name)>& visit);
/// Every entry of a host directory, read anew.
std::vector<std::string> readDirectory(const std::string& directoryPath, const Where& where);

/// The state a host status gives of a file.
FileState fileStateOf(const struct ::stat& info);

/// A file the process may not write: no write permission bit, or refused.
bool isReadOnly(const std::string& hostPath, unsigned mode);
/// Whether the mode's owner bit `ownerBit` (S_IRUSR, S_IWUSR) grants the
/// program's user what it names on a regular file that user owns: the owner's own
/// bits are never narrowed by the host's lists of access rules, so the host
/// is asked only where they do not settle it.
bool ownerBitGrants(unsigned mode, std::uint32_t owner, unsigned ownerBit);

}  // namespace qv
