/*
 * Derives the work directory and its files' paths from the recorded start directory, not from the
 * current one.
 */
#include "core/work_directory.h"

#include "platform/primitives.h"

namespace qv {

std::string workDirectory(const RunContext& context) {
  return startDirectoryFile(context, kWorkDirectoryName);
}

std::string workFilePath(const RunContext& context, std::string_view name) {
  std::string path;
  // The backslash needs no check: the directory's path ends in QVWORK even at a drive's root.
  appendTexts(path, {workDirectory(context), "\\", name});
  return path;
}

void prepareWorkDirectory(const RunContext& context) {
  const std::string directory = workDirectory(context);
  if (!isDirectory(directory)) makeDirectory(directory);
}

}  // namespace qv
