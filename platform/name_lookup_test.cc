#include "platform/name_lookup.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/composites.h"
#include "platform/dos_fs.h"
#include "platform/dos_path.h"
#include "platform/files.h"
#include "platform/host_calls.h"
#include "platform/text.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using Names = std::vector<std::string>;

class NameLookupTest : public testing::PlatformTest {};

// The entry a DOS name reaches when several host entries fold to it: the one
// spelt in capitals wins, else the first in byte order.
TEST_F(NameLookupTest, CapitalsWinElseTheFirstInByteOrder) {
  struct PickCase {
    Names entries;
    const char* dosName;
    const char* picked;
  };
  const PickCase cases[] = {
      {{"readme.txt", "README.TXT"}, "README.TXT", "README.TXT"},
      {{"README.TXT", "readme.txt"}, "readme.txt", "README.TXT"},
      {{"readme.txt"}, "README.TXT", "readme.txt"},
      {{"readMe.txt", "ReadMe.txt"}, "README.TXT", "ReadMe.txt"},
      {{"readme.txt", "readme.tx", "readme.txt2"}, "README.TXT", "readme.txt"},
      {{"other.txt"}, "README.TXT", ""},
      {{}, "README.TXT", ""},
      {{"\x84.TXT"}, "\x8E.TXT", ""},  // code-page letters are not folded in names
      {{"\x84.txt"}, "\x84.TXT", "\x84.txt"},
  };
  int round = 0;
  for (const PickCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.entries) + " " + c.dosName);
    const std::string directory = "c/CASE" + std::to_string(++round);
    tree_.makeDirectory(directory);
    for (const std::string& entry : c.entries) tree_.write(directory + "/" + entry, "x");
    EXPECT_EQ(c.picked, lookupEntry(tree_.path(directory), c.dosName, Where::current()));
  }
}

class NameLookupDirectoryTest : public testing::PlatformTest {
 protected:
  void expectOpens(std::string_view dosName) {
    SCOPED_TRACE(dosName);
    File file = File::open(dosName, FileMode::input);
    file.close();
  }
};

TEST_F(NameLookupDirectoryTest, CapitalsOnDiskAreFoundWithoutReadingTheDirectory) {
  tree_.write("c/BBS/CAPS.TXT", "x");
  restartIn("");  // nothing remembered from the setup
  host::resetCallCounts();
  expectOpens("bbs\\caps.txt");
  changeDirectory("BBS");
  expectOpens("CAPS.TXT");
  EXPECT_EQ(0, host::callCount(host::Call::opendir));
}

TEST_F(NameLookupDirectoryTest, LargeDirectoryIsNotReadPerOpen) {
  constexpr int kEntries = 10000;
  tree_.makeDirectory("c/inbound");
  auto name = [](int i) {
    char text[16];
    std::snprintf(text, sizeof text, "f%05d.tic", i);
    return std::string(text);
  };
  for (int i = 0; i < kEntries; ++i) tree_.write("c/inbound/" + name(i), "");
  restartIn("");
  changeDirectory("INBOUND");
  host::resetCallCounts();
  for (int i = 0; i < kEntries; i += 10) expectOpens(upperCaseAscii(name(i)));
  // The program's own changes keep the remembered listing right.
  deleteMatching("F00010.TIC");
  EXPECT_DOS_ERROR(File::open("F00010.TIC", FileMode::input), 53);
  renameFile("F00020.TIC", "F00020.QVN");
  expectOpens("f00020.qvn");
  EXPECT_DOS_ERROR(File::open("F00020.TIC", FileMode::input), 53);
  File file = File::open("NEW.BBS", FileMode::output);
  file.close();
  expectOpens("F00030.TIC");
  // One read of the directory, not one per open.
  EXPECT_LE(host::callCount(host::Call::opendir), 2);
}

TEST_F(NameLookupDirectoryTest, SearchForOneNameDoesNotReadALargeDirectory) {
  constexpr int kEntries = 2000;
  tree_.makeDirectory("c/files");
  for (int i = 0; i < kEntries; ++i) tree_.write("c/files/f" + std::to_string(i) + ".zip", "");
  restartIn("");
  changeDirectory("FILES");
  host::resetCallCounts();
  for (int i = 0; i < kEntries; i += 10) {
    const std::string name = "F" + std::to_string(i) + ".ZIP";
    EXPECT_EQ(name, findFirstFile(name));
    EXPECT_EQ("", findNextFile());
    EXPECT_EQ("", findFirstFile("G" + std::to_string(i) + ".ZIP"));
  }
  EXPECT_LE(host::callCount(host::Call::opendir), 1);
}

