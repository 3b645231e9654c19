#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/dos_path.h"
#include "platform/host_calls.h"
#include "platform/text.h"

namespace qv {
namespace {

constexpr char kCtrlZ = 0x1A;
constexpr std::size_t kReadChunk = 64 * 1024;

struct OpenFile {
  bool open = false;
  bool console = false;
  bool readOnly = false;
  FileMode mode = FileMode::input;
  int fd = -1;
  std::string name;           // as given, for messages
  std::int64_t position = 0;  // binary: where the next read or write happens
  long column = 0;
  bool shortRead = false;
  // Mode input reads ahead; `buffer` holds the bytes from `bufferAt` on.
  std::string buffer;
  std::size_t bufferAt = 0;
  bool hostEnd = false;
};

std::array<OpenFile, kLastFileNumber + 1> table;

OpenFile& entryOf(int fileNumber, const Where& where) {
  if (fileNumber < kFirstFileNumber || fileNumber > kLastFileNumber)
    raise(kBadFileNumber, where, "file number " + std::to_string(fileNumber));
  return table[static_cast<std::size_t>(fileNumber)];
}

OpenFile& openEntry(int fileNumber, const Where& where) {
  OpenFile& file = entryOf(fileNumber, where);
  if (!file.open)
    raise(kBadFileNumber, where, "file number not open " + std::to_string(fileNumber));
  return file;
}

[[noreturn]] void raiseHost(int cause, const Where& where, const std::string& what) {
  raise(errorNumberFromErrno(cause), where, what, cause);
}

// Every byte goes to the host before the call returns; a short write is a
// full disk.
void putBytes(OpenFile& file, std::string_view bytes, const Where& where) {
  if (file.console) {
    // The console never ends a run: with no standard output the text is lost.
    while (!bytes.empty()) {
      ssize_t put = host::write(1, bytes.data(), bytes.size());
      if (put <= 0) break;
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return;
  }
  if (file.readOnly) raise(kPathFileAccessError, where, "write to read-only " + file.name);
  while (!bytes.empty()) {
    ssize_t put = host::write(file.fd, bytes.data(), bytes.size());
    if (put < 0) {
      int cause = errno;
      if (cause == EBADF) raise(kPathFileAccessError, where, "write to " + file.name, cause);
      raiseHost(cause, where, "write " + file.name);
    }
    if (put == 0) raise(kDiskFull, where, "write " + file.name + ": nothing written");
    bytes.remove_prefix(static_cast<std::size_t>(put));
    file.position += put;
  }
}

void writeCounted(OpenFile& file, std::string_view bytes, const Where& where) {
  putBytes(file, bytes, where);
  file.column += static_cast<long>(bytes.size());
}

// Mode input: at least one unread byte in the buffer, unless the file ends.
bool fillBuffer(OpenFile& file, const Where& where) {
  if (file.bufferAt < file.buffer.size()) return true;
  if (file.hostEnd) return false;
  file.buffer.resize(kReadChunk);
  ssize_t got = host::read(file.fd, file.buffer.data(), kReadChunk);
  if (got < 0) {
    int cause = errno;
    file.buffer.clear();
    raiseHost(cause, where, "read " + file.name);
  }
  file.buffer.resize(static_cast<std::size_t>(got));
  file.bufferAt = 0;
  if (got == 0) file.hostEnd = true;
  return got > 0;
}

// Mode append: the first Ctrl-Z of the last 256 bytes, else the end.
std::int64_t appendOffset(int fd, const std::string& name, const Where& where) {
  struct ::stat info;
  if (host::fstat(fd, &info) != 0) raiseHost(errno, where, "stat " + name);
  std::int64_t length = info.st_size;
  std::int64_t from = length > 256 ? length - 256 : 0;
  if (length > 0) {
    char tail[256];
    if (host::lseek(fd, from, SEEK_SET) < 0) raiseHost(errno, where, "seek " + name);
    ssize_t got = host::read(fd, tail, static_cast<std::size_t>(length - from));
    if (got < 0) raiseHost(errno, where, "read " + name);
    for (ssize_t i = 0; i < got; ++i)
      if (tail[i] == kCtrlZ) return from + i;
  }
  return length;
}

}  // namespace

void openFile(std::string_view name, FileMode mode, int fileNumber, const Where& where) {
  OpenFile& file = entryOf(fileNumber, where);
  if (file.open) raise(kFileAlreadyOpen, where, "file number already open");
  std::string dosName = upperCaseAscii(name);
  if (dosName.empty() || dosName.find_first_of("*?") != std::string::npos)
    raise(kBadFileName, where, "bad file name \"" + dosName + "\"");
  OpenFile opened;
  opened.open = true;
  opened.mode = mode;
  opened.name = dosName;
  if (dosName.compare(0, 5, "CONS:") == 0) {
    if (mode != FileMode::output)
      raise(kBadFileMode, where, "console opened for other than output");
    opened.console = true;
    file = std::move(opened);
    return;
  }
  HostName target = resolveName(dosName, where);
  if (target.isDirectory) raise(kPathFileAccessError, where, dosName + " is a directory");
  if (mode == FileMode::input && !target.exists) raise(kFileNotFound, where, "no file " + dosName);
  std::string hostPath = target.path();
  // The mode comes from the lookup that found the file.
  if (target.mode != 0) opened.readOnly = isReadOnly(hostPath, target.mode);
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
      flags = (opened.readOnly ? O_RDONLY : O_RDWR) | O_CREAT;
      break;
  }
  if (opened.readOnly && mode != FileMode::input && mode != FileMode::binary)
    raise(kPathFileAccessError, where, "read-only file " + dosName);
  if (mode != FileMode::binary) opened.readOnly = false;
  int fd = host::open(hostPath.c_str(), flags, 0666);
  if (fd < 0) {
    int cause = errno;
    if (cause == EACCES && mode == FileMode::binary && target.exists) {
      fd = host::open(hostPath.c_str(), O_RDONLY);
      cause = errno;
      opened.readOnly = true;
    }
    if (fd < 0) {
      raise(cause == ENOENT ? kPathNotFound : errorNumberFromErrno(cause), where, "open " + dosName,
            cause);
    }
  }
  if (!target.exists) noteEntryCreated(target.directoryPath, target.entry);
  opened.fd = fd;
  if (mode == FileMode::append) {
    try {
      opened.position = appendOffset(fd, dosName, where);
      if (host::lseek(fd, opened.position, SEEK_SET) < 0)
        raiseHost(errno, where, "seek " + dosName);
    } catch (...) {
      host::close(fd);
      throw;
    }
  }
  file = std::move(opened);
}

void closeFile(int fileNumber) {
  if (fileNumber < kFirstFileNumber || fileNumber > kLastFileNumber) return;
  OpenFile& file = table[static_cast<std::size_t>(fileNumber)];
  if (!file.open) return;
  int fd = file.fd;
  bool console = file.console;
  std::string name = file.name;
  file = OpenFile{};
  if (!console && host::close(fd) != 0) {
    int cause = errno;
    raiseHost(cause, Where::current(), "close " + name);
  }
}

void closeAllFiles() {
  for (int number = kFirstFileNumber; number <= kLastFileNumber; ++number) {
    try {
      closeFile(number);
    } catch (const DosError&) {
      // The end of a run closes what it can.
    }
  }
}

std::int64_t fileLength(int fileNumber, const Where& where) {
  OpenFile& file = openEntry(fileNumber, where);
  if (file.console) return 0;
  struct ::stat info;
  if (host::fstat(file.fd, &info) != 0) raiseHost(errno, where, "stat " + file.name);
  return info.st_size;
}

bool endOfFile(int fileNumber, const Where& where) {
  OpenFile& file = openEntry(fileNumber, where);
  switch (file.mode) {
    case FileMode::input:
      return !fillBuffer(file, where) || file.buffer[file.bufferAt] == kCtrlZ;
    case FileMode::binary:
      return file.shortRead;
    default:
      raise(kBadFileMode, where, "end-of-file test on " + file.name);
  }
}

std::string readLine(int fileNumber, const Where& where) {
  OpenFile& file = openEntry(fileNumber, where);
  if (file.mode != FileMode::input || file.console)
    raise(kBadFileMode, where, "readLine on " + file.name);
  if (!fillBuffer(file, where) || file.buffer[file.bufferAt] == kCtrlZ)
    raise(kInputPastEnd, where, "read past the end of " + file.name);
  std::string line;
  while (fillBuffer(file, where)) {
    std::string_view rest(file.buffer.data() + file.bufferAt, file.buffer.size() - file.bufferAt);
    std::size_t stop = rest.find_first_of(std::string_view("\r\x1A", 2));
    std::size_t take = stop == std::string_view::npos ? rest.size() : stop;
    if (line.size() + take > kMaxTextLength)
      raise(kStringTooLong, where, "line longer than 32750 bytes in " + file.name);
    line.append(rest.substr(0, take));
    file.bufferAt += take;
    if (stop == std::string_view::npos) continue;
    if (rest[stop] == kCtrlZ) return line;  // left for endOfFile to see
    ++file.bufferAt;                        // the CR
    if (fillBuffer(file, where) && file.buffer[file.bufferAt] == '\n') ++file.bufferAt;
    return line;
  }
  return line;
}

void writeText(int fileNumber, std::string_view text, const Where& where) {
  OpenFile& file = openEntry(fileNumber, where);
  if (file.mode == FileMode::input) raise(kBadFileMode, where, "write to input file " + file.name);
  writeCounted(file, text, where);
}

// The text and its line end go to the host in one write, so that a run
// stopped dead between two calls never leaves half a line for the next
// run's appending to run on from.
void writeLine(int fileNumber, std::string_view text, const Where& where) {
  std::string line(text);
  line += "\r\n";
  writeText(fileNumber, line, where);
  openEntry(fileNumber, where).column = 0;
}

void writeSpaces(int fileNumber, long n, const Where& where) {
  long count = ((n % 256) + 256) % 256;
  writeText(fileNumber, std::string(static_cast<std::size_t>(count), ' '), where);
}

void tabTo(int fileNumber, int column, const Where& where) {
  OpenFile& file = openEntry(fileNumber, where);
  if (column < 1 || column > 256) column = 1;
  long target = column - 1;
  if (file.column > target) endLine(fileNumber, where);
  writeText(fileNumber, std::string(static_cast<std::size_t>(target - file.column), ' '), where);
}

void endLine(int fileNumber, const Where& where) {
  writeText(fileNumber, "\r\n", where);
  openEntry(fileNumber, where).column = 0;
}

void writeNumber(int fileNumber, double number, int digits, const Where& where) {
  writeText(fileNumber, numberText(number, digits) + " ", where);
}

std::string readBytes(int fileNumber, std::size_t n, const Where& where) {
  OpenFile& file = openEntry(fileNumber, where);
  if (file.mode != FileMode::binary) raise(kBadFileMode, where, "readBytes on " + file.name);
  std::string bytes(n, '\0');
  std::size_t got = 0;
  while (got < n) {
    ssize_t part = host::read(file.fd, bytes.data() + got, n - got);
    if (part < 0) raiseHost(errno, where, "read " + file.name);
    if (part == 0) break;
    got += static_cast<std::size_t>(part);
  }
  bytes.resize(got);
  file.position += static_cast<std::int64_t>(got);
  file.shortRead = got < n;
  return bytes;
}

void writeBytes(int fileNumber, std::string_view bytes, const Where& where) {
  OpenFile& file = openEntry(fileNumber, where);
  if (file.mode != FileMode::binary) raise(kBadFileMode, where, "writeBytes on " + file.name);
  file.shortRead = false;
  putBytes(file, bytes, where);
}

void seekTo(int fileNumber, std::int64_t offset, const Where& where) {
  OpenFile& file = openEntry(fileNumber, where);
  if (offset < 0) raise(kBadRecordNumber, where, "seek before the start of " + file.name);
  if (file.console) return;
  if (host::lseek(file.fd, offset, SEEK_SET) < 0) raiseHost(errno, where, "seek " + file.name);
  file.position = offset;
  file.shortRead = false;
  file.buffer.clear();
  file.bufferAt = 0;
  file.hostEnd = false;
}

}  // namespace qv
