// Whole runs that meet a fault of the disk or of the operator's setup: each
// ends with exit status 2 and the numbered fatal entry and its explanation in
// the error log, and no received file is lost, doubled or damaged. Faults that
// need privileges (a full disk, a read-only mount) are made for real where the
// machine allows it and otherwise skipped; the same faults also come from the
// host seam of quorvane_interruptible, which every machine can run.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "testing/fault_board.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::ProgramResult;
using testing::receivedFileProblems;
using testing::ScopedTempTree;

const std::vector<std::string> kNoProblems;

// Expects a run ended by the fatal-error handler with `errorNumber` as the
// only entry after the header.
void expectFatalEnd(const ScopedTempTree& tree, const ProgramResult& result, int errorNumber) {
  EXPECT_EQ(2, result.exitStatus) << result.errors;
  const std::string log = tree.read("c/BBS/QUORVANE.ERR");
  ASSERT_TRUE(log.starts_with(testing::kLogHeader)) << log;
  EXPECT_TRUE(
      testing::isFatalEntry(std::string_view(log).substr(testing::kLogHeader.size()), errorNumber))
      << log;
  EXPECT_NE(std::string::npos,
            tree.read("display").find(
                "Quorvane has exited with an error. Please check your QUORVANE.ERR file."));
}

// A mount for one test, in a mount namespace of the test process's own, so
// that nothing outlives the process even when it dies. `mounted()` is false
// where the machine does not allow it.
class ScopedMount {
 public:
  // A tmpfs of `options` ("size=16k") on `directory`.
  static ScopedMount tmpfs(const std::string& directory, const std::string& options) {
    ScopedMount mount(directory);
    if (privateNamespace())
      mount.mounted_ = ::mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) == 0;
    return mount;
  }
  // `directory` made read-only by a bind mount onto itself.
  static ScopedMount readOnly(const std::string& directory) {
    ScopedMount mount(directory);
    if (privateNamespace() &&
        ::mount(directory.c_str(), directory.c_str(), nullptr, MS_BIND, nullptr) == 0) {
      mount.mounted_ = true;
      if (::mount(nullptr, directory.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) !=
          0)
        mount.unmount();
    }
    return mount;
  }
  ScopedMount(ScopedMount&& other) : directory_(other.directory_), mounted_(other.mounted_) {
    other.mounted_ = false;
  }
  ~ScopedMount() { unmount(); }
  bool mounted() const { return mounted_; }
  bool remount(const std::string& options) {
    return ::mount(nullptr, directory_.c_str(), nullptr, MS_REMOUNT, options.c_str()) == 0;
  }

 private:
  explicit ScopedMount(std::string directory) : directory_(std::move(directory)) {}
  static bool privateNamespace() {
    static const bool made = ::unshare(CLONE_NEWNS) == 0 &&
                             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return made;
  }
  void unmount() {
    if (mounted_) ::umount2(directory_.c_str(), MNT_DETACH);
    mounted_ = false;
  }
  std::string directory_;
  bool mounted_ = false;
};

// Expects the error-log entry of one received file that could not be
// placed: the file, the operation, its path and the error number.
void expectFileLeft(const ScopedTempTree& tree, const std::string& file,
                    const std::string& directory, int errorNumber) {
  EXPECT_NE(std::string::npos, tree.read("c/BBS/QUORVANE.ERR")
                                   .find(testing::kStamp + "File " + file +
                                         " not placed: moving a file: " + directory + file +
                                         ": error " + std::to_string(errorNumber) + "\r\n"))
      << tree.read("c/BBS/QUORVANE.ERR");
}

class FaultRunTest : public ::testing::Test {
 protected:
  ScopedTempTree tree_;
};