// Within a lookup cache's scope a name is asked of the host once, whatever
// the steps that look it up, and the program's own changes are known at once;
// once the scope has gone, another program's changes are seen again.
TEST_F(NameLookupDirectoryTest, ScopedCacheAsksOncePerNameAndFollowsOwnChanges) {
  tree_.makeDirectory("c/inbound");
  tree_.write("c/inbound/foo.zip", "data");
  tree_.write("c/inbound/bar.tic", "");
  changeDirectory("INBOUND");
  {
    const ScopedLookupCache oneLook;
    EXPECT_TRUE(isExistingFile("FOO.ZIP"));
    host::resetCallCounts();
    EXPECT_TRUE(isExistingFile("FOO.ZIP"));
    EXPECT_EQ(4, presentLength("FOO.ZIP"));
    EXPECT_FALSE(isExistingFile("BAR.QVN"));
    EXPECT_EQ(0, host::callCount(host::Call::lstat) + host::callCount(host::Call::stat));
    renameFile("BAR.TIC", "BAR.QVN");
    // A file renamed by the program is known under its new name; the
    // rename took the old one's spelling from the listing, so the new name's
    // status is asked once, when it is first wanted.
    host::resetCallCounts();
    EXPECT_TRUE(isExistingFile("BAR.QVN"));
    EXPECT_FALSE(isExistingFile("BAR.TIC"));
    EXPECT_TRUE(isExistingFile("BAR.QVN"));
    EXPECT_EQ(1, host::callCount(host::Call::lstat) + host::callCount(host::Call::stat));
  }
  ASSERT_EQ(0, std::remove(tree_.path("c/inbound/foo.zip").c_str()));
  tree_.write("c/inbound/baz.zip", "new");
  EXPECT_FALSE(isExistingFile("FOO.ZIP"));
  EXPECT_TRUE(isExistingFile("BAZ.ZIP"));
  EXPECT_TRUE(isExistingFile("BAR.QVN"));
}

// Another program's entry made while a scope changes the same directory,
// as a mail program receives a file while the run places the files, is
// taken for the scope's own change and found once the lookups start anew,
// as the next run's do; the directory is stamped once, as the scope ends.
TEST_F(NameLookupDirectoryTest, AnEntryMadeDuringAScopeThatChangesItsDirectoryIsFoundAnew) {
  tree_.makeDirectory("c/inbound");
  for (const char* name : {"first.zip", "second.zip", "other.zip"})
    tree_.write(std::string("c/inbound/") + name, "data");
  changeDirectory("INBOUND");
  {
    const ScopedLookupCache oneLook;
    EXPECT_TRUE(isExistingFile("FIRST.ZIP"));  // the listing is read for its spelling
    host::resetCallCounts();
    deleteMatching("FIRST.ZIP");
    tree_.write("c/inbound/ARRIVED.ZIP", "new");
    deleteMatching("SECOND.ZIP");
    EXPECT_EQ(0, host::callCount(host::Call::stat));
  }
  EXPECT_TRUE(isExistingFile("OTHER.ZIP"));
  EXPECT_FALSE(isExistingFile("SECOND.ZIP"));
  forgetDirectoryListings();
  EXPECT_TRUE(isExistingFile("ARRIVED.ZIP"));
}

// The stamp after the program's own change serves the next scope as its
// look at the directory; another program's entry made in between is found
// by the look before the next change of the program's own.
TEST_F(NameLookupDirectoryTest, AStampAfterAnOwnChangeServesTheNextScope) {
  tree_.makeDirectory("c/inbound");
  for (const char* name : {"first.zip", "second.zip", "other.zip"})
    tree_.write(std::string("c/inbound/") + name, "data");
  changeDirectory("INBOUND");
  {
    const ScopedLookupCache firstTicket;
    EXPECT_TRUE(isExistingFile("FIRST.ZIP"));
    deleteMatching("FIRST.ZIP");
  }
  tree_.write("c/inbound/late.zip", "new");
  {
    const ScopedLookupCache secondTicket;
    host::resetCallCounts();
    EXPECT_TRUE(isExistingFile("OTHER.ZIP"));
    EXPECT_EQ(1, host::callCount(host::Call::lstat) + host::callCount(host::Call::stat));
    deleteMatching("SECOND.ZIP");
  }
  const ScopedLookupCache thirdTicket;
  EXPECT_TRUE(isExistingFile("LATE.ZIP"));
}

