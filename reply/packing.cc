#include "reply/packing.h"

#include <string>

#include "core/work_files.h"
#include "platform/primitives.h"

namespace qv {

void packReply(const Settings& settings) {
  if (settings.BBSID.empty()) return;
  const ScopedDirectory inbound(settings.INBOUND);
  // The packer is a host program and sees names as the host spells them:
  // in capitals, as every file the program makes.
  const std::string baseName = upperCaseAscii(settings.BBSID);
  const std::string messageFile = messageFileName(baseName);
  if (!hasContentElseDelete(messageFile)) return;
  clearScreen();
  // A DOS packer beside the BBS is found as under DOS; the host PATH stays as
  // it is, so a host packer such as zip is the one the operator installed.
  runCommand(settings.PACKER + " " + packetFileName(baseName) + " " + messageFile + " >NUL",
             ProgramDirectory{settings.WCDIR});
}

}  // namespace qv