TEST_F(FaultRunTest, AFullDiskEndsWithError61AndTheFileStillInTheInbound) {
  tree_.makeDirectory("d");
  // BAR.TXT (40,000 bytes) cannot be copied onto a drive of 16 KiB.
  ScopedMount smallDrive = ScopedMount::tmpfs(tree_.path("d"), "size=16k");
  if (!smallDrive.mounted())
    GTEST_SKIP() << "skipped: this machine allows no tmpfs mount for the test; the seam's full "
                    "disk (SeamFaultRunTest) still runs";
  testing::writeBoard(tree_);

  ProgramResult result = testing::runOnBoard(tree_, "quorvane");

  // The one file that does not fit stays in the inbound directory, named in
  // the error log, with nothing of its copy left; the run goes on to its end,
  // and its batch job's status tells the mail program.
  EXPECT_EQ(1, result.exitStatus) << result.errors;
  expectFileLeft(tree_, "BAR.TXT", "D:\\NODES\\", 61);
  EXPECT_EQ(kNoProblems, receivedFileProblems(tree_));
  EXPECT_TRUE(tree_.exists("c/IN/BAR.TXT"));
  EXPECT_TRUE(tree_.exists("d/NODES/QUX.TXT"));
  EXPECT_EQ(std::vector<std::string>{}, testing::moveWorkFilesLeft(tree_));
}

TEST_F(FaultRunTest, AReadOnlyTargetDirectoryEndsWithError70BeforeAnyTicket) {
  testing::writeBoard(tree_);
  ScopedMount readOnlyArea = ScopedMount::readOnly(tree_.path("d/NODES"));
  if (!readOnlyArea.mounted())
    GTEST_SKIP() << "skipped: this machine allows no read-only bind mount for the test; the "
                    "seam's read-only directory (SeamFaultRunTest) still runs";

  ProgramResult result = testing::runOnBoard(tree_, "quorvane");

  // The start-up check of the area table already cannot clear the old list
  // there, so every ticket keeps its name for a later run.
  expectFatalEnd(tree_, result, 70);
  EXPECT_EQ(kNoProblems, receivedFileProblems(tree_));
  for (const testing::ReceivedFile& file : testing::receivedFiles())
    EXPECT_TRUE(tree_.exists("c/IN/" + file.ticket)) << file.ticket;
}

TEST(CopyFaultRunTest, AReadOnlyReceivedFileMovesByRenameButStaysWhereItWouldHaveToBeCopied) {
  ScopedTempTree tree_(testing::DriveD::onOtherFileSystem);
  if (!tree_.driveDOnOtherFileSystem()) GTEST_SKIP() << "no second host file system here";
  testing::writeBoard(tree_);
  for (const char* file : {"c/IN/FOO.TXT", "c/IN/BAR.TXT"})
    std::filesystem::permissions(tree_.path(file), std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::group_read |
                                                       std::filesystem::perms::others_read);

  ProgramResult result = testing::runOnBoard(tree_, "quorvane");

  // A copy to another file system would have to delete the source, which a read-only
  // file refuses: the move refuses it first, so no second copy is made. The
  // file stays in the inbound directory, named in the error log, and the run
  // goes on to its end, its batch job ending with status 1.
  EXPECT_EQ(1, result.exitStatus) << result.errors;
  expectFileLeft(tree_, "BAR.TXT", "D:\\NODES\\", 75);
  EXPECT_EQ(kNoProblems, receivedFileProblems(tree_));
  EXPECT_TRUE(tree_.exists("c/FILES/UTILS/FOO.TXT"));
  EXPECT_TRUE(tree_.exists("c/IN/BAR.TXT"));
  EXPECT_EQ(std::vector<std::string>{}, testing::moveWorkFilesLeft(tree_));
}

TEST_F(FaultRunTest, AReportPathThatCannotBeOpenedEndsWithError76AtTheFirstTicket) {
  testing::writeBoard(tree_, "REPORT=C:\\NOLOGS\\QUORVANE.LOG\n");

  ProgramResult result = testing::runOnBoard(tree_, "quorvane");

  expectFatalEnd(tree_, result, 76);
  EXPECT_EQ(kNoProblems, receivedFileProblems(tree_));
  EXPECT_TRUE(tree_.exists("c/IN/A.TIC"));
}

