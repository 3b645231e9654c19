// The received files that this run's tickets took, from the scan to the
// placing: which ticket took each, and the file as that ticket's check found
// it, so that no other ticket takes it and only that file is placed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_fs.h"

namespace qv {

class ClaimedFiles {
 public:
  struct Claim {
    std::string_view ticket;  // the ticket's name, as the scan found it
    FileState checked;
    bool byStoppedRun = false;  // a ticket of a run stopped before its placing ended
  };

  /// Room for `claims` claims, made once, so that a run of many tickets
  /// holds only what they need.
  void reserve(std::size_t claims);
  /// The claim on the inbound name `source` (in capitals), if a ticket took it.
  std::optional<Claim> find(std::string_view source) const;
  /// `ticket` takes `source`, found as `checked`; a later claim on the same
  /// name replaces it.
  void add(std::string_view source, std::string_view ticket, const FileState& checked,
           bool byStoppedRun = false);

 private:
  struct Entry {
    std::uint32_t source;  // offsets into names_ of NUL-ended names
    std::uint32_t ticket;
    FileState checked;
    bool byStoppedRun;
  };
  std::string_view nameAt(std::uint32_t offset) const;
  // The slot of `source`: its entry's, else the empty one where it would go.
  std::size_t slotOf(std::string_view source) const;
  void grow();

  std::string names_;
  std::vector<Entry> entries_;
  // Open addressing over the entries: an entry's index plus 1, 0 for none;
  // at most half of them in use.
  std::vector<std::uint32_t> slots_;
};

}  // namespace qv
