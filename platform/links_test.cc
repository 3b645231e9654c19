// Symbolic links, hard links and other entries that are no plain file: what
// the lookup, the search, the presence test, opening and deleting make of
// them. None of them follows a link to create or read what it leads to.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/composites.h"
#include "platform/dos_fs.h"
#include "platform/files.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

class LinksTest : public testing::PlatformTest {
 protected:
  void SetUp() override {
    testing::PlatformTest::SetUp();
    tree_.makeDirectory("c/IN");
    tree_.write("outside/SECRET.TXT", "secret bytes");
    changeDirectory("C:\\IN");
  }
  void symlinkTo(const std::string& target, const std::string& relative) {
    ASSERT_EQ(0, ::symlink(target.c_str(), tree_.path(relative).c_str()));
  }
  std::string secret() const { return tree_.path("outside/SECRET.TXT"); }
  std::string nowhere() const { return tree_.path("outside/NOWHERE.TXT"); }
};

TEST_F(LinksTest, InspectTellsEveryKindWithoutFollowing) {
  tree_.write("c/IN/PLAIN.ZIP", "12345");
  tree_.write("c/IN/EMPTY.ZIP", "");
  symlinkTo(secret(), "c/IN/LINK.ZIP");
  symlinkTo(nowhere(), "c/IN/DANGLE.ZIP");
  ASSERT_EQ(0, ::link(secret().c_str(), tree_.path("c/IN/HARD.ZIP").c_str()));
  ASSERT_EQ(0, ::mkfifo(tree_.path("c/IN/FIFO.ZIP").c_str(), 0600));
  tree_.makeDirectory("c/IN/DIR.ZIP");
  struct Case {
    const char* name;
    EntryKind kind;
    std::int64_t length;
  };
  const Case cases[] = {
      {"PLAIN.ZIP", EntryKind::plainFile, 5},   {"EMPTY.ZIP", EntryKind::plainFile, 0},
      {"LINK.ZIP", EntryKind::symbolicLink, 0}, {"DANGLE.ZIP", EntryKind::symbolicLink, 0},
      {"HARD.ZIP", EntryKind::linkedFile, 12},  {"FIFO.ZIP", EntryKind::fifo, 0},
      {"DIR.ZIP", EntryKind::directory, 0},     {"MISSING.ZIP", EntryKind::missing, 0},
      {"..\\..\\NULL", EntryKind::missing, 0},
  };
  for (const Case& one : cases) {
    const EntryFacts facts = inspectEntry(one.name);
    EXPECT_EQ(static_cast<int>(one.kind), static_cast<int>(facts.kind)) << one.name;
    EXPECT_EQ(one.length, facts.length) << one.name;
  }
  EXPECT_FALSE(tree_.exists("outside/NOWHERE.TXT"));
}

TEST_F(LinksTest, OpenPlainReadsOnlyARegularFileOfItsOwn) {
  tree_.write("c/IN/PLAIN.ZIP", "plain");
  symlinkTo(secret(), "c/IN/LINK.ZIP");
  symlinkTo(nowhere(), "c/IN/DANGLE.ZIP");
  ASSERT_EQ(0, ::link(secret().c_str(), tree_.path("c/IN/HARD.ZIP").c_str()));
  ASSERT_EQ(0, ::mkfifo(tree_.path("c/IN/FIFO.ZIP").c_str(), 0600));
  File plain = File::openPlain("plain.zip");
  EXPECT_EQ("plain", plain.readBytes(10));
  EXPECT_DOS_ERROR(plain.writeBytes("x"), 75);
  plain.close();
  for (const char* name : {"LINK.ZIP", "DANGLE.ZIP", "HARD.ZIP", "FIFO.ZIP"})
    EXPECT_DOS_ERROR(File::openPlain(name), 75);
  EXPECT_DOS_ERROR(File::openPlain("MISSING.ZIP"), 53);
  EXPECT_FALSE(tree_.exists("outside/NOWHERE.TXT"));
  EXPECT_FALSE(tree_.exists("c/IN/MISSING.ZIP"));
}

// Readable is what a read would find: a link to a file the program may read
// is, one that leads nowhere is not, whoever owns the link.
TEST_F(LinksTest, ALinkThatLeadsNowhereCannotBeRead) {
  symlinkTo(secret(), "c/IN/LINK.ZIP");
  symlinkTo(nowhere(), "c/IN/DANGLE.ZIP");
  EXPECT_FALSE(isUnreadableFile("LINK.ZIP"));
  EXPECT_TRUE(isUnreadableFile("DANGLE.ZIP"));
}

