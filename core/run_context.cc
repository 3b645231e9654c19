/*
 * Records where a run starts and builds full paths from that, so they hold after the drive or
 * directory changes.
 */
#include "core/run_context.h"

#include "platform/primitives.h"

namespace qv {

RunContext recordRunContext() {
  RunContext context;
  context.startDirectory = currentDirectory();
  context.startDrive = context.startDirectory.front();
  return context;
}

std::string startDirectoryFile(const RunContext& context, std::string_view name) {
  std::string path = context.startDirectory;
  // The start directory must not be empty here. "C:\" gives "C:\X", "C:\BBS" gives "C:\BBS\X".
  if (path.back() != '\\') path += '\\';
  path += name;
  return path;
}

}  // namespace qv
