#include "platform/composites.h"

#include "platform/dos_fs.h"
#include "platform/dos_path.h"
#include "platform/files.h"

namespace qv {

std::int64_t presentLength(std::string_view name, const Where& where) {
  File file = File::open(name, FileMode::binary, where);
  const std::int64_t length = file.length(where);
  file.close(where);
  return length;
}

bool hasContentElseDelete(std::string_view name, const Where& where) {
  if (presentLength(name, where) > 0) return true;
  deleteMatching(name, where);
  return false;
}

bool isExistingFile(std::string_view name, const Where& where) {
  const HostName found = resolveName(name, where);
  return found.exists && !found.isDirectory;
}

void deleteWhetherPresent(std::string_view name, const Where& where) {
  if (isExistingFile(name, where)) deleteMatching(name, where);
}

void deleteAnyMatching(std::string_view pattern, const Where& where) {
  if (!findFirstFile(pattern, where).empty()) deleteMatching(pattern, where);
}

}  // namespace qv
