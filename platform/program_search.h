// Finding what a command name runs: a batch file named with its extension, a
// program at the DOS path written, or a program on the host's PATH.
#pragma once

#include <string>
#include <vector>

namespace qv {

struct FoundCommand {
  enum class Kind { none, program, batch, dosProgram };
  Kind kind = Kind::none;
  std::string hostPath;  // program: the executable to start
  std::string dosPath;   // batch: the batch file to read; dosProgram: the program file
};

/// Looks `name` up without regard to case, exactly as written: no extension
/// is added (so "PKZIP" finds "pkzip", not "pkzip.exe" or "PKZIP.BAT").
/// A name ending in ".BAT" is a batch file at the DOS path written (the
/// current directory for a bare name). Any other name with a drive or a
/// directory is an executable file at the DOS path written; a bare name is an
/// executable file of that name in a directory of the host PATH, as a Unix
/// shell finds it, never one of the current directory.
/// Where no host program is found, the name is a DOS program: NAME.COM, then
/// NAME.EXE (or the NAME.COM or NAME.EXE written) at the DOS path written,
/// or, for a bare name, in each directory of `dosPath` in turn. A name that
/// reaches nothing, or a path whose directory is missing, gives Kind::none.
FoundCommand findCommand(const std::string& name, const std::vector<std::string>& dosPath);

/// The host path of an executable `name` in a directory of the host PATH,
/// found without regard to case as findCommand finds a bare name; empty for
/// none.
std::string findOnHostPath(const std::string& name);

/// True for a normal file at the host path that this account may run.
bool isHostProgram(const std::string& hostPath);

}  // namespace qv
