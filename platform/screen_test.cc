#include "platform/screen.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/dos_fs.h"
#include "platform/host_calls.h"
#include "platform/setup.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using ScreenTest = testing::PlatformTest;

TEST_F(ScreenTest, DisplayGetsTheAnsiSequencesAndTheBytes) {
  clearScreen();
  writeScreen("Quorvane \x84");
  screenNewLine();
  soundBell();
  EXPECT_EQ(
      "\x1b[2J\x1b[H"
      "Quorvane \x84\r\n\x07",
      tree_.read("display"));
}

TEST_F(ScreenTest, PaletteColoursMapToAnsiColours) {
  struct Case {
    int foreground, background;
    const char* sequence;
  };
  const Case kCases[] = {
      {7, 0, "\x1b[37;40m"},     // light grey on black
      {1, 4, "\x1b[34;41m"},     // blue on red: the palette and ANSI swap them
      {3, 6, "\x1b[36;43m"},     // cyan on brown
      {14, 1, "\x1b[93;44m"},    // yellow, the bright brown
      {15, 12, "\x1b[97;101m"},  // white on light red
      {8, 9, "\x1b[90;104m"},    // dark grey on light blue
      {31, 0, "\x1b[97;40m"},    // blinking white: the blink is dropped
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.foreground << " on " << c.background);
    startPlatform(testing::testSetup(tree_));
    tree_.write("display", "");
    setScreenColours(c.foreground, c.background);
    EXPECT_EQ(c.sequence, tree_.read("display"));
  }
}

TEST_F(ScreenTest, DisplayThatCannotBeOpenedIsSkipped) {
  {
    host::ScopedHostFault fault(host::Call::open, 1, EACCES);
    writeScreen("lost");
    EXPECT_EQ(1, fault.hits());
  }
  writeScreen("kept");
  writeScreen(" and more");  // appended: each write opens the display anew
  EXPECT_EQ("kept and more", tree_.read("display"));

  PlatformSetup setup = testing::testSetup(tree_);
  setup.displayPath = tree_.path("no-such-directory/display");
  startPlatform(setup);
  writeScreen("lost too");
  EXPECT_FALSE(tree_.exists("no-such-directory"));
}

// A display named from the directory the program started in stays that one
// file wherever the program's current directory goes.
TEST_F(ScreenTest, DisplayNamedFromTheStartDirectoryStaysThere) {
  tree_.makeDirectory("c/SUB");
  std::filesystem::current_path(tree_.path("c"));
  ::setenv("QUORVANE_DRIVE_C", tree_.path("c").c_str(), 1);
  ::setenv("QUORVANE_DISPLAY", "display", 1);
  const PlatformSetup setup = setupFromEnvironment();
  ::unsetenv("QUORVANE_DRIVE_C");
  ::unsetenv("QUORVANE_DISPLAY");
  startPlatform(setup);
  writeScreen("one ");
  changeDirectory("SUB");
  writeScreen("two");
  EXPECT_EQ("one two", tree_.read("c/display"));
  EXPECT_FALSE(tree_.exists("c/SUB/display"));
}

}  // namespace
}  // namespace qv
