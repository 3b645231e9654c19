#include "platform/dos_fs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos_path.h"
#include "platform/file_transfer.h"
#include "platform/host_calls.h"
#include "platform/platform_state.h"
#include "platform/text.h"

namespace qv {
namespace {

bool hasWildcard(std::string_view text) {
  return findAnyOf(text, "*?") != std::string::npos;
}

// Made in `path`, whose room is used again.
void joinHost(std::string& path, const std::string& root, const std::vector<std::string>& names) {
  path.assign(root);
  for (const std::string& name : names) {
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
  }
}

Drive& driveOrRaise(int drive, const Where& where, int number, Doing doing,
                    std::string_view subject) {
  auto& slot = platformState().drives[static_cast<std::size_t>(drive)];
  if (!slot) raise(number, where, doing, std::string(subject));
  return *slot;
}

// The drive a path names ("D:..."), or the current one; the rest of the path.
int driveOf(std::string_view& path) {
  if (path.size() >= 2 && path[1] == ':') {
    char letter = path[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    path.remove_prefix(2);
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    return -1;
  }
  return platformState().currentDrive;
}

std::vector<std::string_view> splitNames(std::string_view path) {
  std::vector<std::string_view> names;
  while (!path.empty()) {
    auto slash = path.find('\\');
    std::string_view name = path.substr(0, slash);
    if (!name.empty()) names.push_back(name);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return names;
}

// The directory search yields regular files only, never a symbolic link,
// whatever it leads to.
bool isNormalFile(const std::string& hostPath) {
  struct ::stat info;
  return host::lstat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Matching normal files of a directory. The directory's own entry types
// tell a regular file where the host gives them; the host is asked otherwise.
FileMatches matchingFiles(const HostName& directory, std::string_view mask, const Where& where) {
  FileMatches matches;
  std::string capitalMask = upperCaseAscii(mask);
  forEachDirectoryEntry(
      directory.directoryPath, where, [&](std::string_view name, unsigned char type) {
        if (!matchesMask(upperCaseAscii(name), capitalMask)) return;
        if (type != DT_REG && (type != DT_UNKNOWN ||
                               !isNormalFile(directory.directoryPath + "/" + std::string(name))))
          return;
        matches.add(name);
      });
  matches.sortAsOneNamePerCapitals();
  return matches;
}

// The files that a mask without wildcards matches: its own name and, when it
// has no extension, that name with a closing "." (the mask rule matches both),
// each by the first of its spellings in byte order that is a normal file.
// They come from the remembered listing: reading the whole directory for
// every name asked for would make each such search as slow as the directory
// is large.
FileMatches namedFiles(const HostName& directory, std::string_view mask, const Where& where) {
  std::string capitals = upperCaseAscii(mask);
  // No directory entry holds the host's separator or NUL.
  if (findAnyOf(capitals, std::string_view("/\0", 2)) != std::string::npos) return {};
  std::vector<std::string> names{capitals};
  auto dot = capitals.find_last_of('.');
  if (dot == std::string::npos || dot + 1 == capitals.size()) {
    std::string base = capitals.substr(0, dot);
    names = {base, base + "."};
  }
  FileMatches matches;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    std::vector<std::string> spellings = listedSpellings(directory.directoryPath, name, where);
    // The capitals spelling is asked of the host itself, as every lookup
    // does; it comes first in byte order.
    if (spellings.empty() || spellings.front() != name) spellings.insert(spellings.begin(), name);
    for (const std::string& spelling : spellings) {
      if (isNormalFile(directory.directoryPath + "/" + spelling)) {
        matches.add(spelling);
        break;
      }
    }
  }
  return matches;
}

// The directory part of a mask or pattern as a host directory, and the mask;
// "X:" or "...\" alone mean every file.
const HostName& maskDirectory(std::string_view pattern, std::string& mask, const Where& where) {
  std::string directoryPart;
  splitDirectoryPart(pattern, directoryPart, mask);
  if (mask.empty()) mask = "*.*";
  const HostName& directory = resolveName(directoryPart.empty() ? "." : directoryPart + ".", where);
  if (!directory.isDirectory)
    raise(kPathNotFound, where, Doing::searchingFiles, dosPathInFull(pattern));
  return directory;
}

bool matchesPart(std::string_view name, std::string_view mask) {
  if (mask.empty()) return name.empty();
  if (mask[0] == '*') {
    for (std::size_t skip = 0; skip <= name.size(); ++skip)
      if (matchesPart(name.substr(skip), mask.substr(1))) return true;
    return false;
  }
  if (name.empty()) return false;
  if (mask[0] != '?' && mask[0] != name[0]) return false;
  return matchesPart(name.substr(1), mask.substr(1));
}

}  // namespace

std::string HostName::path() const {
  std::string path;
  path.reserve(directoryPath.size() + 1 + entry.size());
  pathIn(path);
  return path;
}

const char* HostName::pathIn(std::string& buffer) const {
  buffer.assign(directoryPath);
  if (!entry.empty()) {
    if (directoryPath.back() != '/') buffer += '/';
    buffer += entry;
  }
  return buffer.c_str();
}

namespace {

// The key of a directory part: the drive, where the part starts (the root,
// or the drive's current directory) and the part in capitals. Made in the
// lookup memory's buffer: most parts are known, and a look needs no string
// of its own.
std::string_view directoryPartKey(int drive, const std::vector<std::string>* current,
                                  std::string_view part) {
  std::string& key = platformState().lookups.partKey;
  key.assign(1, static_cast<char>('A' + drive));
  if (current)
    for (const std::string& name : *current) (key += '/') += name;
  key += '|';
  const std::size_t start = key.size();
  key += part;
  for (std::size_t i = start; i < key.size(); ++i)
    if (key[i] >= 'a' && key[i] <= 'z') key[i] = static_cast<char>(key[i] - 'a' + 'A');
  return key;
}

// The path's last name, looked up in the directory `name` has reached.
void resolveEntry(HostName& name, std::string_view part, const Where& where) {
  const FoundEntry found = findEntry(name.directoryPath, part, where);
  name.exists = !found.entry.empty();
  name.entry = name.exists ? found.entry : creationName(part);
  name.mode = found.mode;
  name.link = found.link;
  name.ownMode = found.ownMode;
  name.links = found.links;
  name.size = found.size;
  name.device = found.device;
  name.inode = found.inode;
  name.owner = found.owner;
  name.modified = found.modified;
  name.describedAt = found.describedAt;
  name.isDirectory = S_ISDIR(found.mode);
}

// The host's separator and NUL can never be part of a DOS name, nor can
// ":", which belongs to the drive alone (patterns are split at it).
bool isBadName(std::string_view part) {
  return findAnyOf(part, std::string_view("/\0:", 3)) != std::string_view::npos;
}

// Resolved into `name`, whose strings' room is used again.
void resolveAnew(std::string_view dosPath, const Where& where, HostName& name) {
  std::string directoryPath = std::move(name.directoryPath);
  std::string entry = std::move(name.entry);
  name = HostName{};
  name.directoryPath = std::move(directoryPath);
  name.entry = std::move(entry);
  name.directoryPath.clear();
  name.entry.clear();
  std::string_view rest = dosPath;
  int drive = driveOf(rest);
  if (drive < 0) raise(kBadFileName, where, Doing::findingPath, std::string(dosPath));
  Drive& state = driveOrRaise(drive, where, kDeviceUnavailable, Doing::findingPath, dosPath);
  name.drive = drive;
  const bool fromRoot = !rest.empty() && rest[0] == '\\';
  // Most paths end at a name: in the current directory, whose host names
  // are known, or after a directory part looked up before.
  std::string_view named = rest;
  while (!named.empty() && named.back() == '\\') named.remove_suffix(1);
  const std::size_t cut = named.find_last_of('\\');
  const std::string_view last = cut == std::string_view::npos ? named : named.substr(cut + 1);
  const bool endsAtName = !last.empty() && last != "." && last != "..";
  if (endsAtName && cut == std::string_view::npos) {
    if (isBadName(last)) raise(kBadFileName, where, Doing::findingPath, dosPathInFull(dosPath));
    joinHost(name.directoryPath, state.hostRoot, state.current);
    resolveEntry(name, last, where);
    return;
  }
  // The directory part of a path to a name is walked once for as long as
  // the directories it passes stay known. Its key stays in the memory's
  // buffer, which nothing else fills meanwhile.
  const std::string* partKey = nullptr;
  if (endsAtName && cut != std::string_view::npos && named.find_first_not_of('\\') < cut) {
    const std::string_view key =
        directoryPartKey(drive, fromRoot ? nullptr : &state.current, rest.substr(0, cut + 1));
    if (const ResolvedDirectory* known = knownDirectory(key)) {
      if (isBadName(last)) raise(kBadFileName, where, Doing::findingPath, dosPathInFull(dosPath));
      name.device = known->device;
      name.directoryPath.assign(known->path);
      resolveEntry(name, last, where);
      return;
    }
    partKey = &platformState().lookups.partKey;
  }
  std::vector<std::string_view> names = splitNames(rest);
  std::vector<std::string> directory;  // host names from the drive's root
  if (!fromRoot) directory = state.current;
  bool cacheable = partKey != nullptr;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string_view part = names[i];
    const bool isLast = i + 1 == names.size();
    if (part == ".") continue;
    if (part == "..") {
      if (!directory.empty()) directory.pop_back();
      // The directory stepped back into may lie on another file system.
      name.device = 0;
      continue;
    }
    if (isBadName(part))
      raise(isLast ? kBadFileName : kPathNotFound, where, Doing::findingPath,
            dosPathInFull(dosPath));
    std::string& here = name.directoryPath;
    joinHost(here, state.hostRoot, directory);
    if (isLast) {
      if (cacheable) rememberDirectory(*partKey, {here, name.device});
      resolveEntry(name, part, where);
      return;
    }
    const FoundEntry found = findEntry(here, part, where);
    if (!S_ISDIR(found.mode))
      raise(kPathNotFound, where, Doing::findingPath, dosPathInFull(dosPath));
    // A directory reached through a link is looked up anew every time.
    if (found.link) cacheable = false;
    directory.push_back(found.entry);
    name.device = found.device;
  }
  // The path ends at a directory itself.
  joinHost(name.directoryPath, state.hostRoot, directory);
  name.exists = true;
  name.isDirectory = true;
}

}  // namespace

const HostName& resolveName(std::string_view dosPath, const Where& where) {
  LookupMemory& memory = platformState().lookups;
  if (memory.scopes == 0) {
    resolveAnew(dosPath, where, memory.resolvedOutsideScope);
    return memory.resolvedOutsideScope;
  }
  for (const LookupMemory::ResolvedPath& resolved : memory.resolvedPaths)
    if (resolved.changes == memory.changes && resolved.dosPath == dosPath) return resolved.name;
  LookupMemory::ResolvedPath& slot =
      memory.resolvedPaths[memory.nextResolvedPath % memory.resolvedPaths.size()];
  // No answer while it is made: a lookup that raises leaves none.
  slot.changes = 0;
  resolveAnew(dosPath, where, slot.name);
  ++memory.nextResolvedPath;
  slot.dosPath.assign(dosPath);
  slot.changes = memory.changes;
  return slot.name;
}

void splitDirectoryPart(std::string_view dosPath, std::string& directoryPart, std::string& name) {
  auto cut = dosPath.find_last_of(":\\");
  if (cut == std::string_view::npos) {
    directoryPart.clear();
    name = dosPath;
  } else {
    directoryPart = dosPath.substr(0, cut + 1);
    name = dosPath.substr(cut + 1);
  }
}

bool matchesMask(std::string_view name, std::string_view mask) {
  auto split = [](std::string_view text, std::string_view& base, std::string_view& extension) {
    auto dot = text.find_last_of('.');
    base = text.substr(0, dot);
    extension = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  };
  std::string_view nameBase, nameExtension, maskBase, maskExtension;
  split(name, nameBase, nameExtension);
  split(mask, maskBase, maskExtension);
  return matchesPart(nameBase, maskBase) && matchesPart(nameExtension, maskExtension);
}

std::string creationName(std::string_view dosName) {
  return upperCaseAscii(dosName);
}

namespace {

// Deletes the matches of `pattern`; when there are none, raises 53 or, with
// `noneIsAFailure` false, does nothing.
void deleteMatches(std::string_view pattern, bool noneIsAFailure, const Where& where) {
  if (pattern.empty()) raise(kIllegalCall, where, Doing::deletingFile, "no name given");
  std::string mask;
  const HostName& directory = maskDirectory(pattern, mask, where);
  FileMatches matches;
  if (hasWildcard(mask)) {
    matches = matchingFiles(directory, mask, where);
  } else {
    // A file named in full may be a symbolic link that leads to anything but
    // a directory; deleting it removes the link alone.
    FoundEntry found = findEntry(directory.directoryPath, mask, where);
    if (S_ISREG(found.mode) || (found.link && !S_ISDIR(found.mode))) matches.add(found.entry);
  }
  if (matches.empty() && noneIsAFailure)
    raise(kFileNotFound, where, Doing::deletingFile, dosPathInFull(pattern));
  for (std::size_t i = 0; i < matches.size(); ++i) {
    const std::string entry(matches.host(i));
    std::string& hostPath = platformState().lookups.hostPath;
    hostPath.assign(directory.directoryPath);
    hostPath += '/';
    hostPath += entry;
    struct ::stat info;
    if (host::lstat(hostPath.c_str(), &info) != 0) continue;  // gone meanwhile
    // The owner may delete a file whose write bit is set: where the host
    // would refuse the write still (a read-only file system, a file it
    // keeps unchangeable), it refuses the deletion too.
    if (!S_ISLNK(info.st_mode) && !ownerBitGrants(info.st_mode, info.st_uid, S_IWUSR) &&
        isReadOnly(hostPath, info.st_mode))
      raise(kPathFileAccessError, where, Doing::deletingFile, dosPathOfHost(hostPath));
    noteEntryChangeComing(directory.directoryPath);
    if (host::unlink(hostPath.c_str()) != 0) {
      int cause = errno;
      raise(errorNumberFromErrno(cause), where, Doing::deletingFile, dosPathOfHost(hostPath),
            cause);
    }
    noteEntryRemoved(directory.directoryPath, entry);
  }
}

}  // namespace

void deleteMatching(std::string_view pattern, const Where& where) {
  deleteMatches(pattern, true, where);
}

void deleteAnyMatching(std::string_view pattern, const Where& where) {
  std::string directoryPart;
  std::string mask;
  splitDirectoryPart(pattern, directoryPart, mask);
  // A mask with wildcards finds the same files for the deletion as for the
  // search: one reading of the directory serves. A name is asked of the
  // search, which yields normal files alone.
  if (hasWildcard(mask)) {
    deleteMatches(pattern, false, where);
    return;
  }
  const bool any = !findFirstFile(pattern, where).empty();
  // The search ends before the deletion gathers the names again: a large
  // directory's names are not held twice.
  endSearch();
  if (any) deleteMatching(pattern, where);
}

namespace {

// The rename of both: within one drive only, or between any two drives of
// one host file system (false when the host answers EXDEV).
bool renameEntry(std::string_view oldName, std::string_view newName, bool withinDrive,
                 const Where& where) {
  for (std::string_view name : {oldName, newName}) {
    if (name.size() > 127 || hasWildcard(name) || name.empty())
      raise(kBadFileName, where, Doing::renamingFile, dosPathInFull(name));
  }
  LookupMemory& memory = platformState().lookups;
  // Held apart while the new name is resolved, in room used again.
  HostName& from = memory.renamedFrom;
  // The old name's spelling is all the rename needs of it.
  memory.spellingOnly = true;
  try {
    from = resolveName(oldName, where);
  } catch (...) {
    memory.spellingOnly = false;
    throw;
  }
  memory.spellingOnly = false;
  // What was resolved so describes nothing: no later lookup may take it up.
  ++memory.changes;
  if (!from.exists || from.entry.empty())
    raise(kFileNotFound, where, Doing::renamingFile, dosPathInFull(oldName));
  std::string_view rest = newName;
  int newDrive = driveOf(rest);
  if (withinDrive && newDrive != from.drive)
    raise(kRenameAcrossDisks, where, Doing::renamingFile,
          dosPathInFull(oldName) + " to " + dosPathInFull(newName));
  const HostName& to = resolveName(newName, where);
  if (to.exists) raise(kFileAlreadyExists, where, Doing::renamingFile, dosPathInFull(newName));
  noteEntryChangeComing(from.directoryPath);
  if (to.directoryPath != from.directoryPath) noteEntryChangeComing(to.directoryPath);
  if (host::renameNoReplace(from.pathIn(memory.hostPath), to.pathIn(memory.otherHostPath)) != 0) {
    int cause = errno;
    if (cause == EXDEV && !withinDrive) return false;
    raise(errorNumberFromErrno(cause, true), where, Doing::renamingFile,
          dosPathInFull(oldName) + " to " + dosPathInFull(newName), cause);
  }
  noteEntryMoved(from.directoryPath, from.entry, to.directoryPath, to.entry);
  return true;
}

}  // namespace

bool sameHostInode(const std::string& first, const std::string& second) {
  struct ::stat a, b;
  return host::stat(first.c_str(), &a) == 0 && host::stat(second.c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void renameFile(std::string_view oldName, std::string_view newName, const Where& where) {
  renameEntry(oldName, newName, true, where);
}

bool renameOnHostFileSystem(std::string_view oldName, std::string_view newName,
                            const Where& where) {
  return renameEntry(oldName, newName, false, where);
}

namespace {

// What a search of `mask` finds at its start, and the directory it is in.
FileMatches searchMatches(std::string_view mask, std::string& directoryPath, const Where& where) {
  std::string fileMask;
  const HostName& directory = maskDirectory(mask, fileMask, where);
  directoryPath = directory.directoryPath;
  if (hasWildcard(fileMask)) return matchingFiles(directory, fileMask, where);
  FileMatches matches = namedFiles(directory, fileMask, where);
  matches.sortAsOneNamePerCapitals();
  return matches;
}

}  // namespace

std::string findFirstFile(std::string_view mask, const Where& where) {
  DirectorySearch& search = platformState().search;
  search = DirectorySearch{};
  search.matches = searchMatches(mask, search.directoryPath, where);
  search.begun = true;
  return findNextFile(where);
}

std::string listFiles(std::string_view mask, const Where& where) {
  endSearch();
  std::string directoryPath;
  const FileMatches matches = searchMatches(mask, directoryPath, where);
  std::string names;
  for (std::size_t i = 0; i < matches.size(); ++i) {
    names += upperCaseAscii(matches.host(i));
    names += '\0';
  }
  return names;
}

std::string findNextFile(const Where& where) {
  DirectorySearch& search = platformState().search;
  if (!search.begun) raise(kIllegalCall, where, Doing::searchingFiles, "no search begun");
  while (search.next < search.matches.size()) {
    const std::string entry(search.matches.host(search.next++));
    // A file renamed or deleted since the search began is not returned.
    if (isNormalFile(search.directoryPath + "/" + entry)) return upperCaseAscii(entry);
  }
  return {};
}

void endSearch() {
  platformState().search = DirectorySearch{};
}

void makeDirectory(std::string_view path, const Where& where) {
  const HostName& name = resolveName(path, where);
  if (name.exists || name.entry.empty())
    raise(kPathFileAccessError, where, Doing::makingDirectory, dosPathInFull(path));
  noteEntryChangeComing(name.directoryPath);
  if (host::mkdir(name.path().c_str(), 0777) != 0) {
    const int cause = errno;
    raise(errorNumberFromErrno(cause, true), where, Doing::makingDirectory, dosPathInFull(path),
          cause);
  }
  noteEntryCreated(name.directoryPath, name.entry);
}

std::string listedHostPath(std::string_view name) {
  if (name.empty() || findAnyOf(name, std::string_view("\\:/*?\0", 6)) != std::string_view::npos)
    return {};
  const PlatformState& state = platformState();
  const auto& drive = state.drives[static_cast<std::size_t>(state.currentDrive)];
  if (!drive) return {};
  std::string directoryPath;
  joinHost(directoryPath, drive->hostRoot, drive->current);
  const std::string spelling = spellingListedInScope(directoryPath, name);
  if (spelling.empty()) return {};
  return directoryPath + "/" + spelling;
}

bool isDirectory(std::string_view path, const Where& where) {
  return resolveName(path, where).isDirectory;
}

std::size_t spellingCount(std::string_view path, const Where& where) {
  std::string directoryPart;
  std::string name;
  splitDirectoryPart(path, directoryPart, name);
  const HostName& found = resolveName(path, where);
  if (name.empty()) return 0;
  return listedSpellings(found.directoryPath, name, where).size();
}

EntryFacts inspectEntry(std::string_view path, const Where& where) {
  const HostName& name = resolveName(path, where);
  EntryFacts facts;
  // The lookup that found the entry took its status, a link's own.
  if (!name.exists || name.ownMode == 0) return facts;
  const unsigned mode = name.ownMode;
  if (S_ISLNK(mode)) {
    facts.kind = EntryKind::symbolicLink;
  } else if (S_ISDIR(mode)) {
    facts.kind = EntryKind::directory;
  } else if (S_ISFIFO(mode)) {
    facts.kind = EntryKind::fifo;
  } else if (S_ISCHR(mode) || S_ISBLK(mode)) {
    facts.kind = EntryKind::device;
  } else if (S_ISREG(mode)) {
    facts.kind = name.links == 1 ? EntryKind::plainFile : EntryKind::linkedFile;
    facts.length = name.size;
  } else {
    facts.kind = EntryKind::other;
  }
  return facts;
}

FileState fileStateOf(const struct ::stat& info) {
  return FileState{
      static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
      static_cast<std::int64_t>(info.st_size),
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

bool plainFileState(std::string_view path, FileState& state, const Where& where) {
  const HostName& name = resolveName(path, where);
  // The lookup that has just asked the host told it all, if nothing changed
  // since: the status is not asked twice in a row.
  if (name.exists && name.describedAt == platformState().lookups.changes && !name.link &&
      name.ownMode != 0) {
    if (!S_ISREG(name.ownMode) || name.links != 1) return false;
    state = FileState{name.device, name.inode, name.size, name.modified};
    return true;
  }
  struct ::stat info;
  if (name.entry.empty() || host::lstat(name.pathIn(platformState().lookups.hostPath), &info) != 0)
    return false;
  if (!S_ISREG(info.st_mode) || info.st_nlink != 1) return false;
  state = fileStateOf(info);
  return true;
}

bool isReadOnlyFile(std::string_view path, const Where& where) {
  const HostName& name = resolveName(path, where);
  return name.exists && !name.isDirectory && isReadOnly(name.path(), name.mode);
}

bool isWritableDirectory(std::string_view path, const Where& where) {
  const HostName& name = resolveName(path, where);
  return name.exists && name.isDirectory &&
         host::access(name.pathIn(platformState().lookups.hostPath), W_OK | X_OK) == 0;
}

bool isUnreadableFile(std::string_view path, const Where& where) {
  const HostName& name = resolveName(path, where);
  return name.exists && !name.isDirectory && !ownerBitGrants(name.mode, name.owner, S_IRUSR) &&
         host::access(name.pathIn(platformState().lookups.hostPath), R_OK) != 0;
}

namespace {

HostEntryIdentity identityOf(const HostName& name) {
  HostEntryIdentity identity;
  identity.reachable = true;
  // The lookup took the status of what the entry leads to, unless the path
  // ends at a directory itself or the entry is a link that leads nowhere.
  if (name.exists && name.mode != 0 && !S_ISLNK(name.mode)) {
    identity.exists = true;
    identity.device = name.device;
    identity.inode = name.inode;
    return identity;
  }
  struct ::stat info;
  if (name.exists && host::stat(name.path().c_str(), &info) == 0) {
    identity.exists = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    return identity;
  }
  identity.directoryPath = name.directoryPath;
  identity.capitals = upperCaseAscii(name.entry);
  return identity;
}

}  // namespace

HostEntryIdentity hostEntryIdentity(std::string_view path) {
  try {
    return identityOf(resolveName(path, Where::current()));
  } catch (const DosError&) {
    return {};
  }
}

bool sameHostEntry(const HostEntryIdentity& first, const HostEntryIdentity& second) {
  if (!first.reachable || !second.reachable || first.exists != second.exists) return false;
  if (first.exists) return first.device == second.device && first.inode == second.inode;
  // Neither is there: the same name in the same directory.
  return first.capitals == second.capitals &&
         sameHostInode(first.directoryPath, second.directoryPath);
}

bool sameHostEntry(std::string_view first, std::string_view second) {
  return sameHostEntry(hostEntryIdentity(first), hostEntryIdentity(second));
}

std::optional<std::vector<std::string>> hostDirectoryTrail(std::string_view dosPath) {
  std::string path(dosPath);
  std::vector<std::string> below;  // names under the part that exists, the last first
  const HostName* resolved = nullptr;
  while (resolved == nullptr) {
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
    try {
      resolved = &resolveName(path, Where::current());
    } catch (const DosError& failure) {
      std::string directory, name;
      splitDirectoryPart(path, directory, name);
      if (failure.number() != kPathNotFound || name.empty()) return std::nullopt;
      below.push_back(upperCaseAscii(name));
      path = directory;
    }
  }
  // A missing last name, or a link that leads nowhere, lies in its directory.
  std::string host = host::canonicalPath(resolved->path().c_str());
  if (host.empty()) {
    host = host::canonicalPath(resolved->directoryPath.c_str());
    if (host.empty() || resolved->entry.empty()) return std::nullopt;
    below.push_back(upperCaseAscii(resolved->entry));
  }
  std::vector<std::string> trail;
  for (std::size_t at = 1; at < host.size();) {
    const std::size_t slash = std::min(host.find('/', at), host.size());
    trail.push_back(upperCaseAscii(std::string_view(host).substr(at, slash - at)));
    at = slash + 1;
  }
  trail.insert(trail.end(), below.rbegin(), below.rend());
  return trail;
}

std::string currentDirectory() {
  const PlatformState& state = platformState();
  std::string text(1, static_cast<char>('A' + state.currentDrive));
  text += ":\\";
  const auto& drive = state.drives[static_cast<std::size_t>(state.currentDrive)];
  if (!drive) return text;
  for (std::size_t i = 0; i < drive->current.size(); ++i) {
    if (i > 0) text += '\\';
    text += upperCaseAscii(drive->current[i]);
  }
  return text;
}

std::string dosPathInFull(std::string_view dosPath) {
  std::string_view rest = dosPath;
  const int drive = driveOf(rest);
  if (drive < 0) return upperCaseAscii(dosPath);
  std::string text(1, static_cast<char>('A' + drive));
  text += ":\\";
  const auto& slot = platformState().drives[static_cast<std::size_t>(drive)];
  if (slot && (rest.empty() || rest[0] != '\\')) {
    for (const std::string& name : slot->current) (text += name) += '\\';
  }
  while (!rest.empty() && rest[0] == '\\') rest.remove_prefix(1);
  text += rest;
  if (text.size() > 3 && text.back() == '\\' && rest.empty()) text.pop_back();
  return upperCaseAscii(text);
}

std::string dosPathOfHost(std::string_view hostPath) {
  const PlatformState& state = platformState();
  int best = -1;
  std::size_t bestLength = 0;
  for (int drive = 0; drive < 26; ++drive) {
    const auto& slot = state.drives[static_cast<std::size_t>(drive)];
    if (!slot) continue;
    std::string_view root = slot->hostRoot;
    while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
    const bool below = root == "/" || hostPath == root ||
                       (hostPath.starts_with(root) && hostPath[root.size()] == '/');
    if (below && (best < 0 || root.size() > bestLength)) {
      best = drive;
      bestLength = root == "/" ? 0 : root.size();
    }
  }
  if (best < 0) return std::string(hostPath);
  std::string text(1, static_cast<char>('A' + best));
  text += ':';
  std::string_view rest = hostPath.substr(bestLength);
  if (rest.empty() || rest[0] != '/') text += '\\';
  for (char c : rest) text += c == '/' ? '\\' : c;
  return upperCaseAscii(text);
}

namespace {

// The host works in the current drive's current directory, the one the
// program names most entries in.
void followCurrentDirectory() {
  PlatformState& state = platformState();
  // Relative paths lead elsewhere now.
  ++state.lookups.changes;
  const auto& drive = state.drives[static_cast<std::size_t>(state.currentDrive)];
  if (!drive) return;
  std::string path;
  joinHost(path, drive->hostRoot, drive->current);
  host::workIn(path.c_str());
}

}  // namespace

namespace {

// The drive that the text's first character names; 5 for none.
int namedDrive(std::string_view text, const Where& where) {
  if (text.empty()) raise(kIllegalCall, where, Doing::changingDrive, "no drive letter given");
  char letter = text[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  const std::string drive = std::string(1, letter) + ":";
  if (letter < 'A' || letter > 'Z') raise(kIllegalCall, where, Doing::changingDrive, drive);
  driveOrRaise(letter - 'A', where, kIllegalCall, Doing::changingDrive, drive);
  return letter - 'A';
}

// The directory that the path names, and its drive; 76 for a missing
// directory or a wildcard.
const HostName& enterableDirectory(std::string_view path, const Where& where, int& drive) {
  if (path.empty() || hasWildcard(path) || path.find('/') != std::string_view::npos)
    raise(kPathNotFound, where, Doing::changingDirectory,
          path.empty() ? std::string("no directory given") : dosPathInFull(path));
  std::string_view rest = path;
  drive = driveOf(rest);
  if (drive < 0 || !platformState().drives[static_cast<std::size_t>(drive)] ||
      rest.find(':') != std::string_view::npos)
    raise(kPathNotFound, where, Doing::changingDirectory, dosPathInFull(path));
  const HostName& target = resolveName(path, where);
  if (!target.isDirectory)
    raise(kPathNotFound, where, Doing::changingDirectory, dosPathInFull(path));
  return target;
}

// The host names below the drive's root of the directory that the path
// names, and that drive; 76 for a missing directory or a wildcard.
std::vector<std::string> namedDirectory(std::string_view path, const Where& where, int& drive) {
  const HostName& target = enterableDirectory(path, where, drive);
  const Drive& state = *platformState().drives[static_cast<std::size_t>(drive)];
  std::vector<std::string> names;
  const std::string hostPath = target.path();
  for (std::size_t from = state.hostRoot.size(); from < hostPath.size();) {
    const std::size_t slash = hostPath.find('/', from);
    const std::size_t end = slash == std::string::npos ? hostPath.size() : slash;
    if (end > from) names.emplace_back(hostPath, from, end - from);
    from = end + 1;
  }
  return names;
}

}  // namespace

void changeDrive(std::string_view text, const Where& where) {
  platformState().currentDrive = namedDrive(text, where);
  followCurrentDirectory();
}

void changeDirectory(std::string_view path, const Where& where) {
  int drive = 0;
  std::vector<std::string> names = namedDirectory(path, where, drive);
  platformState().drives[static_cast<std::size_t>(drive)]->current = std::move(names);
  followCurrentDirectory();
}

void enterDirectory(std::string_view path, const Where& where) {
  changeDrive(path, where);
  changeDirectory(path, where);
}

void requireEnterableDirectory(std::string_view path, const Where& where) {
  namedDrive(path, where);
  int drive = 0;
  namedDirectory(path, where, drive);
}

namespace {

// A look at a directory whose directory part the lookups know, spelt in
// capitals on the host: nothing to remember, nothing to raise. None for any
// other, which the full lookup answers.
std::optional<DirectoryLook> quickDirectoryLook(std::string_view path) {
  std::string_view rest = path;
  const int drive = driveOf(rest);
  const std::size_t cut = rest.find_last_of('\\');
  if (drive < 0 || cut == std::string_view::npos || hasWildcard(path) ||
      findAnyOf(rest, std::string_view(":/\0", 3)) != std::string_view::npos)
    return std::nullopt;
  const std::string_view last = rest.substr(cut + 1);
  const auto& state = platformState().drives[static_cast<std::size_t>(drive)];
  if (!state || last.empty() || last == "." || last == ".." ||
      rest.substr(0, cut).find_first_not_of('\\') == std::string_view::npos)
    return std::nullopt;
  const bool fromRoot = rest[0] == '\\';
  const ResolvedDirectory* known = knownDirectory(
      directoryPartKey(drive, fromRoot ? nullptr : &state->current, rest.substr(0, cut + 1)));
  FoundEntry found;
  if (!known || !describeCapitalsSpelling(known->path, upperCaseAscii(last), found) ||
      !S_ISDIR(found.mode))
    return std::nullopt;
  DirectoryLook look{HostEntryIdentity{true, true, found.device, found.inode, {}, {}}, 0};
  std::string& hostPath = platformState().lookups.hostPath;
  hostPath.assign(known->path).append("/").append(found.entry);
  if (host::access(hostPath.c_str(), W_OK | X_OK) != 0) look.writeRefusal = errno;
  return look;
}

}  // namespace

DirectoryLook lookAtDirectory(std::string_view path, const Where& where) {
  if (std::optional<DirectoryLook> quick = quickDirectoryLook(path)) return *quick;
  namedDrive(path, where);
  int drive = 0;
  const HostName& directory = enterableDirectory(path, where, drive);
  DirectoryLook look{identityOf(directory), 0};
  if (host::access(directory.pathIn(platformState().lookups.hostPath), W_OK | X_OK) != 0)
    look.writeRefusal = errno;
  return look;
}

void requireWritableDirectory(std::string_view path, std::string_view fileName,
                              const Where& where) {
  const HostName& directory = resolveName(path, where);
  if (host::access(directory.pathIn(platformState().lookups.hostPath), W_OK | X_OK) == 0) return;
  const int cause = errno;
  std::string file(path);
  if (!file.ends_with('\\')) file += '\\';
  file += fileName;
  raise(cause == ENOENT ? kPathNotFound : errorNumberFromErrno(cause), where, Doing::openingFile,
        dosPathInFull(file), cause);
}

ScopedDirectory::ScopedDirectory(std::string_view path, const Where& where)
    : drive_(platformState().currentDrive) {
  if (const auto& slot = platformState().drives[static_cast<std::size_t>(drive_)])
    directory_ = slot->current;
  enterDirectory(path, where);
}

ScopedDirectory::~ScopedDirectory() {
  PlatformState& state = platformState();
  auto& slot = state.drives[static_cast<std::size_t>(drive_)];
  if (!slot) return;  // the platform started anew inside the scope
  state.currentDrive = drive_;
  slot->current = std::move(directory_);
  followCurrentDirectory();
}

std::string hostPathOf(std::string_view dosPath, const Where& where) {
  return resolveName(dosPath, where).path();
}

}  // namespace qv
