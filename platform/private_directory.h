// A host directory of the process's own, outside every drive, for files that
// no caller may see or write: made fresh under TMPDIR (else /tmp), readable
// by this account only, and removed with everything in it when it goes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

class PrivateDirectory {
 public:
  /// Makes the directory; made() tells whether the host gave one.
  PrivateDirectory();
  ~PrivateDirectory();
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;

  bool made() const { return !path_.empty(); }
  /// Its host path; empty when not made or removed.
  const std::string& path() const { return path_; }
  /// Writes the file `name` in it, made or emptied; false on any failure.
  bool writeFile(std::string_view name, std::string_view bytes) const;
  /// The bytes of the file `name` in it; nothing when it cannot be read.
  std::optional<std::string> readFile(std::string_view name) const;
  /// Removes it now, with everything in it.
  void remove();

 private:
  std::string path_;
};

}  // namespace qv
