/*
 * Both classes keep copied names back to back in one string buffer and let small entries refer to
 * them by offset, so the buffer may move as it grows without breaking an entry. ClaimedFiles can
 * be asked between claims: add() and find() share one hash probe. CheckedFiles is filled first,
 * then sort() orders it and drops replaced claims, and only then does the binary search of find()
 * work. A name view taken from the buffer lasts no longer than the next add().
 */
#include "tic/claimed_files.h"

#include <algorithm>
#include <functional>

namespace qv {

ClaimedFiles::ClaimedFiles(std::string_view listedTickets) : listed_(listedTickets) {}

void ClaimedFiles::reserve(std::size_t claims) {
  entries_.reserve(claims);
  names_.reserve(16 * claims);
  // Two slots a claim leave empty ones, which end the probing in slotOf. A table already large
  // enough is kept.
  if (slots_.size() >= 2 * claims) return;
  slots_.assign(2 * claims, 0);
  // A name's slot depends on the table's size, so a larger table needs every entry placed again.
  for (std::size_t i = 0; i < entries_.size(); ++i)
    slots_[slotOf(nameAt(entries_[i].source))] = static_cast<std::uint32_t>(i + 1);
}

std::string_view ClaimedFiles::nameAt(std::uint32_t offset) const {
  if (offset & kListed) return std::string_view(listed_.data() + (offset & ~kListed));
  return std::string_view(names_.c_str() + offset);
}

// A name that lies in the listing is referred to there; any other is copied.
std::uint32_t ClaimedFiles::kept(std::string_view name) {
  // std::less_equal orders pointers into unrelated buffers too, which the built-in comparison does
  // not promise.
  const std::less_equal<const char*> notAfter;
  if (!listed_.empty() && notAfter(listed_.data(), name.data()) &&
      notAfter(name.data() + name.size(), listed_.data() + listed_.size())) {
    const auto at = static_cast<std::size_t>(name.data() - listed_.data());
    // The top bit marks a listing offset; a name too far into the listing for the other 31 bits is
    // copied instead.
    if (at < kListed) return static_cast<std::uint32_t>(at) | kListed;
  }
  const auto at = static_cast<std::uint32_t>(names_.size());
  names_.append(name);
  names_.push_back('\0');
  return at;
}

// Needs a table with at least one slot, for the modulo; callers see to that first.
std::size_t ClaimedFiles::slotOf(std::string_view source) const {
  std::size_t slot = std::hash<std::string_view>{}(source) % slots_.size();
  while (slots_[slot] != 0 && nameAt(entries_[slots_[slot] - 1].source) != source)
    slot = (slot + 1) % slots_.size();
  return slot;
}

void ClaimedFiles::grow() {
  reserve(entries_.empty() ? 8 : 2 * entries_.size());
}

std::optional<std::string_view> ClaimedFiles::find(std::string_view source) const {
  if (slots_.empty()) return std::nullopt;
  const std::uint32_t at = slots_[slotOf(source)];
  if (at == 0) return std::nullopt;
  return nameAt(entries_[at - 1].ticket);
}

void ClaimedFiles::add(std::string_view source, std::string_view ticket) {
  // Grown before the probe, since growing moves the slots. The first claim makes 16 slots; the
  // ninth (2 * 9 > 16) makes 32.
  if (2 * (entries_.size() + 1) > slots_.size()) grow();
  const std::size_t slot = slotOf(source);
  if (slots_[slot] != 0) {
    // The entry and its slot stay, so size() and sourceBytes() do not count a replaced claim
    // twice.
    entries_[slots_[slot] - 1].ticket = kept(ticket);
    return;
  }
  const std::uint32_t sourceAt = kept(source);
  sourceBytes_ += source.size() + 1;
  entries_.push_back(Entry{sourceAt, kept(ticket)});
  slots_[slot] = static_cast<std::uint32_t>(entries_.size());
}

void CheckedFiles::reserve(std::size_t claims, std::size_t nameBytes) {
  entries_.reserve(claims);
  names_.reserve(nameBytes);
}

std::string_view CheckedFiles::nameAt(std::uint32_t offset) const {
  return std::string_view(names_.c_str() + offset);
}

void CheckedFiles::add(std::string_view source, const FileState& checked, bool byStoppedRun) {
  // An unknown device gets the index one past the end, which the push_back then makes valid.
  auto device = static_cast<std::uint32_t>(
      std::find(devices_.begin(), devices_.end(), checked.device) - devices_.begin());
  if (device == devices_.size()) devices_.push_back(checked.device);
  if (byStoppedRun) device |= kByStoppedRun;
  const auto at = static_cast<std::uint32_t>(names_.size());
  names_.append(source);
  names_.push_back('\0');
  entries_.push_back(Entry{checked.inode, checked.length, checked.modified, at, device});
}

void CheckedFiles::sort() {
  // Names go into the buffer in the order they are added, so that of two
  // claims on one name the later is the one at the larger offset.
  std::sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) {
    const int order = nameAt(a.source).compare(nameAt(b.source));
    return order != 0 ? order < 0 : a.source < b.source;
  });
  const auto sameName = [this](const Entry& a, const Entry& b) {
    return nameAt(a.source) == nameAt(b.source);
  };
  // Of each run of one name the last stays.
  std::size_t kept = 0;
  // Claims on A, B, A lie at offsets 0, 2, 4 and sort to A@0, A@4, B@2; A@0 is skipped, leaving
  // A@4, B@2. Writing in place is sound because `kept` never passes `i`.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (i + 1 < entries_.size() && sameName(entries_[i], entries_[i + 1])) continue;
    entries_[kept++] = entries_[i];
  }
  entries_.resize(kept);
}

std::optional<CheckedFiles::Claim> CheckedFiles::find(std::string_view source) const {
  const auto found = std::lower_bound(
      entries_.begin(), entries_.end(), source,
      [this](const Entry& entry, std::string_view name) { return nameAt(entry.source) < name; });
  if (found == entries_.end() || nameAt(found->source) != source) return std::nullopt;
  return Claim{FileState{.device = devices_[found->device & ~kByStoppedRun],
                         .inode = found->inode,
                         .length = found->length,
                         .modified = found->modified},
               (found->device & kByStoppedRun) != 0};
}

}  // namespace qv
