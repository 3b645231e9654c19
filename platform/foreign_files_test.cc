/*
 * Checks the calls that look up, create, read, append to and remove files in a directory shared
 * with another program, where the letter case of a host name matters. Tests of the fixture plant
 * entries through tree_, call the function on outbound_ and compare the host's names and bytes
 * afterwards. Failing writes come in two ways: a fault injected into the host wrappers, and a real
 * file-size limit that lets part of a write through. The last test asks about process ids and
 * needs no directory.
 */
#include "platform/foreign_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/host_calls.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

// The host's limit on the size of a file the process writes, for as long as
// the object lives; the signal of a write beyond it is ignored meanwhile, so
// that the write fails instead.
class ScopedFileSizeLimit {
 public:
  // The order keeps the low limit and the default signal action from ever holding together: the
  // signal is ignored before the limit drops.
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    // Just the soft limit drops. The hard limit keeps its old value, because an unprivileged
    // process could not raise it again in the destructor.
    const struct rlimit limit = {bytes, previous_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Undone in the opposite order, limit first, for the same reason.
  ~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousSignal_);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  struct rlimit previous_ {};
  void (*previousSignal_)(int) = SIG_DFL;
};

class ForeignFilesTest : public testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    // The directory must exist first: foreignDirectory answers a missing one with error 76.
    tree_.makeDirectory("c/ftn/outb");
    outbound_ = foreignDirectory("C:\\FTN\\OUTB");
  }
  ForeignDirectory outbound_;
};

TEST_F(ForeignFilesTest, DirectoriesAreTakenAndMadeSpeltExactly) {
  EXPECT_EQ(tree_.path("c/ftn/outb"), outbound_.hostPath);
  EXPECT_EQ("C:\\FTN\\OUTB", outbound_.dosPath);

  // The host name keeps the case it was given, while the DOS path is in capitals: 139c0003.pnt
  // becomes 139C0003.PNT.
  const ForeignDirectory point = foreignSubdirectory(outbound_, "139c0003.pnt");
  EXPECT_EQ(tree_.path("c/ftn/outb/139c0003.pnt"), point.hostPath);
  EXPECT_EQ("C:\\FTN\\OUTB\\139C0003.PNT", point.dosPath);
  // The mail program never sends from another spelling of its directory.
  tree_.makeDirectory("c/ftn/outb/00010002.PNT");
  EXPECT_EQ(tree_.path("c/ftn/outb/00010002.pnt"),
            foreignSubdirectory(outbound_, "00010002.pnt").hostPath);
  EXPECT_TRUE(tree_.exists("c/ftn/outb/00010002.PNT"));

  // The suffix extends the directory's own name, so outb gives outb.002 beside it, not an entry
  // inside it.
  const ForeignDirectory zone = foreignSibling(outbound_, ".002");
  EXPECT_EQ(tree_.path("c/ftn/outb.002"), zone.hostPath);
  EXPECT_EQ("C:\\FTN\\OUTB.002", zone.dosPath);
  EXPECT_EQ(zone.hostPath, foreignSibling(outbound_, ".002").hostPath);

  tree_.write("c/ftn/outb/00000001.flo", "");
  // A plain file in the directory's place is error 75.
  EXPECT_DOS_ERROR(foreignSubdirectory(outbound_, "00000001.flo"), 75);
  EXPECT_DOS_ERROR(foreignDirectory("C:\\FTN\\NONE"), 76);
}

TEST_F(ForeignFilesTest, SpellingPrefersTheExactNameElseTheFirstInByteOrder) {
  EXPECT_EQ("", foreignSpelling(outbound_, "139c0003.bsy"));
  // Neither spelling is exact. They first differ at the fourth character, where C (0x43) sorts
  // before c (0x63), so 139C0003.bsy wins.
  tree_.write("c/ftn/outb/139c0003.BSY", "");
  tree_.write("c/ftn/outb/139C0003.bsy", "");
  EXPECT_EQ("139C0003.bsy", foreignSpelling(outbound_, "139c0003.bsy"));
  // The exact name wins although it sorts last of the three.
  tree_.write("c/ftn/outb/139c0003.bsy", "");
  EXPECT_EQ("139c0003.bsy", foreignSpelling(outbound_, "139c0003.bsy"));
}

