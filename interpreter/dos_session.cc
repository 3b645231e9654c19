#include "interpreter/dos_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "platform/dos_fs.h"
#include "platform/dos_name.h"
#include "platform/name_lookup.h"
#include "platform/setup.h"

extern char** environ;

namespace qv::qvcmd {
namespace {

constexpr int kDriveCount = 25;  // A: to Y:; DOSBox keeps Z: for itself
constexpr auto kGracePeriod = std::chrono::seconds(2);
constexpr auto kPollInterval = std::chrono::milliseconds(10);

// A directory of the bridge's own, readable by this account only, removed with
// everything in it when the session is over.
class PrivateDirectory {
 public:
  PrivateDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qvcmd-dos.XXXXXX";
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~PrivateDirectory() { remove(); }
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;

  bool made() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  void remove() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    path_.clear();
  }

 private:
  std::string path_;
};

// The signals that stop qvcmd are caught while a session runs, so that the
// session's process group is ended first and nothing is left running.
volatile sig_atomic_t stopSignal = 0;

extern "C" void noteStopSignal(int signal) {
  stopSignal = signal;
}

class StopSignals {
 public:
  StopSignals() {
    stopSignal = 0;
    struct sigaction action {};
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
      ::sigaction(kSignals[i], &action, &previous_[i]);
  }
  ~StopSignals() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
      ::sigaction(kSignals[i], &previous_[i], nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction previous_[std::size(kSignals)];
};

std::string withPercentDoubled(std::string_view text) {
  std::string doubled;
  for (char c : text) {
    doubled += c;
    if (c == '%') doubled += '%';
  }
  return doubled;
}

// A host directory DOSBox can mount: its command line takes the path in
// quotes, so no quote or control character may be in it.
bool isMountable(const std::string& hostPath) {
  for (unsigned char c : hostPath)
    if (c < ' ' || c == '"' || c == 127) return false;
  return true;
}

// True when DOSBox reaches the DOS path by the same names: every name on
// its way after "X:\" is a plain 8.3 DOS name (DOSBox shows a longer host
// name as NAME~1, in an order of its own).
bool isReachableInDos(std::string_view dosPath) {
  std::string_view rest = dosPath.substr(3);
  while (!rest.empty()) {
    std::size_t backslash = rest.find('\\');
    if (!isPlainDosName(rest.substr(0, backslash))) return false;
    rest = backslash == std::string_view::npos ? std::string_view{} : rest.substr(backslash + 1);
  }
  return true;
}

struct DriveView {
  std::array<std::string, kDriveCount> hostRoots;    // empty: no drive
  std::array<std::string, kDriveCount> directories;  // the current one of each drive
  std::string currentDrive;                          // "C:"
  char privateLetter = 0;                            // the bridge's own drive
};

DriveView driveView() {
  DriveView view;
  const std::string current = currentDirectory();
  view.currentDrive = current.substr(0, 2);
  for (int drive = kDriveCount - 1; drive >= 0; --drive) {
    const std::string letter(1, static_cast<char>('A' + drive));
    if (platformSetup().driveRoots[static_cast<std::size_t>(drive)].empty()) {
      if (!view.privateLetter) view.privateLetter = letter[0];
      continue;
    }
    view.hostRoots[static_cast<std::size_t>(drive)] = hostPathOf(letter + ":\\");
    changeDrive(letter);
    view.directories[static_cast<std::size_t>(drive)] = currentDirectory();
  }
  changeDrive(view.currentDrive);
  return view;
}

std::string configuration(const DriveView& view, const std::string& privatePath) {
  std::string text =
      "[sdl]\nfullscreen=false\noutput=surface\nautolock=false\n"
      "[cpu]\ncycles=max\n"
      "[mixer]\nnosound=true\n"
      "[midi]\nmpu401=none\nmididevice=none\n"
      "[sblaster]\nsbtype=none\noplmode=none\n"
      "[gus]\ngus=false\n"
      "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
      "[joystick]\njoysticktype=none\n"
      "[serial]\nserial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
      "[autoexec]\n";
  for (int drive = 0; drive < kDriveCount; ++drive) {
    const std::string& root = view.hostRoots[static_cast<std::size_t>(drive)];
    if (root.empty()) continue;
    text += "mount " + std::string(1, static_cast<char>('A' + drive)) + " \"" +
            withPercentDoubled(root) + "\"\n";
  }
  text += "mount " + std::string(1, view.privateLetter) + " \"" + withPercentDoubled(privatePath) +
          "\"\n";
  // Only a batch CALLed from the autoexec ends DOSBox at its EXIT.
  text += "CALL " + std::string(1, view.privateLetter) + ":\\RUN.BAT\nexit\n";
  return text;
}

std::string privateFile(const DriveView& view, const char* kind, std::size_t number) {
  return std::string(1, view.privateLetter) + ":\\" + kind + std::to_string(number) + ".TXT";
}

// The command file: for each call, the drives' directories as qvcmd has
// them, the program with its tail, and an IF ERRORLEVEL ladder that writes
// its errorlevel into S<n>.TXT ("M" when DOSBox does not see the program).
// The lines are a batch file's, so every "%" of a tail is doubled.
std::string commandFile(const DriveView& view, const std::vector<DosCall>& calls) {
  std::string text = "@ECHO OFF\r\n";
  for (std::size_t i = 1; i <= calls.size(); ++i) {
    const DosCall& call = calls[i - 1];
    const std::string label = "Q" + std::to_string(i);
    const std::string status = privateFile(view, "S", i);
    for (const std::string& directory : view.directories)
      if (!directory.empty()) text += "CD " + withPercentDoubled(directory) + "\r\n";
    text += view.currentDrive + "\r\n";
    const std::string program = withPercentDoubled(call.program);
    text += "IF NOT EXIST " + program + " GOTO " + label + "_M\r\n";
    text +=
        program + withPercentDoubled(call.tail) + " <NUL >" + privateFile(view, "O", i) + "\r\n";
    for (int level = 255; level >= 1; --level)
      text += "IF ERRORLEVEL " + std::to_string(level) + " GOTO " + label + "_" +
              std::to_string(level) + "\r\n";
    text += "ECHO 0>" + status + "\r\nGOTO " + label + "\r\n";
    for (int level = 255; level >= 1; --level)
      text += ":" + label + "_" + std::to_string(level) + "\r\nECHO " + std::to_string(level) +
              ">" + status + "\r\nGOTO " + label + "\r\n";
    text += ":" + label + "_M\r\nECHO M>" + status + "\r\n:" + label + "\r\n";
  }
  text += "EXIT\r\n";
  return text;
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  out.close();
  return static_cast<bool>(out);
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// DOSBox's environment: headless (SDL's dummy video and audio, no display),
// and HOME in the private directory, so that nothing is written to the
// account's own ~/.dosbox.
std::vector<std::string> emulatorEnvironment(const std::string& home) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry; ++entry) {
    std::string_view text = *entry;
    if (text.starts_with("HOME=") || text.starts_with("DISPLAY=") ||
        text.starts_with("WAYLAND_DISPLAY=") || text.starts_with("SDL_VIDEODRIVER=") ||
        text.starts_with("SDL_AUDIODRIVER="))
      continue;
    entries.emplace_back(text);
  }
  entries.push_back("HOME=" + home);
  entries.push_back("SDL_VIDEODRIVER=dummy");
  entries.push_back("SDL_AUDIODRIVER=dummy");
  return entries;
}

// Starts DOSBox in a process group of its own; 0 or an errno.
int startEmulator(const std::string& emulator, const std::string& privatePath, pid_t& pid) {
  std::string configPath = privatePath + "/dosbox.conf";
  std::string logPath = privatePath + "/dosbox.log";
  std::vector<std::string> argText{emulator, "-conf", configPath};
  std::vector<char*> argv;
  for (std::string& text : argText) argv.push_back(text.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText = emulatorEnvironment(privatePath + "/home");
  std::vector<char*> envp;
  for (std::string& text : envText) envp.push_back(text.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, privatePath.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  int failure =
      ::posix_spawnp(&pid, emulator.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return failure;
}

bool reaped(pid_t pid, int& status) {
  pid_t result;
  do result = ::waitpid(pid, &status, WNOHANG);
  while (result < 0 && errno == EINTR);
  return result == pid || (result < 0 && errno == ECHILD);
}

// Ends the session's process group: SIGTERM, and SIGKILL after the grace
// period (a DOS program in a tight loop keeps DOSBox from ending on SIGTERM).
void endProcessGroup(pid_t pid) {
  int status;
  ::kill(-pid, SIGTERM);
  auto giveUp = std::chrono::steady_clock::now() + kGracePeriod;
  while (!reaped(pid, status) && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(kPollInterval);
  ::kill(-pid, SIGKILL);
  while (!reaped(pid, status)) std::this_thread::sleep_for(kPollInterval);
}

enum class SessionEnd { ended, timedOut, stopped };

SessionEnd waitForSession(pid_t pid, int timeoutSeconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status;
  while (!reaped(pid, status)) {
    if (stopSignal) {
      endProcessGroup(pid);
      return SessionEnd::stopped;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      endProcessGroup(pid);
      return SessionEnd::timedOut;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  ::kill(-pid, SIGKILL);  // anything DOSBox left behind in its group
  return SessionEnd::ended;
}

DosSessionResult failed(std::string why) {
  std::fprintf(stderr, "qvcmd: %s\n", why.c_str());
  DosSessionResult result;
  result.failure = std::move(why);
  return result;
}

}  // namespace

DosSessionResult runDosSession(const DosSetup& setup, const std::vector<DosCall>& calls) {
  const DriveView view = driveView();
  if (!view.privateLetter) return failed("no drive letter is left for the DOS session's own files");
  for (const std::string& root : view.hostRoots)
    if (!isMountable(root)) return failed("DOSBox cannot mount the drive root " + root);
  // A directory DOSBox cannot enter would leave a program in another one.
  for (const std::string& directory : view.directories)
    if (!directory.empty() && !isReachableInDos(directory))
      return failed("DOSBox cannot enter " + directory + ": a name on its way is no DOS 8.3 name");
  PrivateDirectory directory;
  if (!directory.made() || !isMountable(directory.path()))
    return failed(std::string("no private directory for the DOS session: ") + std::strerror(errno));
  std::error_code ignored;
  std::filesystem::create_directory(directory.path() + "/home", ignored);
  if (!writeFile(directory.path() + "/dosbox.conf", configuration(view, directory.path())) ||
      !writeFile(directory.path() + "/RUN.BAT", commandFile(view, calls)))
    return failed("the DOS session's files could not be written in " + directory.path());

  std::fflush(nullptr);
  DosSessionResult result;
  SessionEnd end;
  {
    StopSignals stopSignals;
    pid_t pid;
    if (int failure = startEmulator(setup.emulator, directory.path(), pid); failure != 0)
      return failed("DOSBox (QUORVANE_DOS=" + setup.emulator +
                    ") did not start: " + std::strerror(failure));
    end = waitForSession(pid, setup.timeoutSeconds);
    if (end == SessionEnd::stopped) {
      int signal = stopSignal;
      directory.remove();
      ::signal(signal, SIG_DFL);
      ::raise(signal);
    }
  }
  // The programs may have made, removed or renamed anything on the drives.
  forgetDirectoryListings();

  for (std::size_t i = 1; i <= calls.size(); ++i) {
    std::optional<std::string> status =
        readFile(directory.path() + "/S" + std::to_string(i) + ".TXT");
    const std::string& program = calls[i - 1].program;
    if (!status || status->empty()) {
      if (end == SessionEnd::timedOut)
        result.failure = "the DOS session did not end within " +
                         std::to_string(setup.timeoutSeconds) +
                         " seconds (QUORVANE_DOS_TIMEOUT) and was ended in " + program;
      else
        result.failure =
            "DOSBox (QUORVANE_DOS=" + setup.emulator + ") ended before " + program + " had run";
    } else if ((*status)[0] == 'M') {
      result.failure =
          "DOSBox does not see " + program + " (a name on its way that is no DOS 8.3 name?)";
    }
    if (!result.failure.empty()) {
      std::fprintf(stderr, "qvcmd: %s\n", result.failure.c_str());
      break;
    }
    std::optional<std::string> output =
        readFile(directory.path() + "/O" + std::to_string(i) + ".TXT");
    if (output) writeAll(calls[i - 1].outputFd < 0 ? 1 : calls[i - 1].outputFd, *output);
    result.statuses.push_back(std::atoi(status->c_str()));
  }
  return result;
}

}  // namespace qv::qvcmd
