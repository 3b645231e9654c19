#include "platform/files.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include "platform/dos_fs.h"
#include "platform/dos_path.h"
#include "platform/host_calls.h"
#include "platform/text.h"

namespace qv {
namespace {

constexpr char kCtrlZ = 0x1A;
constexpr std::size_t kReadChunk = 64 * 1024;
// visitBytes maps a window of this size at a time, each unmapped before the
// next, so a file of any length costs the process the same memory; windows
// start at multiples of their size, which are multiples of every page size.
constexpr std::int64_t kMapWindow = 8 * 1024 * 1024;
// What visitBytes reads is copied out of the host's cache, quickest in pieces
// that stay in the processor's cache.
constexpr std::size_t kVisitPiece = 128 * 1024;
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Another process may cut a file short while a window of it is mapped: the
// host then stops the process with SIGBUS at the first byte that is gone.
// While one window is visited, that signal ends the visit instead, and the
// handler that was there before comes back after it.
sigjmp_buf* windowVisit = nullptr;

void endWindowVisit(int) {
  if (windowVisit) siglongjmp(*windowVisit, 1);
}

class ScopedBusErrorCatch {
 public:
  explicit ScopedBusErrorCatch(sigjmp_buf& visit) {
    struct sigaction action {};
    action.sa_handler = endWindowVisit;
    sigemptyset(&action.sa_mask);
    windowVisit = &visit;
    host::setSignalAction(SIGBUS, &action, &previous_);
  }
  ~ScopedBusErrorCatch() {
    host::setSignalAction(SIGBUS, &previous_, nullptr);
    windowVisit = nullptr;
  }
  ScopedBusErrorCatch(const ScopedBusErrorCatch&) = delete;
  ScopedBusErrorCatch& operator=(const ScopedBusErrorCatch&) = delete;