TEST_F(ForeignFilesTest, CreateNeverReplacesAnEntryNorFollowsALink) {
  ASSERT_TRUE(createForeignFile(outbound_, "139c0003.bsy", "4242\n", 0600));
  EXPECT_EQ("4242\n", tree_.read("c/ftn/outb/139c0003.bsy"));
  struct ::stat info;
  ASSERT_EQ(0, ::stat(tree_.path("c/ftn/outb/139c0003.bsy").c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);

  // An existing name is reported as false, not as a DOS error, and the first content stays.
  EXPECT_FALSE(createForeignFile(outbound_, "139c0003.bsy", "1\n", 0600));
  EXPECT_EQ("4242\n", tree_.read("c/ftn/outb/139c0003.bsy"));

  // The link's target does not exist, so a create that followed the link would succeed and make
  // c/elsewhere.
  ASSERT_EQ(0, ::symlink(tree_.path("c/elsewhere").c_str(),
                         tree_.path("c/ftn/outb/00000001.bsy").c_str()));
  EXPECT_FALSE(createForeignFile(outbound_, "00000001.bsy", "1\n", 0600));
  EXPECT_FALSE(tree_.exists("c/elsewhere"));
}

TEST_F(ForeignFilesTest, CreateThatCannotWriteLeavesNoFile) {
  {
    // The fault is persistent by default, so a second attempt to write within this block fails
    // too.
    host::ScopedHostFault full(host::Call::write, 1, ENOSPC);
    EXPECT_DOS_ERROR(createForeignFile(outbound_, "AB000001.TIC", "Area X\r\n", 0600), 61);
  }
  EXPECT_FALSE(tree_.exists("c/ftn/outb/AB000001.TIC"));
}

TEST_F(ForeignFilesTest, AppendAddsAtTheEndAndCutsOffAWriteTakenInPart) {
  tree_.write("c/ftn/outb/139c0003.flo", "~/x/DONE.ZIP\r\n");
  appendForeignFile(outbound_, "139c0003.flo", "/x/NEW.ZIP\r\n");
  appendForeignFile(outbound_, "00000001.flo", "/x/ONE.ZIP\r\n");
  EXPECT_EQ("~/x/DONE.ZIP\r\n/x/NEW.ZIP\r\n", tree_.read("c/ftn/outb/139c0003.flo"));
  EXPECT_EQ("/x/ONE.ZIP\r\n", tree_.read("c/ftn/outb/00000001.flo"));
  {
    // A file-size limit makes the host take the first write in part and
    // refuse the next, as a disk that fills up halfway does.
    const ScopedFileSizeLimit limit(40);
    // The file holds 14 + 12 = 26 bytes, so 14 of the 100 fit below the limit of 40. They must be
    // cut off again when the next write fails.
    EXPECT_DOS_ERROR(appendForeignFile(outbound_, "139c0003.flo", std::string(100, 'x')), 61);
  }
  EXPECT_EQ("~/x/DONE.ZIP\r\n/x/NEW.ZIP\r\n", tree_.read("c/ftn/outb/139c0003.flo"));
}

TEST_F(ForeignFilesTest, ReadGivesTheStartOrNothingAndRemoveTellsWhetherItWasThere) {
  EXPECT_FALSE(readForeignFile(outbound_, "139c0003.bsy", 70).has_value());
  tree_.write("c/ftn/outb/139c0003.bsy", "814\nmore");
  // The limit counts bytes: 3 of the 8 come back.
  EXPECT_EQ("814", readForeignFile(outbound_, "139c0003.bsy", 3).value());
  EXPECT_TRUE(removeForeignFile(outbound_, "139c0003.bsy"));
  EXPECT_FALSE(removeForeignFile(outbound_, "139c0003.bsy"));
  EXPECT_FALSE(tree_.exists("c/ftn/outb/139c0003.bsy"));
}

TEST(ProcessIsRunningTest, TellsALiveProcessFromAnEndedOne) {
  EXPECT_TRUE(processIsRunning(ownProcessId()));
  EXPECT_TRUE(processIsRunning(1));  // another user's: refused, yet there
  // To kill(), 0 and negative numbers mean process groups, so asking the host about them could
  // give a misleading yes.
  EXPECT_FALSE(processIsRunning(0));
  EXPECT_FALSE(processIsRunning(-5));
  const pid_t child = ::fork();
  // _exit skips the exit handlers and buffered output that the child copied from the test program.
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  int status = 0;
  // The child must be reaped first, since an ended process keeps its id until its parent has
  // waited for it.
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  EXPECT_FALSE(processIsRunning(child));
}

}  // namespace
}  // namespace qv
