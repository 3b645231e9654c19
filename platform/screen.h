// The display: the controlling terminal, or the file named for tests; never
// the standard output. Without a terminal the display is skipped.
#pragma once

#include <string_view>

namespace qv {

void clearScreen();
/// Colour numbers of the 16-colour text palette (7 on 0: light grey on black).
void setScreenColours(int foreground, int background);
void writeScreen(std::string_view text);
void screenNewLine();
/// The BEL byte on the display (the beep's sound).
void soundBell();

}  // namespace qv