 private:
  struct sigaction previous_ {};
};

// Visits one mapped window; false when the file lost bytes of it meanwhile.
// A jump out of `visit` skips nothing that needs releasing as long as the
// visit only reads the bytes, as a checksum does.
bool visitWindow(const std::function<void(std::string_view)>& visit, std::string_view bytes) {
  sigjmp_buf jump;
  const ScopedBusErrorCatch cut(jump);
  if (sigsetjmp(jump, 1) != 0) return false;
  visit(bytes);
  return true;
}

[[noreturn]] void raiseHost(int cause, const Where& where, Doing doing, const std::string& path) {
  raise(errorNumberFromErrno(cause), where, doing, path, cause);
}

// An unusable name as the operator reads it.
std::string fileNameTold(const std::string& dosName) {
  return dosName.empty() ? std::string("no name given") : dosPathInFull(dosName);
}

// Mode append: the first Ctrl-Z of the last 256 bytes, else the end.
std::int64_t appendOffset(int fd, const std::string& name, const Where& where) {
  struct ::stat info;
  if (host::fstat(fd, &info) != 0) raiseHost(errno, where, Doing::openingFile, name);
  std::int64_t length = info.st_size;
  std::int64_t from = length > 256 ? length - 256 : 0;
  if (length > 0) {
    char tail[256];
    if (host::lseek(fd, from, SEEK_SET) < 0) raiseHost(errno, where, Doing::openingFile, name);
    ssize_t got = host::read(fd, tail, static_cast<std::size_t>(length - from));
    if (got < 0) raiseHost(errno, where, Doing::openingFile, name);
    for (ssize_t i = 0; i < got; ++i)
      if (tail[i] == kCtrlZ) return from + i;
  }
  return length;
}

}  // namespace

// Every byte goes to the host before the call returns; a short write is a
// full disk. A write that the host took only in part leaves the file as it
// was: the part that went in is cut off again, so no half entry stays for the
// BBS to show or for the next append to run on from. Writes end the file
// wherever the run writes, so what lies beyond their start is theirs.
void File::putBytes(std::string_view bytes, const Where& where) {
  if (console_) {
    // The console never ends a run: with no standard output the text is lost.
    while (!bytes.empty()) {
      ssize_t put = host::write(1, bytes.data(), bytes.size());
      if (put <= 0) break;
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return;
  }
  if (readOnly_) raise(kPathFileAccessError, where, Doing::writingFile, name_);
  const std::int64_t startedAt = position_;
  while (!bytes.empty()) {
    ssize_t put = host::write(fd_, bytes.data(), bytes.size());
    if (put <= 0) {
      int cause = put < 0 ? errno : 0;
      if (position_ > startedAt) host::ftruncate(fd_, startedAt);
      raiseWriteFailure(cause, where);
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
    position_ += put;
  }
}

// `cause` 0: the host took nothing and gave no reason, as a full disk does.
void File::raiseWriteFailure(int cause, const Where& where) const {
  if (cause == 0) raise(kDiskFull, where, Doing::writingFile, name_);
  if (cause == EBADF) raise(kPathFileAccessError, where, Doing::writingFile, name_, cause);
  raiseHost(cause, where, Doing::writingFile, name_);
}

void File::writeCounted(std::string_view bytes, const Where& where) {
  putBytes(bytes, where);
  column_ += static_cast<long>(bytes.size());
}

// Mode input: at least one unread byte in the buffer, unless the file ends.
bool File::fillBuffer(const Where& where) {
  if (bufferAt_ < bufferLength_) return true;
  if (hostEnd_) return false;
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kReadChunk);
  ssize_t got = host::read(fd_, buffer_.get(), kReadChunk);
  if (got < 0) {
    int cause = errno;
    bufferLength_ = 0;
    bufferAt_ = 0;
    raiseHost(cause, where, Doing::readingFile, name_);
  }
  bufferLength_ = static_cast<std::size_t>(got);
  bufferAt_ = 0;
  // A regular file read short is read to its end: no read more to learn it.
  if (got == 0 || (regularFile_ && bufferLength_ < kReadChunk)) hostEnd_ = true;
  return got > 0;
}

void File::requireOpen(const Where& where) const {
  if (!open_) raise(kBadFileNumber, where, Doing::readingFile, "a file that is not open");
}

std::size_t filesToKeepOpen() {
  const std::size_t limit = host::openFileLimit();
  return limit < 4 ? 1 : limit / 2;
}

File File::open(std::string_view name, FileMode mode, const Where& where) {
  std::string dosName = upperCaseAscii(name);
  if (dosName.empty() || findAnyOf(dosName, "*?") != std::string::npos)
    raise(kBadFileName, where, Doing::openingFile, fileNameTold(dosName));
  File opened;
  opened.mode_ = mode;
  if (dosName.compare(0, 5, "CONS:") == 0) {
    opened.name_ = dosName;
    if (mode != FileMode::output) raise(kBadFileMode, where, Doing::openingFile, "CONS:");
    opened.console_ = true;
    opened.open_ = true;
    return opened;
  }
  opened.name_ = dosPathInFull(dosName);
  HostName target = resolveName(dosName, where);
  if (target.isDirectory) raise(kPathFileAccessError, where, Doing::openingFile, opened.name_);
  if (mode == FileMode::input && !target.exists)
    raise(kFileNotFound, where, Doing::openingFile, opened.name_);
  std::string hostPath = target.path();
  // The mode comes from the lookup that found the file; reading asks for
  // no more.
  if (target.mode != 0 && mode != FileMode::input)
    opened.readOnly_ = isReadOnly(hostPath, target.mode);
  int flags = 0;
  switch (mode) {
    case FileMode::input:
      flags = O_RDONLY;
      break;
    case FileMode::output:
      flags = O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case FileMode::append:
      flags = O_RDWR | O_CREAT;
      break;
    case FileMode::binary:
      flags = (opened.readOnly_ ? O_RDONLY : O_RDWR) | O_CREAT;
      break;
  }
  // A file is created only where the lookup found no entry at all, and
  // never through a symbolic link: a link that leads nowhere is an entry, and
  // opening it fails instead of making a file where it points.
  flags = target.exists ? flags & ~O_CREAT : flags | O_EXCL;
  if (opened.readOnly_ && mode != FileMode::input && mode != FileMode::binary)
    raise(kPathFileAccessError, where, Doing::openingFile, opened.name_);
  if (mode != FileMode::binary) opened.readOnly_ = false;
  if (!target.exists) noteEntryChangeComing(target.directoryPath);
  int fd = host::open(hostPath.c_str(), flags, 0666);
  if (fd < 0) {
    int cause = errno;
    if (cause == EACCES && mode == FileMode::binary && target.exists) {
      fd = host::open(hostPath.c_str(), O_RDONLY);
      cause = errno;
      opened.readOnly_ = true;
    }
    if (fd < 0) {
      raise(cause == ENOENT ? kPathNotFound : errorNumberFromErrno(cause), where,
            Doing::openingFile, opened.name_, cause);
    }
  }
  if (!target.exists) noteEntryCreated(target.directoryPath, target.entry);
  if (mode != FileMode::input && !opened.readOnly_) {
    opened.hostDirectory_ = target.directoryPath;
    opened.hostEntry_ = target.entry;
  }
  opened.fd_ = fd;
  opened.open_ = true;
  opened.regularFile_ = mode == FileMode::input && S_ISREG(target.mode);
  // A file made just now is empty, and the descriptor is at its start.
  if (mode == FileMode::append && target.exists) {
    // A failure here closes the file again as `opened` goes.
    opened.position_ = appendOffset(fd, opened.name_, where);
    if (host::lseek(fd, opened.position_, SEEK_SET) < 0)
      raiseHost(errno, where, Doing::openingFile, opened.name_);
  }
  return opened;
}

File File::openPlain(std::string_view name, const Where& where) {
  std::string dosName = upperCaseAscii(name);
  if (dosName.empty() || findAnyOf(dosName, "*?:") != std::string::npos)
    raise(kBadFileName, where, Doing::openingFile, fileNameTold(dosName));
  const std::string shownName = dosPathInFull(dosName);
  // A name the scope's listing of the current directory holds is opened by
  // that spelling at once: the descriptor tells all that a look would.
  std::string hostPath = listedHostPath(dosName);
  const bool listed = !hostPath.empty();
  if (!listed) {
    const HostName& target = resolveName(dosName, where);
    if (!target.exists || target.entry.empty())
      raise(kFileNotFound, where, Doing::openingFile, shownName);
    hostPath = target.path();
  }
  // Not through a link, and without waiting for a writer on a FIFO; what is
  // opened is then judged by the descriptor itself, so nothing can be put in
  // its place between the test and the reading.
  int fd = host::open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    int cause = errno;
    // Named by the listing but not there: a missing file if a look finds
    // none, as it would have before the open.
    if (cause == ENOENT && listed && !resolveName(dosName, where).exists)
      raise(kFileNotFound, where, Doing::openingFile, shownName);
    const int number = cause == ELOOP    ? kPathFileAccessError
                       : cause == ENOENT ? kPathNotFound
                                         : errorNumberFromErrno(cause);
    raise(number, where, Doing::openingFile, shownName, cause);
  }
  File opened;
  opened.mode_ = FileMode::binary;
  opened.name_ = shownName;
  opened.readOnly_ = true;
  opened.fd_ = fd;
  opened.open_ = true;
  struct ::stat info;
  if (host::fstat(fd, &info) != 0) raiseHost(errno, where, Doing::openingFile, shownName);
  if (!S_ISREG(info.st_mode) || info.st_nlink != 1)
    raise(kPathFileAccessError, where, Doing::openingFile, shownName);
  opened.plainLength_ = info.st_size;
  opened.plainFile_.reachable = true;
  opened.plainFile_.exists = true;
  opened.plainFile_.device = info.st_dev;
  opened.plainFile_.inode = info.st_ino;
  return opened;
}

FileState File::hostState(const Where& where) const {
  requireOpen(where);
  struct ::stat info;
  if (host::fstat(fd_, &info) != 0) raiseHost(errno, where, Doing::readingFile, name_);
  return fileStateOf(info);
}

File::File(File&& other) noexcept {
  takeFrom(other);
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    closeQuietly();
    takeFrom(other);
  }
  return *this;
}

