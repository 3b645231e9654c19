// Moving a file between drives as the host allows: one rename where both lie
// on one host file system, else a copy that the kernel makes where it can.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_error.h"
#include "platform/dos_fs.h"

namespace qv {

/// The largest piece a copy holds in memory when the kernel copies nothing.
inline constexpr std::size_t kCopyBufferSize = 1024 * 1024;

/// True when the host keeps the file `dosPath` and the directory
/// `dosDirectory` on one file system (the same device), whatever their drives.
bool onOneHostFileSystem(std::string_view dosPath, std::string_view dosDirectory,
                         const Where& where = Where::current());

/// Renames or moves a file to a new name on any drive, as renameFile does
/// within one: false, with nothing changed, when the host answers that the
/// two lie on different file systems. Raises as renameFile otherwise.
bool renameOnHostFileSystem(std::string_view oldName, std::string_view newName,
                            const Where& where = Where::current());

/// Copies every byte of the file `source` into `target` (created, or emptied
/// when it exists), which then bears the source's access and modification
/// times. The kernel copies where it can (copy_file_range, then sendfile);
/// where it refuses, pieces of at most kCopyBufferSize go through memory.
/// Raises 53 for a missing source, 75 for one that is a symbolic link or no
/// regular file with one link, 76 for a missing directory of the target,
/// and the numbers of the host's errors. The target is created only where no
/// entry is, never through a link. With `expected`, false when the source is
/// not that file as it stood, before the copy (nothing is copied) or after
/// it (the target then holds what was read); true otherwise.
bool copyFileKeepingTimes(std::string_view source, std::string_view target,
                          const FileState* expected = nullptr,
                          const Where& where = Where::current());

/// Why the operator's file `hostPath` (a host path as the shell gives it,
/// a relative one from the directory the program was started in, links
/// followed as the shell follows them) cannot be copied in: "no such file",
/// "cannot be reached", "not a regular file", "cannot be read", "empty".
/// Empty when it can. Writes nothing.
std::string operatorFileProblem(const std::string& hostPath);

/// Copies the operator's file `hostPath` (as operatorFileProblem takes it)
/// into `target`, a DOS path where no entry is, which then bears the
/// file's times; the operator's file stays as it is. Raises as copyFileKeepingTimes does, naming
/// the host path for a failure of the operator's file.
void copyOperatorFileIn(const std::string& hostPath, std::string_view target,
                        const Where& where = Where::current());

}  // namespace qv
