// The names of one host directory held compactly: one buffer of names and an
// index into it sorted by the a-z folded name, so that a directory of tens of
// thousands of entries costs little more than its names. Internal to platform/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

/// Names one after another, each ended by NUL, in memory that grows and
/// shrinks by realloc: the host moves the pages of a large buffer instead of
/// copying them, so that a directory of many names is never held twice while
/// it is read. A few bytes past the last NUL stay readable, so that names
/// can be compared a word at a time.
class NameBytes {
 public:
  NameBytes() = default;
  NameBytes(NameBytes&& other) noexcept;
  NameBytes& operator=(NameBytes&& other) noexcept;
  ~NameBytes();
  /// Adds the name and its NUL; where the name begins.
  std::uint32_t append(std::string_view name);
  void shrinkToFit();
  /// Keeps the first `bytes` bytes alone, giving the rest back.
  void cutTo(std::size_t bytes);
  std::size_t size() const { return size_; }
  const char* data() const { return data_; }
  char* data() { return data_; }

 private:
  void reallocate(std::size_t capacity);
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

class CompactNames {
 public:
  /// Adds a name while the listing is read; sort() must follow.
  void append(std::string_view name);
  void sort();
  /// Adds or removes one name of a sorted listing (the program's own change).
  void insert(std::string_view name);
  void remove(std::string_view name);
  /// The program's own rename of `from` to `to` within the directory: as
  /// remove(from) and insert(to).
  void rename(std::string_view from, std::string_view to);
  /// Every spelling of the name whose a-z folded form is `capitals`, in byte
  /// order.
  std::vector<std::string> spellings(std::string_view capitals) const;
  /// The first of them in byte order; empty when there is none.
  std::string firstSpelling(std::string_view capitals) const;

 private:
  // A run of names: the buffer (each name ended by NUL) and its index,
  // sorted by folded name, then bytes; a removed name's index has the top bit.
  struct Part {
    NameBytes buffer;
    std::vector<std::uint32_t> index;
    std::size_t removed = 0;  // entries of the index with the top bit
    std::string_view at(std::uint32_t entry) const;
    const char* nameAt(std::uint32_t entry) const;  // the NUL-ended name, unmeasured
  };
  class Sought;
  static const char* firstSpellingIn(const Part& part, const Sought& capitals);
  static void spellingsIn(const Part& part, const Sought& capitals,
                          std::vector<std::string>& found);
  static std::uint32_t* placeOf(Part& part, const Sought& name);
  static bool holds(const Part& part, const std::uint32_t* place, const Sought& name);
  static std::uint32_t* entryOf(Part& part, const Sought& name);
  static bool removeFrom(Part& part, const Sought& name);
  static bool renameInPlace(Part& part, std::uint32_t* place, const Sought& from,
                            std::string_view to);
  static void dropRemoved(Part& part);

  Part read_;   // the names as the directory was read
  Part added_;  // names the program made since
};

/// The host names of the matching files of a directory search in one
/// buffer, each ended by NUL, and their order: byte order of their capitals,
/// then of the names.
class FileMatches {
 public:
  void add(std::string_view host);
  std::size_t size() const { return order_.size(); }
  bool empty() const { return order_.empty(); }
  std::string_view host(std::size_t i) const { return std::string_view(hosts_.data() + order_[i]); }
  /// Sorts, keeping of the host entries that differ only in case, which are
  /// one DOS name, only the first in byte order (the capitals spelling when
  /// there is one).
  void sortAsOneNamePerCapitals();

 private:
  NameBytes hosts_;
  std::vector<std::uint32_t> order_;
};

}  // namespace qv
