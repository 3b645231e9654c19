// The one seam between the platform layer and the host: every host call of
// platform/ goes through these wrappers, never to the C library directly, so
// that a test can fail the k-th call of a kind with a chosen errno.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace qv::host {

enum class Call {
  open,
  close,
  read,
  write,
  lseek,
  fstat,
  stat,
  lstat,
  access,
  ftruncate,
  unlink,
  mkdir,
  rename,
  copyFileRange,
  sendfile,
  futimens,
  syncData,
  mapForReading,
  unmap,
  adviseSequential,
  opendir,
  readdir,
  closedir,
  lockDirectory,
  makeTemporaryDirectory,
  removeTree,
  spawn,
  spawnGroup,
  waitpid,
  killGroup,
  signalProcess,
  exec,
  realpath,
  getcwd,
  count
};

int open(const char* path, int flags, mode_t mode = 0);
int close(int fd);
ssize_t read(int fd, void* buffer, std::size_t n);
ssize_t write(int fd, const void* buffer, std::size_t n);
/// write at `offset`, the descriptor's position staying; fails as write does.
ssize_t writeAt(int fd, const void* buffer, std::size_t n, off_t offset);
off_t lseek(int fd, off_t offset, int whence);
int fstat(int fd, struct ::stat* info);
/// Follows symbolic links, as the host does for every name the program uses.
int stat(const char* path, struct ::stat* info);
/// The entry itself: a symbolic link is described, not followed.
int lstat(const char* path, struct ::stat* info);
int access(const char* path, int mode);
/// Makes `hostDirectory` the directory the process works in, so that the
/// calls name it and its entries from it; the calls keep taking full paths.
/// Nothing happens when it is the one worked in already.
void workIn(const char* hostDirectory);
/// Enters the directory at the path worked in again when it is no longer
/// the one entered there.
void confirmWorkingDirectory();
/// Every call names its path in full again, until the next workIn.
void forgetWorkingDirectory();
/// The real user id, as access() judges by it.
uid_t realUserId();
int ftruncate(int fd, off_t length);
int unlink(const char* path);
int mkdir(const char* path, mode_t mode);
/// Never replaces an existing new name (EEXIST instead).
int renameNoReplace(const char* from, const char* to);
/// Kernel copies of up to n bytes from the position of `in` to the position
/// of `out`, both positions advancing; 0 at the end of `in`.
ssize_t copyFileRange(int in, int out, std::size_t n);
ssize_t sendfile(int out, int in, std::size_t n);
/// Sets the access and modification times of an open file.
int futimens(int fd, const struct timespec times[2]);
/// fdatasync: the file's bytes are on the disk, not only in the host's cache.
int syncData(int fd);
/// Maps `n` bytes of the file from `offset` (a multiple of the page size)
/// for reading, private to the process; nullptr with errno when the host
/// refuses. A byte beyond the file's end at the time it is touched stops the
/// process (SIGBUS), so a caller maps only what the file holds.
const void* mapForReading(int fd, off_t offset, std::size_t n);
int unmap(const void* start, std::size_t n);
/// Tells the host that a mapping is read once from start to end, so that it
/// reads ahead and lets go behind; 0 or -1 with errno.
int adviseSequential(const void* start, std::size_t n);
DIR* opendir(const char* path);
/// nullptr at the end (errno unchanged) or on failure (errno set).
struct dirent* readdir(DIR* dir);
int closedir(DIR* dir);
/// Opens a directory and takes its exclusive lock without waiting; the
/// descriptor passes to the program that exec puts in the process's place,
/// but not to spawned programs, so the lock lasts until the process and the
/// interpreter it hands off to have ended. -1 with errno otherwise
/// (EWOULDBLOCK: another process holds it).
int lockDirectory(const char* path);
/// posix_spawnp in `hostDirectory` with the environment `envp` (nullptr: the
/// process's own) and PWD naming the directory and, unless -1, `outputFd` as
/// its standard output; the program is found on the process's own PATH.
/// Returns 0 or an errno.
int spawn(pid_t* pid, const char* program, char* const argv[], const char* hostDirectory,
          char* const envp[] = nullptr, int outputFd = -1);
