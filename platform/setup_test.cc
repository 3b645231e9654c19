/*
 * Checks how startPlatform turns a host start directory into a current drive and DOS directory.
 * Each case edits a PlatformSetup, installs it over the one before and reads the result through
 * currentDirectory, or expects HostSetupError.
 */
#include "platform/setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/dos_fs.h"
#include "platform/text.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

class SetupTest : public testing::PlatformTest {};

TEST_F(SetupTest, StartDirectoryIsOnTheDriveWithTheLongestRoot) {
  tree_.makeDirectory("c/sub/x");
  tree_.makeDirectory("c/other");
  PlatformSetup setup = testSetup(tree_);
  setup.driveRoots['D' - 'A'] = tree_.path("c/sub");  // D: lies inside C:
  struct StartCase {
    const char* startRelative;
    const char* startDirectory;
  };
  // The last start is normalized before roots are compared: c/sub/x/../../other becomes c/other.
  // Compared as spelled, it would match the longer root c/sub and land on D:.
  const StartCase cases[] = {
      {"c/sub/x", "D:\\X"},
      {"c/sub", "D:\\"},
      {"c/other", "C:\\OTHER"},
      {"c", "C:\\"},
      {"c/sub/x/../../other", "C:\\OTHER"},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.startRelative);
    setup.startHostDirectory = tree_.path(c.startRelative);
    startPlatform(setup);
    EXPECT_EQ(c.startDirectory, currentDirectory());
  }
  // The other drive starts at its root.
  setup.startHostDirectory = tree_.path("c/sub/x");
  // C: also contains this start and is matched first, as SUB\X, so its directory must be cleared
  // once D: wins.
  startPlatform(setup);
  changeDrive("C");
  EXPECT_EQ("C:\\", currentDirectory());
}

TEST_F(SetupTest, StartUnderNoDriveOrAMissingRootIsAHostSetupError) {
  tree_.makeDirectory("elsewhere");
  tree_.makeDirectory("cx");  // shares a prefix with c, but lies outside it
  PlatformSetup setup = testSetup(tree_);
  for (const char* start : {"elsewhere", "cx", "missing"}) {
    SCOPED_TRACE(start);
    setup.startHostDirectory = tree_.path(start);
    EXPECT_THROW(startPlatform(setup), HostSetupError);
  }
  // The start left by the loop would throw by itself; a fresh setup leaves the missing root as the
  // cause.
  setup = testSetup(tree_);
  setup.driveRoots['E' - 'A'] = tree_.path("no-such-root");
  EXPECT_THROW(startPlatform(setup), HostSetupError);
}

TEST_F(SetupTest, HostRootAsDriveC) {
  PlatformSetup setup = testSetup(tree_);
  setup.driveRoots = {};
  setup.driveRoots['C' - 'A'] = "/";
  setup.startHostDirectory = "/";
  startPlatform(setup);
  EXPECT_EQ("C:\\", currentDirectory());
  // Below "/" no further slash follows the root, so /a/b must still give C:\A\B.
  setup.startHostDirectory = tree_.path("c");
  startPlatform(setup);
  std::string expected = "C:" + std::filesystem::canonical(tree_.path("c")).string();
  std::replace(expected.begin(), expected.end(), '/', '\\');
  EXPECT_EQ(upperCaseAscii(expected), currentDirectory());
}

}  // namespace
}  // namespace qv