TEST_F(FaultRunTest, ATargetDirectoryRemovedDuringTheRunEndsWithError76AtTheBatchJob) {
  testing::writeBoard(tree_);
  // A third area with a file of its own; the packer, which runs after the
  // files were placed, takes its directory away with the list the batch job
  // would hand on.
  tree_.write("c/BBS/QUORVANE.BBS", testing::dosText("UTILS Utilities C:\\FILES\\UTILS\\ 12\n"
                                                     "NODES Node_Lists D:\\NODES\\ 30\n"
                                                     "DOCS Documents C:\\FILES\\DOCS\\ 14\n"));
  tree_.makeDirectory("c/FILES/DOCS");
  testing::writeTicket(tree_, "Z.TIC", "Area DOCS\nFile DOC.TXT\nDesc A document\n");
  tree_.write("c/IN/DOC.TXT", "doc");
  tree_.write("bin/pack", "#!/bin/sh\ncp \"$2\" \"$1\"\nmv '" + tree_.path("c/FILES/DOCS") + "' '" +
                              tree_.path("c/FILES/DOCS.GONE") + "'\n");

  ProgramResult result = testing::runOnBoard(tree_, "quorvane");

  expectFatalEnd(tree_, result, 76);
  EXPECT_EQ(kNoProblems, receivedFileProblems(tree_));
  for (const testing::ReceivedFile& file : testing::receivedFiles())
    EXPECT_TRUE(tree_.exists(file.hostDirectory + "/" + file.name)) << file.name;
}

