#include "tic/claimed_files.h"

#include <functional>

namespace qv {

void ClaimedFiles::reserve(std::size_t claims) {
  entries_.reserve(claims);
  if (slots_.size() >= 2 * claims) return;
  slots_.assign(2 * claims, 0);
  for (std::size_t i = 0; i < entries_.size(); ++i)
    slots_[slotOf(nameAt(entries_[i].source))] = static_cast<std::uint32_t>(i + 1);
}

std::string_view ClaimedFiles::nameAt(std::uint32_t offset) const {
  return std::string_view(names_.c_str() + offset);
}

std::size_t ClaimedFiles::slotOf(std::string_view source) const {
  std::size_t slot = std::hash<std::string_view>{}(source) % slots_.size();
  while (slots_[slot] != 0 && nameAt(entries_[slots_[slot] - 1].source) != source)
    slot = (slot + 1) % slots_.size();
  return slot;
}

void ClaimedFiles::grow() {
  reserve(entries_.empty() ? 8 : 2 * entries_.size());
}

std::optional<ClaimedFiles::Claim> ClaimedFiles::find(std::string_view source) const {
  if (slots_.empty()) return std::nullopt;
  const std::uint32_t at = slots_[slotOf(source)];
  if (at == 0) return std::nullopt;
  const Entry& entry = entries_[at - 1];
  return Claim{nameAt(entry.ticket), entry.checked, entry.byStoppedRun};
}

void ClaimedFiles::add(std::string_view source, std::string_view ticket, const FileState& checked,
                       bool byStoppedRun) {
  if (2 * (entries_.size() + 1) > slots_.size()) grow();
  const auto offset = [this](std::string_view name) {
    const auto at = static_cast<std::uint32_t>(names_.size());
    names_.append(name);
    names_.push_back('\0');
    return at;
  };
  const std::size_t slot = slotOf(source);
  if (slots_[slot] != 0) {
    Entry& entry = entries_[slots_[slot] - 1];
    entry.ticket = offset(ticket);
    entry.checked = checked;
    entry.byStoppedRun = byStoppedRun;
    return;
  }
  const std::uint32_t sourceAt = offset(source);
  entries_.push_back(Entry{sourceAt, offset(ticket), checked, byStoppedRun});
  slots_[slot] = static_cast<std::uint32_t>(entries_.size());
}

}  // namespace qv
