#include "reply/packing.h"

#include <string>

#include "core/error_log.h"
#include "core/work_directory.h"
#include "core/work_files.h"
#include "platform/primitives.h"

namespace qv {

namespace {

// Without a packet the mail program would never hear of this run's files; the
// hand-off waits for a run whose packer works.
[[noreturn]] void reportNoPacket(const RunContext& context, const std::string& command,
                                 int exitStatus) {
  reportProblem(context,
                Problem{.consoleLines = {"The packer made no reply packet.",
                                         "The files stay queued for the next run."},
                        .logText = "The packer made no reply packet: \"" + command +
                                   "\" ended with exit status " + std::to_string(exitStatus),
                        .continuationLines = {},
                        .beep = true,
                        .pauseSeconds = 5,
                        .restoreStartDirectory = false});
}

}  // namespace

void packReply(const RunContext& context, const Settings& settings) {
  if (settings.BBSID.empty()) return;
  const ScopedDirectory work(workDirectory(context));
  // The packer is a host program and sees names as the host spells them.
  const std::string baseName = replyBaseName(settings);
  const std::string messageFile = messageFileName(baseName);
  const std::string packetFile = packetFileName(baseName);
  if (!hasContentElseDelete(messageFile)) return;
  clearScreen();
  // A DOS packer beside the BBS is found as under DOS; the host PATH stays as
  // it is, so a host packer such as zip is the one the operator installed.
  const std::string command = settings.PACKER + " " + packetFile + " " + messageFile + " >NUL";
  const int exitStatus = runCommand(command, ProgramDirectory{settings.WCDIR});
  if (!hasContentElseDelete(packetFile)) reportNoPacket(context, command, exitStatus);
}

}  // namespace qv
