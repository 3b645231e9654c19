/*
 * Gives each fuzz input clean drives inside one temporary host directory and aborts the process
 * when a property breaks. startFreshRun has to come first, since it makes the tree and starts the
 * platform over it; runReader then runs the code under test, and the read functions let the target
 * compare what is left. The two watch functions stay registered throughout but judge only while
 * `watching` is set, so the platform's start is not judged.
 */
#include "fuzz/fuzz_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/host_calls.h"
#include "platform/process.h"
#include "platform/setup.h"

namespace fs = std::filesystem;

namespace qv::fuzzing {
namespace {

std::string treeRoot;
bool watching = false;

void removeTree() {
  // The error code keeps a failed removal from throwing inside an exit handler, which would
  // terminate the process.
  std::error_code ignored;
  fs::remove_all(treeRoot, ignored);
}

void makeTreeOnce() {
  // A filled root means the tree exists, so the directory, the exit handler and the redirection
  // are set up once per process.
  if (!treeRoot.empty()) return;
  std::string pattern = (fs::temp_directory_path() / "quorvane-fuzz-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards.
  if (!::mkdtemp(pattern.data())) fail("mkdtemp failed");
  // The watch compares host paths as the platform builds them: from the
  // canonical drive roots.
  treeRoot = fs::canonical(pattern).string();
  // Exit handlers do not run on std::abort, so the tree stays on disk after fail().
  std::atexit(removeTree);
  const int devNull = ::open("/dev/null", O_WRONLY);
  if (devNull < 0 || ::dup2(devNull, STDOUT_FILENO) < 0) fail("cannot quiet standard output");
  ::close(devNull);
}

std::string treePath(std::string_view relative) {
  return treeRoot + "/" + std::string(relative);
}

// Inside the tree: below its root, with no ".." that could climb back out.
bool insideTree(const char* path) {
  if (!path) return false;
  const std::string_view text(path);
  // The added slash keeps out a sibling whose name merely begins like the root: for /tmp/x, the
  // path /tmp/xy/f is outside. The root itself is refused too.
  if (!text.starts_with(treeRoot + "/")) return false;
  // `rest` keeps its leading slash, so "/../" is also found directly below the root, while a name
  // such as "a..b" passes.
  std::string_view rest = text.substr(treeRoot.size());
  return rest.find("/../") == std::string_view::npos && !rest.ends_with("/..");
}

void checkPath(const char* call, const char* path) {
  if (watching && !insideTree(path))
    fail(std::string(call) + " outside the temporary tree: " + (path ? path : "(null)"));
}

void checkNoProgram(const char* call, const char* program) {
  if (watching) fail(std::string(call) + " started a program: " + (program ? program : "(null)"));
}

void checkTreeTop() {
  for (const fs::directory_entry& entry : fs::directory_iterator(treeRoot)) {
    const std::string name = entry.path().filename().string();
    if (name != "c" && name != "d" && name != "display")
      fail("an entry appeared at the top of the tree, outside the drives: " + name);
  }
}

}  // namespace

void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz property broken: %s\n", what.c_str());
  std::abort();
}

void startFreshRun(const std::vector<std::string>& directories, const std::vector<TreeFile>& files,
                   std::string_view startRelative) {
  makeTreeOnce();
  host::setPathWatch(checkPath);
  host::setProgramWatch(checkNoProgram);
  // remove_all takes a missing name as no error, so the first call needs no special case.
  for (const char* top : {"c", "d", "display"}) fs::remove_all(treePath(top));
  fs::create_directories(treePath("c"));
  fs::create_directories(treePath("d"));
  for (const std::string& directory : directories) fs::create_directories(treePath(directory));
  // The stream makes no directories: a file's parent must be among `directories`, or the check
  // below fails.
  for (const TreeFile& file : files) {
    std::ofstream out(treePath(file.relative), std::ios::binary | std::ios::trunc);
    out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
    if (!out) fail("cannot write " + file.relative);
  }
  PlatformSetup setup;
  // Roots are indexed by drive letter from A, so C is 2 and D is 3.
  setup.driveRoots['C' - 'A'] = treePath("c");
  setup.driveRoots['D' - 'A'] = treePath("d");
  setup.startHostDirectory = treePath("c/" + std::string(startRelative));
  ClockInstant instant;
  parseClockInstant("2026-12-22 10:30:45.00", instant);
  setup.fixedClock = instant;
  setup.noWait = true;
  setup.displayPath = treePath("display");
  startPlatform(setup);
}

void runReader(const std::function<void()>& reader) {
  watching = true;
  // Other exception types are not caught here and leave the target.
  try {
    reader();
  } catch (const DosError&) {
  } catch (const RunEnded&) {
  }
  watching = false;
  checkTreeTop();
}

std::optional<std::string> readTreeFile(std::string_view relative) {
  std::ifstream in(treePath(relative), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  // An empty file sets failbit on `bytes`, but str() still gives "", which callers can tell from
  // the nullopt of a missing file.
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> treeFiles(std::string_view relative) {
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(treePath(relative))) {
    if (entry.is_regular_file()) found.push_back(fs::relative(entry.path(), treeRoot).string());
  }
  // Directory iteration has no set order; sorting lets targets compare with a fixed list.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace qv::fuzzing
