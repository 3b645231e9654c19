#include "reply/qwk_reply.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "core/work_directory.h"
#include "core/work_files.h"
#include "placement/copy_pieces.h"
#include "platform/primitives.h"
#include "reply/qwk_block.h"

namespace qv {
namespace {

constexpr std::size_t kBlockCountWidth = 6;
constexpr char kMessageActive = '\xE1';

// A header field: the text, then spaces up to the width. Validation keeps
// every setting within its field; a longer text is cut so that the header
// stays one block.
std::string field(std::string_view text, std::size_t width) {
  std::string bytes(text.substr(0, width));
  bytes.resize(width, ' ');
  return bytes;
}

// Header and text blocks, not the BBS-ID block. Counted in 64 bits so that
// long announcements get their true count, up to what six digits hold.
std::string blockCountText(std::int64_t textLength) {
  std::string digits = std::to_string(1 + textLength / kQwkBlockSize);
  if (digits.size() > kBlockCountWidth)
    raise(kStringTooLong, Where::current(), Doing::writingReplyMessage,
          "a text of " + std::to_string(textLength) + " bytes, more blocks than six digits count");
  return digits;
}

// Block 0, the BBS-ID block, and block 1, the message header.
std::string leadingBlocks(const Settings& settings, std::int64_t textLength) {
  const std::string date = dateText();  // MM-DD-YYYY
  const std::string time = timeText();  // HH:MM:SS
  std::string bytes = field(upperCase(settings.BBSID), kQwkBlockSize);
  bytes += ' ';                                                  // 0: status
  bytes += field(settings.CONF, 7);                              // 1: conference (message number)
  bytes += date.substr(0, 6) + date.substr(8, 2);                // 8: MM-DD-YY
  bytes += time.substr(0, 5);                                    // 16: HH:MM
  bytes += field(settings.REPLY, 25);                            // 21: to
  bytes += field(settings.UPLOADER, 25);                         // 46: from
  bytes += field(settings.SUBJECT, 25);                          // 71: subject
  bytes += field("", 12);                                        // 96: password
  bytes += field("", 8);                                         // 108: reference
  bytes += field(blockCountText(textLength), kBlockCountWidth);  // 116: blocks
  bytes += kMessageActive;                                       // 122: active
  bytes += "  ";                                                 // 123: conference word
  bytes += "  ";                                                 // 125: logical number
  bytes += ' ';                                                  // 127: network tag
  return bytes;
}

}  // namespace

void writeQwkReply(const RunContext& context, const Settings& settings) {
  if (settings.BBSID.empty()) return;
  const ScopedDirectory work(workDirectory(context));
  if (!hasContentElseDelete(kAnnouncementText)) return;
  const std::string messageFile = messageFileName(replyBaseName(settings));
  std::string textFile = kAnnouncementText;
  // With the BBS ID "REPLY" the message file takes the text's own name, so
  // the text steps aside first.
  if (upperCaseAscii(messageFile) == textFile) {
    textFile = kAnnouncementLines;
    deleteWhetherPresent(textFile);
    renameFile(kAnnouncementText, textFile);
  }
  File source = File::open(textFile, FileMode::binary);
  const std::int64_t textLength = source.length();
  const std::string leading = leadingBlocks(settings, textLength);
  deleteWhetherPresent(messageFile);
  File target = File::open(messageFile, FileMode::binary);
  target.writeBytes(leading);
  // The text is one line to a line reader (it holds no CR), so it is copied
  // by its bytes.
  copyInPieces(source, target, textLength);
  target.close();
  source.close();
  deleteMatching(textFile);
}

}  // namespace qv
