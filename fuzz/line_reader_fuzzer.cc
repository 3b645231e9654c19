// The line reader: a file of the fuzz bytes opened in mode input and read with
// readLine until endOfFile, against a plain model of DOS text lines.
#include <string>
#include <vector>

#include "fuzz/fuzz_tree.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

// The reader takes the host file in chunks of this size; a selector byte can
// put the fuzzed bytes across a chunk's end.
constexpr std::size_t kReaderChunk = 64 * 1024;

struct Reading {
  std::vector<std::string> lines;
  int error = 0;
};

// Lines end at CR LF, CR or LF alone, Ctrl-Z ends the text; a line over the
// text limit is error 15.
Reading modelReading(std::string_view text) {
  Reading reading;
  text = text.substr(0, text.find('\x1A'));
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", position);
    const std::string_view line = text.substr(position, end - position);
    if (line.size() > qv::kMaxTextLength) {
      reading.error = qv::kStringTooLong;
      break;
    }
    reading.lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    position = end + 1;
    if (text[end] == '\r' && position < text.size() && text[position] == '\n') ++position;
  }
  return reading;
}

// The fuzzed bytes can only be short, so the first byte chooses what comes
// before the rest: nothing (0-63); a line just short of or past the text
// limit that the rest goes on (64-127); short lines that end just before the
// first chunk's end (128-191); or such lines and then a line near the limit
// across that end (192-255).
std::string fileBytes(std::string_view fuzz) {
  if (fuzz.empty()) return {};
  const auto selector = static_cast<unsigned char>(fuzz[0]);
  const std::size_t offset = selector % 64;
  std::size_t shortLinesLength = 0;
  std::size_t longLineLength = 0;
  switch (selector / 64) {
    case 1:
      longLineLength = qv::kMaxTextLength - offset;
      break;
    case 2:
      shortLinesLength = kReaderChunk - offset;
      break;
    case 3:
      shortLinesLength = kReaderChunk - qv::kMaxTextLength / 2;
      longLineLength = qv::kMaxTextLength - offset;
      break;
  }
  std::string bytes;
  const std::string shortLine = std::string(98, 'x') + "\r\n";
  while (bytes.size() < shortLinesLength) bytes += shortLine;
  bytes.resize(shortLinesLength);
  bytes.append(longLineLength, 'y');
  bytes += fuzz.substr(1);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qv;
  const std::string bytes = fileBytes(fuzzing::bytesOf(data, size));
  fuzzing::startFreshRun({"c/BBS"}, {{"c/BBS/LINES.TXT", bytes}}, "BBS");
  Reading reading;
  fuzzing::runReader([&] {
    try {
      File lines = File::open("LINES.TXT", FileMode::input);
      while (!lines.atEnd()) reading.lines.push_back(lines.readLine());
      lines.close();
    } catch (const DosError& error) {
      reading.error = error.number();
    }
  });
  const Reading expected = modelReading(bytes);
  if (reading.error != expected.error)
    fuzzing::fail("error " + std::to_string(reading.error) + ", expected " +
                  std::to_string(expected.error));
  if (reading.lines != expected.lines)
    fuzzing::fail("lines differ: " + std::to_string(reading.lines.size()) + " read, " +
                  std::to_string(expected.lines.size()) + " expected");
  if (fuzzing::readTreeFile("c/BBS/LINES.TXT") != bytes) fuzzing::fail("the read file changed");
  return 0;
}
