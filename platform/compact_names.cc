#include "platform/compact_names.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>
#include <utility>

namespace qv {
namespace {

constexpr std::uint32_t kRemoved = 0x80000000u;

// Below this many entries a part keeps its removed names: rewriting it would
// cost more than they take.
constexpr std::size_t kFewEntries = 1024;

// The bytes of a part whose names move together when it drops its removed
// names: the places of their entries, a few thousand, are all that is held
// besides the part.
constexpr std::size_t kStretchBytes = 32 * 1024;

// Names are compared a word of eight bytes at a time: the names of one
// directory often share long beginnings (QV000150.TIC, QV000151.TIC).
using Word = std::uint64_t;
constexpr int kWordBytes = sizeof(Word);
constexpr Word kOnes = 0x0101010101010101u;
constexpr Word kHighBits = 0x8080808080808080u;

// A buffer keeps this many readable bytes past its last name's NUL, so that
// the last word of any name in it can be read whole.
constexpr std::size_t kReadSlack = kWordBytes - 1;

// The name's bytes from `p` in a word, the first byte in the lowest, on any
// host's byte order.
Word loadWord(const char* p) {
  Word word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

unsigned byteAt(Word word, int at) {
  return static_cast<unsigned>(word >> (8 * at)) & 0xffu;
}

unsigned folded(unsigned c) {
  return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// The word with a-z made A-Z; no other byte changes.
Word foldedWord(Word word) {
  const Word low7 = word & ~kHighBits;
  const Word fromA = low7 + kOnes * (0x80 - 'a');  // top bit where the low seven bits are >= 'a'
  const Word pastZ = low7 + kOnes * (0x7f - 'z');  // top bit where they are > 'z'
  const Word lower = fromA & ~pastZ & ~word & kHighBits;
  return word - (lower >> 2);
}

// The lowest set bit is the top bit of the first zero byte (bits above it may
// be set wrongly, by the borrow, but never one below it).
Word zeroBytes(Word word) {
  return (word - kOnes) & ~word & kHighBits;
}

int firstByte(Word bits) {
  return std::countr_zero(bits) / 8;
}

// A name in a buffer as the other side of a comparison: ended by its NUL.
struct BufferName {
  const char* name;
  Word word(std::size_t i) const { return loadWord(name + i); }
  Word foldedAt(std::size_t i) const { return foldedWord(word(i)); }
  bool endsAt(std::size_t) const { return true; }
};

}  // namespace

// A name sought in a part, compared with many of its names: its words are
// read from the caller's bytes, never past their end (a word there has zero
// bytes), and its first words are read and folded once.
class CompactNames::Sought {
 public:
  explicit Sought(std::string_view name) : name_(name) {
    for (std::size_t k = 0; k < kKeptWords; ++k) {
      words_[k] = k * kWordBytes <= name.size() ? read(k * kWordBytes) : 0;
      folded_[k] = foldedWord(words_[k]);
    }
  }
  std::string_view name() const { return name_; }
  Word word(std::size_t i) const { return i < kKeptBytes ? words_[i / kWordBytes] : read(i); }
  Word foldedAt(std::size_t i) const {
    return i < kKeptBytes ? folded_[i / kWordBytes] : foldedWord(read(i));
  }
  // A zero byte at `at` in both is the end of both, or a NUL in this name.
  bool endsAt(std::size_t at) const { return at == name_.size(); }

 private:
  static constexpr std::size_t kKeptWords = 2;  // a DOS name and its NUL
  static constexpr std::size_t kKeptBytes = kKeptWords * kWordBytes;

  Word read(std::size_t i) const {
    const std::size_t left = name_.size() - i;
    if (left >= kWordBytes) return loadWord(name_.data() + i);
    if (left == 0) return 0;
    if (name_.size() >= kWordBytes)
      return loadWord(name_.data() + name_.size() - kWordBytes) >> (8 * (kWordBytes - left));
    Word word = 0;
    for (std::size_t k = 0; k < left; ++k)
      word |= Word{static_cast<unsigned char>(name_[i + k])} << (8 * k);
    return word;
  }

  std::string_view name_;
  Word words_[kKeptWords];
  Word folded_[kKeptWords];
};

namespace {

// The a-z folded order of a name in a buffer, ended by its NUL, against
// another, without first measuring either; with `kThenBytes`, names that fold
// alike are then in byte order (the index's order). Every word read of the
// buffer's name begins at or before its NUL; the other's words are read only
// while it has not ended. Made part of each search and sort: a call costs
// about as much as comparing two short names.
template <bool kThenBytes, typename Other>
[[gnu::always_inline]] inline int compareWords(const char* a, const Other& b) {
  int byBytes = 0;
  for (std::size_t i = 0;; i += kWordBytes) {
    const Word x = loadWord(a + i);
    const Word zeros = zeroBytes(x);
    if constexpr (kThenBytes) {
      // Names mostly differ, or end, where their bytes first differ, folded
      // or not: only a difference of case alone needs the folded words.
      const Word y = b.word(i);
      const Word differences = (x ^ y) | zeros;
      if (differences == 0) continue;
      const int at = firstByte(differences);
      const unsigned byteA = byteAt(x, at);
      const unsigned byteB = byteAt(y, at);
      if (byteA == byteB) return b.endsAt(i + at) ? byBytes : -1;  // both zero
      if (folded(byteA) != folded(byteB)) return folded(byteA) < folded(byteB) ? -1 : 1;
      if (byBytes == 0) byBytes = byteA < byteB ? -1 : 1;
    }
    const Word foldedX = foldedWord(x);
    const Word foldedY = b.foldedAt(i);
    const Word differences = (foldedX ^ foldedY) | zeros;
    if (differences == 0) continue;
    const int at = firstByte(differences);
    const unsigned foldedA = byteAt(foldedX, at);
    const unsigned foldedB = byteAt(foldedY, at);
    if (foldedA != foldedB) return foldedA < foldedB ? -1 : 1;
    return b.endsAt(i + at) ? byBytes : -1;  // both zero
  }
}

// The index's order of a name in a buffer against another, in a buffer or
// sought.
template <typename Other>
[[gnu::always_inline]] inline int compareAt(const char* a, const Other& b) {
  return compareWords<true>(a, b);
}

// The folded order alone.
template <typename Other>
[[gnu::always_inline]] inline int compareFoldedAt(const char* a, const Other& b) {
  return compareWords<false>(a, b);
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
    void* moved = std::realloc(data_, capacity + kReadSlack);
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
  std::memset(data_ + needed, 0, kReadSlack);
  size_ = needed;
  return offset;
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
    return compareAt(read_.nameAt(a), BufferName{read_.nameAt(b)}) < 0;
  });
}

// The first entry of the part that does not sort before the name.
std::uint32_t* CompactNames::placeOf(Part& part, const Sought& name) {
  std::uint32_t* const first = part.index.data();
  return std::lower_bound(first, first + part.index.size(), name,
                          [&part](std::uint32_t entry, const Sought& key) {
                            return compareAt(part.nameAt(entry), key) < 0;
                          });
}

// Whether the entry at `place` is the name's, removed or not.
bool CompactNames::holds(const Part& part, const std::uint32_t* place, const Sought& name) {
  return place != part.index.data() + part.index.size() &&
         compareAt(part.nameAt(*place), name) == 0;
}

// The name's entry in the part, removed or not; nullptr when it has none.
std::uint32_t* CompactNames::entryOf(Part& part, const Sought& name) {
  std::uint32_t* const place = placeOf(part, name);
  return holds(part, place, name) ? place : nullptr;
}

void CompactNames::insert(std::string_view name) {
  // A name made again, such as a note made and deleted for every ticket,
  // takes its old place, so that the listing never grows with the repeats.
  auto takeAgain = [](Part& part, std::uint32_t& entry) {
    if ((entry & kRemoved) != 0) --part.removed;
    entry &= ~kRemoved;
  };
  const Sought sought(name);
  if (std::uint32_t* entry = entryOf(read_, sought)) return takeAgain(read_, *entry);
  std::uint32_t* const place = placeOf(added_, sought);
  if (holds(added_, place, sought)) return takeAgain(added_, *place);
  const auto at = place - added_.index.data();
  added_.index.insert(added_.index.begin() + at, added_.buffer.append(name));
}

bool CompactNames::removeFrom(Part& part, const Sought& name) {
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
// its bytes: a ticket given its work name costs the listing nothing. `place`
// is where `to`, which the part does not hold, sorts: a live `from` just
// before it or at it has only names before `to` before it and only names
// after `to` after it.
bool CompactNames::renameInPlace(Part& part, std::uint32_t* place, const Sought& from,
                                 std::string_view to) {
  auto liveFrom = [&part, &from](const std::uint32_t* entry) {
    return holds(part, entry, from) && (*entry & kRemoved) == 0;
  };
  std::uint32_t* entry = place;
  if (!liveFrom(entry) && (entry == part.index.data() || !liveFrom(--entry))) return false;
  std::memcpy(part.buffer.data() + *entry, to.data(), to.size());
  return true;
}

void CompactNames::rename(std::string_view from, std::string_view to) {
  if (from.size() == to.size()) {
    const Sought sought(to);
    std::uint32_t* const inRead = placeOf(read_, sought);
    std::uint32_t* const inAdded = placeOf(added_, sought);
    const Sought old(from);
    if (!holds(read_, inRead, sought) && !holds(added_, inAdded, sought) &&
        (renameInPlace(added_, inAdded, old, to) || renameInPlace(read_, inRead, old, to)))
      return;
  }
  remove(from);
  insert(to);
}

// In place, so that the part is never held twice: the index keeps its live
// entries in their order, and the names move down in the order of their
// bytes, each to the end of those before it. They move a stretch of the
// buffer at a time, the entries of the stretch picked from the index by
// their offsets and put in that order, so that no copy of the index is made:
// an entry already moved holds an offset before the stretch.
void CompactNames::dropRemoved(Part& part) {
  std::erase_if(part.index, [](std::uint32_t entry) { return (entry & kRemoved) != 0; });
  part.index.shrink_to_fit();
  part.removed = 0;
  char* const bytes = part.buffer.data();
  std::vector<std::uint32_t> stretch;  // places in the index
  std::size_t kept = 0;
  for (std::size_t from = 0; from < part.buffer.size(); from += kStretchBytes) {
    stretch.clear();
    for (std::size_t place = 0; place < part.index.size(); ++place) {
      const std::uint32_t entry = part.index[place];
      if (entry >= from && entry < from + kStretchBytes)
        stretch.push_back(static_cast<std::uint32_t>(place));
    }
    std::sort(stretch.begin(), stretch.end(),
              [&part](std::uint32_t a, std::uint32_t b) { return part.index[a] < part.index[b]; });
    for (const std::uint32_t place : stretch) {
      std::uint32_t& entry = part.index[place];
      const std::size_t size = std::strlen(bytes + entry) + 1;
      std::memmove(bytes + kept, bytes + entry, size);
      entry = static_cast<std::uint32_t>(kept);
      kept += size;
    }
  }
  part.buffer.cutTo(kept);
}

void CompactNames::remove(std::string_view name) {
  const Sought sought(name);
  if (!removeFrom(added_, sought)) removeFrom(read_, sought);
}

void CompactNames::spellingsIn(const Part& part, const Sought& capitals,
                               std::vector<std::string>& found) {
  const char* names = part.buffer.data();
  auto at = std::lower_bound(part.index.begin(), part.index.end(), capitals,
                             [names](std::uint32_t entry, const Sought& key) {
                               return compareFoldedAt(names + (entry & ~kRemoved), key) < 0;
                             });
  for (; at != part.index.end() && compareFoldedAt(names + (*at & ~kRemoved), capitals) == 0; ++at)
    if ((*at & kRemoved) == 0) found.emplace_back(part.at(*at));
}

const char* CompactNames::firstSpellingIn(const Part& part, const Sought& capitals) {
  const char* names = part.buffer.data();
  auto at = std::lower_bound(part.index.begin(), part.index.end(), capitals,
                             [names](std::uint32_t entry, const Sought& key) {
                               return compareFoldedAt(names + (entry & ~kRemoved), key) < 0;
                             });
  // Spellings of one folded name follow one another in byte order.
  for (; at != part.index.end() && compareFoldedAt(names + (*at & ~kRemoved), capitals) == 0; ++at)
    if ((*at & kRemoved) == 0) return names + *at;
  return nullptr;
}

std::string CompactNames::firstSpelling(std::string_view capitals) const {
  const Sought sought(capitals);
  const char* read = firstSpellingIn(read_, sought);
  const char* added = firstSpellingIn(added_, sought);
  if (!read || !added) return read ? read : added ? added : std::string();
  return compareAt(read, BufferName{added}) <= 0 ? read : added;
}

std::vector<std::string> CompactNames::spellings(std::string_view capitals) const {
  std::vector<std::string> found;
  const Sought sought(capitals);
  spellingsIn(read_, sought, found);
  spellingsIn(added_, sought, found);
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

void FileMatches::add(std::string_view host) {
  order_.push_back(hosts_.append(host));
}

void FileMatches::sortAsOneNamePerCapitals() {
  std::sort(order_.begin(), order_.end(), [this](std::uint32_t a, std::uint32_t b) {
    return compareAt(hosts_.data() + a, BufferName{hosts_.data() + b}) < 0;
  });
  order_.erase(std::unique(order_.begin(), order_.end(),
                           [this](std::uint32_t a, std::uint32_t b) {
                             return compareFoldedAt(hosts_.data() + a,
                                                    BufferName{hosts_.data() + b}) == 0;
                           }),
               order_.end());
  order_.shrink_to_fit();
  hosts_.shrinkToFit();
}

}  // namespace qv
