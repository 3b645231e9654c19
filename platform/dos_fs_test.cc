/*
 * Runs the DOS file layer against a temporary host tree whose directories c and d serve as drives
 * C: and D:. A test lays out host files through tree_, calls the layer with DOS names, then
 * compares the names or DOS error numbers it gets, and often the host files left behind. The layer
 * itself holds the current drive, a current directory for each drive and the search in progress,
 * so the order of calls within a test matters. Failures that a disk does not give on demand come
 * from injected host faults, which last as long as their scoped object.
 */
#include "platform/dos_fs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/composites.h"
#include "platform/files.h"
#include "platform/host_calls.h"
#include "platform/name_lookup.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

class DosFsTest : public testing::PlatformTest {
 protected:
  // Gives the first line alone, and "" for an empty file, since the end is tested before reading.
  // A file that cannot be opened raises DosError out of this helper, which lets callers wrap it in
  // EXPECT_DOS_ERROR.
  std::string readFile(std::string_view dosName) {
    File file = File::open(dosName, FileMode::input);
    std::string line = file.atEnd() ? "" : file.readLine();
    file.close();
    return line;
  }

  // Output mode makes the file and the immediate close leaves it empty. A file already there under
  // that name loses its contents.
  void createFile(std::string_view dosName) { File::open(dosName, FileMode::output).close(); }

  // Every name of a search, from findFirstFile to the first empty text.
  std::vector<std::string> findAll(std::string_view mask) {
    std::vector<std::string> names;
    // findNextFile takes no argument: it continues the one search the layer remembers. Calling
    // findAll therefore replaces any search a test has under way, and leaves the new one
    // exhausted.
    for (std::string name = findFirstFile(mask); !name.empty(); name = findNextFile())
      names.push_back(name);
    return names;
  }

  // Takes a host path relative to the tree, such as "c/B.MSG", not a DOS name. Mode 0444 takes the
  // write bit from the owner too. ASSERT_EQ in a void helper returns from the helper only, so the
  // calling test runs on after a failed chmod.
  void makeReadOnly(std::string_view relative) {
    ASSERT_EQ(0, ::chmod(tree_.path(relative).c_str(), 0444));
  }
};

using Names = std::vector<std::string>;

// The number depends on which part of the path fails: 53 when the directory is there but the last
// name is not, 76 when a directory on the way is missing or is a file. Changing directory gives 76
// in either case, because its last name must be a directory as well.
TEST_F(DosFsTest, MissingFileRaises53AndMissingDirectory76) {
  tree_.write("c/FILE.TXT", "x");
  tree_.makeDirectory("c/SUB");
  struct MissingCase {
    const char* what;
    std::function<void()> operation;
    int number;
  };
  // Some cases turn on what kind of entry is met. "delete SUB" gives 53 because deletion matches
  // normal files and SUB is a directory; "cd FILE.TXT" gives 76 although the name exists.
  // Wildcards are not expanded by changeDirectory, so S?B does not reach SUB.
  const MissingCase cases[] = {
      {"open NOFILE.TXT", [] { File::open("NOFILE.TXT", FileMode::input); }, 53},
      {"open SUB\\NOFILE.TXT", [] { File::open("SUB\\NOFILE.TXT", FileMode::input); }, 53},
      {"open NODIR\\NOFILE.TXT", [] { File::open("NODIR\\NOFILE.TXT", FileMode::input); }, 76},
      {"open FILE.TXT\\X", [] { File::open("FILE.TXT\\X", FileMode::input); }, 76},
      {"create NODIR\\NEW.TXT", [] { File::open("NODIR\\NEW.TXT", FileMode::output); }, 76},
      {"create FILE.TXT\\X", [] { File::open("FILE.TXT\\X", FileMode::binary); }, 76},
      {"delete NOFILE.TXT", [] { deleteMatching("NOFILE.TXT"); }, 53},
      {"delete SUB", [] { deleteMatching("SUB"); }, 53},
      {"delete NODIR\\*.*", [] { deleteMatching("NODIR\\*.*"); }, 76},
      {"delete FILE.TXT\\X", [] { deleteMatching("FILE.TXT\\X"); }, 76},
      {"rename NOFILE.TXT", [] { renameFile("NOFILE.TXT", "NEW.TXT"); }, 53},
      {"rename NODIR\\NOFILE.TXT", [] { renameFile("NODIR\\NOFILE.TXT", "NEW.TXT"); }, 76},
      {"find NODIR\\*.TIC", [] { findFirstFile("NODIR\\*.TIC"); }, 76},
      {"find FILE.TXT\\*.*", [] { findFirstFile("FILE.TXT\\*.*"); }, 76},
      {"cd NODIR", [] { changeDirectory("NODIR"); }, 76},
      {"cd FILE.TXT", [] { changeDirectory("FILE.TXT"); }, 76},
      {"cd SUB\\*", [] { changeDirectory("SUB\\*"); }, 76},
      {"cd S?B", [] { changeDirectory("S?B"); }, 76},
      {"cd E:\\", [] { changeDirectory("E:\\"); }, 76},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DOS_ERROR(c.operation(), c.number);
  }
  // The failed creates must leave no file behind, the failed deletes must spare FILE.TXT, and the
  // failed directory changes must not move the current directory.
  EXPECT_EQ((Names{"c/FILE.TXT"}), tree_.files());
  EXPECT_EQ("C:\\", currentDirectory());
}

