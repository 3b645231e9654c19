#include "reply/announcement.h"

#include <cstdint>
#include <string>

#include "core/file_numbers.h"
#include "platform/primitives.h"

namespace qv {
namespace {

constexpr char kQwkLineEnd = '\xE3';

// The announcement as text lines: the header, the entries of TEMP.MSG as
// they stand, the closer and the tagline.
void writeAnnouncementLines(const RunContext& context, const Settings& settings) {
  openFile("TEST.MSG", FileMode::output, kReplyTargetFile);
  writeLine(kReplyTargetFile, " " + trimRight(settings.HEADER));
  writeLine(kReplyTargetFile, "");
  openFile("TEMP.MSG", FileMode::input, kReplySourceFile);
  while (!endOfFile(kReplySourceFile)) writeLine(kReplyTargetFile, readLine(kReplySourceFile));
  closeFile(kReplySourceFile);
  writeLine(kReplyTargetFile, "");
  writeLine(kReplyTargetFile, " " + trimRight(settings.CLOSER));
  writeLine(kReplyTargetFile, "");
  writeLine(kReplyTargetFile,
            " * Quorvane " + context.version + " * " + trimRight(settings.TAGLINE));
  closeFile(kReplyTargetFile);
}

// Every line ended by the QWK terminator, then spaces up to a whole block.
// The length is taken in 64 bits: a run with many entries makes texts far
// beyond 32,767 bytes.
void writeReplyText() {
  openFile("REPLY.MSG", FileMode::output, kReplyTargetFile);
  openFile("TEST.MSG", FileMode::input, kReplySourceFile);
  while (!endOfFile(kReplySourceFile))
    writeText(kReplyTargetFile, readLine(kReplySourceFile) + kQwkLineEnd);
  closeFile(kReplySourceFile);
  const std::int64_t partial = fileLength(kReplyTargetFile) % kQwkBlockSize;
  if (partial != 0) writeSpaces(kReplyTargetFile, kQwkBlockSize - partial);
  closeFile(kReplyTargetFile);
}

}  // namespace

void composeAnnouncement(const RunContext& context, const Settings& settings) {
  if (settings.BBSID.empty()) return;
  if (!hasContentElseDelete("TEMP.MSG", kPresenceFile)) return;
  writeAnnouncementLines(context, settings);
  writeReplyText();
  deleteMatching("TEMP.MSG");
  deleteMatching("TEST.MSG");
}

}  // namespace qv
