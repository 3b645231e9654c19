#include "platform/text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv {
namespace {

void requireCount(long n, const Where& where) {
  if (n < 0) raise(kIllegalCall, where, Doing::workingOnText, "a count below 0");
}

void requireStart(long start, const Where& where) {
  if (start < 1) raise(kIllegalCall, where, Doing::workingOnText, "a position below 1");
}

void requireFits(std::size_t length, const Where& where) {
  if (length > kMaxTextLength)
    raise(kStringTooLong, where, Doing::workingOnText, "a text longer than 32750 bytes");
}

// The small letters of code page 437 that have a capital of their own.
char upperCaseOf(char c) {
  switch (static_cast<unsigned char>(c)) {
    case 0x84:
      return '\x8E';
    case 0x94:
      return '\x99';
    case 0x81:
      return '\x9A';
    case 0x82:
      return '\x90';
    case 0xA4:
      return '\xA5';
    case 0x86:
      return '\x8F';
    case 0x87:
      return '\x80';
    default:
      return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
}

// "d.ddde+XX" as printed by %e: the significant digits and the decimal exponent.
struct Rounded {
  std::string digits;  // no trailing zeros, at least one digit
  int exponent = 0;    // of the first digit
};

Rounded roundToSignificant(double magnitude, int digits) {
  char printed[64];
  std::snprintf(printed, sizeof printed, "%.*e", digits - 1, magnitude);
  Rounded rounded;
  const char* p = printed;
  for (; *p != 'e'; ++p) {
    if (*p != '.') rounded.digits += *p;
  }
  rounded.exponent = std::atoi(p + 1);
  while (rounded.digits.size() > 1 && rounded.digits.back() == '0') rounded.digits.pop_back();
  return rounded;
}

// Mantissa with a point after the first digit (none when it stands alone),
// then "E", the exponent's sign and at least two exponent digits.
std::string exponentForm(const Rounded& rounded) {
  std::string text(1, rounded.digits[0]);
  if (rounded.digits.size() > 1) text += "." + rounded.digits.substr(1);
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%+03d", rounded.exponent);
  return text + exponent;
}

std::string positionalForm(const Rounded& rounded) {
  if (rounded.exponent < 0)
    return "." + std::string(static_cast<std::size_t>(-rounded.exponent - 1), '0') + rounded.digits;
  std::size_t whole = static_cast<std::size_t>(rounded.exponent) + 1;
  if (rounded.digits.size() <= whole)
    return rounded.digits + std::string(whole - rounded.digits.size(), '0');
  return rounded.digits.substr(0, whole) + "." + rounded.digits.substr(whole);
}

}  // namespace

std::string leftPart(std::string_view text, long n, const Where& where) {
  requireCount(n, where);
  return std::string(text.substr(0, static_cast<std::size_t>(n)));
}

std::string midPart(std::string_view text, long start, const Where& where) {
  requireStart(start, where);
  if (static_cast<std::size_t>(start) > text.size()) return {};
  return std::string(text.substr(static_cast<std::size_t>(start) - 1));
}

std::string midPart(std::string_view text, long start, long n, const Where& where) {
  requireStart(start, where);
  requireCount(n, where);
  if (static_cast<std::size_t>(start) > text.size()) return {};
  return std::string(text.substr(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(n)));
}

long findText(long start, std::string_view text, std::string_view pattern, const Where& where) {
  requireStart(start, where);
  if (text.empty() || static_cast<std::size_t>(start) > text.size()) return 0;
  if (pattern.empty()) return start;
  std::size_t found = text.find(pattern, static_cast<std::size_t>(start) - 1);
  return found == std::string_view::npos ? 0 : static_cast<long>(found) + 1;
}

std::string upperCase(std::string_view text) {
  // a-z as names fold them, then the few small letters above 0x7F.
  std::string result = upperCaseAscii(text);
  for (char& c : result)
    if ((c & 0x80) != 0) c = upperCaseOf(c);
  return result;
}

namespace {

// A few bytes (line ends, the bytes no name may hold) are looked for many
// text bytes at a time; `count` is known here, so the test of each byte is
// laid out in full.
template <std::size_t count>
std::size_t findAnyOfFew(std::string_view text, std::string_view bytes, std::size_t from) {
  std::size_t i = from;
#if defined(__SSE2__)
  // Sixteen bytes at a time, the processor comparing them at once; the last
  // block ends with the text, its bytes before `i` not counted.
  if (text.size() >= 16) {
    __m128i wanted[count];
    for (std::size_t k = 0; k < count; ++k) wanted[k] = _mm_set1_epi8(bytes[k]);
    auto hitsAt = [&](std::size_t at) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
      __m128i hit = _mm_cmpeq_epi8(block, wanted[0]);
      for (std::size_t k = 1; k < count; ++k)
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, wanted[k]));
      return static_cast<unsigned>(_mm_movemask_epi8(hit));
    };
    for (; i + 16 <= text.size(); i += 16)
      if (const unsigned hits = hitsAt(i); hits != 0)
        return i + static_cast<std::size_t>(std::countr_zero(hits));
    if (i >= text.size()) return std::string_view::npos;
    const std::size_t last = text.size() - 16;
    const unsigned hits = hitsAt(last) >> (i - last);
    return hits == 0 ? std::string_view::npos
                     : i + static_cast<std::size_t>(std::countr_zero(hits));
  }
