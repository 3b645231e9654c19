#include "tic/announce.h"

#include "core/work_files.h"
#include "platform/primitives.h"

namespace qv {
namespace {

void writePassLine(const Ticket& ticket, bool firstOfRun) {
  File work = File::open(kPassthroughMessage, firstOfRun ? FileMode::output : FileMode::append);
  work.writeLine("Passthrough file ;" + ticket.file + " received in area " + ticket.area);
  work.close();
}

void appendMessageEntry(const Ticket& ticket, const std::string& sizeNote, bool firstOfRun,
                        const ResolvedArea& area) {
  File work = File::open(kEntriesMessage, FileMode::append);
  if (!firstOfRun) work.writeLine("");
  work.writeLine(" Area: " + ticket.area + " [" + area.displayDescription + "]");
  work.writeLine(" File: " + ticket.file + sizeNote);
  work.writeLine(" Desc: " + ticket.desc);
  work.close();
}

// The product word in a box of code-page-437 double rules, 12 columns wide
// from column 40, under the BBS's colour codes.
void writeBulletinHeader(File& bulletin) {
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
// the "Size" head in column 60.
void writeBulletinEntry(File& bulletin, const Ticket& ticket, const std::string& sizeNote,
                        const ResolvedArea& area) {
  bulletin.writeText("@0E@" + area.displayDescription);
  bulletin.tabTo(39);
  bulletin.writeText(ticket.file);
  bulletin.tabTo(59);
  bulletin.writeLine(sizeNote);
  bulletin.writeLine("@0B@     " + ticket.desc + "@0E@");
  bulletin.writeText("@0A@");
  bulletin.tabTo(29);
  bulletin.writeLine(std::string(30, '-'));
}

// The header and the first entry count as 13 lines, every later entry as 3;
// past 21 a pause prompt follows.
void addBulletinEntry(const std::string& BULL, const Ticket& ticket, const std::string& sizeNote,
                      const ResolvedArea& area, BulletinState& state) {
  if (!state.begun) {
    File bulletin = File::open(BULL, FileMode::output);
    writeBulletinHeader(bulletin);
    writeBulletinEntry(bulletin, ticket, sizeNote, area);
    bulletin.close();
    state.begun = true;
    state.pageLines = 13;
    return;
  }
  File bulletin = File::open(BULL, FileMode::append);
  writeBulletinEntry(bulletin, ticket, sizeNote, area);
  state.pageLines += 3;
  if (state.pageLines > 21) {
    bulletin.writeLine("@PAUSE@");
    state.pageLines = 0;
  }
  bulletin.close();
}

}  // namespace

void announceTicket(const std::string& BULL, const Ticket& ticket, const std::string& sizeNote,
                    bool firstOfRun, const ResolvedArea& area, BulletinState& bulletin) {
  if (area.entry.isPassthrough()) {
    writePassLine(ticket, firstOfRun);
    return;
  }
  appendMessageEntry(ticket, sizeNote, firstOfRun, area);
  if (BULL.empty()) return;
  addBulletinEntry(BULL, ticket, sizeNote, area, bulletin);
}

void closeBulletin(const RunContext& context, const std::string& BULL) {
  if (BULL.empty()) return;
  File bulletin = File::open(BULL, FileMode::append);
  bulletin.writeLine("@0B@ * " + context.productName + " v" + context.version + " * " +
                     context.noticeLine + " * ");
  bulletin.writeLine("");
  bulletin.writeLine("@PAUSE@");
  bulletin.close();
}

}  // namespace qv
