#include "placement/moves.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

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

// A link, or a second name of another file, that stands where a received
// file was is never placed: it stays, and the error log says so.
TEST_F(MoveTest, OnlyAPlainFileIsPlaced) {
  tree_.write("outside/SECRET", "secret");
  std::filesystem::create_symlink(tree_.path("outside/SECRET"), tree_.path("c/IN/LINK.ZIP"));
  std::filesystem::create_hard_link(tree_.path("outside/SECRET"), tree_.path("c/IN/HARD.ZIP"));
  for (const char* directory : {"C:\\FILES\\", "D:\\FILES\\"}) {
    EXPECT_FALSE(moveIntoDirectory(context_, "LINK.ZIP", directory));
    EXPECT_FALSE(moveIntoDirectory(context_, "HARD.ZIP", directory));
  }
  EXPECT_EQ((Files{"c/IN/HARD.ZIP", "c/IN/LINK.ZIP", "c/QUORVANE.ERR"}), tree_.files("c"));
  EXPECT_TRUE(std::filesystem::is_symlink(tree_.path("c/IN/LINK.ZIP")));
  EXPECT_EQ(Files{}, tree_.files("d"));
  EXPECT_NE(std::string::npos,
            tree_.read("c/QUORVANE.ERR")
                .find("File LINK.ZIP left in C:\\IN: it is no longer a plain file"));
}

TEST_F(MoveTest, SameDriveMovesByRenameWithoutWriting) {
  tree_.write("c/IN/FOO.ZIP", binaryBytes(70000));
  host::ScopedHostFault noWrites(host::Call::write, 1, ENOSPC);
  moveIntoDirectory(context_, "FOO.ZIP", "C:\\FILES\\");
  EXPECT_EQ(0, noWrites.hits());
  EXPECT_EQ(binaryBytes(70000), tree_.read("c/FILES/FOO.ZIP"));
}

struct stat statusOf(const std::string& hostPath) {
  struct stat info {};
  EXPECT_EQ(0, ::stat(hostPath.c_str(), &info)) << hostPath;
  return info;
}

// A received file dated well before the run, to the nanosecond.
void dateInThePast(const std::string& hostPath) {
  const struct timespec times[2] = {{1500000000, 123456789}, {1600000000, 987654321}};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, hostPath.c_str(), times, 0));
}

void expectDatedInThePast(const std::string& hostPath) {
  const struct stat info = statusOf(hostPath);
  EXPECT_EQ(1600000000, info.st_mtim.tv_sec);
  EXPECT_EQ(987654321, info.st_mtim.tv_nsec);
}

TEST_F(MoveTest, OtherDriveOnOneHostFileSystemMovesByRename) {
  tree_.write("c/IN/FOO.ZIP", binaryBytes(70000));
  tree_.write("d/FILES/FOO.ZIP", "older");
  dateInThePast(tree_.path("c/IN/FOO.ZIP"));
  const ino_t inode = statusOf(tree_.path("c/IN/FOO.ZIP")).st_ino;
  moveIntoDirectory(context_, "FOO.ZIP", "D:\\FILES\\");
  EXPECT_EQ(inode, statusOf(tree_.path("d/FILES/FOO.ZIP")).st_ino);
  EXPECT_EQ(binaryBytes(70000), tree_.read("d/FILES/FOO.ZIP"));
  expectDatedInThePast(tree_.path("d/FILES/FOO.ZIP"));
  EXPECT_EQ(Files{}, tree_.files("c"));
  EXPECT_EQ(0, host::callCount(host::Call::copyFileRange));
}

