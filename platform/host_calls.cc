/*
 * Wraps the host's file, memory and process calls so that they can be counted, watched and made to
 * fail. A typical wrapper reports its path to a watch, asks failsNow, and goes on to the real call
 * if no fault is due. Paths under the directory entered by workIn are shortened to names relative
 * to it, and calls that change or leave that directory drop the record first. The fault table,
 * counters, hooks, held lock and entered directory are process-wide state that the wrappers share.
 */
#include "platform/host_calls.h"

#include <fcntl.h>
#include <malloc.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace qv::host {
namespace {

// One slot for each kind of call, so a kind has at most one fault at a time.
struct Fault {
  bool armed = false;
  // Calls left up to and including the one that fails; 1 means the next call.
  int countdown = 0;
  int hostErrno = 0;
  bool persistent = false;
  // Outlives the disarming of a one-time fault, so that faultHits can still report it.
  int hits = 0;
};

std::array<Fault, static_cast<std::size_t>(Call::count)> faults;
std::array<int, static_cast<std::size_t>(Call::count)> callCounts;
// Set by lockDirectory and used by exec, which must let this one descriptor through; -1 while no
// lock was taken.
int heldLockFd = -1;

// The environment with PWD naming the directory the program starts in, as a
// shell sets it: through a symbolic link the host's own name for it can lie
// outside every drive, the name the program was started in does not.
std::vector<char*> environmentIn(const char* hostDirectory, char* const envp[]) {
  // Static because the returned vector points into this text. The next call overwrites it, so a
  // result must be used up before then.
  static std::string pwd;
  pwd = std::string("PWD=") + hostDirectory;
  std::vector<char*> environment;
  // The entries are borrowed from envp, not copied. An old PWD is left out, since with two of them
  // the program started might read the wrong one.
  for (char* const* entry = envp; *entry; ++entry)
    if (std::string_view(*entry).substr(0, 4) != "PWD=") environment.push_back(*entry);
  environment.push_back(pwd.data());
  environment.push_back(nullptr);
  return environment;
}
void (*fileOperationHook)() = nullptr;
void (*pathWatch)(const char* call, const char* path) = nullptr;
void (*programWatch)(const char* call, const char* program) = nullptr;
void (*mapWatch)(int fd) = nullptr;

void watchPath(const char* call, const char* path) {
  if (pathWatch) pathWatch(call, path);
}

void watchProgram(const char* call, const char* program) {
  if (programWatch) programWatch(call, program);
}

// True when this call must fail; errno is then set.
bool failsNow(Call call) {
  // Counted before the fault is decided, so failed calls are included; repeats after EINTR happen
  // in the wrappers and are not.
  ++callCounts[static_cast<std::size_t>(call)];
  // Relies on the order of the enum: kinds listed before spawn run the hook, spawn and those after
  // it do not. A new file-system kind must therefore go before spawn.
  if (fileOperationHook && call < Call::spawn) fileOperationHook();
  Fault& fault = faults[static_cast<std::size_t>(call)];
  if (!fault.armed) return false;
  // With nth = 3 the first call lowers the countdown to 2, the second to 1, and the third fails.
  if (fault.countdown > 1) {
    --fault.countdown;
    return false;
  }
  // A persistent fault stays armed with its countdown used up, so later calls of the kind fail as
  // well.
  if (!fault.persistent) fault.armed = false;
  ++fault.hits;
  errno = fault.hostErrno;
  return true;
}

// The host directory the process works in, once the platform has entered
// it, and which directory that was: the calls name it and its entries from
// it, a walk of one name instead of the whole path. It stays the directory
// entered until the platform enters another or confirms it (a directory put
// in its place is entered then), or the program itself renames or removes it
// or a directory above it, which sends every call back to full paths.
struct WorkingDirectory {
  // Empty means that no directory is recorded and paths are used in full.
  std::string path;
  // Device and inode together identify the directory entered, even if another one later takes its
  // path.
  dev_t device = 0;
  ino_t inode = 0;
};
WorkingDirectory working;

// Returns a pointer into `path` or a literal, so nothing is allocated. With /t/c/in entered,
// /t/c/in gives ".", and /t/c/in/A.TXT gives A.TXT.
const char* shortened(const char* path) {
  const std::size_t n = working.path.size();
  if (n == 0 || std::strncmp(path, working.path.c_str(), n) != 0) return path;
  if (path[n] == '\0') return ".";
  // The match must end at a slash, or /t/c/inbox/B would count as lying inside /t/c/in.
  if (path[n] != '/') return path;
  const char* entry = path + n + 1;
  // /t/c/in/ would leave an empty name, and /t/c/in//x would leave /x, which starts at the root;
  // both keep the full path.
  return *entry == '\0' || *entry == '/' ? path : entry;
}

// Drops the record when `path` is the directory entered or one above it: with /t/c/in/sub entered,
// /t/c/in drops it and /t/c/i does not.
void leaveIfMoved(const char* path) {
  const std::size_t n = std::strlen(path);
  if (!working.path.empty() && working.path.compare(0, n, path) == 0 &&
      (working.path.size() == n || working.path[n] == '/'))
    working = {};
}

void enter(const char* hostDirectory) {
  // Cleared first, so that a failure below leaves full paths in use.
  working = {};
  struct ::stat info;
  // Asking about "." after the chdir identifies the directory really entered, whatever stands at
  // its path by then.
  if (::chdir(hostDirectory) != 0 || ::stat(".", &info) != 0) return;
  working = {hostDirectory, info.st_dev, info.st_ino};
}

}  // namespace

