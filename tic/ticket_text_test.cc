/*
 * Checks that control bytes and QWK line ends turn into blanks, and that laying out pieces drops a
 * ticket's "@" at either end of a code. Two helpers mark pieces as the ticket's or not, which
 * decides the signs that may go. Pieces without a ticket's "@" take the plain layout, the others
 * the one that tracks where bytes came from.
 */
#include "tic/ticket_text.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {
namespace {

TextPiece ours(std::string_view text) {
  return TextPiece{.text = text};
}
TextPiece theirs(std::string_view text) {
  return TextPiece{.text = text, .fromTicket = true};
}

std::string layOutWithoutTicketCodes(std::span<const TextPiece> pieces) {
  std::string text;
  appendWithoutTicketCodes(text, pieces);
  return text;
}
std::string layOutWithoutTicketCodes(std::initializer_list<TextPiece> pieces) {
  return layOutWithoutTicketCodes(std::span<const TextPiece>(pieces.begin(), pieces.size()));
}

TEST(TicketTextTest, ControlBytesAndQwkLineEndsBecomeBlanks) {
  // The length 11 keeps the text going past its NUL, and the split literals stop "c" and "e" from
  // being read as further hex digits.
  EXPECT_EQ("a b c d e f", blankControlBytes(std::string("a\0b\x1B"
                                                         "c\nd\x7F"
                                                         "e\tf",
                                                         11)));
  // Bytes from 0x80 up stay, which needs the unsigned comparison: as negative chars they would
  // count as below 0x20.
  EXPECT_EQ("\xE3\x8D\x81\x94", blankControlBytes("\xE3\x8D\x81\x94"));
  EXPECT_EQ("a b c\x81", blankQwkLineEnds("a\xE3"
                                          "b\x8D"
                                          "c\x81"));
}

TEST(TicketTextTest, NoAtCodeHoldsAnAtSignFromATicket) {
  struct Case {
    std::vector<TextPiece> pieces;
    std::string laidOut;
  };
  // "@1@2@3@" takes two passes: the first leaves "12@3@", the second "123".
  const Case cases[] = {
      {{ours("@0B@     "), theirs("@CLS@ now"), ours("@0E@")}, "@0B@     CLS now@0E@"},
      {{theirs("@@CLS@@")}, "CLS"},
      {{ours("@0B@"), theirs("Ends in @CLS"), ours("@0E@")}, "@0B@Ends in CLS@0E@"},
      {{ours("@0E@"), theirs("0B@X")}, "@0E@0BX"},
      {{theirs("mail sysop@example.org or a@b.c")}, "mail sysop@example.org or a@b.c"},
      {{theirs("@ @x y@ @@ \x81@\x94@")}, "@ @x y@ @@ \x81@\x94@"},
      {{theirs("@1@2@3@")}, "123"},
      // The operator's own codes stay.
      {{ours("@0B@@BBS@@0E@"), theirs("text")}, "@0B@@BBS@@0E@text"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.laidOut, layOutWithoutTicketCodes(c.pieces));
}

TEST(TicketTextTest, TabsFollowTheRuleAndAreLaidOutAfterARemoval) {
  EXPECT_EQ("ab   c", layOutWithoutTicketCodes({ours("ab"), tabPiece(6), ours("c")}));
  // Six bytes are past the three before column 4, so CR LF comes first, then three blanks.
  EXPECT_EQ("abcdef\r\n   g", layOutWithoutTicketCodes({ours("abcdef"), tabPiece(4), ours("g")}));
  EXPECT_EQ("x\r\n  y", layOutWithoutTicketCodes({ours("x\r\n"), tabPiece(3), ours("y")}));
  // What the buffer held before is no part of the line's columns.
  std::string appended = "earlier\r\nbytes";
  // Counted from "bytes", the column would be 7, past the target 5, and a CR LF would come in.
  appendWithoutTicketCodes(appended, {ours("ab"), tabPiece(6), ours("c")});
  EXPECT_EQ("earlier\r\nbytesab   c", appended);
  // "A@B@" reached column 5; without its signs the tab pads from column 3.
  EXPECT_EQ("@0E@AB  F",
            layOutWithoutTicketCodes({ours("@0E@"), theirs("A@B@"), tabPiece(9), theirs("F")}));
}

}  // namespace
}  // namespace qv
