#include "platform/dos_error.h"

#include <cerrno>
#include <cstdint>

namespace qv {

std::string_view errorText(int number) {
  switch (number) {
    case 5:
      return "Illegal function call";
    case 7:
      return "Out of memory";
    case 15:
      return "String too long";
    case 51:
      return "Internal error";
    case 52:
      return "Bad file name or number";
    case 53:
      return "File not found";
    case 54:
      return "Bad file mode";
    case 55:
      return "File already open";
    case 57:
      return "Device I/O error";
    case 58:
      return "File already exists";
    case 61:
      return "Disk full";
    case 62:
      return "Input past end of file";
    case 63:
      return "Bad record number";
    case 64:
      return "Bad file name";
    case 67:
      return "Too many files";
    case 68:
      return "Device unavailable";
    case 70:
      return "Permission denied";
    case 71:
      return "Disk not ready";
    case 72:
      return "Disk-media error";
    case 74:
      return "Rename across disks";
    case 75:
      return "Path/File access error";
    case 76:
      return "Path not found";
    default:
      return "Unprintable error";
  }
}

int placeNumber(const Where& where) {
  std::string_view file = where.file_name();
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos)
    file.remove_prefix(slash + 1);
  // FNV-1a of the source file's name: the same number in every build.
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : file) hash = (hash ^ c) * 16777619u;
  return static_cast<int>(hash % 20000u) * 100000 + static_cast<int>(where.line() % 100000u);
}

DosError::DosError(int number, const Where& where, std::string detail, int hostErrno)
    : std::runtime_error(std::move(detail)),
      number_(number),
      place_(placeNumber(where)),
      hostErrno_(hostErrno) {}

void raise(int number, const Where& where, std::string detail, int hostErrno) {
  throw DosError(number, where, std::move(detail), hostErrno);
}

int errorNumberFromErrno(int hostErrno, bool missingIsPath) {
  switch (hostErrno) {
    case ENOENT:
      return missingIsPath ? kPathNotFound : kFileNotFound;
    case ENOTDIR:
    case ELOOP:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kPathFileAccessError;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EROFS:
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
      return kPermissionDenied;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case EIO:
      return kDeviceIoError;
    case EEXIST:
    case ENOTEMPTY:
      return kFileAlreadyExists;
    case EXDEV:
      return kRenameAcrossDisks;
    case ENAMETOOLONG:
    case EILSEQ:
      return kBadFileName;
    case ENOMEM:
      return kOutOfMemory;
    case ENXIO:
    case ENODEV:
      return kDeviceUnavailable;
    case EBADF:
    case EFAULT:
    case EINVAL:
      return kInternalError;
    default:
      return kPathFileAccessError;
  }
}

}  // namespace qv
