#include "tic/announce.h"

#include "board/passthrough.h"
#include "core/file_numbers.h"
#include "platform/primitives.h"

namespace qv {
namespace {

void writePassLine(const Ticket& ticket, bool firstOfRun) {
  openFile("PASS.MSG", firstOfRun ? FileMode::output : FileMode::append, kMessageWorkFile);
  writeLine(kMessageWorkFile,
            "Passthrough file ;" + ticket.file + " received in area " + ticket.area);
  closeFile(kMessageWorkFile);
}

void appendMessageEntry(const Ticket& ticket, const std::string& sizeNote, bool firstOfRun,
                        const ResolvedArea& area) {
  openFile("TEMP.MSG", FileMode::append, kMessageWorkFile);
  if (!firstOfRun) writeLine(kMessageWorkFile, "");
  writeLine(kMessageWorkFile, " Area: " + ticket.area + " [" + area.displayDescription + "]");
  writeLine(kMessageWorkFile, " File: " + ticket.file + sizeNote);
  writeLine(kMessageWorkFile, " Desc: " + ticket.desc);
  closeFile(kMessageWorkFile);
}

// The product word in a box of code-page-437 double rules, 12 columns wide
// from column 40, under the BBS's colour codes.
void writeBulletinHeader() {
  const std::string indent(35, ' ');
  writeLine(kBulletinFile, "@CLS@");
  writeLine(kBulletinFile, indent + "@1F@\xD5" + std::string(10, '\xCD') + "\xB8@0B@");
  writeLine(kBulletinFile, indent + "@1F@\xB3 QUORVANE \xB3@0B@");
  writeLine(kBulletinFile, indent + "@1F@\xD4" + std::string(10, '\xCD') + "\xBE@0B@");
  writeLine(kBulletinFile, "");
  writeLine(kBulletinFile, "@0B@@BBS@@0E@ has received the following new files:");
  writeLine(kBulletinFile, "");
  writeLine(kBulletinFile,
            "@0F@File Area" + std::string(25, ' ') + "File" + std::string(17, ' ') + "Size");
  writeLine(kBulletinFile, "@0A@" + std::string(79, '-'));
}

// Columns count the @-codes as written; sizeNote's parenthesis lands under
// the "Size" head in column 60.
void writeBulletinEntry(const Ticket& ticket, const std::string& sizeNote,
                        const ResolvedArea& area) {
  writeText(kBulletinFile, "@0E@" + area.displayDescription);
  tabTo(kBulletinFile, 39);
  writeText(kBulletinFile, ticket.file);
  tabTo(kBulletinFile, 59);
  writeLine(kBulletinFile, sizeNote);
  writeLine(kBulletinFile, "@0B@     " + ticket.desc + "@0E@");
  writeText(kBulletinFile, "@0A@");
  tabTo(kBulletinFile, 29);
  writeLine(kBulletinFile, std::string(30, '-'));
}

// The header and the first entry count as 13 lines, every later entry as 3;
// past 21 a pause prompt follows.
void addBulletinEntry(const std::string& BULL, const Ticket& ticket, const std::string& sizeNote,
                      const ResolvedArea& area, BulletinState& bulletin) {
  if (!bulletin.begun) {
    openFile(BULL, FileMode::output, kBulletinFile);
    writeBulletinHeader();
    writeBulletinEntry(ticket, sizeNote, area);
    closeFile(kBulletinFile);
    bulletin.begun = true;
    bulletin.pageLines = 13;
    return;
  }
  openFile(BULL, FileMode::append, kBulletinFile);
  writeBulletinEntry(ticket, sizeNote, area);
  bulletin.pageLines += 3;
  if (bulletin.pageLines > 21) {
    writeLine(kBulletinFile, "@PAUSE@");
    bulletin.pageLines = 0;
  }
  closeFile(kBulletinFile);
}

}  // namespace

void announceTicket(const std::string& BULL, const Ticket& ticket, const std::string& sizeNote,
                    bool firstOfRun, const ResolvedArea& area, BulletinState& bulletin) {
  if (isPassthrough(area.entry)) {
    writePassLine(ticket, firstOfRun);
    return;
  }
  appendMessageEntry(ticket, sizeNote, firstOfRun, area);
  if (BULL.empty()) return;
  addBulletinEntry(BULL, ticket, sizeNote, area, bulletin);
}

void closeBulletin(const RunContext& context, const std::string& BULL) {
  if (BULL.empty()) return;
  openFile(BULL, FileMode::append, kBulletinFile);
  writeLine(kBulletinFile, "@0B@ * " + context.productName + " v" + context.version + " * " +
                               context.noticeLine + " * ");
  writeLine(kBulletinFile, "");
  writeLine(kBulletinFile, "@PAUSE@");
  closeFile(kBulletinFile);
}

}  // namespace qv
