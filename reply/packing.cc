#include "reply/packing.h"

#include <cstdint>
#include <string>

#include "driver/file_numbers.h"
#include "platform/primitives.h"
#include "reply/work_files.h"

namespace qv {
namespace {

void copyAcrossDrives(const std::string& source, const std::string& target) {
  openFile(source, FileMode::binary, kMoveSourceFile);
  openFile(target, FileMode::binary, kMoveTargetFile);
  copyInPieces(kMoveSourceFile, kMoveTargetFile, fileLength(kMoveSourceFile));
  closeFile(kMoveTargetFile);
  closeFile(kMoveSourceFile);
}

}  // namespace

void packReply(const Settings& settings) {
  if (settings.BBSID.empty()) return;
  // The packer is a host program and sees names as the host spells them:
  // in capitals, as every file the program makes.
  const std::string baseName = upperCaseAscii(settings.BBSID);
  const std::string messageFile = baseName + ".MSG";
  if (!hasContentElseDelete(messageFile)) return;
  clearScreen();
  runCommand(settings.PACKER + " " + baseName + ".REP " + messageFile + " >NUL");
}

void moveIntoDirectory(std::string_view fileName, std::string_view directory) {
  const std::string source = trimRight(fileName);
  if (!hasContentElseDelete(source)) return;
  const std::string target = std::string(directory) + source;
  // A file already in the directory stays where it is; deleting the "older"
  // target would delete the file itself. The host paths tell it even when
  // two drives share a root or the directory is spelt differently.
  if (hostPathOf(source) == hostPathOf(target)) return;
  const std::string currentDrive = currentDirectory().substr(0, 1);
  const std::string targetDrive = upperCase(directory.substr(0, 1));
  // An older target goes first, so that no byte of it survives.
  deleteWhetherPresent(target);
  if (targetDrive == currentDrive) {
    renameFile(source, target);
  } else {
    copyAcrossDrives(source, target);
    deleteMatching(source);
  }
}

}  // namespace qv