TEST_F(NameLookupDirectoryTest, EntriesMadeByAnotherProgramAreFound) {
  tree_.makeDirectory("c/inbound");
  tree_.write("c/inbound/first.tic", "");
  expectOpens("INBOUND\\FIRST.TIC");
  tree_.write("c/inbound/second.tic", "");  // after the listing was read
  expectOpens("INBOUND\\SECOND.TIC");
  ASSERT_EQ(0, std::remove(tree_.path("c/inbound/first.tic").c_str()));
  EXPECT_DOS_ERROR(File::open("INBOUND\\FIRST.TIC", FileMode::input), 53);
}

// A path's directories are resolved once, and anew after the program itself
// renamed or made one of them; with or without a backslash at the end, the
// last name is never taken for a directory of the path.
TEST_F(NameLookupDirectoryTest, DirectoryPartsFollowTheProgramsOwnChanges) {
  tree_.write("c/a/sub/x.txt", "x");
  tree_.write("c/a/DIR/DEEP/x.txt", "x");
  expectOpens("A\\SUB\\X.TXT");
  EXPECT_EQ(EntryKind::directory, inspectEntry("A\\SUB\\").kind);
  expectOpens("A\\SUB\\X.TXT");
  renameFile("A\\SUB", "A\\OLD");
  EXPECT_DOS_ERROR(File::open("A\\SUB\\X.TXT", FileMode::input), 76);
  expectOpens("A\\OLD\\X.TXT");
  makeDirectory("A\\SUB");
  EXPECT_DOS_ERROR(File::open("A\\SUB\\X.TXT", FileMode::input), 53);
  // Nor is a directory found below the renamed one taken for one below the
  // new directory of its old name.
  expectOpens("A\\DIR\\DEEP\\X.TXT");
  renameFile("A\\DIR", "A\\WAS");
  makeDirectory("A\\DIR");
  EXPECT_FALSE(isDirectory("A\\DIR\\DEEP"));
  expectOpens("A\\WAS\\DEEP\\X.TXT");
}

// The same within a scope whose findings outlast the run's memory of
// directories, which lets go of them all once it holds too many.
TEST_F(NameLookupDirectoryTest, DirectoryPartsFollowOwnChangesAfterTheMemoryLetGo) {
  tree_.write("c/a/sub/x.txt", "x");
  for (int i = 0; i < 4100; ++i) tree_.makeDirectory("c/many/d" + std::to_string(i));
  auto lookAtDirectories = [](int from, int to) {
    for (int i = from; i < to; ++i) EXPECT_TRUE(isDirectory("MANY\\D" + std::to_string(i)));
  };
  lookAtDirectories(0, 3000);  // remembered for the run, not for the scope
  const ScopedLookupCache oneLook;
  expectOpens("A\\SUB\\X.TXT");
  lookAtDirectories(3000, 4100);  // the run's memory lets go, the scope's keeps SUB
  expectOpens("A\\SUB\\X.TXT");
  renameFile("A\\SUB", "A\\OLD");
  makeDirectory("A\\SUB");
  EXPECT_DOS_ERROR(File::open("A\\SUB\\X.TXT", FileMode::input), 53);
  expectOpens("A\\OLD\\X.TXT");
  File made = File::open("A\\SUB\\NEW.TXT", FileMode::output);
  made.writeText("new");
  made.close();
  EXPECT_EQ("new", tree_.read("c/a/SUB/NEW.TXT"));
}

TEST_F(NameLookupDirectoryTest, UnreadableDirectoryIsAFailureNotAMissingName) {
  tree_.write("c/readme.txt", "lower");
  struct FaultCase {
    host::Call call;
    int hostErrno;
    int number;
  };
  const FaultCase cases[] = {
      {host::Call::opendir, EIO, 57},
      {host::Call::opendir, EMFILE, 67},
      {host::Call::readdir, EIO, 57},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "call " << static_cast<int>(c.call) << " errno " << c.hostErrno);
    restartIn("");
    {
      host::ScopedHostFault fault(c.call, 1, c.hostErrno, false);
      // Taken for missing, the name would be created anew in capitals.
      EXPECT_DOS_ERROR(File::open("README.TXT", FileMode::output), c.number);
      EXPECT_EQ(1, fault.hits());
    }
    EXPECT_EQ((Names{"c/readme.txt"}), tree_.files());
    // Nothing of the failed read is remembered.
    File file = File::open("README.TXT", FileMode::input);
    EXPECT_EQ("lower", file.readLine());
    file.close();
  }
}

}  // namespace
}  // namespace qv