/// spawn, the program in a process group of its own (its pid is the group's
/// id), standard input from /dev/null and standard output and error into
/// the file `logPath` (made or emptied). Returns 0 or an errno.
int spawnGroup(pid_t* pid, const char* program, char* const argv[], const char* hostDirectory,
               char* const envp[], const char* logPath);
pid_t waitpid(pid_t pid, int* status, int options);
/// Sends `signal` to every process of the group; 0 or -1 with errno.
int killGroup(pid_t group, int signal);
/// Sends `signal` to the one process (0: only asks whether it may be sent);
/// 0 or -1 with errno.
int signalProcess(pid_t pid, int signal);
/// The process's own id.
pid_t processId();
/// Sets how the process takes a signal, as sigaction does (no fault kind).
int setSignalAction(int signal, const struct sigaction* action, struct sigaction* previous);
/// mkdtemp: `pattern` ends in XXXXXX, which becomes the name of a fresh
/// directory that only this account may use. 0, or -1 with errno.
int makeTemporaryDirectory(char* pattern);
/// Removes a directory with everything in it, links not followed; 0, or -1
/// with errno.
int removeTree(const char* path);
/// chdir to `hostDirectory`, then execvpe with `envp` (nullptr: the process's
/// own environment) and PWD naming the directory; returns only on failure
/// (-1, errno).
int exec(const char* program, char* const argv[], const char* hostDirectory,
         char* const envp[] = nullptr);

/// Marks every descriptor above standard error close-on-exec: an interpreter
/// keeps what it inherited (the run lock) to itself, and no program it starts
/// holds it beyond the interpreter's end.
void keepInheritedDescriptorsFromChildren();
/// The canonical form of `path` (realpath), or empty text with errno set.
std::string canonicalPath(const char* path);
/// The process's working directory (getcwd), or empty text with errno set.
std::string workingDirectory();

/// Lets the process keep the memory it frees for its next allocations
/// instead of handing it back to the host at once.
void keepFreedMemory();

/// The soft limit of open descriptors of the process (RLIMIT_NOFILE); 0 when
/// the host tells none.
std::size_t openFileLimit();

/// Makes calls of one kind fail with `hostErrno`: the nth call from now, and
/// with `persistent` every call after it too. Tests use ScopedHostFault.
void injectFault(Call call, int nth, int hostErrno, bool persistent);
void clearFaults();
/// How many calls the injected fault of that kind has failed so far.
int faultHits(Call call);

/// How many calls of one kind were made since the last resetCallCounts,
/// failed ones included; tests use it to show that a lookup stays cheap.
int callCount(Call call);
void resetCallCounts();

/// Called before every file-system call (not spawn, wait or exec), so that a
/// test build can stop the process at its k-th file-system operation.
void setFileOperationHook(void (*hook)());

/// Called before a call with every host path it names ("open", "stat",
/// "access", "unlink", "rename", "opendir") or the program it starts
/// ("spawn", "exec"), so that a fuzzer can watch what the input reaches.
void setPathWatch(void (*watch)(const char* call, const char* path));
void setProgramWatch(void (*watch)(const char* call, const char* program));

/// Called with the descriptor before every mapForReading, so that a test
/// build can change the file as another process would while it is mapped.
void setMapWatch(void (*watch)(int fd));

/// RAII form of injectFault; the real calls come back in the destructor.
class ScopedHostFault {
 public:
  ScopedHostFault(Call call, int nth, int hostErrno, bool persistent = true) : call_(call) {
    injectFault(call, nth, hostErrno, persistent);
  }
  ~ScopedHostFault() { clearFaults(); }
  ScopedHostFault(const ScopedHostFault&) = delete;
  ScopedHostFault& operator=(const ScopedHostFault&) = delete;
  int hits() const { return faultHits(call_); }

 private:
  Call call_;
};

}  // namespace qv::host
