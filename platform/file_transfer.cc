#include "platform/file_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dos_fs.h"
#include "platform/dos_path.h"
#include "platform/host_calls.h"
#include "platform/setup.h"
#include "platform/text.h"

namespace qv {
namespace {

// Every failure of a copy names the file, source or copy, that it met.
[[noreturn]] void raiseHost(int cause, const Where& where, const std::string& name) {
  raise(errorNumberFromErrno(cause), where, Doing::copyingFile, name, cause);
}

// As openFile: a name that the lookup found or may create but the host
// cannot reach has lost a directory of its path.
[[noreturn]] void raiseOpen(int cause, const Where& where, const std::string& name) {
  raise(cause == ENOENT ? kPathNotFound : errorNumberFromErrno(cause), where, Doing::copyingFile,
        name, cause);
}

// A descriptor of the copy, closed however the copy ends; a failing close
// at the end of a whole copy is raised by closeChecked.
class HostFile {
 public:
  explicit HostFile(int fd) : fd_(fd) {}
  ~HostFile() {
    if (fd_ >= 0) host::close(fd_);
  }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  int fd() const { return fd_; }
  void closeChecked(const Where& where, const std::string& name) {
    const int fd = fd_;
    fd_ = -1;
    if (host::close(fd) != 0) raiseHost(errno, where, name);
  }

