#include "tic/announce.h"

#include <cstdint>

#include "core/work_directory.h"
#include "core/work_files.h"
#include "platform/primitives.h"
#include "tic/ticket_text.h"

namespace qv {
namespace {

void writePassLine(const RunContext& context, const Ticket& ticket, bool firstOfRun) {
  File work = File::open(workFilePath(context, kPassthroughMessage),
                         firstOfRun ? FileMode::output : FileMode::append);
  work.writeLine("Passthrough file ;" + ticket.file + " received in area " + ticket.area);
  work.close();
}

// Ticket text as a QWK message line may hold it: `text` itself, or its copy
// in `blanked` when it holds a QWK line end.
std::string_view withoutQwkLineEnds(const std::string& text, std::string& blanked) {
  if (findAnyOf(text, "\xE3\x8D") == std::string_view::npos) return text;
  blanked = blankQwkLineEnds(text);
  return blanked;
}

// The entry's lines become lines of the QWK message text as they stand, so
// ticket text holds neither a QWK line end nor an "@" of an @-code there.
void appendMessageEntry(const RunContext& context, const Ticket& ticket,
                        const std::string& sizeNote, bool firstOfRun, const ResolvedArea& area,
                        AnnounceState& state) {
  std::string blanked[3];
  const TextPiece description{.text = area.displayDescription};
  const TextPiece tag{.text = withoutQwkLineEnds(ticket.area, blanked[0]), .fromTicket = true};
  const TextPiece file{.text = withoutQwkLineEnds(ticket.file, blanked[1]), .fromTicket = true};
  const TextPiece desc{.text = withoutQwkLineEnds(ticket.desc, blanked[2]), .fromTicket = true};
  std::string& entry = state.entry;
  entry.clear();
  if (!firstOfRun || state.earlierEntries) entry += "\r\n";
  appendWithoutTicketCodes(entry,
                           {{.text = " Area: "}, tag, {.text = " ["}, description, {.text = "]"}});
  entry += "\r\n";
  appendWithoutTicketCodes(entry, {{.text = " File: "}, file, {.text = sizeNote}});
  entry += "\r\n";
  appendWithoutTicketCodes(entry, {{.text = " Desc: "}, desc});
  entry += "\r\n";
  if (!state.messageText.isOpen())
    state.messageText = File::open(workFilePath(context, kEntriesMessage), FileMode::append);
  state.messageText.writeText(entry);
  if (!state.keepOpen) state.messageText.close();
}

// The product word in a box of code-page-437 double rules, 12 columns wide
// from column 40, under the BBS's colour codes.
void writeBulletinHeader(TextLines& bulletin) {
  const std::string indent(35, ' ');
  bulletin.writeLine("@CLS@");
  bulletin.writeLine(indent + "@1F@\xD5" + std::string(10, '\xCD') + "\xB8@0B@");
  bulletin.writeLine(indent + "@1F@\xB3 QUORVANE \xB3@0B@");
  bulletin.writeLine(indent + "@1F@\xD4" + std::string(10, '\xCD') + "\xBE@0B@");
  bulletin.writeLine("");
  bulletin.writeLine("@0B@@BBS@@0E@ has received the following new files:");
  bulletin.writeLine("");
  bulletin.writeLine("@0F@File Area" + std::string(25, ' ') + "File" + std::string(17, ' ') +
                     "Size");
  bulletin.writeLine("@0A@" + std::string(79, '-'));
}

// Columns count the @-codes as written; sizeNote's parenthesis lands under
// the "Size" head in column 60. Ticket text never makes or joins an @-code.
void writeBulletinEntry(const Ticket& ticket, const std::string& sizeNote, const ResolvedArea& area,
                        std::string& laidOut) {
  laidOut.clear();
  appendWithoutTicketCodes(laidOut, {{.text = "@0E@"},
                                     {.text = area.displayDescription},
                                     tabPiece(39),
                                     {.text = ticket.file, .fromTicket = true},
                                     tabPiece(59),
                                     {.text = sizeNote},
                                     {.text = "\r\n@0B@     "},
                                     {.text = ticket.desc, .fromTicket = true},
                                     {.text = "@0E@\r\n@0A@"},
                                     tabPiece(29),
                                     {.text = "------------------------------\r\n"}});
}

// Each entry, with the header or the pause prompt that goes with it, is one
// write.
void addBulletinEntry(const std::string& BULL, const Ticket& ticket, const std::string& sizeNote,
                      const ResolvedArea& area, AnnounceState& state) {
  TextLines& entry = state.bulletinEntry;
  entry.clear();
  writeBulletinEntry(ticket, sizeNote, area, state.entry);
  const bool anew = !state.begun;
  layOutBulletinEntry(entry, state.entry, state.begun, state.pageLines);
  if (anew)
    state.bulletin = File::open(BULL, FileMode::output);
  else if (!state.bulletin.isOpen())
    state.bulletin = File::open(BULL, FileMode::append);
  state.bulletin.writeLines(entry);
  if (!state.keepOpen) state.bulletin.close();
}

}  // namespace

std::string bulletinClosingBlock(const RunContext& context) {
  return "@0B@ * " + context.productName + " v" + context.version + " * " + context.noticeLine +
         " * \r\n\r\n@PAUSE@\r\n";
}

std::string bulletinHeader() {
  TextLines header;
  writeBulletinHeader(header);
  return header.text();
}

// The header and the first entry count as 13 lines, every later entry as 3;
// past 21 a pause prompt follows.
void layOutBulletinEntry(TextLines& out, std::string_view entry, bool& begun, int& pageLines) {
  if (!begun) {
    writeBulletinHeader(out);
    out.write(entry);
    begun = true;
    pageLines = 13;
    return;
  }
  out.write(entry);
  pageLines += 3;
  if (pageLines > 21) {
    out.writeLine(kPausePrompt);
    pageLines = 0;
  }
}

void announceTicket(const RunContext& context, const std::string& BULL, const Ticket& ticket,
                    const std::string& sizeNote, bool firstOfRun, const ResolvedArea& area,
                    AnnounceState& state) {
  if (area.passthrough) {
    writePassLine(context, ticket, firstOfRun);
    return;
  }
  appendMessageEntry(context, ticket, sizeNote, firstOfRun, area, state);
  if (BULL.empty()) return;
  addBulletinEntry(BULL, ticket, sizeNote, area, state);
}

void resumeAnnouncements(const RunContext& context, const std::string& BULL, AnnounceState& state) {
  const std::string entriesPath = workFilePath(context, kEntriesMessage);
  state.earlierEntries = existingLength(entriesPath) > 0;
  if (BULL.empty() || !state.earlierEntries) return;
  const std::int64_t length = existingLength(BULL);
  if (length <= 0) return;
  state.begun = true;
  const std::string closing = bulletinClosingBlock(context);
  File bulletin = File::open(BULL, FileMode::binary);
  const bool closed = bulletin.readBytes(static_cast<std::size_t>(length)).ends_with(closing);
  bulletin.close();
  if (closed) cutBackTo(BULL, length - static_cast<std::int64_t>(closing.size()));
  File entries = File::open(entriesPath, FileMode::input);
  for (bool first = true; !entries.atEnd();) {
    if (!entries.readLine().starts_with(" Area: ")) continue;
    state.pageLines = first ? 13 : state.pageLines + 3;
    if (state.pageLines > 21) state.pageLines = 0;
    first = false;
  }
  entries.close();
}

void closeBulletin(const RunContext& context, const std::string& BULL, AnnounceState& state) {
  state.messageText.close();
  if (BULL.empty()) return;
  if (!state.bulletin.isOpen()) state.bulletin = File::open(BULL, FileMode::append);
  state.bulletin.writeText(bulletinClosingBlock(context));
  state.bulletin.close();
}

}  // namespace qv
