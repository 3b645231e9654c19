/*
 * Reads, makes, appends to and deletes files and directories shared with another running program,
 * asking the host each time. A ForeignDirectory carries two paths side by side: host calls use the
 * host path, while errors report the capitalised DOS path. Callers get one from foreignDirectory,
 * or derive it from another through directoryIn, and pass it to the file functions. Expected
 * outcomes such as a taken or missing name come back as return values. Other host failures go
 * through raiseHost or raiseWrite, mostly with errno saved before cleanup calls can overwrite it.
 */
#include "platform/foreign_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/dos_path.h"
#include "platform/host_calls.h"
#include "platform/name_lookup.h"
#include "platform/text.h"

namespace qv {
namespace {

// Translates the errno value into a DOS error number and also passes the raw value on, so the
// report keeps both.
[[noreturn]] void raiseHost(int cause, const Where& where, Doing doing,
                            const std::string& dosPath) {
  raise(errorNumberFromErrno(cause), where, doing, dosPath, cause);
}

// Each look reads the directory anew: the other program's changes since
// the last one must show.
std::vector<std::string> spellingsIn(const std::string& hostDirectory,
                                     const std::vector<std::string_view>& names,
                                     const Where& where) {
  std::vector<std::string> capitals;
  for (std::string_view name : names) capitals.push_back(upperCaseAscii(name));
  std::vector<std::string> found(names.size());
  forEachDirectoryName(hostDirectory, where, [&](std::string_view entry) {
    const std::string entryCapitals = upperCaseAscii(entry);
    for (std::size_t i = 0; i < names.size(); ++i) {
      // An exact match is final, so later entries are skipped for that name. Otherwise the lowest
      // spelling in byte order wins, which makes the result independent of the order the host
      // lists entries in. Asked for Foo.pkt, the entries foo.pkt then FOO.PKT leave FOO.PKT, since
      // capitals sort first; a later Foo.pkt replaces it for good.
      if (entryCapitals != capitals[i] || found[i] == names[i]) continue;
      if (entry == names[i] || found[i].empty() || entry < found[i]) found[i] = entry;
    }
  });
  return found;
}

// The mail program looks only at its own spelling of an outbound directory
// (binkd never sends from 139C0002.PNT beside 139c0002.pnt), so the name is
// taken exactly as given, never in another letter case.
ForeignDirectory directoryIn(const std::string& hostParent, const std::string& dosPath,
                             std::string_view name, const Where& where) {
  const std::string hostPath = hostParent + "/" + std::string(name);
  // Another program making it at the same moment is no failure.
  if (host::mkdir(hostPath.c_str(), 0777) != 0 && errno != EEXIST)
    raiseHost(errno, where, Doing::makingDirectory, dosPath);
  struct ::stat info;
  // EEXIST says only that the name is taken, perhaps by a plain file, so the type is checked here.
  // stat follows symbolic links, so a link to a directory is accepted.
  if (host::stat(hostPath.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    raise(kPathFileAccessError, where, Doing::changingDirectory, dosPath);
  return {dosPath, hostPath};
}

// Owns one open descriptor and closes it on every way out of a scope. A negative number, as a
// failed open gives, is held but never closed by the destructor. Copying is barred because two
// owners would close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) host::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  /// Closes now; the host's answer, with errno set on failure.
  bool close() {
    const int fd = fd_;
    // Given up before the close, even one that fails: the host may hand the number out again, and
    // the destructor would then close somebody else's file.
    fd_ = -1;
    return host::close(fd) == 0;
  }

 private:
  int fd_;
};

// Writes every byte; false with errno set (0: the host took nothing and
// gave no reason, as a full disk does).
bool writeAll(int fd, std::string_view bytes) {
  // The host may take fewer bytes than offered, so the rest is offered again: of 10 bytes with 4
  // taken, the next write offers 6. Empty input succeeds without a write.
  while (!bytes.empty()) {
    const ssize_t put = host::write(fd, bytes.data(), bytes.size());
    if (put <= 0) {
      if (put == 0) errno = 0;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// A cause of 0 is writeAll's sign for a write that took nothing, and it is reported as a full disk
// because there is no errno to translate.
[[noreturn]] void raiseWrite(int cause, const Where& where, const std::string& dosPath) {
  if (cause == 0) raise(kDiskFull, where, Doing::writingFile, dosPath);
  raiseHost(cause, where, Doing::writingFile, dosPath);
}

}  // namespace

ForeignDirectory foreignDirectory(std::string_view dosPath, const Where& where) {
  const HostName& found = resolveName(dosPath, where);
  if (!found.isDirectory)
    raise(kPathNotFound, where, Doing::changingDirectory, upperCaseAscii(dosPath));
  return {upperCaseAscii(dosPath), found.path()};
}

ForeignDirectory foreignSubdirectory(const ForeignDirectory& parent, std::string_view name,
                                     const Where& where) {
  return directoryIn(parent.hostPath, foreignDosPath(parent, name), name, where);
}

// With host path /mail/outb and suffix .002, the parent is /mail and the name outb.002. The host
// name keeps the suffix as given, while the DOS path gets it in capitals.
ForeignDirectory foreignSibling(const ForeignDirectory& directory, std::string_view suffix,
                                const Where& where) {
  const std::size_t slash = directory.hostPath.rfind('/');
  const std::string hostParent = slash == 0 ? "/" : directory.hostPath.substr(0, slash);
  const std::string name = directory.hostPath.substr(slash + 1) + std::string(suffix);
  return directoryIn(hostParent, directory.dosPath + upperCaseAscii(suffix), name, where);
}

std::string foreignSpelling(const ForeignDirectory& directory, std::string_view name,
                            const Where& where) {
  return spellingsIn(directory.hostPath, {name}, where).front();
}

std::vector<std::string> foreignSpellings(const ForeignDirectory& directory,
                                          const std::vector<std::string_view>& names,
                                          const Where& where) {
  return spellingsIn(directory.hostPath, names, where);
}

// Names that differ only in letter case fall together into one entry, and lookups in the set must
// themselves be in capitals.
std::set<std::string> foreignNamesInCapitals(const ForeignDirectory& directory,
                                             const Where& where) {
  std::set<std::string> names;
  forEachDirectoryName(directory.hostPath, where,
                       [&](std::string_view entry) { names.insert(upperCaseAscii(entry)); });
  return names;
}

std::string foreignDosPath(const ForeignDirectory& directory, std::string_view name) {
  std::string path = directory.dosPath;
  if (!path.ends_with('\\')) path += '\\';
  return path + upperCaseAscii(name);
}

std::string foreignHostPath(const ForeignDirectory& directory, std::string_view name) {
  return directory.hostPath + "/" + std::string(name);
}

bool createForeignFile(const ForeignDirectory& directory, std::string_view name,
                       std::string_view bytes, unsigned mode, const Where& where) {
  const std::string path = foreignHostPath(directory, name);
  // O_EXCL makes the test for the name and its creation one step in the host, so of two programs
  // trying at once only one succeeds.
  Descriptor file(host::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW,
                             static_cast<mode_t>(mode)));
  if (file.get() < 0) {
    if (errno == EEXIST) return false;
    raiseHost(errno, where, Doing::openingFile, foreignDosPath(directory, name));
  }
  // A file cut short would pass for a whole one: none stays behind.
  if (!writeAll(file.get(), bytes) || !file.close()) {
    const int cause = errno;
    host::unlink(path.c_str());
    raiseWrite(cause, where, foreignDosPath(directory, name));
  }
  return true;
}

bool createWholeForeignFile(const ForeignDirectory& directory, std::string_view name,
                            std::string_view bytes, unsigned mode, const Where& where) {
  const std::string path = foreignHostPath(directory, name);
  // Even a stop that no handler sees leaves the name free or holding every
  // byte. A stop before the rename leaves the work name, which the next
  // making of the same name takes over.
  const std::string workPath = path + "~qv";
  // O_TRUNC empties a work file left by an earlier stop, so none of its old bytes can trail behind
  // the new ones.
  Descriptor file(host::open(workPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW,
                             static_cast<mode_t>(mode)));
  if (file.get() < 0) raiseHost(errno, where, Doing::openingFile, foreignDosPath(directory, name));
  if (!writeAll(file.get(), bytes) || !file.close()) {
    const int cause = errno;
    host::unlink(workPath.c_str());
    raiseWrite(cause, where, foreignDosPath(directory, name));
  }
  // The rename comes after a successful close and refuses to replace an existing name. When the
  // name is taken, the work file is removed and the caller gets false.
  if (host::renameNoReplace(workPath.c_str(), path.c_str()) != 0) {
    const int cause = errno;
    host::unlink(workPath.c_str());
    if (cause == EEXIST) return false;
    raiseHost(cause, where, Doing::renamingFile, foreignDosPath(directory, name));
  }
  return true;
}

void appendForeignFile(const ForeignDirectory& directory, std::string_view name,
                       std::string_view bytes, const Where& where) {
  const std::string path = foreignHostPath(directory, name);
  const std::string dosPath = foreignDosPath(directory, name);
  Descriptor file(host::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0666));
  if (file.get() < 0) raiseHost(errno, where, Doing::openingFile, dosPath);
  struct ::stat before;
  // The size is taken before writing because it is the point to cut back to: if a 120-byte file
  // gains 30 of 50 bytes, it is truncated to 120 again.
  if (host::fstat(file.get(), &before) != 0) raiseHost(errno, where, Doing::openingFile, dosPath);
  // Half a line would name a file that does not exist, or send the file
  // without its ticket.
  if (!writeAll(file.get(), bytes)) {
    const int cause = errno;
    host::ftruncate(file.get(), before.st_size);
    raiseWrite(cause, where, dosPath);
  }
  if (!file.close()) raiseWrite(errno, where, dosPath);
}

std::optional<std::string> readForeignFile(const ForeignDirectory& directory, std::string_view name,
                                           std::size_t limit, const Where& where) {
  const std::string path = foreignHostPath(directory, name);
  // O_NONBLOCK keeps the open from waiting when the name belongs to a pipe with no writer.
  Descriptor file(host::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0));
  if (file.get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    raiseHost(errno, where, Doing::openingFile, foreignDosPath(directory, name));
  }
  // The whole limit is allocated before reading, so memory use follows the limit rather than the
  // file's size. Reads may come up short, so the loop goes on until the limit or the end of the
  // file, and the string is then cut to what arrived.
  std::string bytes(limit, '\0');
  std::size_t got = 0;
  while (got < limit) {
    const ssize_t n = host::read(file.get(), bytes.data() + got, limit - got);
    if (n < 0) raiseHost(errno, where, Doing::readingFile, foreignDosPath(directory, name));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

bool removeForeignFile(const ForeignDirectory& directory, std::string_view name,
                       const Where& where) {
  if (host::unlink(foreignHostPath(directory, name).c_str()) == 0) return true;
  // The other program may have deleted it first, so a missing file is an answer and not an error.
  if (errno == ENOENT) return false;
  raiseHost(errno, where, Doing::deletingFile, foreignDosPath(directory, name));
}

bool processIsRunning(long processId) {
  // Zero and negative ids address process groups in a signal call, so they are turned away before
  // it. Signal 0 delivers nothing and only tests whether the process can be reached.
  if (processId <= 0) return false;
  // Refused means it exists under another user; only "no such process"
  // proves it gone.
  return host::signalProcess(static_cast<pid_t>(processId), 0) == 0 || errno != ESRCH;
}

long ownProcessId() {
  return static_cast<long>(host::processId());
}

void sleepMilliseconds(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace qv