// The host answers EXDEV to the first rename, as between two file systems:
// the move copies, by whichever way the kernel allows, keeps the received
// file's times, and replaces an older and longer target exactly.
TEST_F(MoveTest, CopyKeepsBytesAndTimesWhicheverWayTheKernelAllows) {
  struct Case {
    int copyFileRangeErrno;  // 0: the kernel copy works
    int sendfileErrno;
    host::Call way;
  };
  const Case cases[] = {
      {0, 0, host::Call::copyFileRange},      {EXDEV, 0, host::Call::sendfile},
      {ENOSYS, 0, host::Call::sendfile},      {EINVAL, 0, host::Call::sendfile},
      {EOPNOTSUPP, EINVAL, host::Call::read}, {EXDEV, ENOSYS, host::Call::read},
  };
  // More than the largest piece held in memory, and not a multiple of it.
  const std::string bytes = binaryBytes(kCopyBufferSize * 2 + 12345);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "copy_file_range " << c.copyFileRangeErrno << ", sendfile " << c.sendfileErrno);
    tree_.write("c/IN/BIG.DAT", bytes);
    dateInThePast(tree_.path("c/IN/BIG.DAT"));
    tree_.write("d/FILES/BIG.DAT", bytes + "older and longer");
    host::injectFault(host::Call::rename, 1, EXDEV, false);
    if (c.copyFileRangeErrno)
      host::injectFault(host::Call::copyFileRange, 1, c.copyFileRangeErrno, true);
    if (c.sendfileErrno) host::injectFault(host::Call::sendfile, 1, c.sendfileErrno, true);
    host::resetCallCounts();
    moveIntoDirectory(context_, "BIG.DAT", "D:\\FILES\\");
    EXPECT_EQ(1, host::faultHits(host::Call::rename));
    host::clearFaults();
    EXPECT_GT(host::callCount(c.way), 0);
    EXPECT_EQ(Files{}, tree_.files("c"));
    EXPECT_EQ(Files{"d/FILES/BIG.DAT"}, tree_.files("d"));
    EXPECT_TRUE(bytes == tree_.read("d/FILES/BIG.DAT"));
    expectDatedInThePast(tree_.path("d/FILES/BIG.DAT"));
  }
}

// A copy that fails part way (a full disk), by the kernel or through memory,
// leaves the source whole; the copy's work file never bears the name, and
// the next move finishes.
TEST_F(MoveTest, CopyCutShortLeavesTheSourceWhole) {
  const std::string bytes = binaryBytes(kCopyBufferSize + 1);
  tree_.write("c/IN/BIG.DAT", bytes);
  for (host::Call way : {host::Call::copyFileRange, host::Call::write}) {
    SCOPED_TRACE(static_cast<int>(way));
    host::injectFault(host::Call::rename, 1, EXDEV, false);
    if (way == host::Call::write) {
      host::injectFault(host::Call::copyFileRange, 1, ENOSYS, true);
      host::injectFault(host::Call::sendfile, 1, ENOSYS, true);
    }
    // The note is the first write; the second is the first piece.
    host::injectFault(way, way == host::Call::write ? 2 : 1, ENOSPC, true);
    EXPECT_DOS_ERROR(moveIntoDirectory(context_, "BIG.DAT", "D:\\FILES\\"), 61);
    EXPECT_EQ(1, host::faultHits(way));
    host::clearFaults();
    EXPECT_TRUE(bytes == tree_.read("c/IN/BIG.DAT"));
    EXPECT_EQ(Files{"d/FILES/QUORVANE.CPY"}, tree_.files("d"));
    EXPECT_TRUE(tree_.exists("c/QUORVANE.MOV"));
  }
  host::injectFault(host::Call::rename, 1, EXDEV, false);
  moveIntoDirectory(context_, "BIG.DAT", "D:\\FILES\\");
  EXPECT_EQ(Files{"d/FILES/BIG.DAT"}, tree_.files("d"));
  EXPECT_TRUE(bytes == tree_.read("d/FILES/BIG.DAT"));
}

// Between two file systems the older target stays until the copy is whole,
// and is then replaced exactly; the placed file keeps the received one's times.
TEST(MoveAcrossFileSystemsTest, CopiesOntoTheOtherFileSystem) {
  testing::ScopedTempTree tree(testing::DriveD::onOtherFileSystem);
  if (!tree.driveDOnOtherFileSystem()) GTEST_SKIP() << "no second host file system here";
  tree.makeDirectory("c/IN");
  tree.makeDirectory("d/FILES");
  startPlatform(testing::testSetup(tree));
  const RunContext context = recordRunContext();
  changeDirectory("C:\\IN");
  const std::string bytes = binaryBytes(70000);
  tree.write("c/IN/FOO.ZIP", bytes);
  dateInThePast(tree.path("c/IN/FOO.ZIP"));
  tree.write("d/FILES/FOO.ZIP", bytes + "older and longer");
  {
    host::ScopedHostFault fullDisk(host::Call::copyFileRange, 1, ENOSPC);
    EXPECT_DOS_ERROR(moveIntoDirectory(context, "FOO.ZIP", "D:\\FILES\\"), 61);
  }
  EXPECT_TRUE(bytes + "older and longer" == tree.read("d/FILES/FOO.ZIP"));
  moveIntoDirectory(context, "FOO.ZIP", "D:\\FILES\\");
  EXPECT_EQ(Files{}, tree.files("c/IN"));
  EXPECT_EQ(Files{"d/FILES/FOO.ZIP"}, tree.files("d"));
  EXPECT_TRUE(bytes == tree.read("d/FILES/FOO.ZIP"));
  expectDatedInThePast(tree.path("d/FILES/FOO.ZIP"));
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
