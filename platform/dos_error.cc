/*
 * Turns a failure into a numbered exception and supplies its words. The number, often mapped from
 * a host errno by errorNumberFromErrno, goes to raise, which throws a DosError. Its constructor
 * builds the what() text from the doing table and the subject, and packs the caller's source
 * location into one place number. toldAs puts new words around the same number, place and errno,
 * so a larger step can report a smaller one's failure. The tables are constant and no state is
 * kept between calls.
 */
#include "platform/dos_error.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

namespace qv {

namespace {

struct ErrorEntry {
  int number;
  std::string_view text;
};

// The run-time error table: every number the program raises, with its text.
constexpr ErrorEntry kErrorTable[] = {
    {kIllegalCall, "Illegal function call"},
    {kOutOfMemory, "Out of memory"},
    {kStringTooLong, "String too long"},
    {kInternalError, "Internal error"},
    {kBadFileNumber, "Bad file name or number"},
    {kFileNotFound, "File not found"},
    {kBadFileMode, "Bad file mode"},
    {kFileAlreadyOpen, "File already open"},
    {kDeviceIoError, "Device I/O error"},
    {kFileAlreadyExists, "File already exists"},
    {kDiskFull, "Disk full"},
    {kInputPastEnd, "Input past end of file"},
    {kBadRecordNumber, "Bad record number"},
    {kBadFileName, "Bad file name"},
    {kTooManyFiles, "Too many files"},
    {kDeviceUnavailable, "Device unavailable"},
    {kPermissionDenied, "Permission denied"},
    {kDiskNotReady, "Disk not ready"},
    {kDiskMediaError, "Disk-media error"},
    {kRenameAcrossDisks, "Rename across disks"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
};

struct DoingEntry {
  Doing doing;
  std::string_view text;
};

// What the program was doing, in the operator's words.
constexpr DoingEntry kDoingTable[] = {
    {Doing::openingFile, "opening a file"},
    {Doing::readingFile, "reading a file"},
    {Doing::writingFile, "writing a file"},
    {Doing::deletingFile, "deleting a file"},
    {Doing::renamingFile, "renaming a file"},
    {Doing::movingFile, "moving a file"},
    {Doing::copyingFile, "copying a file"},
    {Doing::makingDirectory, "making a directory"},
    {Doing::changingDirectory, "changing to a directory"},
    {Doing::changingDrive, "changing to a drive"},
    {Doing::findingPath, "finding a path"},
    {Doing::readingDirectory, "reading a directory"},
    {Doing::searchingFiles, "searching for files"},
    {Doing::startingInterpreter, "starting the command interpreter"},
    {Doing::waitingForInterpreter, "waiting for the command interpreter"},
    {Doing::waitingForProgram, "waiting for a program"},
    {Doing::readingSettings, "reading QUORVANE.CFG"},
    {Doing::workingOnText, "working on a text"},
    {Doing::writingReplyMessage, "writing the QWK reply message"},
};

// Runs before the members are set, since std::runtime_error must get its whole text at
// construction. Doing::movingFile with "C:\A.ZIP" gives "moving a file: C:\A.ZIP".
std::string toldText(Doing doing, const std::string& subject) {
  return std::string(doingText(doing)) + ": " + subject;
}

}  // namespace

// Searches the table by value, so its rows need not follow the order of the enum. A value without
// a row compiles and reads "working".
std::string_view doingText(Doing doing) {
  for (const DoingEntry& entry : kDoingTable)
    if (entry.doing == doing) return entry.text;
  return "working";
}

// The view points at a string literal, so callers may keep it for as long as they like.
std::string_view errorText(int number) {
  for (const ErrorEntry& entry : kErrorTable)
    if (entry.number == number) return entry.text;
  return "Unprintable error";
}

// The directory is cut off first, so the path given to the compiler does not alter the number. Two
// file names may still hash to the same code.
int placeNumber(const Where& where) {
  std::string_view file = where.file_name();
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos)
    file.remove_prefix(slash + 1);
  // FNV-1a of the source file's name: the same number in every build.
  std::uint32_t hash = 2166136261u;
  // The bytes are taken as unsigned, so the hash does not depend on whether char is signed; the
  // product wraps modulo 2^32.
  for (unsigned char c : file) hash = (hash ^ c) * 16777619u;
  return static_cast<int>(hash % 20000u) * 100000 + static_cast<int>(where.line() % 100000u);
}

DosError::DosError(int number, const Where& where, Doing doing, const std::string& subject,
                   int hostErrno)
    : std::runtime_error(toldText(doing, subject)),
      number_(number),
      place_(placeNumber(where)),
      hostErrno_(hostErrno) {}

// Copies the place instead of computing one, so the log still points at the first failure and not
// at the step that retells it.
DosError::DosError(const DosError& told, Doing doing, const std::string& subject)
    : std::runtime_error(toldText(doing, subject)),
      number_(told.number_),
      place_(told.place_),
      hostErrno_(told.hostErrno_) {}

DosError DosError::toldAs(Doing doing, const std::string& subject) const {
  return DosError(*this, doing, subject);
}

void raise(int number, const Where& where, Doing doing, const std::string& subject, int hostErrno) {
  throw DosError(number, where, doing, subject, hostErrno);
}

// The flag matters for ENOENT alone: 53 becomes 76 when it is set. Every other errno maps the same
// either way.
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
    // POSIX lets a host report a directory that is not empty by either of these, so both give 58.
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
    // An errno without a case, such as EOPNOTSUPP, becomes 75, so a caller always gets a number
    // that has a text.
    default:
      return kPathFileAccessError;
  }
}

}  // namespace qv
