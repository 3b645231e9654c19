#include "placement/moves.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error_log.h"
#include "core/work_files.h"
#include "platform/primitives.h"

namespace qv {
namespace {

// A move to another file system is a copy and a delete, which no host can
// make one step. While it lasts, this note names it, so that the next run finishes
// what a run stopped dead between the two left as two copies. It lies in the
// start directory: any name can arrive in the inbound directory, and a note
// there could be forged to move other files.

// The copy is made under this name in the target directory and takes the
// file's own name only when whole, so that a copy cut short by a full disk
// or a stop never bears it, and an older file of that name stays until then.

// The note's three lines: the source's directory, its name, the target
// directory; written in one piece. A fourth line names the target when it
// is not the source's own name.
void noteMove(const std::string& notePath, const std::string& source, std::string_view directory,
              const std::string& targetName) {
  File note = File::open(notePath, FileMode::output);
  note.writeText(currentDirectory() + "\r\n" + source + "\r\n" + std::string(directory) + "\r\n" +
                 (targetName == source ? "" : targetName + "\r\n"));
  note.close();
}

// False when the source is not the file `checked` (nothing is placed then).
bool copyAcrossFileSystems(const std::string& notePath, const std::string& source,
                           std::string_view directory, const std::string& targetName,
                           const FileState* checked = nullptr) {
  noteMove(notePath, source, directory, targetName);
  const std::string copy = std::string(directory) + kCopyName;
  deleteWhetherPresent(copy);
  if (!copyFileKeepingTimes(source, copy, checked)) {
    deleteWhetherPresent(copy);
    deleteMatching(notePath);
    return false;
  }
  const std::string target = std::string(directory) + targetName;
  deleteWhetherPresent(target);
  renameFile(copy, target);
  deleteMatching(source);
  deleteMatching(notePath);
  return true;
}

// What a rename brought into the area's directory as `placed` goes back into
// the inbound directory under its own name `source` when it is not the file
// `checked`; where that name is taken meanwhile, it leaves the area all the
// same (a link goes by itself, never what it leads to). True when it was the
// file.
bool confirmPlaced(const RunContext& context, const std::string& placed, const std::string& source,
                   const FileState& checked) {
  FileState found;
  if (plainFileState(placed, found) && found == checked) return true;
  try {
    renameOnHostFileSystem(placed, source);
  } catch (const DosError&) {
    deleteMatching(placed);
    writeErrorEntry(context, "File " + source + " removed from " + placed +
                                 ": it changed while it was placed and its name is taken");
  }
  return false;
}

// The move itself; moveIntoDirectory tells what its failures were part of.
bool moveWhole(const RunContext& context, const std::string& source, std::string_view directory,
               const std::string& name) {
  // The source is looked at, never followed: only a regular file of its own
  // is placed, so a link or a second name of another file that took a
  // received file's place meanwhile publishes nothing.
  const EntryFacts entry = inspectEntry(source);
  if (entry.kind == EntryKind::missing) return false;
  if (entry.kind != EntryKind::plainFile) {
    writeErrorEntry(context, "File " + source + " left in " + currentDirectory() +
                                 ": it is no longer a plain file");
    return false;
  }
  if (entry.length == 0) {
    deleteMatching(source);
    return false;
  }
  std::string target;
  appendTexts(target, {directory, name});
  // A file already in the directory stays where it is; deleting the "older"
  // target would delete the file itself. The host paths tell it even when
  // two drives share a root or the directory is spelt differently.
  if (hostPathOf(source) == hostPathOf(target)) return false;
  // Drive letters tell nothing of the host: two drives may be directories of
  // one file system, where a rename moves the file whatever its size, and
  // one drive may hold a mount of another, where only a copy can.
  const std::string currentDrive = currentDirectory().substr(0, 1);
  const std::string targetDrive = upperCase(directory.substr(0, 1));
  if (targetDrive == currentDrive || onOneHostFileSystem(source, directory)) {
    // An older target goes first, so that no byte of it survives.
    deleteWhetherPresent(target);
    if (renameOnHostFileSystem(source, target)) return true;
  }
  // A read-only source could be copied but not deleted, and would stay
  // twice: it is refused (75) before anything is copied.
  if (isReadOnlyFile(source))
    raise(kPathFileAccessError, Where::current(), Doing::movingFile, dosPathInFull(source));
  copyAcrossFileSystems(startDirectoryFile(context, kMoveNoteName), source, directory, name);
  return true;
}

}  // namespace

bool moveIntoDirectory(const RunContext& context, std::string_view fileName,
                       std::string_view directory, std::string_view targetName) {
  const std::string source = trimRight(fileName);
  const std::string name = targetName.empty() ? source : std::string(targetName);
  if (source.empty())
    raise(kBadFileName, Where::current(), Doing::movingFile, "no file name given");
  // Whatever step of the move fails, the operator is told of the file and
  // where it was to go.
  try {
    return moveWhole(context, source, directory, name);
  } catch (const DosError& failure) {
    throw failure.toldAs(Doing::movingFile, dosPathInFull(std::string(directory) + name));
  }
}

MoveOutcome placeCheckedFile(const RunContext& context, const std::string& source,
                             std::string_view directory, const std::string& targetName,
                             const FileState& checked) {
  // Nothing moves unless the entry is still the file the check found.
  FileState now;
  if (!plainFileState(source, now) || now != checked) return MoveOutcome::changed;
  std::string target;
  appendTexts(target, {directory, targetName});
  if (hostPathOf(source) == hostPathOf(target)) return MoveOutcome::nothing;
  const std::string currentDrive = currentDirectory().substr(0, 1);
  const std::string targetDrive = upperCase(directory.substr(0, 1));
  const std::string notePath = startDirectoryFile(context, kMoveNoteName);
  if (targetDrive == currentDrive || onOneHostFileSystem(source, directory)) {
    // The name is given only to what is confirmed as the file: a fresh one
    // by a rename that never replaces, over an older copy from a work name,
    // so that nothing else ever takes the older file's place.
    if (inspectEntry(target).kind == EntryKind::missing) {
      if (renameOnHostFileSystem(source, target))
        return confirmPlaced(context, target, source, checked) ? MoveOutcome::placed
                                                               : MoveOutcome::changed;
    } else {
      noteMove(notePath, source, directory, targetName);
      const std::string work = std::string(directory) + kCopyName;
      deleteWhetherPresent(work);
      if (renameOnHostFileSystem(source, work)) {
        const bool confirmed = confirmPlaced(context, work, source, checked);
        if (confirmed) {
          deleteWhetherPresent(target);
          renameFile(work, target);
        }
        deleteMatching(notePath);
        return confirmed ? MoveOutcome::placed : MoveOutcome::changed;
      }
      deleteMatching(notePath);
    }
  }
  if (isReadOnlyFile(source))
    raise(kPathFileAccessError, Where::current(), Doing::movingFile, dosPathInFull(source));
  return copyAcrossFileSystems(notePath, source, directory, targetName, &checked)
             ? MoveOutcome::placed
             : MoveOutcome::changed;
}

void finishInterruptedMove(const RunContext& context) {
  const std::string notePath = startDirectoryFile(context, kMoveNoteName);
  if (findFirstFile(notePath).empty()) return;
  const std::vector<std::string> lines = readClosedLines(notePath);
  // The note is written in one piece before the copy begins; one without its
  // three or four lines was cut before anything was copied. A move from
  // another directory waits for a run whose inbound directory that is.
  const bool whole = lines.size() == 3 || lines.size() == 4;
  if (whole && lines[0] != currentDirectory()) return;
  // Still there: the move is made again, from the start; gone: it was done,
  // but for a rename into the work name that is still to take the file's name.
  if (whole && !lines[1].empty()) {
    const std::string targetName = lines.size() == 4 ? lines[3] : lines[1];
    const std::string work = lines[2] + kCopyName;
    FileState found;
    if (!findFirstFile(lines[1]).empty()) {
      moveIntoDirectory(context, lines[1], lines[2], targetName);
    } else if (plainFileState(work, found)) {
      deleteWhetherPresent(lines[2] + targetName);
      renameFile(work, lines[2] + targetName);
    }
  }
  deleteAnyMatching(notePath);
}

void abandonInterruptedMove(const RunContext& context, std::string_view directory) {
  deleteWhetherPresent(std::string(directory) + kCopyName);
  deleteWhetherPresent(startDirectoryFile(context, kMoveNoteName));
}

}  // namespace qv