// A failure tells the operator what was being done and the DOS path in
// full, whatever the current directory made the name relative to.
TEST_F(DosFsTest, FailuresNameWhatWasBeingDoneAndTheFullDosPath) {
  tree_.write("c/SUB/A.TXT", "a");
  tree_.write("c/SUB/B.TXT", "b");
  tree_.write("c/SUB/R.TXT", "r");
  makeReadOnly("c/SUB/R.TXT");
  // Starts the layer with C:\SUB as the current directory, so that a bare name such as
  // "nofile.txt" has to be told as C:\SUB\NOFILE.TXT.
  restartIn("SUB");
  struct Case {
    std::function<void()> operation;
    const char* told;
  };
  // The path told is the one at fault, not simply the first argument: renaming A.TXT onto the
  // existing b.txt names B.TXT. A missing directory fails before the open itself, so the text for
  // NODIR\X speaks of finding a path. Wildcards stay in the text as given.
  const Case cases[] = {
      {[] { File::open("nofile.txt", FileMode::input); }, "opening a file: C:\\SUB\\NOFILE.TXT"},
      {[] { File::open("NODIR\\X", FileMode::output); }, "finding a path: C:\\SUB\\NODIR\\X"},
      {[] { deleteMatching("\\SUB\\*.MSG"); }, "deleting a file: C:\\SUB\\*.MSG"},
      {[] { deleteMatching("r.txt"); }, "deleting a file: C:\\SUB\\R.TXT"},
      {[] { renameFile("A.TXT", "b.txt"); }, "renaming a file: C:\\SUB\\B.TXT"},
      {[] { changeDirectory("C:NODIR"); }, "changing to a directory: C:\\SUB\\NODIR"},
      {[] { changeDrive("Q"); }, "changing to a drive: Q:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    try {
      c.operation();
      // Reached only when the operation returns normally; without it a case that raises nothing
      // would pass unnoticed.
      ADD_FAILURE() << "no failure";
    } catch (const DosError& failure) {
      EXPECT_STREQ(c.told, failure.what());
    }
  }
}

// Letter case is ignored in each part of the path, directories and drive letter included:
// BBS\SUB\FILE.TXT reaches bbs/Sub/File.Txt on a host that may tell the spellings apart.
TEST_F(DosFsTest, OpeningIgnoresLetterCase) {
  tree_.write("c/readme.txt", "lower");
  tree_.write("c/bbs/Sub/File.Txt", "mixed");
  EXPECT_EQ("lower", readFile("README.TXT"));
  EXPECT_EQ("lower", readFile("ReadMe.TXT"));
  EXPECT_EQ("mixed", readFile("BBS\\SUB\\FILE.TXT"));
  EXPECT_EQ("mixed", readFile("c:\\bbs\\sub\\file.txt"));
  // Writing reaches the same host file; no second one in capitals appears.
  File file = File::open("README.TXT", FileMode::output);
  file.writeText("new");
  file.close();
  EXPECT_EQ("new", tree_.read("c/readme.txt"));
  EXPECT_EQ((Names{"c/bbs/Sub/File.Txt", "c/readme.txt"}), tree_.files());
}

TEST_F(DosFsTest, TheCapitalsSpellingWinsElseTheFirstInByteOrder) {
  tree_.write("c/readme.txt", "lower");
  tree_.write("c/README.TXT", "capitals");
  EXPECT_EQ("capitals", readFile("readme.txt"));
  // Neither spelling here is all capitals, so byte order decides: 'R' (0x52) comes before 'r'
  // (0x72), and ReadMe.txt wins over readMe.txt. The order in which the files were written plays
  // no part.
  tree_.write("c/sub/readMe.txt", "second");
  tree_.write("c/sub/ReadMe.txt", "first");
  EXPECT_EQ("first", readFile("SUB\\README.TXT"));
}

// Only the newly made name is put in capitals. A directory already on the host keeps its spelling,
// so sub\moved.txt becomes c/sub/MOVED.TXT. The three creating modes and the target of a rename
// follow the same rule.
TEST_F(DosFsTest, CreatedNamesAreCapitals) {
  tree_.makeDirectory("c/sub");
  createFile("new.txt");
  createFile("sub\\Other.Dat");
  File file = File::open("bin.bin", FileMode::binary);
  file.close();
  file = File::open("app.log", FileMode::append);
  file.close();
  renameFile("NEW.TXT", "sub\\moved.txt");
  EXPECT_EQ((Names{"c/APP.LOG", "c/BIN.BIN", "c/sub/MOVED.TXT", "c/sub/OTHER.DAT"}), tree_.files());
}

