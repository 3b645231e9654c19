#include "tic/ticket_text.h"

#include <cctype>
#include <cstddef>
#include <cstring>
#include <vector>

namespace qv {
namespace {

// A piece with text of its own, from which the removal takes its signs.
struct OwnedPiece {
  std::string text;
  bool fromTicket = false;
  int tabColumn = 0;
};

// A laid-out text and, for every byte, the piece and offset it came from
// (no piece for the padding of a tab).
struct LaidOut {
  std::string text;
  std::vector<std::size_t> piece;
  std::vector<std::size_t> offset;
};

constexpr std::size_t kPadding = static_cast<std::size_t>(-1);

// A code that ticket text takes part in has an "@" of the ticket's.
bool ticketTextHoldsAt(std::span<const TextPiece> pieces) {
  for (const TextPiece& piece : pieces)
    if (piece.fromTicket && piece.text.find('@') != std::string_view::npos) return true;
  return false;
}

// The text alone, onto `text`, for pieces that hold no code to find: whole
// pieces, as no byte needs to tell where it came from. The column is
// counted only where a tab needs it.
void appendLaidOut(std::string& text, std::span<const TextPiece> pieces) {
  const std::size_t start = text.size();
  for (const TextPiece& piece : pieces) {
    if (piece.tabColumn <= 0) {
      text += piece.text;
      continue;
    }
    const auto* lineEnd =
        static_cast<const char*>(memrchr(text.data() + start, '\n', text.size() - start));
    std::size_t column =
        text.size() -
        (lineEnd == nullptr ? start : static_cast<std::size_t>(lineEnd + 1 - text.data()));
    const std::size_t target = static_cast<std::size_t>(piece.tabColumn) - 1;
    if (column > target) {
      text += "\r\n";
      column = 0;
    }
    text.append(target - column, ' ');
  }
}

// Every byte with the piece and offset it came from.
LaidOut layOutWithOrigins(const std::vector<OwnedPiece>& pieces) {
  LaidOut laid;
  std::size_t column = 0;  // bytes since the last line end
  auto put = [&](char c, std::size_t piece, std::size_t offset) {
    laid.text += c;
    laid.piece.push_back(piece);
    laid.offset.push_back(offset);
    column = c == '\n' ? 0 : column + 1;
  };
  for (std::size_t index = 0; index < pieces.size(); ++index) {
    const OwnedPiece& piece = pieces[index];
    if (piece.tabColumn > 0) {
      const std::size_t target = static_cast<std::size_t>(piece.tabColumn) - 1;
      if (column > target) {
        put('\r', kPadding, 0);
        put('\n', kPadding, 0);
      }
      while (column < target) put(' ', kPadding, 0);
      continue;
    }
    for (std::size_t offset = 0; offset < piece.text.size(); ++offset)
      put(piece.text[offset], index, offset);
  }
  return laid;
}

bool isCodeCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// The pieces laid out again after each removal of an "@" from a ticket,
// until none stands at an end of a code.
std::string layOutRemovingTicketCodes(std::vector<OwnedPiece> pieces) {
  for (;;) {
    const LaidOut laid = layOutWithOrigins(pieces);
    auto fromTicket = [&](std::size_t at) {
      return laid.piece[at] != kPadding && pieces[laid.piece[at]].fromTicket;
    };
    // Between two "@" of a code there is no third, so each "@" can only
    // close a code with the next one.
    bool removed = false;
    std::size_t open = laid.text.find('@');
    while (!removed && open != std::string::npos) {
      const std::size_t close = laid.text.find('@', open + 1);
      if (close == std::string::npos) break;
      bool isCode = close > open + 1;
      for (std::size_t at = open + 1; isCode && at < close; ++at)
        isCode = isCodeCharacter(laid.text[at]);
      if (isCode && (fromTicket(open) || fromTicket(close))) {
        // The later one first, so that the earlier one's offset still holds.
        for (std::size_t at : {close, open})
          if (fromTicket(at)) pieces[laid.piece[at]].text.erase(laid.offset[at], 1);
        removed = true;
      }
      open = close;
    }
    if (!removed) return laid.text;
  }
}

}  // namespace

std::string blankControlBytes(std::string text) {
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return text;
}

std::string blankQwkLineEnds(std::string text) {
  for (char& c : text)
    if (c == '\xE3' || c == '\x8D') c = ' ';
  return text;
}

void appendWithoutTicketCodes(std::string& text, std::span<const TextPiece> pieces) {
  if (!ticketTextHoldsAt(pieces)) {
    appendLaidOut(text, pieces);
    return;
  }
  std::vector<OwnedPiece> owned;
  owned.reserve(pieces.size());
  for (const TextPiece& piece : pieces)
    owned.push_back(OwnedPiece{.text = std::string(piece.text),
                               .fromTicket = piece.fromTicket,
                               .tabColumn = piece.tabColumn});
  text += layOutRemovingTicketCodes(std::move(owned));
}

}  // namespace qv
