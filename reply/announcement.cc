#include "reply/announcement.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "core/work_directory.h"
#include "core/work_files.h"
#include "platform/primitives.h"
#include "reply/qwk_block.h"

namespace qv {
namespace {

constexpr char kQwkLineEnd = '\xE3';

// The lines of a work file gathered into writes of about this size: one
// write per line would cost a host call per line of every entry.
constexpr std::size_t kGatheredWrite = 64 * 1024;

// Copies every line of `source` to `target`, each ended by `lineEnd`.
void copyLines(File& source, File& target, std::string_view lineEnd) {
  std::string gathered;
  gathered.reserve(kGatheredWrite);
  std::string line;
  while (!source.atEnd()) {
    source.readLineInto(line);
    gathered += line;
    gathered += lineEnd;
    if (gathered.size() >= kGatheredWrite) {
      target.writeText(gathered);
      gathered.clear();
    }
  }
  target.writeText(gathered);
}

// The announcement as text lines: the header, the entries of TEMP.MSG as
// they stand, the closer and the tagline.
void writeAnnouncementLines(const RunContext& context, const Settings& settings) {
  File target = File::open(kAnnouncementLines, FileMode::output);
  target.writeLine(" " + trimRight(settings.HEADER));
  target.writeLine("");
  File source = File::open(kEntriesMessage, FileMode::input);
  copyLines(source, target, "\r\n");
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
  copyLines(source, target, std::string_view(&kQwkLineEnd, 1));
  source.close();
  const std::int64_t partial = target.length() % kQwkBlockSize;
  if (partial != 0) target.writeSpaces(kQwkBlockSize - partial);
  target.close();
}

}  // namespace

void composeAnnouncement(const RunContext& context, const Settings& settings) {
  if (settings.BBSID.empty()) return;
  const ScopedDirectory work(workDirectory(context));
  if (!hasContentElseDelete(kEntriesMessage)) return;
  writeAnnouncementLines(context, settings);
  writeReplyText();
  // The entries stay until a batch job has taken the packet: a run that
  // never hands off leaves them for the next one's message, which so holds
  // every file no packet has announced yet.
  deleteMatching(kAnnouncementLines);
}

}  // namespace qv
