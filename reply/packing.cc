#include "reply/packing.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/file_numbers.h"
#include "platform/primitives.h"
#include "reply/work_files.h"

namespace qv {
namespace {

// A move to another drive is a copy and a delete, which no host can make
// one step. While it lasts, this note in the current (inbound) directory
// names it, so that the next run finishes what a run stopped dead between
// the two left as two copies.
constexpr const char* kMoveNote = "QUORVANE.MOV";
// The copy is made under this name in the target directory and takes the
// file's own name only when whole, so that a copy cut short by a full disk
// or a stop never bears it, and an older file of that name stays until then.
constexpr const char* kCopyName = "QUORVANE.CPY";

void noteMove(const std::string& source, std::string_view directory) {
  openFile(kMoveNote, FileMode::output, kMoveTargetFile);
  writeText(kMoveTargetFile, source + "\r\n" + std::string(directory) + "\r\n");
  closeFile(kMoveTargetFile);
}

void copyAcrossDrives(const std::string& source, std::string_view directory) {
  // A read-only source could be copied but not deleted, and would stay
  // twice: opening it for appending, which changes nothing, refuses it (75)
  // before anything is copied.
  openFile(source, FileMode::append, kMoveSourceFile);
  closeFile(kMoveSourceFile);
  noteMove(source, directory);
  const std::string copy = std::string(directory) + kCopyName;
  deleteAnyMatching(copy);
  openFile(source, FileMode::binary, kMoveSourceFile);
  openFile(copy, FileMode::binary, kMoveTargetFile);
  copyInPieces(kMoveSourceFile, kMoveTargetFile, fileLength(kMoveSourceFile));
  closeFile(kMoveTargetFile);
  closeFile(kMoveSourceFile);
  const std::string target = std::string(directory) + source;
  deleteAnyMatching(target);
  renameFile(copy, target);
  deleteMatching(source);
  deleteMatching(kMoveNote);
}

}  // namespace

void packReply(const Settings& settings) {
  if (settings.BBSID.empty()) return;
  // The packer is a host program and sees names as the host spells them:
  // in capitals, as every file the program makes.
  const std::string baseName = upperCaseAscii(settings.BBSID);
  const std::string messageFile = baseName + ".MSG";
  if (!hasContentElseDelete(messageFile, kPresenceFile)) return;
  clearScreen();
  runCommand(settings.PACKER + " " + baseName + ".REP " + messageFile + " >NUL");
}

void moveIntoDirectory(std::string_view fileName, std::string_view directory) {
  const std::string source = trimRight(fileName);
  if (!hasContentElseDelete(source, kPresenceFile)) return;
  const std::string target = std::string(directory) + source;
  // A file already in the directory stays where it is; deleting the "older"
  // target would delete the file itself. The host paths tell it even when
  // two drives share a root or the directory is spelt differently.
  if (hostPathOf(source) == hostPathOf(target)) return;
  const std::string currentDrive = currentDirectory().substr(0, 1);
  const std::string targetDrive = upperCase(directory.substr(0, 1));
  if (targetDrive == currentDrive) {
    // An older target goes first, so that no byte of it survives.
    deleteAnyMatching(target);
    renameFile(source, target);
  } else {
    copyAcrossDrives(source, directory);
  }
}

void finishInterruptedMove() {
  if (findFirstFile(kMoveNote).empty()) return;
  openFile(kMoveNote, FileMode::binary, kMoveSourceFile);
  const std::string note =
      readBytes(kMoveSourceFile, static_cast<std::size_t>(fileLength(kMoveSourceFile)));
  closeFile(kMoveSourceFile);
  // The note is written in one piece before the copy begins; one without
  // both of its lines was cut before anything was copied.
  const std::size_t sourceEnd = note.find("\r\n");
  if (sourceEnd != std::string::npos && note.size() > sourceEnd + 4 && note.ends_with("\r\n")) {
    const std::string source = note.substr(0, sourceEnd);
    // Still there: the move is made again, from the start; gone: it was done.
    if (!findFirstFile(source).empty())
      moveIntoDirectory(source, note.substr(sourceEnd + 2, note.size() - sourceEnd - 4));
  }
  deleteAnyMatching(kMoveNote);
}

}  // namespace qv