void File::takeFrom(File& other) noexcept {
  open_ = std::exchange(other.open_, false);
  console_ = other.console_;
  readOnly_ = other.readOnly_;
  mode_ = other.mode_;
  fd_ = std::exchange(other.fd_, -1);
  name_ = std::move(other.name_);
  position_ = other.position_;
  column_ = other.column_;
  shortRead_ = other.shortRead_;
  buffer_ = std::move(other.buffer_);
  bufferLength_ = other.bufferLength_;
  bufferAt_ = other.bufferAt_;
  line_ = std::move(other.line_);
  hostEnd_ = other.hostEnd_;
  regularFile_ = other.regularFile_;
  plainLength_ = other.plainLength_;
  plainFile_ = other.plainFile_;
  hostDirectory_ = std::move(other.hostDirectory_);
  hostEntry_ = std::move(other.hostEntry_);
}

// What a failed close would report is of no use to a step that is leaving.
void File::forgetWhatWasFound() noexcept {
  if (hostEntry_.empty()) return;
  noteEntryWritten(hostDirectory_, hostEntry_);
  hostEntry_.clear();
}

void File::closeQuietly() noexcept {
  if (open_ && !console_) host::close(fd_);
  if (open_) forgetWhatWasFound();
  open_ = false;
}

File::~File() {
  closeQuietly();
}
void File::close(const Where& where) {
  if (!open_) return;
  open_ = false;
  forgetWhatWasFound();
  if (!console_ && host::close(fd_) != 0) {
    int cause = errno;
    raiseHost(cause, where, Doing::writingFile, name_);
  }
}