#endif
  // Eight bytes at a time: a word holds one of them when its XOR with that
  // byte repeated has a zero byte, and the lowest byte so flagged is the
  // first that matches (a borrow only ever flags bytes above a true zero).
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  std::uint64_t repeated[count];
  for (std::size_t k = 0; k < count; ++k)
    repeated[k] = kOnes * static_cast<unsigned char>(bytes[k]);
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    std::uint64_t zeroByte = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint64_t x = word ^ repeated[k];
      zeroByte |= (x - kOnes) & ~x & kHighs;
    }
    if (zeroByte == 0) continue;
    if constexpr (std::endian::native == std::endian::little)
      return i + static_cast<std::size_t>(std::countr_zero(zeroByte)) / 8;
    break;
  }
  for (; i < text.size(); ++i)
    for (std::size_t k = 0; k < count; ++k)
      if (text[i] == bytes[k]) return i;
  return std::string_view::npos;
}

}  // namespace

std::size_t findAnyOf(std::string_view text, std::string_view bytes, std::size_t from) {
  switch (bytes.size()) {
    case 1:
      return findAnyOfFew<1>(text, bytes, from);
    case 2:
      return findAnyOfFew<2>(text, bytes, from);
    case 3:
      return findAnyOfFew<3>(text, bytes, from);
    case 4:
      return findAnyOfFew<4>(text, bytes, from);
    default:
      break;
  }
  // One bit per byte value: a test per byte of `text`, whatever `bytes` holds.
  std::uint64_t wanted[4] = {};
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    wanted[byte >> 6] |= std::uint64_t{1} << (byte & 63);
  }
  for (std::size_t i = from; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (((wanted[byte >> 6] >> (byte & 63)) & 1) != 0) return i;
  }
  return std::string_view::npos;
}

std::string upperCaseAscii(std::string_view text) {
  std::string result(text);
  // Eight bytes at a time: a byte's high bit is set by adding to its low
  // seven bits when it is at least "a", and again when it is beyond "z"
  // (no sum carries into the next byte); bytes from 0x80 on stay.
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  std::size_t i = 0;
  for (; i + 8 <= result.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, result.data() + i, sizeof word);
    const std::uint64_t low = word & ~kHighs;
    const std::uint64_t atLeastA = low + kOnes * (0x80 - 'a');
    const std::uint64_t beyondZ = low + kOnes * (0x80 - 'z' - 1);
    const std::uint64_t small = atLeastA & ~beyondZ & ~word & kHighs;
    word ^= small >> 2;  // 0x20 of each small letter
    std::memcpy(result.data() + i, &word, sizeof word);
  }
  for (; i < result.size(); ++i)
    if (result[i] >= 'a' && result[i] <= 'z') result[i] = static_cast<char>(result[i] - 'a' + 'A');
  return result;
}