 private:
  int fd_;
};

// The errors by which the kernel says that it cannot make this copy itself,
// so that the next way must; any other ends the copy.
bool refusedByKernel(int cause) {
  return cause == EXDEV || cause == ENOSYS || cause == EINVAL || cause == EOPNOTSUPP ||
         cause == ENOTSUP || cause == ETXTBSY || cause == EBADF;
}

enum class Way { copyFileRange, sendfile, pieces };

// One step of the copy by `way`: the bytes copied (0 at the end of the
// source), or -1 with errno.
ssize_t copyStep(Way way, int in, int out, std::int64_t remaining,
                 std::unique_ptr<char[]>& buffer) {
  const auto wanted =
      static_cast<std::size_t>(std::min<std::int64_t>(remaining, std::int64_t{1} << 30));
  switch (way) {
    case Way::copyFileRange:
      return host::copyFileRange(in, out, wanted);
    case Way::sendfile:
      return host::sendfile(out, in, wanted);
    case Way::pieces:
      break;
  }
  if (!buffer) buffer = std::make_unique<char[]>(kCopyBufferSize);
  const ssize_t got = host::read(in, buffer.get(), std::min(wanted, kCopyBufferSize));
  if (got <= 0) return got;
  for (ssize_t put = 0; put < got;) {
    const ssize_t part = host::write(out, buffer.get() + put, static_cast<std::size_t>(got - put));
    if (part < 0) return -1;
    if (part == 0) {
      errno = ENOSPC;  // a write that takes nothing is a full disk
      return -1;
    }
    put += part;
  }
  return got;
}

// Copies `length` bytes from the positions of `in` to `out`; a source that
// comes back short ends the copy at its end.
void copyBytes(int in, int out, std::int64_t length, const Where& where, const std::string& name) {
  Way way = Way::copyFileRange;
  std::unique_ptr<char[]> buffer;
  for (std::int64_t remaining = length; remaining > 0;) {
    const ssize_t copied = copyStep(way, in, out, remaining, buffer);
    if (copied == 0) return;
    if (copied > 0) {
      remaining -= copied;
      continue;
    }
    const int cause = errno;
    // Each way continues from the positions the last one left.
    if (way != Way::pieces && refusedByKernel(cause)) {
      way = way == Way::copyFileRange ? Way::sendfile : Way::pieces;
      continue;
    }
    raiseHost(cause, where, name);
  }
}

// The device the lookup took, or asked of the host where it took none (a
// drive's root); 0 for what is not there.
std::uint64_t deviceOf(const HostName& name) {
  if (name.device != 0) return name.device;
  struct ::stat info;
  return host::stat(name.path().c_str(), &info) == 0 ? info.st_dev : 0;
}

// Copies the open source, as `info` describes it, into the target, created
// only where nothing is, never through a link.
void copyInto(const HostFile& in, const struct ::stat& info, const HostName& to,
              const std::string& targetName, const Where& where) {
  const int create = to.exists ? 0 : O_CREAT | O_EXCL;
  if (!to.exists) noteEntryChangeComing(to.directoryPath);
  HostFile out(host::open(to.path().c_str(), O_WRONLY | O_TRUNC | create, 0666));
  if (out.fd() < 0) raiseOpen(errno, where, targetName);
  if (!to.exists) noteEntryCreated(to.directoryPath, to.entry);
  copyBytes(in.fd(), out.fd(), info.st_size, where, targetName);
  // The placed file bears the received file's dates, as a rename keeps them;
  // a host that cannot set them still gets every byte.
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  host::futimens(out.fd(), times);
  out.closeChecked(where, targetName);
}

// The operator's file by its host path, a relative one from the directory
// the program was started in.
std::string operatorHostPath(const std::string& hostPath) {
  if (hostPath.starts_with('/')) return hostPath;
  return platformSetup().startHostDirectory + "/" + hostPath;
}

}  // namespace

bool onOneHostFileSystem(std::string_view dosPath, std::string_view dosDirectory,
                         const Where& where) {
  const std::uint64_t fileDevice = deviceOf(resolveName(dosPath, where));
  return fileDevice != 0 &&
         fileDevice == deviceOf(resolveName(std::string(dosDirectory) + ".", where));
}

bool copyFileKeepingTimes(std::string_view source, std::string_view target,
                          const FileState* expected, const Where& where) {
  const HostName from = resolveName(upperCaseAscii(source), where);
  const std::string sourceName = dosPathInFull(source);
  if (!from.exists || from.isDirectory) raise(kFileNotFound, where, Doing::copyingFile, sourceName);
  const HostName to = resolveName(upperCaseAscii(target), where);
  const std::string targetName = dosPathInFull(target);
  if (to.isDirectory) raise(kPathFileAccessError, where, Doing::copyingFile, targetName);

  // The source is a received file: never read through a link, nor one that
  // shares its bytes with another name; judged by the open descriptor.
  HostFile in(host::open(from.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
  if (in.fd() < 0 && errno == ELOOP)
    raise(kPathFileAccessError, where, Doing::copyingFile, sourceName, ELOOP);
  if (in.fd() < 0) raiseOpen(errno, where, sourceName);
  struct ::stat info;
  if (host::fstat(in.fd(), &info) != 0) raiseHost(errno, where, sourceName);
  if (!S_ISREG(info.st_mode) || info.st_nlink != 1)
    raise(kPathFileAccessError, where, Doing::copyingFile, sourceName);
  if (expected && fileStateOf(info) != *expected) return false;
  copyInto(in, info, to, targetName, where);
  // Written to while it was copied: the copy holds no one state of it.
  struct ::stat after;
  const bool unchanged =
      !expected || (host::fstat(in.fd(), &after) == 0 && fileStateOf(after) == *expected);
  in.closeChecked(where, sourceName);
  return unchanged;
}

}  // namespace qv

namespace qv {

std::string operatorFileProblem(const std::string& hostPath) {
  const std::string path = operatorHostPath(hostPath);
  struct ::stat info;
  if (host::stat(path.c_str(), &info) != 0)
    return errno == ENOENT || errno == ENOTDIR ? "no such file" : "cannot be reached";
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  const int fd = host::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return "cannot be read";
  host::close(fd);
  if (info.st_size == 0) return "empty";
  return {};
}

void copyOperatorFileIn(const std::string& hostPath, std::string_view target, const Where& where) {
  const std::string path = operatorHostPath(hostPath);
  const HostName to = resolveName(upperCaseAscii(target), where);
  const std::string targetName = dosPathInFull(target);
  if (to.exists || to.isDirectory)
    raise(kPathFileAccessError, where, Doing::copyingFile, targetName);
  HostFile in(host::open(path.c_str(), O_RDONLY | O_NONBLOCK));
  if (in.fd() < 0) raiseHost(errno, where, hostPath);
  struct ::stat info;
  if (host::fstat(in.fd(), &info) != 0) raiseHost(errno, where, hostPath);
  if (!S_ISREG(info.st_mode)) raise(kPathFileAccessError, where, Doing::copyingFile, hostPath);
  copyInto(in, info, to, targetName, where);
  in.closeChecked(where, hostPath);
}

}  // namespace qv
