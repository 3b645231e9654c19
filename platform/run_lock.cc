#include "platform/run_lock.h"

#include <cerrno>

#include "platform/dos_fs.h"
#include "platform/host_calls.h"

namespace qv {

bool holdCurrentDirectory() {
  std::string hostDirectory = hostPathOf(currentDirectory());
  // The descriptor stays open for the life of the process: it is the hold.
  if (host::lockDirectory(hostDirectory.c_str()) >= 0) return true;
  return errno != EWOULDBLOCK;
}

}  // namespace qv