void File::syncToDisk(const Where& where) {
  requireOpen(where);
  if (!console_ && host::syncData(fd_) != 0) raiseHost(errno, where, Doing::writingFile, name_);
}

std::int64_t File::length(const Where& where) {
  requireOpen(where);
  if (console_) return 0;
  struct ::stat info;
  if (host::fstat(fd_, &info) != 0) raiseHost(errno, where, Doing::readingFile, name_);
  return info.st_size;
}

bool File::atEnd(const Where& where) {
  requireOpen(where);
  switch (mode_) {
    case FileMode::input:
      return !fillBuffer(where) || buffer_[bufferAt_] == kCtrlZ;
    case FileMode::binary:
      return shortRead_;
    default:
      raise(kBadFileMode, where, Doing::readingFile, name_);
  }
}

std::string File::readLine(const Where& where) {
  std::string line;
  readLineInto(line, where);
  return line;
}

void File::readLineInto(std::string& line, const Where& where) {
  requireOpen(where);
  if (mode_ != FileMode::input || console_) raise(kBadFileMode, where, Doing::readingFile, name_);
  if (!fillBuffer(where) || buffer_[bufferAt_] == kCtrlZ)
    raise(kInputPastEnd, where, Doing::readingFile, name_);
  line.clear();
  while (fillBuffer(where)) {
    std::string_view rest(buffer_.get() + bufferAt_, bufferLength_ - bufferAt_);
    std::size_t stop = findAnyOf(rest, std::string_view("\r\n\x1A", 3));
    std::size_t take = stop == std::string_view::npos ? rest.size() : stop;
    if (line.size() + take > kMaxTextLength)
      raise(kStringTooLong, where, Doing::readingFile, name_);
    line.append(rest.substr(0, take));
    bufferAt_ += take;
    if (stop == std::string_view::npos) continue;
    if (rest[stop] == kCtrlZ) return;  // left for atEnd to see
    ++bufferAt_;                       // the CR or the LF
    if (rest[stop] == '\n') return;
    if (fillBuffer(where) && buffer_[bufferAt_] == '\n') ++bufferAt_;
    return;
  }
}

