#include "platform/composites.h"

#include <sys/stat.h>

#include "platform/dos_fs.h"
#include "platform/dos_path.h"
#include "platform/files.h"
#include "platform/host_calls.h"

namespace qv {

std::int64_t presentLength(std::string_view name, const Where& where) {
  const HostName& found = resolveName(name, where);
  if (!found.exists || found.isDirectory) return 0;
  // Asked of the host, never by opening: an open could create the file,
  // through a link that leads nowhere as well. The lookup took the size of
  // anything but a link.
  if (!found.link) return found.size;
  struct ::stat info;
  if (host::stat(found.path().c_str(), &info) != 0) return 0;
  return info.st_size;
}

bool hasContentElseDelete(std::string_view name, const Where& where) {
  if (presentLength(name, where) > 0) return true;
  deleteWhetherPresent(name, where);
  return false;
}

bool isExistingFile(std::string_view name, const Where& where) {
  const HostName& found = resolveName(name, where);
  return found.exists && !found.isDirectory;
}

std::int64_t existingLength(std::string_view name, const Where& where) {
  const HostName& found = resolveName(name, where);
  if (!found.exists || found.isDirectory) return -1;
  // The lookup's own status already holds a plain file's length; only a
  // link's target needs the file opened.
  if (!found.link && S_ISREG(found.ownMode)) return found.size;
  File file = File::open(name, FileMode::binary, where);
  const std::int64_t length = file.length(where);
  file.close(where);
  return length;
}

void cutBackTo(std::string_view name, std::int64_t length, const Where& where) {
  if (length < 0) {
    deleteWhetherPresent(name, where);
    return;
  }
  if (!isExistingFile(name, where)) return;
  File file = File::open(name, FileMode::binary, where);
  if (file.length(where) > length) file.truncateTo(length, where);
  file.close(where);
}

void deleteWhetherPresent(std::string_view name, const Where& where) {
  if (isExistingFile(name, where)) deleteMatching(name, where);
}

}  // namespace qv
