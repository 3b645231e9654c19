#include "reply/announcement.h"

#include <cstdint>
#include <string>

#include "core/work_files.h"
#include "platform/primitives.h"
#include "reply/qwk_block.h"

namespace qv {
namespace {

constexpr char kQwkLineEnd = '\xE3';

// The announcement as text lines: the header, the entries of TEMP.MSG as
// they stand, the closer and the tagline.
void writeAnnouncementLines(const RunContext& context, const Settings& settings) {
  File target = File::open(kAnnouncementLines, FileMode::output);
  target.writeLine(" " + trimRight(settings.HEADER));
  target.writeLine("");
  File source = File::open(kEntriesMessage, FileMode::input);
  while (!source.atEnd()) target.writeLine(source.readLine());
  source.close();
  target.writeLine("");
  target.writeLine(" " + trimRight(settings.CLOSER));
  target.writeLine("");
  target.writeLine(" * " + context.productName + " " + context.version + " * " +
                   trimRight(settings.TAGLINE));
  target.close();
}

// Every line ended by the QWK terminator, then spaces up to a whole block.
// The length is taken in 64 bits: a run with many entries makes texts far
// beyond 32,767 bytes.
void writeReplyText() {
  File target = File::open(kAnnouncementText, FileMode::output);
  File source = File::open(kAnnouncementLines, FileMode::input);
  while (!source.atEnd()) target.writeText(source.readLine() + kQwkLineEnd);
  source.close();
  const std::int64_t partial = target.length() % kQwkBlockSize;
  if (partial != 0) target.writeSpaces(kQwkBlockSize - partial);
  target.close();
}

}  // namespace

void composeAnnouncement(const RunContext& context, const Settings& settings) {
  if (settings.BBSID.empty()) return;
  const ScopedDirectory inbound(settings.INBOUND);
  if (!hasContentElseDelete(kEntriesMessage)) return;
  writeAnnouncementLines(context, settings);
  writeReplyText();
  deleteMatching(kEntriesMessage);
  deleteMatching(kAnnouncementLines);
}

}  // namespace qv