TEST_F(DosFsTest, FindYieldsNormalFilesInByteOrderOfTheirCapitals) {
  tree_.write("c/b.tic", "");
  tree_.write("c/_X.TIC", "");  // '_' lies between the capitals and the small letters
  tree_.write("c/A.TIC", "");
  tree_.write("c/c.TiC", "");
  tree_.write("c/a.txt", "");
  tree_.write("c/NOEXT", "");
  tree_.makeDirectory("c/D.TIC");
  tree_.write("c/sub/E.TIC", "");
  // Sorting works on the capitals, not on the host spelling: b.tic takes its place as B.TIC, ahead
  // of c.TiC. D.TIC is left out as a directory, and E.TIC because a search does not descend into
  // sub.
  EXPECT_EQ((Names{"A.TIC", "B.TIC", "C.TIC", "_X.TIC"}), findAll("*.TIC"));
  EXPECT_EQ((Names{"A.TIC", "B.TIC", "C.TIC", "_X.TIC"}), findAll("*.tic"));
  // "*.*" also takes NOEXT, which has no dot at all. A mask that ends at the drive colon or at a
  // backslash, as in the next two searches, means the same as "*.*" there.
  EXPECT_EQ((Names{"A.TIC", "A.TXT", "B.TIC", "C.TIC", "NOEXT", "_X.TIC"}), findAll("*.*"));
  EXPECT_EQ((Names{"A.TIC", "A.TXT", "B.TIC", "C.TIC", "NOEXT", "_X.TIC"}), findAll("C:"));
  EXPECT_EQ((Names{"E.TIC"}), findAll("SUB\\"));
  EXPECT_EQ((Names{"E.TIC"}), findAll("C:\\SUB\\*.TIC"));
  EXPECT_EQ((Names{"B.TIC"}), findAll("b.tic"));
  changeDirectory("SUB");
  // The mask is taken relative to the current directory, now C:\SUB, so ".." leads back to the
  // files of the root.
  EXPECT_EQ((Names{"A.TIC", "B.TIC", "C.TIC", "_X.TIC"}), findAll("..\\*.TIC"));
  EXPECT_EQ(Names{}, findAll("*.MSG"));
}

// The list of a search's names holds what the search yields, asked of the
// host with one read of the directory and no look at each name.
TEST_F(DosFsTest, ListedFilesAreTheSearchsNames) {
  tree_.write("c/b.tic", "");
  tree_.write("c/A.TIC", "");
  tree_.write("c/a.txt", "");
  tree_.makeDirectory("c/D.TIC");
  // Clears what the setup above may have counted, so the check below sees the calls of listFiles
  // alone.
  host::resetCallCounts();
  // Each name is followed by a zero byte: two names of 5 characters make 2 * 6 = 12 bytes. The
  // length must be given, since a string built from the bare literal would stop at the first zero.
  // The directory D.TIC is left out even though no name is looked at singly.
  EXPECT_EQ(std::string("A.TIC\0B.TIC\0", 12), listFiles("*.TIC"));
  EXPECT_EQ(0, host::callCount(host::Call::lstat) + host::callCount(host::Call::stat));
  EXPECT_EQ(std::string(), listFiles("*.MSG"));
  EXPECT_DOS_ERROR(findNextFile(), 5);  // a list is no search
}

TEST_F(DosFsTest, FindKeepsReturningEmptyAfterTheLast) {
  tree_.write("c/ONE.TIC", "");
  EXPECT_EQ("ONE.TIC", findFirstFile("*.TIC"));
  EXPECT_EQ("", findNextFile());
  EXPECT_EQ("", findNextFile());
  // A search that matches nothing still counts as a search: findNextFile answers with an empty
  // name afterwards instead of raising 5.
  EXPECT_EQ("", findFirstFile("*.MSG"));
  EXPECT_EQ("", findNextFile());
}

TEST_F(DosFsTest, FindNextBeforeAnySearchRaises5) {
  tree_.write("c/ONE.TIC", "");
  findFirstFile("*.TIC");  // a search of an earlier setup does not count
  restartIn("");
  EXPECT_DOS_ERROR(findNextFile(), 5);
}

// Two host files whose capitals agree are one DOS name, so a search can yield fewer names than the
// host directory has files.
TEST_F(DosFsTest, NamesThatDifferOnlyInCaseAreFoundOnce) {
  tree_.write("c/a.tic", "");
  tree_.write("c/A.TIC", "");
  tree_.write("c/B.TIC", "");
  EXPECT_EQ((Names{"A.TIC", "B.TIC"}), findAll("*.TIC"));
}

TEST_F(DosFsTest, SearchForAPlainNameFindsWhatTheMaskRuleMatches) {
  tree_.write("c/readme", "");
  tree_.write("c/README.", "");  // the same name with a closing dot
  tree_.makeDirectory("c/NOTES.TXT");
  tree_.write("c/notes.txt", "");  // a file beside a directory of that name
  tree_.write("c/SUB/NOTES.TXT", "");
  // An empty extension equals none, so "readme" and "README." each match both files. The results
  // keep the closing dot where the host name has one, and the shorter name sorts first.
  EXPECT_EQ((Names{"README", "README."}), findAll("readme"));
  EXPECT_EQ((Names{"README", "README."}), findAll("README."));
  EXPECT_EQ((Names{"NOTES.TXT"}), findAll("NOTES.TXT"));
  EXPECT_EQ((Names{"NOTES.TXT"}), findAll("SUB\\notes.txt"));
  // A mask without an extension asks for names without one; it does not stand for NOTES.*.
  EXPECT_EQ(Names{}, findAll("NOTES"));
  EXPECT_EQ(Names{}, findAll("SUB"));
  EXPECT_EQ(Names{}, findAll("SUB/NOTES.TXT"));  // "/" is no separator
  EXPECT_EQ(Names{}, findAll("MISSING.TXT"));
}

