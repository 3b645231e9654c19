// Numbered run-time errors: the one way a primitive reports that it could not
// do its work. Nothing returns a failure value; callers that must survive a
// condition test for it first.
#pragma once

#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qv {

// The place in the program that called the failing primitive. Every raising
// primitive takes it as a defaulted last argument, so the number that reaches
// the error log names the caller's line, not the primitive's.
using Where = std::source_location;

// Error numbers used by the program (the run-time error table).
enum DosErrorNumber : int {
  kIllegalCall = 5,
  kOutOfMemory = 7,
  kStringTooLong = 15,
  kInternalError = 51,
  kBadFileNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kFileAlreadyExists = 58,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kRenameAcrossDisks = 74,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

/// The short DOS text of an error number ("File not found"), for the detail
/// line on standard error; "Unprintable error" for a number without one.
std::string_view errorText(int number);

/// A number that names a place in the program and stays the same from run to
/// run of one build: the source file's code times 100,000 plus the line.
int placeNumber(const Where& where);

/// What the program was doing when a failure arose, as the operator reads it
/// in the error log's "Failed:" line and on standard error. The words of
/// each are kept in one table (doingText).
enum class Doing {
  openingFile,
  readingFile,
  writingFile,
  deletingFile,
  renamingFile,
  movingFile,
  copyingFile,
  makingDirectory,
  changingDirectory,
  changingDrive,
  findingPath,
  readingDirectory,
  searchingFiles,
  startingInterpreter,
  waitingForInterpreter,
  waitingForProgram,
  readingSettings,
  workingOnText,
  writingReplyMessage,
};

/// The operator's words for what was being done ("moving a file").
std::string_view doingText(Doing doing);

/// A failure that carries its error number and place to the fatal-error
/// handler, with what was being done and the DOS path (or the cause, where
/// no path tells it) for operators; what() is "<doing>: <subject>".
class DosError : public std::runtime_error {
 public:
  DosError(int number, const Where& where, Doing doing, const std::string& subject,
           int hostErrno = 0);
  int number() const { return number_; }
  int place() const { return place_; }
  int hostErrno() const { return hostErrno_; }
  /// The same failure (number, place, errno), told as part of a larger step.
  DosError toldAs(Doing doing, const std::string& subject) const;

 private:
  DosError(const DosError& told, Doing doing, const std::string& subject);
  int number_;
  int place_;
  int hostErrno_;
};

/// Raises error `number` at `where`, while doing `doing` to `subject`.
[[noreturn]] void raise(int number, const Where& where, Doing doing, const std::string& subject,
                        int hostErrno = 0);

/// The error number for a host errno, per the host's table. `missingIsPath`
/// chooses 76 over 53 for ENOENT when a directory of the path was missing.
int errorNumberFromErrno(int hostErrno, bool missingIsPath = false);

}  // namespace qv