// A link that leads nowhere is an entry: nothing is created where it points,
// whichever way the name is opened or tested.
TEST_F(LinksTest, NothingIsCreatedThroughALinkThatLeadsNowhere) {
  symlinkTo(nowhere(), "c/IN/DANGLE.BBS");
  // Refused as a file that cannot be written (75), or read (76).
  EXPECT_DOS_ERROR(File::open("DANGLE.BBS", FileMode::output), 75);
  EXPECT_DOS_ERROR(File::open("DANGLE.BBS", FileMode::append), 75);
  EXPECT_DOS_ERROR(File::open("DANGLE.BBS", FileMode::binary), 76);
  EXPECT_DOS_ERROR(File::open("DANGLE.BBS", FileMode::input), 76);
  EXPECT_EQ(0, presentLength("DANGLE.BBS"));
  EXPECT_FALSE(tree_.exists("outside/NOWHERE.TXT"));
  // The test for content removes the link itself, as it does an empty file.
  EXPECT_FALSE(hasContentElseDelete("DANGLE.BBS"));
  struct ::stat info;
  EXPECT_NE(0, ::lstat(tree_.path("c/IN/DANGLE.BBS").c_str(), &info));
  EXPECT_FALSE(tree_.exists("outside/NOWHERE.TXT"));
}

TEST_F(LinksTest, PresenceTestCreatesNothing) {
  EXPECT_EQ(0, presentLength("MISSING.TXT"));
  EXPECT_FALSE(hasContentElseDelete("MISSING.TXT"));
  EXPECT_EQ(std::vector<std::string>{}, tree_.files("c/IN"));
  tree_.write("c/IN/EMPTY.TXT", "");
  EXPECT_FALSE(hasContentElseDelete("EMPTY.TXT"));
  EXPECT_FALSE(tree_.exists("c/IN/EMPTY.TXT"));
}

TEST_F(LinksTest, SearchPassesOverLinksAndDeletingANamedLinkKeepsItsTarget) {
  tree_.write("c/IN/REAL.TIC", "ticket");
  symlinkTo(secret(), "c/IN/LINK.TIC");
  symlinkTo(nowhere(), "c/IN/DANGLE.TIC");
  EXPECT_EQ("REAL.TIC", findFirstFile("*.TIC"));
  EXPECT_EQ("", findNextFile());
  EXPECT_EQ("", findFirstFile("LINK.TIC"));
  deleteAnyMatching("*.TIC");
  EXPECT_FALSE(tree_.exists("c/IN/REAL.TIC"));
  deleteWhetherPresent("LINK.TIC");
  deleteWhetherPresent("DANGLE.TIC");
  EXPECT_EQ(std::vector<std::string>{}, tree_.files("c/IN"));
  EXPECT_EQ("secret bytes", tree_.read("outside/SECRET.TXT"));
}

TEST_F(LinksTest, SameHostEntryResolvesLinksAndSpellings) {
  tree_.makeDirectory("c/WC");
  symlinkTo(tree_.path("c/WC"), "c/ALIAS");
  tree_.write("c/WC/FILE.TXT", "x");
  ASSERT_EQ(0, ::link(tree_.path("c/WC/FILE.TXT").c_str(), tree_.path("c/WC/OTHER.TXT").c_str()));
  symlinkTo(nowhere(), "c/WC/GONE.TXT");
  symlinkTo(nowhere(), "c/WC/LOST.TXT");
  EXPECT_TRUE(sameHostEntry("C:\\WC", "C:\\ALIAS\\"));
  EXPECT_TRUE(sameHostEntry("C:\\WC\\OTHER.TXT", "C:\\ALIAS\\FILE.TXT"));  // one file, two names
  EXPECT_TRUE(sameHostEntry("C:\\", "C:\\WC\\.."));
  EXPECT_FALSE(sameHostEntry("C:\\", "C:\\WC"));
  // A link that leads nowhere counts by its name, as a name not there does.
  EXPECT_TRUE(sameHostEntry("C:\\WC\\GONE.TXT", "C:\\ALIAS\\gone.txt"));
  EXPECT_FALSE(sameHostEntry("C:\\WC\\GONE.TXT", "C:\\WC\\LOST.TXT"));
  EXPECT_TRUE(sameHostEntry("C:\\ALIAS\\FILE.TXT", "c:\\wc\\file.txt"));
  EXPECT_TRUE(sameHostEntry("C:\\ALIAS\\NEW.TXT", "C:\\WC\\NEW.TXT"));
  EXPECT_FALSE(sameHostEntry("C:\\WC\\NEW.TXT", "C:\\WC\\FILE.TXT"));
  EXPECT_FALSE(sameHostEntry("C:\\WC", "C:\\IN"));
  EXPECT_FALSE(sameHostEntry("C:\\NODIR\\X", "C:\\NODIR\\X"));
  EXPECT_FALSE(sameHostEntry("Q:\\X", "C:\\X"));
}

}  // namespace
}  // namespace qv
