// Test fixtures: a self-removing host directory tree that serves as drives,
// and the platform started over it with a fixed clock and no waits.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/dos_error.h"
#include "platform/process.h"
#include "platform/setup.h"

namespace qv::testing {

/// Where the tree's "d" lies: beside "c", or on another host file system
/// (a directory under /dev/shm that "d" links to), so that moves between
/// the drives must copy.
enum class DriveD { besideC, onOtherFileSystem };

/// A fresh host directory, removed with everything in it at the end.
class ScopedTempTree {
 public:
  explicit ScopedTempTree(DriveD driveD = DriveD::besideC);
  ~ScopedTempTree();
  ScopedTempTree(const ScopedTempTree&) = delete;
  ScopedTempTree& operator=(const ScopedTempTree&) = delete;

  /// The host path of `relative` ("c/BBS/QUORVANE.CFG") inside the tree.
  std::string path(std::string_view relative = {}) const;
  /// Writes the bytes, making the directories on the way.
  void write(std::string_view relative, std::string_view bytes) const;
  void makeDirectory(std::string_view relative) const;
  /// A shell script at `relative` that its owner may run: "#!/bin/sh" and
  /// `body`; a stand-in for a host program.
  void writeScript(std::string_view relative, std::string_view body) const;
  std::string read(std::string_view relative) const;
  bool exists(std::string_view relative) const;
  /// Every regular file under `relative`, as sorted relative paths.
  std::vector<std::string> files(std::string_view relative = {}) const;
  /// False when DriveD::onOtherFileSystem was asked for and the machine has
  /// no other file system to give (then "d" lies beside "c").
  bool driveDOnOtherFileSystem() const { return !otherRoot_.empty(); }

 private:
  std::string root_;
  std::string otherRoot_;
};

/// `n` bytes of every value, CR, LF, Ctrl-Z and NUL included.
std::string binaryBytes(std::size_t n);

/// The clock every test run sees: 12-22-2026 10:30:45.
inline constexpr const char* kTestClock = "2026-12-22 10:30:45.00";

/// A setup over the tree: C: is tree/c, D: is tree/d (both made), the start
/// directory tree/c/<startRelative>, the fixed clock, no waits, the display
/// into tree/display.
PlatformSetup testSetup(const ScopedTempTree& tree, std::string_view startRelative = {});

/// A temporary tree with the platform started over it, for layer tests.
class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  /// Starts the platform anew with the start directory tree/c/<startRelative>.
  void restartIn(std::string_view startRelative);
  ScopedTempTree tree_;
};

/// Runs a step that may end the run: the exit status it ended with, or -1
/// when it returned.
template <typename Step>
int endStatusOf(Step step) {
  try {
    step();
  } catch (const RunEnded& end) {
    return end.exitStatus;
  }
  return -1;
}

/// The text of a DosError's number, for assertion messages.
std::string describeError(int number);

}  // namespace qv::testing

/// Expects `statement` to raise the DOS error `number`.
#define EXPECT_DOS_ERROR(statement, expectedNumber)         \
  do {                                                      \
    int qv_raised_ = 0;                                     \
    try {                                                   \
      statement;                                            \
    } catch (const ::qv::DosError& qv_error_) {             \
      qv_raised_ = qv_error_.number();                      \
    }                                                       \
    EXPECT_EQ(::qv::testing::describeError(expectedNumber), \
              ::qv::testing::describeError(qv_raised_))     \
        << #statement;                                      \
  } while (false)