namespace {

// The characters of code page 437's bytes 0x80 to 0xFF.
constexpr std::array<char32_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The next character of `text` from `at`, which moves past it; nothing for
// a sequence that is no UTF-8 (a stray or missing continuation byte, an
// overlong form, a surrogate, beyond U+10FFFF).
std::optional<char32_t> nextUtf8(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  int more = 0;
  char32_t character = 0;
  if ((lead & 0xE0) == 0xC0) {
    more = 1;
    character = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2;
    character = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3;
    character = lead & 0x07;
  } else {
    return std::nullopt;
  }
  for (int i = 0; i < more; ++i) {
    if (at >= text.size()) return std::nullopt;
    const auto next = static_cast<unsigned char>(text[at++]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    character = character << 6 | (next & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (character < kSmallest[more] || character > 0x10FFFF ||
      (character >= 0xD800 && character <= 0xDFFF))
    return std::nullopt;
  return character;
}

}  // namespace

std::optional<std::string> cp437FromUtf8(std::string_view utf8) {
  std::string text;
  text.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const std::optional<char32_t> character = nextUtf8(utf8, at);
    if (!character || *character < 0x20 || *character == 0x7F) return std::nullopt;
    if (*character < 0x80) {
      text += static_cast<char>(*character);
      continue;
    }
    const auto found = std::find(kCp437High.begin(), kCp437High.end(), *character);
    if (found == kCp437High.end()) return std::nullopt;
    text += static_cast<char>(0x80 + (found - kCp437High.begin()));
  }
  return text;
}

std::string trimLeft(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string trimRight(std::string_view text) {
  std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string_view trimBlanksAndTabs(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string replaceAll(std::string_view text, std::string_view search, std::string_view replacement,
                       const Where& where) {
  if (search.empty()) return std::string(text);
  std::string result;
  std::size_t from = 0;
  for (std::size_t found; (found = text.find(search, from)) != std::string_view::npos;
       from = found + search.size()) {
    result.append(text.substr(from, found - from));
    result.append(replacement);
    requireFits(result.size(), where);
  }
  result.append(text.substr(from));
  requireFits(result.size(), where);
  return result;
}

std::string numberText(double number, int digits) {
  std::string text = number < 0 ? "-" : " ";
  double magnitude = std::fabs(number);
  if (!std::isfinite(magnitude)) return text + (std::isnan(magnitude) ? "NAN" : "INF");
  if (magnitude == std::floor(magnitude) && magnitude < std::pow(10.0, digits)) {
    char whole[32];
    std::snprintf(whole, sizeof whole, "%.0f", magnitude);
    return text + whole;
  }
  Rounded rounded = roundToSignificant(magnitude, digits);
  // The positional form while it needs no more digits than the count allows:
  // past that, a large number would show invented digits and a small one a
  // run of zeros.
  bool tooLarge = rounded.exponent >= digits;
  bool tooSmall = rounded.exponent < 0 &&
                  static_cast<long>(rounded.digits.size()) - rounded.exponent - 1 > digits;
  return text + (tooLarge || tooSmall ? exponentForm(rounded) : positionalForm(rounded));
}

bool compareText(std::string_view a, std::string_view b) {
  return a == b;
}

void appendTexts(std::string& text, std::initializer_list<std::string_view> parts) {
  std::size_t length = text.size();
  for (std::string_view part : parts) length += part.size();
  text.reserve(length);
  for (std::string_view part : parts) text += part;
}

void TextLines::write(std::string_view text) {
  text_ += text;
  // One backward search of the host library, not a test per byte.
  const auto* lineEnd =
      text.empty() ? nullptr : static_cast<const char*>(memrchr(text.data(), '\n', text.size()));
  column_ = lineEnd == nullptr ? column_ + static_cast<long>(text.size())
                               : static_cast<long>(text.data() + text.size() - lineEnd - 1);
}

void TextLines::writeLine(std::string_view text) {
  text_ += text;
  text_ += "\r\n";
  column_ = 0;
}

void TextLines::tabTo(int column) {
  if (column < 1 || column > 256) column = 1;
  const long target = column - 1;
  if (column_ > target) writeLine("");
  text_.append(static_cast<std::size_t>(target - column_), ' ');
  column_ = target;
}

void TextLines::clear() {
  text_.clear();
  column_ = 0;
}

}  // namespace qv
