// Moving a file into a directory: a rename on one host file system, a noted
// copy across file systems, and finishing a move that a stopped run left noted.
#pragma once

#include <string>
#include <string_view>

#include "core/run_context.h"
#include "platform/dos_fs.h"

namespace qv {

/// Moves `fileName` (trailing blanks dropped) from the current directory into
/// `directory` (ending with a backslash), under `targetName` when one is
/// given, else under its own name: a rename where the host keeps both on one
/// file system, whatever their drives, else a copy and a delete; an older
/// target is replaced whole, and the placed file keeps the received file's
/// times either way. A missing or empty source places nothing (an empty one
/// is deleted), and a file that already lies in `directory` stays as it is.
/// True when this call placed the file.
/// For a copy a read-only source raises 75 before anything is copied; the
/// copy is made as QUORVANE.CPY in `directory` and renamed when whole, and
/// the move is noted in QUORVANE.MOV in the start directory until it is
/// done (see finishInterruptedMove).
bool moveIntoDirectory(const RunContext& context, std::string_view fileName,
                       std::string_view directory, std::string_view targetName = {});

enum class MoveOutcome {
  placed,
  nothing,  // the file lies in the directory already
  changed,  // not the file checked: it stays, or went back, in the inbound directory
};

/// moveIntoDirectory for a received file that its ticket's check found as
/// `checked`: placed only when it is still that very file (the same device
/// and inode, one link, the same length and time), confirmed once it lies
/// in `directory` and given its name there only then; anything else is left
/// in, or moved back into, the current directory under its name (changed).
/// Over an older copy it comes by the work name QUORVANE.CPY, noted as a
/// copy is.
MoveOutcome placeCheckedFile(const RunContext& context, const std::string& source,
                             std::string_view directory, const std::string& targetName,
                             const FileState& checked);

/// Finishes the copy across file systems that a run stopped dead or failed part
/// way left noted: when the note names the current directory, a file that is
/// still there is moved again, and the note goes. Nothing when there is no
/// note. Ends a directory search in progress.
void finishInterruptedMove(const RunContext& context);

/// After a move into `directory` failed with its source still in place:
/// the copy it left there and its note go, so that nothing finishes it
/// behind the caller's back and the source stays the one file.
void abandonInterruptedMove(const RunContext& context, std::string_view directory);

}  // namespace qv