void File::skipByteOrderMark(const Where& where) {
  requireOpen(where);
  if (mode_ != FileMode::input || console_) raise(kBadFileMode, where, Doing::readingFile, name_);
  if (!fillBuffer(where)) return;
  // The first read of a file fills the buffer from its first byte; a file of
  // fewer bytes than the mark cannot hold it.
  if (std::string_view(buffer_.get() + bufferAt_, bufferLength_ - bufferAt_)
          .starts_with(kUtf8ByteOrderMark))
    bufferAt_ += kUtf8ByteOrderMark.size();
}

void File::writeText(std::string_view text, const Where& where) {
  requireOpen(where);
  if (mode_ == FileMode::input) raise(kBadFileMode, where, Doing::writingFile, name_);
  writeCounted(text, where);
}

// The text and its line end go to the host in one write, so that a run
// stopped dead between two calls never leaves half a line for the next
// run's appending to run on from.
void File::writeLine(std::string_view text, const Where& where) {
  line_.assign(text);
  line_ += "\r\n";
  writeText(line_, where);
  column_ = 0;
}

void File::writeLines(const TextLines& lines, const Where& where) {
  writeText(lines.text(), where);
  column_ = lines.column();
}

void File::writeSpaces(long n, const Where& where) {
  long count = ((n % 256) + 256) % 256;
  writeText(std::string(static_cast<std::size_t>(count), ' '), where);
}

void File::tabTo(int column, const Where& where) {
  requireOpen(where);
  if (column < 1 || column > 256) column = 1;
  long target = column - 1;
  if (column_ > target) endLine(where);
  writeText(std::string(static_cast<std::size_t>(target - column_), ' '), where);
}

void File::endLine(const Where& where) {
  writeText("\r\n", where);
  column_ = 0;
}

std::string File::readBytes(std::size_t n, const Where& where) {
  std::string bytes(n, '\0');
  bytes.resize(readBytesInto(bytes.data(), n, where));
  return bytes;
}

std::size_t File::readBytesInto(char* buffer, std::size_t n, const Where& where) {
  requireOpen(where);
  if (mode_ != FileMode::binary) raise(kBadFileMode, where, Doing::readingFile, name_);
  std::size_t got = 0;
  while (got < n) {
    ssize_t part = host::read(fd_, buffer + got, n - got);
    if (part < 0) raiseHost(errno, where, Doing::readingFile, name_);
    if (part == 0) break;
    got += static_cast<std::size_t>(part);
  }
  position_ += static_cast<std::int64_t>(got);
  shortRead_ = got < n;
  return got;
}

void File::visitBytes(const std::function<void(std::string_view)>& visit, const Where& where) {
  requireOpen(where);
  if (mode_ != FileMode::binary) raise(kBadFileMode, where, Doing::readingFile, name_);
  const std::int64_t mappedFrom = position_;
  visitMapped(length(where), visit, where);
  if (position_ != mappedFrom && host::lseek(fd_, position_, SEEK_SET) < 0)
    raiseHost(errno, where, Doing::readingFile, name_);
  const auto piece = std::make_unique_for_overwrite<char[]>(kVisitPiece);
  for (;;) {
    const std::size_t got = readBytesInto(piece.get(), kVisitPiece, where);
    if (got > 0) visit(std::string_view(piece.get(), got));
    if (got < kVisitPiece) break;
  }
}

