// Whole runs: the built program started in a temporary tree with the drive
// variables, the fixed clock, no waits and the display into a file.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "testing/temp_tree.h"

namespace qv::testing {

struct ProgramResult {
  int exitStatus = -1;
  std::string console;  // standard output
  std::string errors;   // standard error
};

/// The build directory, which holds the built quorvane and qvcmd.
std::string programDirectory();
/// The build's stand-ins for the BBS's programs, tomcat and wcfile, which do
/// nothing and end with status 0, for the PATH of a board whose test has no
/// stand-ins of its own.
std::string bbsProgramDirectory();
/// The source tree (for bundled sample files).
std::string sourceDirectory();

/// Runs `program` ("quorvane" or "qvcmd", or a host path) with `arguments` in
/// the host directory tree/<workRelative>, with QUORVANE_DRIVE_C=tree/c and
/// QUORVANE_DRIVE_D=tree/d, QUORVANE_CLOCK, QUORVANE_NO_WAIT=1,
/// QUORVANE_DISPLAY=tree/display, COMSPEC=qvcmd and PATH with the program
/// directory first (and, for a program other than qvcmd whose `environment`
/// sets neither PATH nor QUORVANE_DOS, bbsProgramDirectory last); `environment` adds or replaces
/// variables (an empty value removes one).
ProgramResult runProgram(const ScopedTempTree& tree, std::string_view workRelative,
                         const std::string& program = "quorvane",
                         const std::vector<std::string>& arguments = {},
                         const std::map<std::string, std::string>& environment = {});

/// runProgram in two halves: the program started, in a session and process
/// group of its own whose id is the returned one, and its end waited for.
pid_t startProgram(const ScopedTempTree& tree, std::string_view workRelative,
                   const std::string& program = "quorvane",
                   const std::vector<std::string>& arguments = {},
                   const std::map<std::string, std::string>& environment = {});
ProgramResult waitForProgram(const ScopedTempTree& tree, pid_t pid);

/// The host path of the executable `name` in the first directory of PATH,
/// then of `moreDirectories` (apart by ":"), that holds one; empty when none.
std::string hostProgram(const std::string& name, const std::string& moreDirectories = {});

/// How a host program is started: standard input from /dev/null, standard
/// output appended to `outputPath`, standard error to `errorPath` or, when
/// that is empty, with standard output.
struct HostProgramStart {
  std::vector<std::string> argv{};         // argv[0]: the program's host path
  std::vector<std::string> environment{};  // NAME=value, exactly these
  std::string directory{};                 // the host directory it starts in
  std::string outputPath{};
  std::string errorPath{};
  short spawnFlags = 0;  // POSIX_SPAWN_SETSID or POSIX_SPAWN_SETPGROUP (a group of its own)
};

/// Starts the program; throws when it cannot be started.
pid_t startHostProgram(const HostProgramStart& start);

/// The bytes of `member` in the zip file at the host path `zipPath`, as
/// Info-ZIP's unzip gives them; a text that names the failure when unzip
/// fails, so that no expected bytes match it.
std::string zipMember(const std::string& zipPath, const std::string& member);

/// Text in DOS form: every "\n" of `lines` becomes CR LF.
std::string dosText(std::string_view lines);

/// A ticket's console row in DOS form: area, file and note from columns 20,
/// 35 and 50.
std::string ticketRow(const std::string& ticket, const std::string& area, const std::string& file,
                      const std::string& note);
/// The console row and the error-log entry (with the test clock's stamp) of
/// a ticket set aside with `reason`, in DOS form.
std::string setAsideRow(const std::string& ticket, const std::string& reason);
std::string setAsideEntry(const std::string& ticket, const std::string& reason);
/// The run's console output, as long as `expected`: what follows the
/// closing lines (the batch job's) is no part of a comparison.
std::string consoleUpTo(const ProgramResult& result, const std::string& expected);

/// The error log's header, as a run writes it into a missing or empty log.
extern const std::string kLogHeader;
/// The date and time that open every log entry under the test clock.
extern const std::string kStamp;
/// What a run shows on the console first, before the first ticket row, and
/// last, in DOS form. Inline, so that a test's own constants may use them.
inline const std::string kBanner =
    dosText("* Quorvane 1.03 * TIC file processor for Wildcat! bulletin boards.\n");
inline const std::string kProcessingHead = dosText(std::string(79, '-') + "\nProcessing \n");
inline const std::string kClosing = dosText(
    "\nThank you for using Quorvane v1.03\nTIC file processor for Wildcat! bulletin boards.\n");

}  // namespace qv::testing
