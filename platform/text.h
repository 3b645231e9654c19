// Text operations on code-page-437 byte strings, positions counted from 1.
#pragma once

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/dos_error.h"

namespace qv {

/// Longest text the program holds; a longer result raises 15.
inline constexpr std::size_t kMaxTextLength = 32750;

std::string leftPart(std::string_view text, long n, const Where& where = Where::current());
/// From `start` to the end; empty past the end; start < 1 raises 5.
std::string midPart(std::string_view text, long start, const Where& where = Where::current());
std::string midPart(std::string_view text, long start, long n,
                    const Where& where = Where::current());
/// 1-based position of `pattern` at or after `start`, else 0.
long findText(long start, std::string_view text, std::string_view pattern,
              const Where& where = Where::current());
/// text.find_first_of(bytes, from) in one pass over `text`, not a search of
/// `bytes` for every byte of it: for the line ends and name checks that run
/// over every ticket and path.
std::size_t findAnyOf(std::string_view text, std::string_view bytes, std::size_t from = 0);
/// a-z and the seven code-page-437 small letters in capitals.
std::string upperCase(std::string_view text);
/// a-z only: the folding that names get.
std::string upperCaseAscii(std::string_view text);
/// The printable text `utf8` in code page 437: ASCII blanks, letters and
/// signs as they are, every other character as its code-page-437 byte.
/// Nothing when a byte sequence is no UTF-8, or a character is a control
/// character or one that code page 437 lacks.
std::optional<std::string> cp437FromUtf8(std::string_view utf8);
std::string trimLeft(std::string_view text);
std::string trimRight(std::string_view text);
/// `text` without the blanks and tabs at either end.
std::string_view trimBlanksAndTabs(std::string_view text);
std::string replaceAll(std::string_view text, std::string_view search, std::string_view replacement,
                       const Where& where = Where::current());
/// Sign position (space or "-") and the digits; `digits` is 7 or 15.
std::string numberText(double number, int digits);
bool compareText(std::string_view a, std::string_view b);
/// Each of `parts` appended to `text` in turn, the room for all of them made
/// at once: a line or entry composed of many parts without a copy for each.
void appendTexts(std::string& text, std::initializer_list<std::string_view> parts);
/// `number` in decimal appended to `text`, zeros in front up to `width`
/// characters with the sign, as printf's %0*d writes it: numbers in lines
/// written for every ticket cost no formatted print.
template <typename Number>
void appendDecimal(std::string& text, Number number, int width = 0) {
  // The sign comes from the number and the digits from its magnitude, so
  // that nothing is read of the buffer but what the conversion wrote.
  using Magnitude = std::make_unsigned_t<Number>;
  Magnitude magnitude = static_cast<Magnitude>(number);
  bool negative = false;
  if constexpr (std::is_signed_v<Number>) {
    negative = number < 0;
    if (negative) magnitude = static_cast<Magnitude>(Magnitude{0} - magnitude);
  }
  char digits[24];
  const char* const end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  const long length = (end - digits) + (negative ? 1 : 0);
  if (negative) text.push_back('-');
  if (length < width) text.append(static_cast<std::size_t>(width - length), '0');
  text.append(digits, static_cast<std::size_t>(end - digits));
}

/// `value` as `width` upper-case hexadecimal digits (its low ones), zeros
/// in front, appended to `text`.
inline void appendHex(std::string& text, std::uint32_t value, int width) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 4 * (width - 1); shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 15];
}

/// Lines composed in memory from column 1, with the tab rule of
/// File::tabTo, so that a whole row or entry goes to a file in one write.
class TextLines {
 public:
  void write(std::string_view text);
  /// The text and CR LF.
  void writeLine(std::string_view text);
  /// Pads so that the next byte lands in the 1-based column; when the line is
  /// already past it, CR LF first. Columns outside 1 to 256 count as 1.
  void tabTo(int column);
  /// Empty again from column 1, its buffer kept for the next lines.
  void clear();
  /// Room for `length` bytes, made at once for lines of a known size.
  void reserve(std::size_t length) { text_.reserve(length); }
  const std::string& text() const { return text_; }
  /// Bytes since the last line end.
  long column() const { return column_; }

 private:
  std::string text_;
  long column_ = 0;
};

}  // namespace qv