TEST_F(DosFsTest, SearchIsUndisturbedByOtherOperations) {
  for (const char* name : {"c/A.TIC", "c/B.TIC", "c/C.TIC", "c/D.TIC", "c/E.TIC", "c/X.MSG"})
    tree_.write(name, "");
  tree_.write("c/sub/OTHER.TIC", "");
  EXPECT_EQ("A.TIC", findFirstFile("*.TIC"));
  renameFile("A.TIC", "A.QVN");
  renameFile("B.TIC", "B.QVN");  // given a name that no longer matches
  // A, B and C no longer match by the time the search goes on, so the next name must be D.TIC: a
  // file that has gone or been renamed is passed over.
  deleteMatching("C.TIC");
  EXPECT_EQ("D.TIC", findNextFile());
  // AA.TIC sorts between A.TIC and B.TIC, before the D.TIC already returned, and must not turn up
  // later.
  createFile("AA.TIC");  // created during the search
  File file = File::open("SUB\\OTHER.TIC", FileMode::input);
  file.close();
  deleteMatching("*.MSG");
  // The search stays in the directory it began in. If it followed the current directory it would
  // meet OTHER.TIC; the next name is E.TIC of the root.
  changeDirectory("SUB");
  EXPECT_EQ("E.TIC", findNextFile());
  EXPECT_EQ("", findNextFile());
}

TEST_F(DosFsTest, DeleteMatchingDeletesNormalFilesInTheNamedDirectory) {
  tree_.write("c/A.MSG", "");
  tree_.write("c/b.msg", "");
  tree_.write("c/KEEP.TXT", "");
  tree_.makeDirectory("c/DIR.MSG");
  tree_.write("c/sub/C.MSG", "");
  tree_.write("c/sub/D.TXT", "");
  deleteMatching("*.MSG");
  EXPECT_EQ((Names{"c/KEEP.TXT", "c/sub/C.MSG", "c/sub/D.TXT"}), tree_.files());
  EXPECT_TRUE(tree_.exists("c/DIR.MSG"));
  deleteMatching("SUB\\*.MSG");
  EXPECT_EQ((Names{"c/KEEP.TXT", "c/sub/D.TXT"}), tree_.files());
  deleteMatching("keep.txt");
  EXPECT_EQ((Names{"c/sub/D.TXT"}), tree_.files());
  // The earlier call removed the matches, so the same pattern now finds nothing and raises 53. An
  // empty pattern is a different failure, 5, and is not read as "all files".
  EXPECT_DOS_ERROR(deleteMatching("*.MSG"), 53);
  EXPECT_DOS_ERROR(deleteMatching(""), 5);
}

TEST_F(DosFsTest, DeletePatternEndingInColonOrBackslashMeansAllFiles) {
  tree_.write("d/sub/ONE", "");
  tree_.write("d/sub/TWO.TXT", "");
  tree_.write("d/sub/deeper/THREE.TXT", "");
  tree_.write("d/ROOT.TXT", "");
  tree_.write("c/sub/C.TXT", "");
  // Sets the current directory of D: while C: stays the current drive. "D:" then means the files
  // of D:\SUB, which is why ROOT.TXT in the root of D: survives, as does the file one level
  // deeper.
  changeDirectory("D:\\SUB");
  deleteMatching("D:");
  EXPECT_EQ((Names{"c/sub/C.TXT", "d/ROOT.TXT", "d/sub/deeper/THREE.TXT"}), tree_.files());
  deleteMatching("C:\\SUB\\");
  EXPECT_EQ((Names{"d/ROOT.TXT", "d/sub/deeper/THREE.TXT"}), tree_.files());
  EXPECT_DOS_ERROR(deleteMatching("SUB\\"), 53);  // C:\SUB is empty now
}

TEST_F(DosFsTest, DeleteStopsWith75AtAReadOnlyMatch) {
  tree_.write("c/A.MSG", "");
  tree_.write("c/B.MSG", "");
  tree_.write("c/C.MSG", "");
  makeReadOnly("c/B.MSG");
  // Matches are deleted in name order and the first refusal ends the run: A.MSG is gone, B.MSG is
  // refused and C.MSG is never reached. Deletions made before the error are not undone.
  EXPECT_DOS_ERROR(deleteMatching("*.MSG"), 75);
  EXPECT_EQ((Names{"c/B.MSG", "c/C.MSG"}), tree_.files());
  EXPECT_DOS_ERROR(deleteMatching("b.msg"), 75);
  EXPECT_TRUE(tree_.exists("c/B.MSG"));
}

