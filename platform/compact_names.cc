#include "platform/compact_names.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace qv {
namespace {

constexpr std::uint32_t kRemoved = 0x80000000u;

// Below this many entries a part keeps its removed names: rewriting it would
// cost more than they take.
constexpr std::size_t kFewEntries = 1024;

char folded(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Folded order, then byte order: the index's order.
int compareFolded(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(folded(a[i]));
    const auto y = static_cast<unsigned char>(folded(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

// compareFolded of a name in a buffer, ended by its NUL, without first
// measuring it: the searches of a large listing make many of these.
int compareFoldedAt(const char* a, std::string_view b) {
  for (std::size_t i = 0;; ++i) {
    if (a[i] == '\0') return i == b.size() ? 0 : -1;
    if (i == b.size()) return 1;
    const auto x = static_cast<unsigned char>(folded(a[i]));
    const auto y = static_cast<unsigned char>(folded(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
}

// The index's order (folded, then bytes) of a name in a buffer, ended by its
// NUL, against another, in one pass and without first measuring either.
template <typename Ends>
int compareAt(const char* a, const char* b, Ends bEndsAt) {
  int byBytes = 0;
  for (std::size_t i = 0;; ++i) {
    const bool bEnds = bEndsAt(i);
    if (a[i] == '\0') return bEnds ? byBytes : -1;
    if (bEnds) return 1;
    const auto x = static_cast<unsigned char>(folded(a[i]));
    const auto y = static_cast<unsigned char>(folded(b[i]));
    if (x != y) return x < y ? -1 : 1;
    if (byBytes == 0 && a[i] != b[i])
      byBytes = static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
  }
}

int compareAt(const char* a, std::string_view b) {
  return compareAt(a, b.data(), [&b](std::size_t i) { return i == b.size(); });
}

int compareAt(const char* a, const char* b) {
  return compareAt(a, b, [b](std::size_t i) { return b[i] == '\0'; });
}

}  // namespace

NameBytes::NameBytes(NameBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

NameBytes& NameBytes::operator=(NameBytes&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

NameBytes::~NameBytes() {
  std::free(data_);
}

void NameBytes::reallocate(std::size_t capacity) {
  if (capacity == 0) {
    std::free(data_);
    data_ = nullptr;
  } else {
    void* moved = std::realloc(data_, capacity);
    if (!moved) throw std::bad_alloc();
    data_ = static_cast<char*>(moved);
  }
  capacity_ = capacity;
}

std::uint32_t NameBytes::append(std::string_view name) {
  const std::size_t needed = size_ + name.size() + 1;
  if (needed > capacity_) reallocate(std::max({needed, 2 * capacity_, std::size_t{64}}));
  const auto offset = static_cast<std::uint32_t>(size_);
  std::memcpy(data_ + size_, name.data(), name.size());
  data_[size_ + name.size()] = '\0';
  size_ = needed;
  return offset;
}

void NameBytes::reserve(std::size_t bytes) {
  if (bytes > capacity_) reallocate(bytes);
}

void NameBytes::cutTo(std::size_t bytes) {
  size_ = std::min(size_, bytes);
  shrinkToFit();
}

void NameBytes::shrinkToFit() {
  if (size_ < capacity_) reallocate(size_);
}

std::string_view CompactNames::Part::at(std::uint32_t entry) const {
  return std::string_view(nameAt(entry));
}

const char* CompactNames::Part::nameAt(std::uint32_t entry) const {
  return buffer.data() + (entry & ~kRemoved);
}

void CompactNames::append(std::string_view name) {
  read_.buffer.append(name);
}

void CompactNames::sort() {
  // The index is made once the names are all there, at its final size.
  read_.buffer.shrinkToFit();
  const char* names = read_.buffer.data();
  const std::size_t bytes = read_.buffer.size();
  read_.index.reserve(static_cast<std::size_t>(std::count(names, names + bytes, '\0')));
  for (std::size_t at = 0; at < bytes; at += std::strlen(names + at) + 1)
    read_.index.push_back(static_cast<std::uint32_t>(at));
  std::sort(read_.index.begin(), read_.index.end(), [this](std::uint32_t a, std::uint32_t b) {
    return compareAt(read_.nameAt(a), read_.nameAt(b)) < 0;
  });
}

// The name's entry in the part, removed or not; nullptr when it has none.
std::uint32_t* CompactNames::entryOf(Part& part, std::string_view name) {
  auto at = std::lower_bound(part.index.begin(), part.index.end(), name,
                             [&part](std::uint32_t entry, std::string_view key) {
                               return compareAt(part.nameAt(entry), key) < 0;
                             });
  if (at == part.index.end() || compareAt(part.nameAt(*at), name) != 0) return nullptr;
  return &*at;
}

void CompactNames::insert(std::string_view name) {
  // A name made again, such as a note made and deleted for every ticket,
  // takes its old place, so that the listing never grows with the repeats.
  for (Part* part : {&read_, &added_}) {
    if (std::uint32_t* entry = entryOf(*part, name)) {
      if ((*entry & kRemoved) != 0) --part->removed;
      *entry &= ~kRemoved;
      return;
    }
  }
  const std::uint32_t offset = added_.buffer.append(name);
  const auto at = std::upper_bound(added_.index.begin(), added_.index.end(), name,
                                   [this](std::string_view key, std::uint32_t entry) {
                                     return compareAt(added_.nameAt(entry), key) > 0;
                                   });
  added_.index.insert(at, offset);
}

bool CompactNames::removeFrom(Part& part, std::string_view name) {
  std::uint32_t* entry = entryOf(part, name);
  if (!entry || (*entry & kRemoved) != 0) return false;
  *entry |= kRemoved;
  ++part.removed;
  // Once a quarter of a large part is gone (the files that a run takes away
  // from the inbound directory), the part is written anew without them, so
  // that the listing shrinks with the directory; each name is so copied a
  // few times at most over the part's life.
  if (part.index.size() >= kFewEntries && part.removed > part.index.size() / 4) dropRemoved(part);
  return true;
}

// A new name as long as the old one that sorts to the old one's place takes
// its bytes: a ticket given its work name costs the listing nothing.
bool CompactNames::renameInPlace(Part& part, std::string_view from, std::string_view to) {
  std::uint32_t* entry = entryOf(part, from);
  if (!entry || (*entry & kRemoved) != 0) return false;
  std::uint32_t* const first = part.index.data();
  std::uint32_t* const end = first + part.index.size();
  if (entry != first && compareAt(part.nameAt(entry[-1]), to) >= 0) return false;
  if (entry + 1 != end && compareAt(part.nameAt(entry[1]), to) <= 0) return false;
  std::memcpy(part.buffer.data() + (*entry & ~kRemoved), to.data(), to.size());
  return true;
}

void CompactNames::rename(std::string_view from, std::string_view to) {
  if (from.size() == to.size() && !entryOf(read_, to) && !entryOf(added_, to) &&
      (renameInPlace(added_, from, to) || renameInPlace(read_, from, to)))
    return;
  remove(from);
  insert(to);
}

// In place, so that the part is never held twice: a removed name's first
// byte becomes "/", which no host name holds; the index keeps its live
// entries in their order; then the buffer is walked in the order of its
// bytes and each live name moves down to the end of those before it, its
// entry found by the name, which no move has reached yet.
void CompactNames::dropRemoved(Part& part) {
  char* const bytes = part.buffer.data();
  for (const std::uint32_t entry : part.index)
    if ((entry & kRemoved) != 0) bytes[entry & ~kRemoved] = '/';
  std::erase_if(part.index, [](std::uint32_t entry) { return (entry & kRemoved) != 0; });
  part.index.shrink_to_fit();
  part.removed = 0;
  std::size_t kept = 0;
  for (std::size_t at = 0; at < part.buffer.size();) {
    const std::string_view name(bytes + at);
    const std::size_t next = at + name.size() + 1;
    if (name.front() != '/') {
      const auto entry = std::lower_bound(part.index.begin(), part.index.end(), name,
                                          [&part](std::uint32_t entry, std::string_view key) {
                                            return compareAt(part.nameAt(entry), key) < 0;
                                          });
      *entry = static_cast<std::uint32_t>(kept);
      std::memmove(bytes + kept, bytes + at, name.size() + 1);
      kept += name.size() + 1;
    }
    at = next;
  }
  part.buffer.cutTo(kept);
}

void CompactNames::remove(std::string_view name) {
  if (!removeFrom(added_, name)) removeFrom(read_, name);
}

void CompactNames::spellingsIn(const Part& part, std::string_view capitals,
                               std::vector<std::string>& found) {
  const char* names = part.buffer.data();
  auto at = std::lower_bound(part.index.begin(), part.index.end(), capitals,
                             [names](std::uint32_t entry, std::string_view key) {
                               return compareFoldedAt(names + (entry & ~kRemoved), key) < 0;
                             });
  for (; at != part.index.end() && compareFoldedAt(names + (*at & ~kRemoved), capitals) == 0; ++at)
    if ((*at & kRemoved) == 0) found.emplace_back(part.at(*at));
}

const char* CompactNames::firstSpellingIn(const Part& part, std::string_view capitals) {
  const char* names = part.buffer.data();
  auto at = std::lower_bound(part.index.begin(), part.index.end(), capitals,
                             [names](std::uint32_t entry, std::string_view key) {
                               return compareFoldedAt(names + (entry & ~kRemoved), key) < 0;
                             });
  // Spellings of one folded name follow one another in byte order.
  for (; at != part.index.end() && compareFoldedAt(names + (*at & ~kRemoved), capitals) == 0; ++at)
    if ((*at & kRemoved) == 0) return names + *at;
  return nullptr;
}

std::string CompactNames::firstSpelling(std::string_view capitals) const {
  const char* read = firstSpellingIn(read_, capitals);
  const char* added = firstSpellingIn(added_, capitals);
  if (!read || !added) return read ? read : added ? added : std::string();
  return compareAt(read, added) <= 0 ? read : added;
}

std::vector<std::string> CompactNames::spellings(std::string_view capitals) const {
  std::vector<std::string> found;
  spellingsIn(read_, capitals, found);
  spellingsIn(added_, capitals, found);
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

void FileMatches::add(std::string_view host) {
  order_.push_back(hosts_.append(host));
}

void FileMatches::sortAsOneNamePerCapitals() {
  auto name = [this](std::uint32_t at) { return std::string_view(hosts_.data() + at); };
  std::sort(order_.begin(), order_.end(), [this](std::uint32_t a, std::uint32_t b) {
    return compareAt(hosts_.data() + a, hosts_.data() + b) < 0;
  });
  order_.erase(std::unique(order_.begin(), order_.end(),
                           [&name](std::uint32_t a, std::uint32_t b) {
                             return compareFolded(name(a), name(b)) == 0;
                           }),
               order_.end());
  order_.shrink_to_fit();
  hosts_.shrinkToFit();
}

}  // namespace qv