// The fatal entry's last line and the line on standard error say what the
// run was doing, and the DOS path or the cause, in the operator's words.
TEST(FailedLineRunTest, NamesWhatWasBeingDoneInTheOperatorsWords) {
  struct Case {
    const char* reason;
    const char* program;
    std::map<std::string, std::string> environment;
    const char* missingDirectory;  // tree-relative, removed before the run; empty: none
    int errorNumber;
    const char* errorText;
    const char* failed;
  };
  const Case cases[] = {
      {"COMSPEC unset",
       "quorvane",
       {{"COMSPEC", ""}},
       "",
       5,
       "Illegal function call",
       "Failed: starting the command interpreter: COMSPEC is not set"},
      {"a missing target directory",
       "quorvane",
       {},
       "d/NODES",
       76,
       "Path not found",
       "Failed: changing to a directory: D:\\NODES"},
      {"a refused rename",
       "quorvane_interruptible",
       {{"QUORVANE_TEST_FAULT", "rename:1:EACCES"}},
       "",
       75,
       "Path/File access error",
       "Failed: renaming a file: C:\\IN\\A.TIC to C:\\IN\\A.QVN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    ScopedTempTree tree;
    testing::writeBoard(tree);
    if (*c.missingDirectory) std::filesystem::remove(tree.path(c.missingDirectory));

    const ProgramResult result = testing::runOnBoard(tree, c.program, c.environment);

    EXPECT_EQ(2, result.exitStatus) << result.errors;
    // The place number belongs to the build: it is taken from standard error.
    const std::string head =
        "quorvane: error " + std::to_string(c.errorNumber) + " (" + c.errorText + ") at address ";
    const std::size_t at = result.errors.find(head);
    ASSERT_NE(std::string::npos, at) << result.errors;
    const std::size_t placeEnd = result.errors.find(':', at + head.size());
    ASSERT_NE(std::string::npos, placeEnd) << result.errors;
    const std::string place = result.errors.substr(at + head.size(), placeEnd - at - head.size());
    EXPECT_EQ(head + place + ": " + c.failed + "\n", result.errors.substr(at));
    EXPECT_EQ(testing::kLogHeader + testing::kStamp + "Error " + std::to_string(c.errorNumber) +
                  " at address " + place + " \r\n" + testing::explanationOf(c.errorNumber) + " " +
                  c.failed + "\r\n",
              tree.read("c/BBS/QUORVANE.ERR"));
  }
}

// A fault of the host seam on the first call of a kind that reaches a target
// directory. Every earlier call of that kind fails in turn on the way there,
// which no received file may suffer from either.
struct SeamFault {
  const char* name;
  const char* call;
  const char* hostErrno;
  const char* targetDirectory;  // as the failure's detail names it
  int errorNumber;
};

void PrintTo(const SeamFault& fault, std::ostream* out) {
  *out << fault.name;
}

const SeamFault kSeamFaults[] = {
    {"FullDiskOnTheOtherDrive", "copy_file_range", "ENOSPC", "D:\\NODES\\", 61},
    {"ReadOnlyTargetOnTheOtherDrive", "open", "EROFS", "D:\\NODES\\", 70},
    {"ReadOnlyTargetOnTheSameDrive", "rename", "EROFS", "C:\\FILES\\UTILS\\", 70},
    {"TargetRemovedOnTheOtherDrive", "open", "ENOENT", "D:\\NODES\\", 76},
    {"TargetRemovedOnTheSameDrive", "rename", "ENOENT", "C:\\FILES\\UTILS\\", 76},
};

// D: lies on another host file system, so that its files are copied.
class SeamFaultRunTest : public ::testing::TestWithParam<SeamFault> {
 protected:
  void SetUp() override {
    ScopedTempTree probe(testing::DriveD::onOtherFileSystem);
    if (std::string_view(GetParam().targetDirectory).starts_with("D:") &&
        !probe.driveDOnOtherFileSystem())
      GTEST_SKIP() << "no second host file system here";
  }
};

// The files of a run, but the display and the console, which a failed write
// or open may lose without harm.
std::map<std::string, std::string> filesOf(const ScopedTempTree& tree) {
  std::map<std::string, std::string> files;
  for (const char* drive : {"c", "d"})
    for (const std::string& file : tree.files(drive)) files[file] = tree.read(file);
  return files;
}

// A fault on the way into the target directory is the file's own: it stays
// in the inbound directory, named in the error log, and the run goes on;
// elsewhere the run ends with its fatal entry.
TEST_P(SeamFaultRunTest, EndsWithItsEntryAndNoReceivedFileHarmed) {
  const SeamFault& fault = GetParam();
  std::map<std::string, std::string> undisturbed;
  {
    ScopedTempTree tree(testing::DriveD::onOtherFileSystem);
    testing::writeBoard(tree);
    testing::runOnBoard(tree, "quorvane");
    undisturbed = filesOf(tree);
  }
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE(::testing::Message()
                 << fault.call << " #" << nth << " failing with " << fault.hostErrno);
    ScopedTempTree tree(testing::DriveD::onOtherFileSystem);
    testing::writeBoard(tree);
    const std::string description =
        std::string(fault.call) + ":" + std::to_string(nth) + ":" + fault.hostErrno;
    ProgramResult result =
        testing::runOnBoard(tree, "quorvane_interruptible", {{"QUORVANE_TEST_FAULT", description}});
    ASSERT_NE(std::string::npos, result.errors.find("injected fault hit"))
        << "the run ended without reaching " << fault.targetDirectory << ": " << result.errors;
    EXPECT_EQ(kNoProblems, receivedFileProblems(tree));
    const std::string log = tree.read("c/BBS/QUORVANE.ERR");
    const std::size_t left = log.find(" not placed: moving a file: ");
    if (left != std::string::npos) {
      // A fault while one file is placed leaves that file where it was, and
      // the batch job ends with status 1.
      EXPECT_EQ(1, result.exitStatus) << result.errors;
      EXPECT_NE(std::string::npos,
                log.find(": error " + std::to_string(fault.errorNumber) + "\r\n", left))
          << log;
      if (log.find(fault.targetDirectory, left) != std::string::npos) break;
      continue;
    }
    const std::size_t failure = result.errors.find("quorvane: error ");
    if (failure == std::string::npos) {
      // Only the console and the display may lose what a failed call was for.
      EXPECT_EQ(0, result.exitStatus) << result.errors;
      EXPECT_EQ(undisturbed, filesOf(tree));
      continue;
    }
    const std::string detail =
        result.errors.substr(failure, result.errors.find('\n', failure) - failure);
    if (detail.find(fault.targetDirectory) == std::string::npos) {
      EXPECT_EQ(2, result.exitStatus) << result.errors;
      const std::string log = tree.read("c/BBS/QUORVANE.ERR");
      const std::size_t lastEntry = log.rfind(testing::kStamp);
      EXPECT_TRUE(lastEntry != std::string::npos &&
                  testing::isFatalEntry(std::string_view(log).substr(lastEntry), fault.errorNumber))
          << log;
      continue;
    }
    expectFatalEnd(tree, result, fault.errorNumber);
    break;
  }
}

INSTANTIATE_TEST_SUITE_P(FaultRun, SeamFaultRunTest, ::testing::ValuesIn(kSeamFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
