#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "testing/temp_tree.h"

namespace qv {
namespace {

TEST(TextTest, PartsTakeWhatIsThere) {
  EXPECT_EQ("ab", leftPart("abcde", 2));
  EXPECT_EQ("", leftPart("abcde", 0));
  EXPECT_EQ("abcde", leftPart("abcde", 9));
  EXPECT_EQ("cde", midPart("abcde", 3));
  EXPECT_EQ("abcde", midPart("abcde", 1));
  EXPECT_EQ("e", midPart("abcde", 5));
  EXPECT_EQ("", midPart("abcde", 6));  // one past the end
  EXPECT_EQ("", midPart("abcde", 100));
  EXPECT_EQ("bc", midPart("abcde", 2, 2));
  EXPECT_EQ("de", midPart("abcde", 4, 9));
  EXPECT_EQ("", midPart("abcde", 2, 0));
  EXPECT_EQ("", midPart("abcde", 6, 2));
}

TEST(TextTest, BadCountsAndStartsRaise5) {
  EXPECT_DOS_ERROR(leftPart("abc", -1), 5);
  EXPECT_DOS_ERROR(midPart("abcde", 0), 5);
  EXPECT_DOS_ERROR(midPart("abcde", 0, 2), 5);
  EXPECT_DOS_ERROR(midPart("abcde", 2, -1), 5);
  EXPECT_DOS_ERROR(midPart("", -3), 5);
  EXPECT_DOS_ERROR(findText(0, "abc", "b"), 5);
  EXPECT_DOS_ERROR(findText(-1, "", ""), 5);
}

TEST(TextTest, FindText) {
  struct Case {
    long start;
    std::string_view text, pattern;
    long position;
  };
  const Case kCases[] = {
      {1, "KEY=VALUE", "=", 4},  // the settings line's "="
      {1, "NO SIGN", "=", 0},    // none there
      {4, "KEY=VALUE", "=", 4},  // an occurrence at start counts
      {5, "KEY=VALUE", "=", 0},  // only at or after start
      {1, "a=b=c", "=", 2},      // the first one
      {3, "a=b=c", "=", 4},      // the first one from start
      {1, "", "=", 0},           // empty text
      {1, "", "", 0},            // empty text wins over empty pattern
      {3, "abc", "", 3},         // empty pattern gives start
      {4, "abc", "", 0},         // start past the end
      {9, "abc", "c", 0},        // far past the end
      {1, "abcabc", "bca", 2},   // longer patterns
      {1, "abc", "abcd", 0},     // longer than what is left
      {2, "aXbXc", "Xc", 4},     // a partial match first
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.start << " '" << c.text << "' '" << c.pattern << "'");
    EXPECT_EQ(c.position, findText(c.start, c.text, c.pattern));
  }
}

TEST(TextTest, UpperCaseFoldsAsciiAndTheSevenLetters) {
  EXPECT_EQ("ABC XYZ 09 @[`{", upperCase("abc xyz 09 @[`{"));
  EXPECT_EQ("\x8E\x99\x9A\x90\xA5\x8F\x80", upperCase("\x84\x94\x81\x82\xA4\x86\x87"));
  // Every other byte stays: the capitals themselves, sharp s, and the rest.
  for (int code = 0; code < 256; ++code) {
    std::string byte(1, static_cast<char>(code));
    bool folds = (code >= 'a' && code <= 'z') || code == 0x84 || code == 0x94 || code == 0x81 ||
                 code == 0x82 || code == 0xA4 || code == 0x86 || code == 0x87;
    if (!folds) {
      EXPECT_EQ(byte, upperCase(byte)) << "byte " << code;
    }
  }
  EXPECT_EQ(std::string("\xE1", 1), upperCase("\xE1"));
  EXPECT_EQ(std::string("A\0B", 3), upperCase(std::string_view("a\0b", 3)));
}

TEST(TextTest, UpperCaseAsciiLeavesCodePageLettersAlone) {
  EXPECT_EQ("README.TXT", upperCaseAscii("ReadMe.txt"));
  EXPECT_EQ("\x84\x94", upperCaseAscii("\x84\x94"));
  // Folded several bytes at a time: every byte, at every place of a text
  // longer than two words, beside small letters and the bytes around them.
  const std::string around = "a`z{A@Z[";
  for (int code = 0; code < 256; ++code) {
    for (std::size_t at = 0; at < 19; ++at) {
      std::string text;
      for (std::size_t i = 0; i < 19; ++i) text += around[(i + at) % around.size()];
      text[at] = static_cast<char>(code);
      std::string folded = text;
      for (char& c : folded)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      EXPECT_EQ(folded, upperCaseAscii(text)) << "byte " << code << " at " << at;
    }
  }
}

TEST(TextTest, DecimalsAreWrittenAsPrintfWritesThem) {
  std::string text = "n=";
  appendDecimal(text, 7, 2);
  appendDecimal(text, -5, 4);
  appendDecimal(text, 12345, 2);
  appendDecimal(text, std::uint64_t{18446744073709551615u});
  appendDecimal(text, std::numeric_limits<std::int64_t>::min(), 21);
  EXPECT_EQ(
      "n=07-00512345"
      "18446744073709551615"
      "-09223372036854775808",
      text);
}

TEST(TextTest, TrimTakesSpacesOnly) {
  EXPECT_EQ("a b  ", trimLeft("   a b  "));
  EXPECT_EQ("   a b", trimRight("   a b  "));
  EXPECT_EQ("\ta\t", trimLeft("\ta\t"));
  EXPECT_EQ("\ta\t", trimRight("\ta\t"));
  EXPECT_EQ("", trimLeft("    "));
  EXPECT_EQ("", trimRight("    "));
  EXPECT_EQ("", trimLeft(""));
}

TEST(TextTest, Cp437FromUtf8TakesWhatCodePage437Has) {
  EXPECT_EQ("Plain text, 1.0 @ 100%", cp437FromUtf8("Plain text, 1.0 @ 100%"));
  EXPECT_EQ(
      "\x9A"
      "bersicht",
      cp437FromUtf8("\xC3\x9C"
                    "bersicht"));  // Ü
  EXPECT_EQ("\xE1\xE3\xC9\xFF",
            cp437FromUtf8("\xC3\x9F\xCF\x80\xE2\x95\x94\xC2\xA0"));  // ßπ╔ and NBSP
  EXPECT_EQ("", cp437FromUtf8(""));
}

TEST(TextTest, Cp437FromUtf8RefusesWhatCodePage437Lacks) {
  const std::string_view kRefused[] = {
      "\xE2\x82\xAC",      // the euro sign
      "\xC5\x93",          // œ
      "\xF0\x9F\x98\x80",  // an emoji
      "tab\there",         // control characters
      "line\nbreak",
      "\x7F",
      "\xDC"
      "bersicht",      // Latin-1, no UTF-8
      "\xC3",          // cut short
      "\xC0\xAE",      // an overlong form
      "\xED\xA0\x80",  // a surrogate
  };
  for (std::string_view text : kRefused) {
    SCOPED_TRACE(::testing::PrintToString(std::string(text)));
    EXPECT_EQ(std::nullopt, cp437FromUtf8(text));
  }
}

TEST(TextTest, ReplaceAll) {
  struct Case {
    std::string_view text, search, replacement, result;
  };
  const Case kCases[] = {
      {"a_b_c", "_", " ", "a b c"},
      {"aaa", "aa", "b", "ba"},            // no overlapping occurrences
      {"abab", "ab", "abab", "abababab"},  // the replacement is not scanned again
      {"xx", "x", "xx", "xxxx"},
      {"a b", "", "z", "a b"},  // empty search: unchanged
      {"", "a", "b", ""},
      {"abc", "abc", "", ""},
      {"abc", "abcd", "x", "abc"},
      {"a--b--", "--", "-", "a-b-"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message()
                 << "'" << c.text << "' '" << c.search << "' '" << c.replacement << "'");
    EXPECT_EQ(c.result, replaceAll(c.text, c.search, c.replacement));
  }
}

TEST(TextTest, ReplaceAllLongerThanTheLimitRaises15) {
  std::string text(kMaxTextLength / 2 + 1, 'a');
  EXPECT_DOS_ERROR(replaceAll(text, "a", "bb"), 15);
  EXPECT_EQ(std::string(kMaxTextLength, 'b'),
            replaceAll(std::string(kMaxTextLength / 2, 'a'), "a", "bb"));
}

TEST(TextTest, NumberText) {
  struct Case {
    double number;
    int digits;
    std::string_view text;
  };
  const Case kCases[] = {
      {1234, 15, " 1234"},
      {53, 7, " 53"},
      {-53, 7, "-53"},
      {0, 7, " 0"},
      {-0.0, 7, " 0"},
      {0.5, 7, " .5"},
      {-0.25, 7, "-.25"},
      {1.5, 7, " 1.5"},
      {2147483647, 15, " 2147483647"},
      {9876543210123, 15, " 9876543210123"},
      {999999999999999, 15, " 999999999999999"},  // fifteen digits: still whole
      {1234567, 7, " 1234567"},
      {1.0 / 3, 7, " .3333333"},
      {2.0 / 3, 7, " .6666667"},  // rounded, not cut
      {1.0 / 3, 15, " .333333333333333"},
      {123.456, 7, " 123.456"},
      {1234.56789, 7, " 1234.568"},
      {0.1, 7, " .1"},
      {0.001, 7, " .001"},
      {0.0001234, 7, " .0001234"},  // seven digits after the point
      {0.99999999, 7, " 1"},        // rounding makes it whole
      {-9.99999999, 7, "-10"},
      // Too many digits for the count: the exponent form.
      {12345678, 7, " 1.234568E+07"},
      {10000000, 7, " 1E+07"},
      {1e15, 15, " 1E+15"},
      {-1234567890123456, 15, "-1.23456789012346E+15"},
      {9999999.6, 7, " 1E+07"},
      {0.00001234, 7, " 1.234E-05"},
      {1e-10, 7, " 1E-10"},
      {1.5e100, 7, " 1.5E+100"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.number << " with " << c.digits << " digits");
    EXPECT_EQ(c.text, numberText(c.number, c.digits));
  }
}

TEST(TextTest, CompareTextIsBytewise) {
  EXPECT_TRUE(compareText("ABC", "ABC"));
  EXPECT_TRUE(compareText("", ""));
  EXPECT_FALSE(compareText("ABC", "abc"));
  EXPECT_FALSE(compareText("ABC", "ABC "));
  EXPECT_FALSE(compareText(std::string_view("A\0", 2), "A"));
}

// As find_first_of: NUL among the bytes, a start past the end, none found.
TEST(TextTest, FindAnyOfFindsTheFirstOfTheBytes) {
  struct FindCase {
    std::string_view text;
    std::string_view bytes;
    std::size_t from;
  };
  const FindCase cases[] = {
      {"A\r\nB", "\r\n", 0}, {"A\r\nB", "\r\n", 2},
      {"A\r\nB", "\r\n", 3}, {std::string_view("a\0b:c", 5), std::string_view("/\0:", 3), 0},
      {"abc", "*?", 0},      {"abc", "c", 9},
      {"", "x", 0}};
  for (const FindCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.from));
    EXPECT_EQ(c.text.find_first_of(c.bytes, c.from), findAnyOf(c.text, c.bytes, c.from));
  }
}

// Texts longer than a word, each byte looked for at every place and from
// every start, beside bytes one below and one above it: a search that takes
// eight bytes at a time must still name the first of them.
TEST(TextTest, FindAnyOfFindsTheFirstOfTheBytesInLongTexts) {
  const std::string_view byteSets[] = {"\r\n\x1A", std::string_view("\xFF\x80\0", 3), "\x01",
                                       "abcde"};
  for (std::string_view bytes : byteSets) {
    for (std::size_t at = 0; at < 40; ++at) {
      std::string text(40, 'z');
      if (at > 0) text[at - 1] = static_cast<char>(bytes[0] - 1);
      text[at] = bytes[bytes.size() - 1];
      if (at + 1 < text.size()) text[at + 1] = static_cast<char>(bytes[0] + 1);
      for (std::size_t from = 0; from <= text.size(); from += 3) {
        SCOPED_TRACE(std::to_string(at) + " from " + std::to_string(from));
        EXPECT_EQ(text.find_first_of(bytes, from), findAnyOf(text, bytes, from));
      }
    }
  }
}

}  // namespace
}  // namespace qv
