// Drives, a current directory per drive, and the directory operations, all in
// DOS terms over host directories. Names are matched with a-z folded; the
// program creates names in capitals and reads them back in capitals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"

namespace qv {

/// Deletes every normal file matching the pattern ("*" and "?"); a pattern
/// ending in ":" or "\" means all files. Raises 5 for an empty pattern, 53
/// when nothing matches, 75 for a match it cannot delete (those before it
/// stay deleted), 76 for a missing directory.
void deleteMatching(std::string_view pattern, const Where& where = Where::current());
/// As deleteMatching, but nothing to delete is no failure; no file is
/// created to find out (a stop in between would leave it). A name without
/// wildcards is asked of the directory search, so none may be in progress.
void deleteAnyMatching(std::string_view pattern, const Where& where = Where::current());
/// Renames or moves within one drive. 64 for a name over 127 characters or
/// with wildcards, 53 for a missing old name, 74 across drives, 76 for a
/// missing directory of the new path, 58 for a new name that exists.
void renameFile(std::string_view oldName, std::string_view newName,
                const Where& where = Where::current());
/// Starts the search: the first matching normal file's name (no path, in
/// capitals), or empty text. Names come in byte order of their capitals.
std::string findFirstFile(std::string_view mask, const Where& where = Where::current());
/// The next name of the search, or empty text; 5 before any search.
std::string findNextFile(const Where& where = Where::current());
/// Every name that a search would yield as it starts, in its order, each in
/// capitals and ended by NUL, in one buffer; ends a search in progress. For
/// a caller that looks at each name itself before it acts on it, so that
/// none is asked of the host twice.
std::string listFiles(std::string_view mask, const Where& where = Where::current());
/// Ends the search and lets go of what it holds; a fresh platform has none.
void endSearch();

/// Makes a directory, its name in capitals. 75 when its name is taken, 76
/// for a missing directory on its way.
void makeDirectory(std::string_view path, const Where& where = Where::current());

/// The host path of a plain name in the current directory as the current
/// lookup cache's scope has listed it, asking the host nothing; empty when
/// the scope's listing does not hold it (a lookup must ask then).
std::string listedHostPath(std::string_view name);

/// True when the path names an existing directory (76 when a directory on
/// its way is missing).
bool isDirectory(std::string_view path, const Where& where = Where::current());

/// What a directory entry is, told without following a symbolic link.
enum class EntryKind {
  missing,
  plainFile,
  linkedFile,
  symbolicLink,
  directory,
  fifo,
  device,
  other
};

struct EntryFacts {
  EntryKind kind = EntryKind::missing;
  std::int64_t length = 0;  // a plain or linked file's
};

/// Looks at the entry a DOS path names without following a link on its last
/// name and without creating anything: a regular file with one link is a
/// plainFile, one with further links a linkedFile. 76 when a directory on
/// its way is missing.
EntryFacts inspectEntry(std::string_view path, const Where& where = Where::current());

/// Which regular file the host holds and how it stood: the same device and
/// inode, length and modification time (to the nanosecond) mean the same
/// bytes, as far as the host tells.
struct FileState {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t length = 0;
  std::int64_t modified = 0;  // nanoseconds since the epoch
  bool operator==(const FileState&) const = default;
};

/// The state of the regular file with one link that a DOS path names, asked
/// of the host now (never of what a lookup remembers) and without following a
/// link; false for anything else or nothing. 76 when a directory on its way
/// is missing.
bool plainFileState(std::string_view path, FileState& state, const Where& where = Where::current());

/// How many host entries the last name of a DOS path reaches without regard
/// to case (OLD.ZIP and old.zip are two); 0 when there is none.
std::size_t spellingCount(std::string_view path, const Where& where = Where::current());

/// True for an existing file that the program may not write (no write
/// permission, or refused by the host).
bool isReadOnlyFile(std::string_view path, const Where& where = Where::current());

/// True for an existing directory in which the program may make files.
bool isWritableDirectory(std::string_view path, const Where& where = Where::current());

/// True for an existing file that the program may not read.
bool isUnreadableFile(std::string_view path, const Where& where = Where::current());

/// Whether two DOS paths reach the same host entry, links followed: the
/// same file or directory by its device and inode, or for a name not there
/// the same host path. False when either cannot be reached (a missing
/// directory on its way, no such drive).
bool sameHostEntry(std::string_view first, std::string_view second);

/// The host entry a DOS path reaches, taken once, so that a path compared
/// with many others is looked up and asked of the host once, not at every
/// comparison.
struct HostEntryIdentity {
  bool reachable = false;  // false: the same as nothing
  bool exists = false;     // else a name not there, told by its host path
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::string directoryPath;  // of a name not there
  std::string capitals;       // its name
};

/// The identity of the entry a DOS path reaches; unreachable for a path that
/// cannot be reached.
HostEntryIdentity hostEntryIdentity(std::string_view path);

/// sameHostEntry for two paths taken by hostEntryIdentity.
bool sameHostEntry(const HostEntryIdentity& first, const HostEntryIdentity& second);

/// The names from the host's root to the directory a DOS path names, every
/// one in capitals: links resolved as far as the path exists, the names
/// below that as written. So directories can be compared, one lying in
/// another, before they are made. Nothing for a path that reaches no drive.
std::optional<std::vector<std::string>> hostDirectoryTrail(std::string_view dosPath);

/// "D:\PATH" of the current drive, "D:\" at a root.
std::string currentDirectory();

/// A DOS path as the operator reads it in the error log: with its drive and
/// from the drive's root, in capitals ("A.ZIP" in C:\IN is "C:\IN\A.ZIP").
/// Nothing is looked up.
std::string dosPathInFull(std::string_view dosPath);
/// The drive named by the first character (a-z folded); 5 for none.
void changeDrive(std::string_view text, const Where& where = Where::current());
/// Sets the current directory of the drive the path names, without changing
/// the current drive. 76 for a missing directory or a wildcard.
void changeDirectory(std::string_view path, const Where& where = Where::current());
/// The drive the path's first character names, then the path's directory on
/// it: how a step enters a directory. 5 for a first character that names no
/// drive, 76 for a missing directory.
void enterDirectory(std::string_view path, const Where& where = Where::current());
/// Raises as enterDirectory would for a path it cannot enter (5, 76), without
/// entering it: a look at the directory, no change of drive or directory.
void requireEnterableDirectory(std::string_view path, const Where& where = Where::current());
/// What a look at a directory tells: where it is, and whether the program
/// may make files in it.
struct DirectoryLook {
  HostEntryIdentity identity;
  int writeRefusal = 0;  // the host's errno of the access check; 0: files may be made
};
/// Raises as requireEnterableDirectory does; else the directory's identity
/// and whether files may be made in it, from one lookup and one access check.
DirectoryLook lookAtDirectory(std::string_view path, const Where& where = Where::current());
/// Raises as creating the file `fileName` in the existing directory `path`
/// would when the host lets the program make no file there (70 on a
/// read-only file system, 75 for refused access), without making one: one
/// access check.
void requireWritableDirectory(std::string_view path, std::string_view fileName,
                              const Where& where = Where::current());

/// A directory entered with enterDirectory for as long as the object lives;
/// then the drive and directory that were current before are current again,
/// without a host call and so without a failure. The directory the scope left
/// current on another drive stays that drive's directory, as DOS keeps it.
class ScopedDirectory {
 public:
  explicit ScopedDirectory(std::string_view path, const Where& where = Where::current());
  ~ScopedDirectory();
  ScopedDirectory(const ScopedDirectory&) = delete;
  ScopedDirectory& operator=(const ScopedDirectory&) = delete;

 private:
  int drive_;
  std::vector<std::string> directory_;
};

/// The host path that a DOS path reaches (the last name need not exist; it is
/// then spelt in capitals). For the command interpreter and tests.
std::string hostPathOf(std::string_view dosPath, const Where& where = Where::current());

}  // namespace qv