// A file of the program's own user whose owner bit grants the access is
// judged without the host; any other is asked of it. With every ask of the
// host refused, only the asked ones come out refused.
TEST_F(DosFsTest, OwnerBitsSettleAccessWithoutAskingTheHost) {
  tree_.write("c/READ.ME", "r");
  tree_.write("c/HIDDEN.ME", "h");
  tree_.write("c/KEEP.MSG", "");
  tree_.write("c/GO.MSG", "");
  // Mode 0200 lets the owner write but not read, so the owner bits cannot grant reading HIDDEN.ME.
  // KEEP.MSG at 0444 in turn lacks the write bit that a deletion requires. READ.ME and GO.MSG keep
  // the modes they were made with.
  ASSERT_EQ(0, ::chmod(tree_.path("c/HIDDEN.ME").c_str(), 0200));
  ASSERT_EQ(0, ::chmod(tree_.path("c/KEEP.MSG").c_str(), 0444));
  host::ScopedHostFault refused(host::Call::access, 1, EACCES);
  EXPECT_FALSE(isUnreadableFile("READ.ME"));
  EXPECT_TRUE(isUnreadableFile("HIDDEN.ME"));
  deleteMatching("GO.MSG");
  EXPECT_DOS_ERROR(deleteMatching("KEEP.MSG"), 75);
  EXPECT_EQ(1, refused.hits());
  EXPECT_EQ((Names{"c/HIDDEN.ME", "c/KEEP.MSG", "c/READ.ME"}), tree_.files());
}

// A directory the host refuses to write in (as for another account, which a
// test run as root cannot be) is no place to put files; a file is no
// directory at all.
TEST_F(DosFsTest, WritableDirectoryIsAnExistingDirectoryTheHostLetsUsWriteIn) {
  tree_.makeDirectory("c/Files");
  tree_.write("c/A.TXT", "a");
  EXPECT_TRUE(isWritableDirectory("files"));
  EXPECT_FALSE(isWritableDirectory("A.TXT"));
  EXPECT_FALSE(isWritableDirectory("NONE"));
  // A missing last name is a plain "no", but a missing directory before it raises 76, so callers
  // must be ready for both outcomes.
  EXPECT_DOS_ERROR(isWritableDirectory("NONE\\DEEPER"), 76);
  host::ScopedHostFault refused(host::Call::access, 1, EACCES);
  EXPECT_FALSE(isWritableDirectory("FILES"));
  EXPECT_EQ(1, refused.hits());
}

// A look tells the same place as the full lookup, by its capitals spelling
// or another one, and raises as entering would; a refused access is told,
// not raised.
TEST_F(DosFsTest, ALookAtADirectoryTellsItsPlaceAndWhetherFilesMayBeMade) {
  tree_.makeDirectory("c/AREAS/UTILS");
  tree_.makeDirectory("c/AREAS/nodes");
  tree_.write("c/AREAS/A.TXT", "a");
  {
    // Within a scope the directory's listing, once read, is asked first.
    const ScopedLookupCache scope;
    // UTILS is asked twice so that the second look comes when the scope may already hold the
    // listing. NODES matches the host's "nodes" only by ignoring case, and the last path does so
    // from the other side.
    for (const char* path :
         {"C:\\AREAS\\UTILS", "C:\\AREAS\\UTILS", "C:\\AREAS\\NODES", "c:\\areas\\utils"}) {
      SCOPED_TRACE(path);
      const DirectoryLook look = lookAtDirectory(path);
      EXPECT_TRUE(sameHostEntry(look.identity, hostEntryIdentity(path)));
      // Comparing with the parent as well shows that the identity tells places apart; the check
      // above would also pass if any two entries counted as the same.
      EXPECT_FALSE(sameHostEntry(look.identity, hostEntryIdentity("C:\\AREAS")));
      EXPECT_EQ(0, look.writeRefusal);
    }
  }
  for (const char* path :
       {"C:\\AREAS\\A.TXT", "C:\\AREAS\\NONE", "C:\\NONE\\UTILS", "C:\\AREAS\\*"}) {
    SCOPED_TRACE(path);
    EXPECT_DOS_ERROR(lookAtDirectory(path), 76);
  }
  host::ScopedHostFault refused(host::Call::access, 1, EROFS);
  // writeRefusal carries the host's errno unchanged, here EROFS, with 0 for no refusal. The look
  // itself still succeeds.
  EXPECT_EQ(EROFS, lookAtDirectory("C:\\AREAS\\UTILS").writeRefusal);
  EXPECT_EQ(EROFS, lookAtDirectory("C:\\AREAS\\NODES").writeRefusal);
}

TEST_F(DosFsTest, RenameMovesWithinADrive) {
  tree_.write("c/A.TXT", "a");
  tree_.write("c/Sub/deep/x", "");
  tree_.makeDirectory("c/OLDDIR");
  renameFile("a.txt", "sub\\deep\\b.txt");
  EXPECT_EQ("a", tree_.read("c/Sub/deep/B.TXT"));
  renameFile("C:\\SUB\\DEEP\\B.TXT", "C:\\C.TXT");
  EXPECT_EQ("a", tree_.read("c/C.TXT"));
  renameFile("OLDDIR", "NEWDIR");  // a directory may be renamed too
  EXPECT_TRUE(tree_.exists("c/NEWDIR"));
  EXPECT_FALSE(tree_.exists("c/OLDDIR"));
}

