#include "platform/screen.h"

#include <fcntl.h>

#include <string>

#include "platform/host_calls.h"
#include "platform/setup.h"

namespace qv {
namespace {

// The display is opened for each write and closed again, so that the bytes
// are in the display file at once and nothing stays open across a hand-off.
// A display that cannot be opened or written is skipped: it shows, it never
// fails the run.
void writeDisplay(std::string_view bytes) {
  const std::string& displayPath = platformSetup().displayPath;
  int fd = displayPath.empty()
               ? host::open("/dev/tty", O_WRONLY | O_NOCTTY)
               : host::open(displayPath.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0666);
  if (fd < 0) return;
  while (!bytes.empty()) {
    ssize_t put = host::write(fd, bytes.data(), bytes.size());
    if (put <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  host::close(fd);
}

// The palette's colours 0 to 7 (black, blue, green, cyan, red, magenta,
// brown, light grey) as ANSI colour numbers; 8 to 15 are their bright forms.
int ansiColour(int paletteColour) {
  static constexpr int kAnsiOf[] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsiOf[paletteColour & 7];
}

}  // namespace

void clearScreen() {
  writeDisplay("\x1b[2J\x1b[H");
}

void setScreenColours(int foreground, int background) {
  // Only the low four bits name a colour; blinking has no place here.
  foreground &= 15;
  background &= 15;
  int foregroundCode = (foreground < 8 ? 30 : 90) + ansiColour(foreground);
  int backgroundCode = (background < 8 ? 40 : 100) + ansiColour(background);
  writeDisplay("\x1b[" + std::to_string(foregroundCode) + ";" + std::to_string(backgroundCode) +
               "m");
}

void writeScreen(std::string_view text) {
  writeDisplay(text);
}

void screenNewLine() {
  writeDisplay("\r\n");
}

void soundBell() {
  writeDisplay("\x07");
}

}  // namespace qv
