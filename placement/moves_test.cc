#include "placement/moves.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host_calls.h"
#include "platform/primitives.h"
#include "platform/setup.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using Files = std::vector<std::string>;
using testing::binaryBytes;

class MoveTest : public testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    tree_.makeDirectory("c/IN");
    tree_.makeDirectory("c/FILES");
    tree_.makeDirectory("d/FILES");
    context_ = recordRunContext();  // the start directory C:\, where the move note lies
    changeDirectory("C:\\IN");
  }
  RunContext context_;
};

TEST_F(MoveTest, SameDriveReplacesAnOlderFile) {
  tree_.write("c/IN/FOO.ZIP", "new");
  tree_.write("c/FILES/FOO.ZIP", "older and longer");
  // Trailing blanks are no part of the name; a lower-case drive letter names
  // the current drive.
  moveIntoDirectory(context_, "FOO.ZIP   ", "c:\\FILES\\");
  EXPECT_EQ((Files{"c/FILES/FOO.ZIP"}), tree_.files("c"));
  EXPECT_EQ("new", tree_.read("c/FILES/FOO.ZIP"));
}

TEST_F(MoveTest, SameDriveMovesByRenameWithoutWriting) {
  tree_.write("c/IN/FOO.ZIP", binaryBytes(70000));
  host::ScopedHostFault noWrites(host::Call::write, 1, ENOSPC);
  moveIntoDirectory(context_, "FOO.ZIP", "C:\\FILES\\");
  EXPECT_EQ(0, noWrites.hits());
  EXPECT_EQ(binaryBytes(70000), tree_.read("c/FILES/FOO.ZIP"));
}

TEST_F(MoveTest, OtherDriveReplacesAnOlderLongerFileExactly) {
  tree_.write("c/IN/FOO.ZIP", "short");
  tree_.write("d/FILES/FOO.ZIP", std::string(40000, 'x'));
  moveIntoDirectory(context_, "FOO.ZIP ", "D:\\FILES\\");
  EXPECT_EQ(Files{}, tree_.files("c/IN"));
  EXPECT_EQ("short", tree_.read("d/FILES/FOO.ZIP"));
}

// The copy writes one piece of at most 32,000 bytes per host write, after
// the one write of its note: a fault on the write after the last piece never
// strikes, one on the last piece leaves the pieces before it in the copy's
// work file, the target as it was and the source whole.
TEST_F(MoveTest, OtherDriveCopiesInPiecesOf32000) {
  struct Case {
    std::size_t size;
    int pieces;
  };
  for (const Case& c : {Case{32000, 1}, Case{32001, 2}, Case{64000, 2}}) {
    SCOPED_TRACE(c.size);
    const std::string bytes = binaryBytes(c.size);
    tree_.write("c/IN/BIG.DAT", bytes);
    // The case before left its BIG.DAT there; it stays until the copy is whole.
    const bool older = tree_.exists("d/FILES/BIG.DAT");
    const std::string olderBytes = older ? tree_.read("d/FILES/BIG.DAT") : "";
    {
      host::ScopedHostFault lastPieceFails(host::Call::write, 1 + c.pieces, ENOSPC);
      EXPECT_DOS_ERROR(moveIntoDirectory(context_, "BIG.DAT", "D:\\FILES\\"), 61);
      EXPECT_EQ(1, lastPieceFails.hits());
    }
    EXPECT_EQ(bytes, tree_.read("c/IN/BIG.DAT"));
    EXPECT_EQ(32000u * (c.pieces - 1), tree_.read("d/FILES/QUORVANE.CPY").size());
    EXPECT_EQ(older, tree_.exists("d/FILES/BIG.DAT"));
    if (older) {
      EXPECT_EQ(olderBytes, tree_.read("d/FILES/BIG.DAT"));
    }

    host::ScopedHostFault afterLastPiece(host::Call::write, 1 + c.pieces + 1, ENOSPC);
    moveIntoDirectory(context_, "BIG.DAT", "D:\\FILES\\");
    EXPECT_EQ(0, afterLastPiece.hits());
    EXPECT_FALSE(tree_.exists("c/IN/BIG.DAT"));
    EXPECT_EQ(bytes, tree_.read("d/FILES/BIG.DAT"));
  }
}

TEST_F(MoveTest, MissingOrEmptySourcePlacesNothing) {
  moveIntoDirectory(context_, "GONE.ZIP", "D:\\FILES\\");
  tree_.write("c/IN/EMPTY.ZIP", "");
  moveIntoDirectory(context_, "EMPTY.ZIP", "C:\\FILES\\");
  EXPECT_EQ(Files{}, tree_.files("c"));
  EXPECT_EQ(Files{}, tree_.files("d"));
}

TEST_F(MoveTest, FileAlreadyInTheDirectoryStaysWhole) {
  tree_.write("c/IN/FOO.ZIP", "keep me");
  moveIntoDirectory(context_, "FOO.ZIP", "C:\\IN\\");
  moveIntoDirectory(context_, "foo.zip", "c:\\in\\..\\IN\\");
  moveIntoDirectory(context_, "FOO.ZIP", "");
  EXPECT_EQ(Files{"c/IN/FOO.ZIP"}, tree_.files("c"));
  EXPECT_EQ("keep me", tree_.read("c/IN/FOO.ZIP"));
}

TEST_F(MoveTest, OtherDriveSharingTheRootLeavesTheFileInPlace) {
  PlatformSetup setup = testing::testSetup(tree_);
  setup.driveRoots['D' - 'A'] = tree_.path("c");
  startPlatform(setup);
  changeDirectory("C:\\IN");
  tree_.write("c/IN/FOO.ZIP", "keep me");
  moveIntoDirectory(context_, "FOO.ZIP", "D:\\IN\\");
  EXPECT_EQ("keep me", tree_.read("c/IN/FOO.ZIP"));
}

TEST_F(MoveTest, EmptyNameOrMissingDirectoryEndsTheRun) {
  EXPECT_DOS_ERROR(moveIntoDirectory(context_, "   ", "D:\\FILES\\"), 64);
  tree_.write("c/IN/FOO.ZIP", "data");
  EXPECT_DOS_ERROR(moveIntoDirectory(context_, "FOO.ZIP", "D:\\NOWHERE\\"), 76);
  EXPECT_EQ("data", tree_.read("c/IN/FOO.ZIP"));
}

}  // namespace
}  // namespace qv