TEST_F(DosFsTest, RenameFailuresLeaveBothNamesAlone) {
  tree_.write("c/A.TXT", "a");
  tree_.write("c/b.txt", "b");
  tree_.write("c/FILE.TXT", "f");
  tree_.makeDirectory("c/SUB");
  std::string longName = std::string(124, 'N') + ".TXT";  // 128 characters
  struct RenameCase {
    std::string from;
    std::string to;
    int number;
  };
  // The cases also fix which check comes first. D:\NONE.TXT to C: gives 53, not 74, so a missing
  // source is told before the drives are compared. A?TXT names no file, yet gives 64: the form of
  // a name is judged before its existence. An existing target gives 58 whether it is a file or a
  // directory.
  const RenameCase cases[] = {
      {"A.TXT", "B.TXT", 58},  // exists as b.txt
      {"A.TXT", "FILE.TXT", 58},     {"A.TXT", "SUB", 58},
      {"A.TXT", "D:\\A.TXT", 74},    {"A.TXT", "d:A.TXT", 74},
      {"A.TXT", "NODIR\\A.TXT", 76}, {"A.TXT", "FILE.TXT\\A.TXT", 76},
      {"NONE.TXT", "NEW.TXT", 53},   {"D:\\NONE.TXT", "NEW.TXT", 53},
      {"A.TXT", longName, 64},       {longName, "A.TXT", 64},
      {"A.TXT", "*.BAK", 64},        {"A?TXT", "NEW.TXT", 64},
  };
  for (const RenameCase& c : cases) {
    SCOPED_TRACE(c.from + " to " + c.to);
    EXPECT_DOS_ERROR(renameFile(c.from, c.to), c.number);
  }
  EXPECT_EQ((Names{"c/A.TXT", "c/FILE.TXT", "c/b.txt"}), tree_.files());
  EXPECT_EQ("b", tree_.read("c/b.txt"));
  // This rename succeeds and uses up A.TXT, so it has to stay after the checks that need the file.
  renameFile("A.TXT", std::string(123, 'N') + ".TXT");  // 127 characters are allowed
}

TEST_F(DosFsTest, RenameFromAnotherDriveWhileCIsCurrentRaises74) {
  tree_.write("d/A.TXT", "a");
  EXPECT_DOS_ERROR(renameFile("D:\\A.TXT", "B.TXT"), 74);
  // "D:B.TXT" carries its drive, so both names lie on D:. The plain "B.TXT" above belongs to the
  // current drive C:, which makes that rename one between drives.
  renameFile("D:\\A.TXT", "D:B.TXT");
  EXPECT_EQ("a", tree_.read("d/B.TXT"));
}

TEST_F(DosFsTest, EachDriveKeepsItsOwnCurrentDirectory) {
  tree_.makeDirectory("c/bbs/sub");
  tree_.makeDirectory("d/inbound");
  EXPECT_EQ("C:\\", currentDirectory());
  // Naming another drive changes that drive's directory and leaves the current drive alone; it
  // takes changeDrive to make D:\INBOUND the current directory.
  changeDirectory("D:\\INBOUND");
  EXPECT_EQ("C:\\", currentDirectory());
  changeDirectory("bbs\\Sub");
  EXPECT_EQ("C:\\BBS\\SUB", currentDirectory());
  changeDrive("d");
  EXPECT_EQ("D:\\INBOUND", currentDirectory());
  createFile("HERE.TXT");
  createFile("C:THERE.TXT");  // relative to C:'s current directory
  // Only the first letter counts. The rest of the text is neither checked nor entered, so C: comes
  // back with the directory it had, C:\BBS\SUB.
  changeDrive("C:\\ignored");
  EXPECT_EQ("C:\\BBS\\SUB", currentDirectory());
  changeDirectory("..");
  EXPECT_EQ("C:\\BBS", currentDirectory());
  changeDirectory("\\");
  EXPECT_EQ("C:\\", currentDirectory());
  EXPECT_EQ((Names{"c/bbs/sub/THERE.TXT", "d/inbound/HERE.TXT"}), tree_.files());
}

TEST_F(DosFsTest, AScopedDirectoryReturnsToTheDriveAndDirectoryItFound) {
  tree_.makeDirectory("c/bbs");
  tree_.makeDirectory("c/in");
  tree_.makeDirectory("d/files");
  changeDirectory("C:\\BBS");
  {
    const ScopedDirectory inbound("C:\\IN");
    EXPECT_EQ("C:\\IN", currentDirectory());
    {
      const ScopedDirectory other("d:\\FILES");
      EXPECT_EQ("D:\\FILES", currentDirectory());
    }
    EXPECT_EQ("C:\\IN", currentDirectory());
  }
  EXPECT_EQ("C:\\BBS", currentDirectory());
  changeDrive("D");
  EXPECT_EQ("D:\\FILES", currentDirectory());  // D: keeps what the scope left
  changeDrive("C");
  try {
    const ScopedDirectory inbound("C:\\IN");
    // The error leaves the block while the scoped directory is alive, so the return to C:\BBS must
    // happen during unwinding, before the handler runs.
    raise(kDiskFull, Where::current(), Doing::writingFile, "a step fails");
  } catch (const DosError&) {
  }
  EXPECT_EQ("C:\\BBS", currentDirectory());
  EXPECT_DOS_ERROR(ScopedDirectory("C:\\MISSING"), 76);
  // The path must name its drive: \BBS exists on the current drive, yet it is refused with 5.
  // Neither failed construction moves the current directory, as the last check shows.
  EXPECT_DOS_ERROR(ScopedDirectory("\\BBS"), 5);
  EXPECT_EQ("C:\\BBS", currentDirectory());
}

