// The received files that this run's tickets took. While the scan runs, which
// ticket took each, so that no other ticket takes it; for the placing, the
// file as that ticket's check found it, read back from the scan's record, so
// that only that file is placed. Each holds a name once and no more than its
// step needs: a run of many tickets keeps a few dozen bytes a ticket.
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
  /// `listedTickets`: the scan's listing of ticket names, each ended by
  /// NUL, which outlives the claims; a ticket named from it is referred to,
  /// not copied.
  explicit ClaimedFiles(std::string_view listedTickets = {});

  /// Room for `claims` claims, made once, so that a run of many tickets
  /// holds only what they need.
  void reserve(std::size_t claims);
  /// The ticket that took the inbound name `source` (in capitals), if one did.
  std::optional<std::string_view> find(std::string_view source) const;
  /// `ticket` takes `source`; a later claim on the same name replaces it.
  void add(std::string_view source, std::string_view ticket);
  std::size_t size() const { return entries_.size(); }
  /// The bytes of the claimed names, their ends included.
  std::size_t sourceBytes() const { return sourceBytes_; }

 private:
  struct Entry {
    std::uint32_t source;  // offset into names_ of a NUL-ended name
    std::uint32_t ticket;  // the same, or with kListed an offset into the listing
  };
  static constexpr std::uint32_t kListed = 0x80000000u;
  std::string_view nameAt(std::uint32_t offset) const;
  std::uint32_t kept(std::string_view name);
  // The slot of `source`: its entry's, else the empty one where it would go.
  std::size_t slotOf(std::string_view source) const;
  void grow();

  std::string_view listed_;
  std::string names_;
  std::size_t sourceBytes_ = 0;
  std::vector<Entry> entries_;
  // Open addressing over the entries: an entry's index plus 1, 0 for none;
  // at most half of them in use.
  std::vector<std::uint32_t> slots_;
};

/// The placing's claims: each claimed inbound name with the file as its
/// ticket's check found it, in one array sorted once by name.
class CheckedFiles {
 public:
  struct Claim {
    FileState checked;
    bool byStoppedRun = false;  // a ticket of a run stopped before its placing ended
  };

  /// Room for `claims` claims of `nameBytes` bytes of names (ends included).
  void reserve(std::size_t claims, std::size_t nameBytes);
  /// Before sort(): `source` (in capitals) was found as `checked`; a later
  /// claim on the same name replaces it.
  void add(std::string_view source, const FileState& checked, bool byStoppedRun);
  /// Once every claim is added.
  void sort();
  /// The claim on `source` (in capitals), if a ticket took it.
  std::optional<Claim> find(std::string_view source) const;

 private:
  struct Entry {
    std::uint64_t inode;
    std::int64_t length;
    std::int64_t modified;
    std::uint32_t source;  // offset into names_ of a NUL-ended name
    std::uint32_t device;  // index into devices_, with kByStoppedRun
  };
  static constexpr std::uint32_t kByStoppedRun = 0x80000000u;
  std::string_view nameAt(std::uint32_t offset) const;

  std::string names_;
  std::vector<Entry> entries_;
  std::vector<std::uint64_t> devices_;  // the few the claimed files lie on
};

}  // namespace qv