// The bytes from the position to `end`, window by window, for as long as the
// host maps them; the position then at the first byte not visited.
void File::visitMapped(std::int64_t end, const std::function<void(std::string_view)>& visit,
                       const Where& where) {
  while (position_ < end) {
    const std::int64_t from = position_ - position_ % kMapWindow;
    const auto size = static_cast<std::size_t>(std::min(end - from, kMapWindow));
    // A byte the file no longer holds would stop the process when touched.
    if (length(where) < from + static_cast<std::int64_t>(size)) return;
    const void* window = host::mapForReading(fd_, from, size);
    if (!window) return;
    host::adviseSequential(window, size);  // advice: the pieces are right without it
    const std::size_t skip = static_cast<std::size_t>(position_ - from);
    bool whole = false;
    try {
      whole = visitWindow(visit,
                          std::string_view(static_cast<const char*>(window) + skip, size - skip));
    } catch (...) {
      host::unmap(window, size);
      throw;
    }
    if (host::unmap(window, size) != 0) raiseHost(errno, where, Doing::readingFile, name_);
    if (!whole) raise(kDeviceIoError, where, Doing::readingFile, name_);
    position_ = from + static_cast<std::int64_t>(size);
  }
}

void File::writeBytes(std::string_view bytes, const Where& where) {
  requireOpen(where);
  if (mode_ != FileMode::binary) raise(kBadFileMode, where, Doing::writingFile, name_);
  shortRead_ = false;
  putBytes(bytes, where);
}

void File::writeBytesAt(std::int64_t offset, std::string_view bytes, const Where& where) {
  requireOpen(where);
  if (mode_ != FileMode::binary || console_) raise(kBadFileMode, where, Doing::writingFile, name_);
  if (readOnly_) raise(kPathFileAccessError, where, Doing::writingFile, name_);
  for (std::int64_t at = offset; !bytes.empty();) {
    ssize_t put = host::writeAt(fd_, bytes.data(), bytes.size(), at);
    if (put <= 0) {
      int cause = put < 0 ? errno : 0;
      if (at > offset) host::ftruncate(fd_, offset);
      raiseWriteFailure(cause, where);
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
    at += put;
  }
}

void File::seekTo(std::int64_t offset, const Where& where) {
  requireOpen(where);
  if (mode_ != FileMode::binary || console_) raise(kBadFileMode, where, Doing::readingFile, name_);
  if (host::lseek(fd_, offset, SEEK_SET) < 0) raiseHost(errno, where, Doing::readingFile, name_);
  position_ = offset;
}

void File::truncateTo(std::int64_t length, const Where& where) {
  requireOpen(where);
  if (mode_ != FileMode::binary || console_) raise(kBadFileMode, where, Doing::writingFile, name_);
  if (readOnly_) raise(kPathFileAccessError, where, Doing::writingFile, name_);
  if (host::ftruncate(fd_, length) != 0) raiseHost(errno, where, Doing::writingFile, name_);
}

std::vector<std::string> readTextLines(std::string_view name, const Where& where) {
  File file = File::open(name, FileMode::input, where);
  std::vector<std::string> lines;
  while (!file.atEnd(where)) lines.push_back(file.readLine(where));
  file.close(where);
  return lines;
}

std::vector<std::string> readClosedLines(std::string_view name, const Where& where) {
  std::vector<std::string> lines;
  forEachClosedLine(
      name, [&lines](std::string_view line) { lines.emplace_back(line); }, where);
  return lines;
}

void forEachClosedLine(std::string_view name, const std::function<void(std::string_view)>& visit,
                       const Where& where) {
  constexpr std::size_t kPiece = 64 * 1024;
  File file = File::open(name, FileMode::binary, where);
  // The bytes read and not yet handed on: at most a line begun in a piece.
  std::string text;
  std::size_t from = 0;
  for (bool more = true; more;) {
    const std::size_t kept = text.size() - from;
    text.erase(0, from);
    from = 0;
    text.resize(kept + kPiece);
    const std::size_t read = file.readBytesInto(text.data() + kept, kPiece, where);
    text.resize(kept + read);
    more = read == kPiece;
    // A CR at the end of one piece may close its line with the LF of the next.
    for (std::size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2)
      visit(std::string_view(text).substr(from, end - from));
  }
  file.close(where);
}

}  // namespace qv
