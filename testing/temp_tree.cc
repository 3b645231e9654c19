/*
 * Builds the throwaway host tree that tests use as drives C: and D:, and starts the platform over
 * it. ScopedTempTree owns one directory under the host's temporary directory, and a second one
 * when "d" must lie on another file system; its destructor removes both. PlatformTest holds such a
 * tree, and its SetUp and restartIn pass it through testSetup to startPlatform, so the drive
 * directories exist before the platform starts.
 */
#include "testing/temp_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/host_calls.h"

namespace fs = std::filesystem;

namespace qv::testing {

namespace {

std::string makeTempDirectory(const fs::path& parent) {
  // mkdtemp replaces the six X's in place, so the pattern is a writable string and holds the real
  // name afterwards.
  std::string pattern = (parent / "quorvane-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + parent.string());
  return pattern;
}

void removeTree(const std::string& root) {
  std::error_code ignored;
  // Tests may leave read-only directories behind; make them removable first.
  for (auto it = fs::recursive_directory_iterator(root, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // is_directory follows links, so a linked "d" is left out here: the permissions call would
    // change the link's target. A directory gets its bits before the iterator's next step tries to
    // enter it.
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(root, ignored);
}

}  // namespace

ScopedTempTree::ScopedTempTree(DriveD driveD)
    : root_(makeTempDirectory(fs::temp_directory_path())) {
  if (driveD != DriveD::onOtherFileSystem) return;
  struct ::stat rootInfo, otherInfo;
  // Without a writable /dev/shm on a device of its own, otherRoot_ stays empty and
  // driveDOnOtherFileSystem tells the test so.
  if (::stat("/dev/shm", &otherInfo) != 0 || ::stat(root_.c_str(), &rootInfo) != 0 ||
      otherInfo.st_dev == rootInfo.st_dev || ::access("/dev/shm", W_OK) != 0)
    return;
  otherRoot_ = makeTempDirectory("/dev/shm");
  fs::create_directory_symlink(otherRoot_, path("d"));
}

ScopedTempTree::~ScopedTempTree() {
  removeTree(root_);
  // Removing root_ takes away the "d" link but not the directory it points to.
  if (!otherRoot_.empty()) removeTree(otherRoot_);
}

std::string ScopedTempTree::path(std::string_view relative) const {
  if (relative.empty()) return root_;
  return root_ + "/" + std::string(relative);
}

void ScopedTempTree::write(std::string_view relative, std::string_view bytes) const {
  fs::path target = path(relative);
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + target.string());
}

void ScopedTempTree::makeDirectory(std::string_view relative) const {
  fs::create_directories(path(relative));
}

void ScopedTempTree::writeScript(std::string_view relative, std::string_view body) const {
  write(relative, "#!/bin/sh\n" + std::string(body));
  fs::permissions(path(relative), fs::perms::owner_exec, fs::perm_options::add);
}

std::string ScopedTempTree::read(std::string_view relative) const {
  std::ifstream in(path(relative), std::ios::binary);
  // The text names the file, so a comparison with expected bytes fails readably; an empty file
  // gives an empty string instead.
  if (!in) return "<missing " + std::string(relative) + ">";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool ScopedTempTree::exists(std::string_view relative) const {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path(relative), ignored));
}

std::vector<std::string> ScopedTempTree::files(std::string_view relative) const {
  std::vector<std::string> found;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(path(relative), ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // Paths start at the tree's root, not at `relative`: files("c/IN") gives "c/IN/foo.zip", which
    // path() takes back.
    if (it->is_regular_file(ignored))
      found.push_back(it->path().lexically_relative(root_).string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

PlatformSetup testSetup(const ScopedTempTree& tree, std::string_view startRelative) {
  tree.makeDirectory("c");
  tree.makeDirectory("d");
  PlatformSetup setup;
  setup.driveRoots['C' - 'A'] = tree.path("c");
  setup.driveRoots['D' - 'A'] = tree.path("d");
  setup.startHostDirectory =
      startRelative.empty() ? tree.path("c") : tree.path("c/" + std::string(startRelative));
  ClockInstant instant;
  parseClockInstant(kTestClock, instant);
  setup.fixedClock = instant;
  setup.noWait = true;
  setup.displayPath = tree.path("display");
  return setup;
}

void PlatformTest::SetUp() {
  startPlatform(testSetup(tree_));
}

void PlatformTest::TearDown() {
  host::clearFaults();
}

void PlatformTest::restartIn(std::string_view startRelative) {
  // testSetup makes just "c" and "d", so the start directory is made here first.
  tree_.makeDirectory("c/" + std::string(startRelative));
  startPlatform(testSetup(tree_, startRelative));
}

std::string describeError(int number) {
  if (number == 0) return "no error raised";
  return std::to_string(number) + " " + std::string(errorText(number));
}

std::string binaryBytes(std::size_t n) {
  std::string bytes(n, '\0');
  // The i / 251 term breaks the period of 256 that i * 7 alone has, so a lost or repeated block
  // shows: byte 0 is 0, byte 256 is (1792 + 1) % 256 = 1.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return bytes;
}

}  // namespace qv::testing