void workIn(const char* hostDirectory) {
  // Compares text without asking the host, so repeated calls cost little; a directory replaced at
  // the same path is noticed by confirmWorkingDirectory.
  if (working.path.empty() || working.path != hostDirectory) enter(hostDirectory);
}

void confirmWorkingDirectory() {
  if (working.path.empty()) return;
  struct ::stat info;
  if (::stat(working.path.c_str(), &info) == 0 && info.st_dev == working.device &&
      info.st_ino == working.inode)
    return;
  // A copy is needed because enter clears `working` before it uses its argument.
  const std::string path = working.path;
  enter(path.c_str());
}

void forgetWorkingDirectory() {
  // The process stays where it is; just the shortening of names ends.
  working = {};
}

int open(const char* path, int flags, mode_t mode) {
  watchPath("open", path);
  if (failsNow(Call::open)) return -1;
  int fd;
  // O_CLOEXEC is added whatever the caller asks, so that programs started later do not inherit the
  // descriptor.
  do fd = ::open(shortened(path), flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

int close(int fd) {
  if (failsNow(Call::close)) {
    ::close(fd);  // the descriptor is gone either way, as after a real failure
    return -1;
  }
  // Not repeated after EINTR: Linux has released the descriptor by then, and its number may
  // already belong to another file.
  return ::close(fd);
}

ssize_t read(int fd, void* buffer, std::size_t n) {
  if (failsNow(Call::read)) return -1;
  ssize_t got;
  do got = ::read(fd, buffer, n);
  while (got < 0 && errno == EINTR);
  return got;
}

ssize_t write(int fd, const void* buffer, std::size_t n) {
  if (failsNow(Call::write)) return -1;
  ssize_t put;
  do put = ::write(fd, buffer, n);
  while (put < 0 && errno == EINTR);
  return put;
}

ssize_t writeAt(int fd, const void* buffer, std::size_t n, off_t offset) {
  // Shares its kind with write, so an nth fault and the call count cover both together.
  if (failsNow(Call::write)) return -1;
  ssize_t put;
  do put = ::pwrite(fd, buffer, n, offset);
  while (put < 0 && errno == EINTR);
  return put;
}

off_t lseek(int fd, off_t offset, int whence) {
  if (failsNow(Call::lseek)) return -1;
  return ::lseek(fd, offset, whence);
}

int fstat(int fd, struct ::stat* info) {
  if (failsNow(Call::fstat)) return -1;
  return ::fstat(fd, info);
}

int stat(const char* path, struct ::stat* info) {
  watchPath("stat", path);
  if (failsNow(Call::stat)) return -1;
  return ::stat(shortened(path), info);
}

int lstat(const char* path, struct ::stat* info) {
  if (failsNow(Call::lstat)) return -1;
  return ::lstat(shortened(path), info);
}

int access(const char* path, int mode) {
  watchPath("access", path);
  if (failsNow(Call::access)) return -1;
  return ::access(shortened(path), mode);
}

uid_t realUserId() {
  // The program never changes its user.
  static const uid_t user = ::getuid();
  return user;
}

int ftruncate(int fd, off_t length) {
  if (failsNow(Call::ftruncate)) return -1;
  return ::ftruncate(fd, length);
}

int unlink(const char* path) {
  watchPath("unlink", path);
  if (failsNow(Call::unlink)) return -1;
  return ::unlink(shortened(path));
}

int mkdir(const char* path, mode_t mode) {
  if (failsNow(Call::mkdir)) return -1;
  return ::mkdir(shortened(path), mode);
}

int renameNoReplace(const char* from, const char* to) {
  watchPath("rename", from);
  watchPath("rename", to);
  if (failsNow(Call::rename)) return -1;
  // Must come before the names are shortened, or renaming the entered directory itself would pass
  // ".", which the host refuses. If the rename then fails, the cost is merely longer paths.
  leaveIfMoved(from);
  return ::renameat2(AT_FDCWD, shortened(from), AT_FDCWD, shortened(to), RENAME_NOREPLACE);
}

ssize_t copyFileRange(int in, int out, std::size_t n) {
  if (failsNow(Call::copyFileRange)) return -1;
  ssize_t copied;
  // Null offsets make the host use and advance the positions of both files. Fewer than n bytes may
  // be copied, so a caller repeats until it has enough or gets 0.
  do copied = ::copy_file_range(in, nullptr, out, nullptr, n, 0);
  while (copied < 0 && errno == EINTR);
  return copied;
}

ssize_t sendfile(int out, int in, std::size_t n) {
  if (failsNow(Call::sendfile)) return -1;
  ssize_t sent;
  do sent = ::sendfile(out, in, nullptr, n);
  while (sent < 0 && errno == EINTR);
  return sent;
}

int futimens(int fd, const struct timespec times[2]) {
  if (failsNow(Call::futimens)) return -1;
  return ::futimens(fd, times);
}

int syncData(int fd) {
  if (failsNow(Call::syncData)) return -1;
  return ::fdatasync(fd);
}

const void* mapForReading(int fd, off_t offset, std::size_t n) {
  if (failsNow(Call::mapForReading)) return nullptr;
  // Runs after the fault check, so a call failed on purpose does not reach the watch.
  if (mapWatch) mapWatch(fd);
  void* start = ::mmap(nullptr, n, PROT_READ, MAP_PRIVATE, fd, offset);
  // mmap reports failure as MAP_FAILED, not as null; errno is kept for the caller. A length of 0
  // is refused too, with EINVAL.
  return start == MAP_FAILED ? nullptr : start;
}

int unmap(const void* start, std::size_t n) {
  if (failsNow(Call::unmap)) {
    ::munmap(const_cast<void*>(start), n);  // gone either way, as after a real failure
    return -1;
  }
  return ::munmap(const_cast<void*>(start), n);
}

int adviseSequential(const void* start, std::size_t n) {
  if (failsNow(Call::adviseSequential)) return -1;
  return ::madvise(const_cast<void*>(start), n, MADV_SEQUENTIAL);
}

DIR* opendir(const char* path) {
  watchPath("opendir", path);
  if (failsNow(Call::opendir)) return nullptr;
  return ::opendir(shortened(path));
}

struct dirent* readdir(DIR* dir) {
  // The end of the directory also gives nullptr, so a caller must set errno to 0 beforehand to
  // tell the two apart.
  if (failsNow(Call::readdir)) return nullptr;
  return ::readdir(dir);
}

int closedir(DIR* dir) {
  if (failsNow(Call::closedir)) {
    ::closedir(dir);
    return -1;
  }
  return ::closedir(dir);
}

int lockDirectory(const char* path) {
  watchPath("open", path);
  if (failsNow(Call::lockDirectory)) return -1;
  int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved because close may change errno, and the caller needs to see EWOULDBLOCK.
    int cause = errno;
    ::close(fd);
    errno = cause;
    return -1;
  }
  heldLockFd = fd;
  return fd;
}

int spawn(pid_t* pid, const char* program, char* const argv[], const char* hostDirectory,
          char* const envp[], int outputFd) {
  watchProgram("spawn", program);
  // Gives the error number itself, as posix_spawnp does, not -1.
  if (failsNow(Call::spawn)) return errno;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy made as descriptor 1 stays open in the new program even when outputFd itself is
  // marked close-on-exec.
  if (outputFd >= 0) posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
  // Changes the directory in the child alone, so the parent's shortened names stay valid.
  posix_spawn_file_actions_addchdir_np(&actions, hostDirectory);
  std::vector<char*> environment = environmentIn(hostDirectory, envp ? envp : environ);
  int result = ::posix_spawnp(pid, program, &actions, nullptr, argv, environment.data());
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

int spawnGroup(pid_t* pid, const char* program, char* const argv[], const char* hostDirectory,
               char* const envp[], const char* logPath) {
  if (failsNow(Call::spawnGroup)) return errno;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // File actions run in the order added, so a relative logPath is taken from the parent's
  // directory, before the child changes its own.
  posix_spawn_file_actions_addopen(&actions, 1, logPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Follows the opening of descriptor 1. Sharing one open file gives both streams one position, so
  // that neither overwrites the other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, hostDirectory);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Group 0 means a new group numbered by the child's own pid; it has effect through the flag set
  // next.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  std::vector<char*> environment = environmentIn(hostDirectory, envp ? envp : environ);
  int result = ::posix_spawnp(pid, program, &actions, &attributes, argv, environment.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

int killGroup(pid_t group, int signal) {
  if (failsNow(Call::killGroup)) return -1;
  // A negative pid addresses a whole group. `group` must be above 1: 1 would become -1, which
  // means every process that may be signalled.
  return ::kill(-group, signal);
}

int signalProcess(pid_t pid, int signal) {
  if (failsNow(Call::signalProcess)) return -1;
  return ::kill(pid, signal);
}

pid_t processId() {
  return ::getpid();
}

int setSignalAction(int signal, const struct sigaction* action, struct sigaction* previous) {
  return ::sigaction(signal, action, previous);
}

int makeTemporaryDirectory(char* pattern) {
  if (failsNow(Call::makeTemporaryDirectory)) return -1;
  // The name is written into `pattern` itself, so it must be a writable buffer.
  return ::mkdtemp(pattern) ? 0 : -1;
}

int removeTree(const char* path) {
  if (failsNow(Call::removeTree)) return -1;
  leaveIfMoved(path);
  std::error_code failure;
  // With an error_code, host errors are reported there instead of thrown. A path that does not
  // exist is no error and gives 0.
  std::filesystem::remove_all(path, failure);
  if (!failure) return 0;
  errno = failure.value();
  return -1;
}

pid_t waitpid(pid_t pid, int* status, int options) {
  if (failsNow(Call::waitpid)) return -1;
  pid_t result;
  do result = ::waitpid(pid, status, options);
  while (result < 0 && errno == EINTR);
  return result;
}

int exec(const char* program, char* const argv[], const char* hostDirectory, char* const envp[]) {
  watchProgram("exec", program);
  if (failsNow(Call::exec)) return -1;
  // The process is about to leave the recorded directory. If the exec fails, later calls must use
  // full paths.
  working = {};
  if (::chdir(hostDirectory) != 0) return -1;
  std::vector<char*> environment = environmentIn(hostDirectory, envp ? envp : environ);
  // The hold passes to the program that takes this process's place.
  if (heldLockFd >= 0) ::fcntl(heldLockFd, F_SETFD, 0);
  const int result = ::execvpe(program, argv, environment.data());
  // Reached when the exec has failed. The fcntl below could change errno, so the cause is kept
  // across it.
  const int cause = errno;
  // Marks the lock close-on-exec again, so that programs spawned later do not hold it.
  if (heldLockFd >= 0) ::fcntl(heldLockFd, F_SETFD, FD_CLOEXEC);
  errno = cause;
  return result;
}

void keepInheritedDescriptorsFromChildren() {
  for (int fd = 3; fd < 1024; ++fd) {
    // A number without an open descriptor gives -1 and is passed over.
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

std::string canonicalPath(const char* path) {
  if (failsNow(Call::realpath)) return {};
  char resolved[PATH_MAX];
  if (!::realpath(path, resolved)) return {};
  return resolved;
}

std::string workingDirectory() {
  if (failsNow(Call::getcwd)) return {};
  // This local buffer hides the file's own record of the same name; the answer comes from the
  // host.
  char working[PATH_MAX];
  if (!::getcwd(working, sizeof working)) return {};
  return working;
}

void setPathWatch(void (*watch)(const char* call, const char* path)) {
  pathWatch = watch;
}

void setProgramWatch(void (*watch)(const char* call, const char* program)) {
  programWatch = watch;
}

void setMapWatch(void (*watch)(int fd)) {
  mapWatch = watch;
}

void keepFreedMemory() {
  // A run takes and frees buffers of tens of KiB at nearly every file it
  // reads; given back to the host each time, they would cost a brk and page
  // faults at every one. Room taken stays a while, and is taken in steps.
  ::mallopt(M_TRIM_THRESHOLD, 16 << 20);
  ::mallopt(M_TOP_PAD, 1 << 20);
}

std::size_t openFileLimit() {
  struct rlimit limit {};
  // 0 stands both for a failed query and for no limit, so a caller must not take it as a count.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return static_cast<std::size_t>(limit.rlim_cur);
}

void injectFault(Call call, int nth, int hostErrno, bool persistent) {
  // Replaces an earlier fault of the same kind and starts its hits at 0 again.
  faults[static_cast<std::size_t>(call)] = Fault{true, nth, hostErrno, persistent, 0};
}

void clearFaults() {
  // Clears every kind, so the end of one ScopedHostFault also ends others still in scope, and
  // their hits read 0.
  for (Fault& fault : faults) fault = Fault{};
}

int faultHits(Call call) {
  return faults[static_cast<std::size_t>(call)].hits;
}

void setFileOperationHook(void (*hook)()) {
  fileOperationHook = hook;
}

int callCount(Call call) {
  return callCounts[static_cast<std::size_t>(call)];
}

void resetCallCounts() {
  callCounts.fill(0);
}

}  // namespace qv::host
