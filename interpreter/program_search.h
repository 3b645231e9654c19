// Finding what a command name runs: a program or a batch file, in the current
// DOS directory, at the DOS path written, or on the host's PATH.
#pragma once

#include <string>

namespace qv::qvcmd {

struct FoundCommand {
  enum class Kind { none, program, batch };
  Kind kind = Kind::none;
  std::string hostPath;  // program: the executable to start
  std::string dosPath;   // batch: the batch file to read
};

/// Looks `name` up without regard to case, exactly as written: no extension
/// is tried beyond ".BAT" (so "PKZIP" finds "pkzip", not "pkzip.exe").
/// A name ending in ".BAT" is a batch file in the current directory or at the
/// DOS path written. Any other name is first an executable file of that name
/// at the DOS path written (the current directory when it has no drive or
/// directory), then the batch file NAME.BAT beside it, and, for a bare name
/// only, an executable file of that name in a directory of the host PATH.
/// A name that reaches nothing, or a path whose directory is missing, gives
/// Kind::none.
FoundCommand findCommand(const std::string& name);

}  // namespace qv::qvcmd
