// Text that a ticket brings into what callers see and the BBS imports: the
// pieces of an output line, each known to come from a ticket or not, so that
// ticket text never becomes one of the BBS's @-codes or a QWK line end.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace qv {

/// Bytes of an output text, held by the caller while its line is laid out,
/// or with `tabColumn` set a tab to that 1-based column by the tab rule of
/// the file primitives (spaces up to it, or CR LF and spaces when the line is
/// already past it).
struct TextPiece {
  std::string_view text;
  bool fromTicket = false;
  int tabColumn = 0;
};

/// A tab to the 1-based column.
inline TextPiece tabPiece(int column) {
  return TextPiece{.text = {}, .fromTicket = false, .tabColumn = column};
}

/// Every control byte (0 to 31 and 127) a blank.
std::string blankControlBytes(std::string text);

/// The QWK line ends 0xE3 and 0x8D a blank.
std::string blankQwkLineEnds(std::string text);

/// The pieces laid out from column 1 onto `text`, whose earlier bytes play
/// no part in it (a caller composing entry after entry reuses one buffer),
/// with every "@" from a ticket that stands at either end of an @-code of the
/// text as written ("@", one or more letters or digits, "@") removed, again
/// and again until no code holds one; so "@CLS@" from a ticket becomes "CLS",
/// and ticket text ending in "@CLS" cannot make a code with an "@0E@" behind
/// it. The tabs are laid out anew after each removal. Other text stays as
/// written.
void appendWithoutTicketCodes(std::string& text, std::span<const TextPiece> pieces);
inline void appendWithoutTicketCodes(std::string& text, std::initializer_list<TextPiece> pieces) {
  appendWithoutTicketCodes(text, std::span<const TextPiece>(pieces.begin(), pieces.size()));
}

}  // namespace qv