// The host is put in the current directory, and names its entries from
// there; the names stay the DOS paths' all the same. A directory another
// program puts in the current one's place is taken up by the next lookup
// scope, and one the program itself moves away leaves the path it had.
TEST_F(DosFsTest, TheCurrentDirectoryIsTheOneAtItsPath) {
  tree_.write("c/box/in/A.TXT", "old");
  changeDirectory("C:\\BOX\\IN");
  EXPECT_EQ("old", readFile("A.TXT"));
  // Renames on the host directly, past the layer, as another program would. The layer still stands
  // in the directory now called "was" until a lookup scope makes it look at the path again.
  ASSERT_EQ(0, ::rename(tree_.path("c/box/in").c_str(), tree_.path("c/box/was").c_str()));
  tree_.write("c/box/in/A.TXT", "new");
  {
    const ScopedLookupCache oneTicket;
    EXPECT_EQ("new", readFile("A.TXT"));
    createFile("B.TXT");
  }
  EXPECT_EQ((Names{"c/box/in/A.TXT", "c/box/in/B.TXT", "c/box/was/A.TXT"}), tree_.files());
  // Done through the layer this time. The current path stays C:\BOX\IN, which no longer exists, so
  // relative names raise 76 until changeDirectory sets a valid one.
  renameFile("C:\\BOX", "C:\\MOVED");
  EXPECT_DOS_ERROR(readFile("A.TXT"), 76);
  EXPECT_DOS_ERROR(createFile("C.TXT"), 76);
  changeDirectory("C:\\MOVED\\IN");
  EXPECT_EQ("new", readFile("a.txt"));
}

// Within a lookup scope a path asked again is answered from what was
// resolved last, but never past a change of the current directory or of the
// program's own.
TEST_F(DosFsTest, APathAskedAgainInAScopeFollowsTheCurrentDirectoryAndOwnChanges) {
  tree_.write("c/one/A.TXT", "1");
  tree_.write("c/two/A.TXT", "2");
  // One scope spans the whole test, so the answer remembered for "A.TXT" has to be dropped at each
  // change below; the name stays the same while the file it means does not.
  const ScopedLookupCache oneStep;
  changeDirectory("C:\\ONE");
  EXPECT_EQ("1", readFile("A.TXT"));
  changeDirectory("C:\\TWO");
  EXPECT_EQ("2", readFile("A.TXT"));
  deleteMatching("A.TXT");
  EXPECT_FALSE(isExistingFile("A.TXT"));
  createFile("A.TXT");
  EXPECT_TRUE(isExistingFile("A.TXT"));
  {
    const ScopedDirectory back("C:\\ONE");
    EXPECT_EQ("1", readFile("A.TXT"));
  }
  // The empty text proves the return to C:\TWO: its A.TXT was made anew without contents, while
  // the one in C:\ONE holds "1".
  EXPECT_EQ("", readFile("A.TXT"));
}

TEST_F(DosFsTest, ChangeDriveWithoutSuchDriveRaises5) {
  for (const char* text : {"", "E", "e:\\X", "1", ":"}) {
    SCOPED_TRACE(text);
    EXPECT_DOS_ERROR(changeDrive(text), 5);
  }
  EXPECT_EQ("C:\\", currentDirectory());
}

TEST_F(DosFsTest, DotDotStopsAtTheDriveRoot) {
  tree_.makeDirectory("c/SUB");
  changeDirectory("..");
  EXPECT_EQ("C:\\", currentDirectory());
  // ".." at the root stays at the root: the first two do nothing, SUB is entered, the next one
  // leaves it, the one after does nothing, and SUB is entered again.
  changeDirectory("C:\\..\\..\\SUB\\..\\..\\SUB");
  EXPECT_EQ("C:\\SUB", currentDirectory());
  createFile("C:\\..\\..\\X");
  createFile("..\\..\\..\\Y");
  File file = File::open("D:..\\..\\Z", FileMode::binary);
  file.close();
  renameFile("C:\\X", "..\\..\\..\\..\\SUB\\..\\..\\W");
  EXPECT_EQ((Names{"c/W", "c/Y", "d/Z"}), tree_.files());
  struct ::stat outside;
  // Drive C: is one level inside the tree, so two ".." handed straight to the host would have put
  // X beside the tree. The list of files above cannot show that, hence the look outside.
  EXPECT_NE(0, ::stat((tree_.path() + "/../X").c_str(), &outside));
  EXPECT_NE(0, ::stat((tree_.path() + "/../W").c_str(), &outside));
}

