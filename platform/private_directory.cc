/*
 * Makes a fresh host directory, writes and reads whole files in it, and deletes the tree at the
 * end. The one shared state is its path: empty means no directory, and each operation tests for
 * that first, since an empty path plus "/" and a name would land in the host's root.
 */
#include "platform/private_directory.h"

#include <fcntl.h>

#include <cstdlib>

#include "platform/host_calls.h"

namespace qv {

PrivateDirectory::PrivateDirectory() {
  const char* base = std::getenv("TMPDIR");
  // The X's are filled in place, so the pattern names a directory only once the call has
  // succeeded.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorvane.XXXXXX";
  if (host::makeTemporaryDirectory(pattern.data()) == 0) path_ = pattern;
}

PrivateDirectory::~PrivateDirectory() {
  remove();
}

bool PrivateDirectory::writeFile(std::string_view name, std::string_view bytes) const {
  if (path_.empty()) return false;
  const std::string filePath = path_ + "/" + std::string(name);
  int fd = host::open(filePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool written = true;
  for (std::size_t done = 0; written && done < bytes.size();) {
    ssize_t n = host::write(fd, bytes.data() + done, bytes.size() - done);
    written = n > 0;
    if (written) done += static_cast<std::size_t>(n);
  }
  // Closed even after a failed write; a failing close makes the result false too.
  return host::close(fd) == 0 && written;
}

std::optional<std::string> PrivateDirectory::readFile(std::string_view name) const {
  if (path_.empty()) return std::nullopt;
  const std::string filePath = path_ + "/" + std::string(name);
  int fd = host::open(filePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  ssize_t n;
  while ((n = host::read(fd, buffer, sizeof buffer)) > 0)
    bytes.append(buffer, static_cast<std::size_t>(n));
  host::close(fd);
  if (n < 0) return std::nullopt;
  return bytes;
}

void PrivateDirectory::remove() {
  if (path_.empty()) return;
  host::removeTree(path_.c_str());
  path_.clear();
}

}  // namespace qv