TEST_F(DosFsTest, SlashInANameIsNoSeparator) {
  tree_.makeDirectory("c/SUB");
  tree_.write("c/OLD.TXT", "");
  // A slash in the last name makes that name invalid, 64; in a directory part it means that no
  // such directory is found, 76. A delete pattern with a slash just matches nothing, 53.
  EXPECT_DOS_ERROR(File::open("SUB/NEW.TXT", FileMode::output), 64);
  EXPECT_DOS_ERROR(File::open("../../ESCAPE", FileMode::output), 64);
  EXPECT_DOS_ERROR(File::open("SUB/X\\NEW.TXT", FileMode::output), 76);
  EXPECT_DOS_ERROR(File::open("/etc/passwd", FileMode::input), 64);
  // The length 8 keeps the zero byte inside the name (3 + 1 + 4); a plain literal would end after
  // NUL.
  EXPECT_DOS_ERROR(File::open(std::string("NUL\0.TXT", 8), FileMode::output), 64);
  EXPECT_DOS_ERROR(renameFile("OLD.TXT", "SUB/NEW.TXT"), 64);
  EXPECT_DOS_ERROR(renameFile("OLD.TXT", "../NEW.TXT"), 64);
  EXPECT_DOS_ERROR(changeDirectory("SUB/.."), 76);
  EXPECT_DOS_ERROR(deleteMatching("SUB/OLD.TXT"), 53);
  EXPECT_EQ((Names{"c/OLD.TXT"}), tree_.files());
  EXPECT_TRUE(tree_.exists("c/SUB"));
}

TEST_F(DosFsTest, ColonPastTheDriveIsInNoName) {
  // A file made under such a name could not be deleted again: patterns are
  // split at their last ":".
  tree_.makeDirectory("c/SUB");
  // These three modes create a missing file, so each has to refuse the name before the host sees
  // it. A colon in a directory part, as in S:B below, gives 76 instead.
  for (FileMode mode : {FileMode::output, FileMode::append, FileMode::binary})
    EXPECT_DOS_ERROR(File::open("AB:CD.BBS", mode), 64);
  EXPECT_DOS_ERROR(File::open("C:\\SUB\\X:Y", FileMode::output), 64);
  EXPECT_DOS_ERROR(File::open("C:\\S:B\\X", FileMode::output), 76);
  EXPECT_DOS_ERROR(changeDirectory("C:\\SUB:"), 76);
  EXPECT_EQ(Names{}, tree_.files());
}

TEST_F(DosFsTest, NameTheHostCannotHoldRaises64) {
  std::string longName(300, 'L');
  for (FileMode mode : {FileMode::output, FileMode::append, FileMode::binary}) {
    EXPECT_DOS_ERROR(File::open(longName, mode), 64);
    EXPECT_DOS_ERROR(File::open("C:\\" + longName + ".TXT", mode), 64);
  }
  EXPECT_EQ(Names{}, tree_.files());
}

TEST_F(DosFsTest, HostFailuresOfDirectoryOperationsRaiseTheirNumbers) {
  struct FaultCase {
    const char* what;
    host::Call call;
    int hostErrno;
    std::function<void()> operation;
    int number;
  };
  // The number follows the host's errno as well as the operation: EIO gives 57 in delete, rename
  // and find alike, and EXDEV gives the 74 of a rename between drives. B.QVN does not exist, so
  // the rename is not turned down with 58 before it reaches the host.
  const FaultCase cases[] = {
      {"delete", host::Call::unlink, EROFS, [] { deleteMatching("*.MSG"); }, 70},
      {"delete", host::Call::unlink, EIO, [] { deleteMatching("A.MSG"); }, 57},
      {"delete", host::Call::unlink, EBUSY, [] { deleteMatching("A.MSG"); }, 70},
      {"delete", host::Call::readdir, EIO, [] { deleteMatching("*.MSG"); }, 57},
      {"rename", host::Call::rename, EROFS, [] { renameFile("A.MSG", "B.QVN"); }, 70},
      {"rename", host::Call::rename, EIO, [] { renameFile("A.MSG", "B.QVN"); }, 57},
      {"rename", host::Call::rename, EXDEV, [] { renameFile("A.MSG", "B.QVN"); }, 74},
      {"find", host::Call::opendir, EMFILE, [] { findFirstFile("*.MSG"); }, 67},
      {"find", host::Call::readdir, EIO, [] { findFirstFile("*.MSG"); }, 57},
  };
  tree_.write("c/A.MSG", "");
  tree_.write("c/B.MSG", "");
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.what << " errno " << c.hostErrno);
    // Made anew for each case and gone at the end of the round, so no fault leaks into the next
    // one. The hit count shows that the operation reached the named host call and did not fail for
    // some other reason.
    host::ScopedHostFault fault(c.call, 1, c.hostErrno);
    EXPECT_DOS_ERROR(c.operation(), c.number);
    EXPECT_EQ(1, fault.hits());
  }
  EXPECT_EQ((Names{"c/A.MSG", "c/B.MSG"}), tree_.files());
}

}  // namespace
}  // namespace qv
