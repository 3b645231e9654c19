#include "interpreter/dos_session.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/dos_fs.h"
#include "platform/dos_name.h"
#include "platform/host_calls.h"
#include "platform/name_lookup.h"
#include "platform/private_directory.h"
#include "platform/process_group.h"
#include "platform/setup.h"

extern char** environ;

namespace qv::qvcmd {
namespace {

constexpr int kDriveCount = 25;  // A: to Y:; DOSBox keeps Z: for itself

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
// its errorlevel into S<n>.TXT ("M" when DOSBox does not see the program)
// and, with a record file, its record line there: DOSBox's COMMAND.COM has
// no variable that holds the errorlevel, so each level writes its own. The
// lines are a batch file's, so every "%" of a tail is doubled.
std::string commandFile(const DriveView& view, const std::vector<DosCall>& calls,
                        const std::string& recordDosPath) {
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
    const std::string recordEnd =
        recordDosPath.empty() || call.record.empty()
            ? std::string{}
            : " " + withPercentDoubled(call.record) + ">>" + withPercentDoubled(recordDosPath);
    const auto levelLines = [&](int level) {
      std::string lines = "ECHO " + std::to_string(level) + ">" + status + "\r\n";
      if (!recordEnd.empty()) lines += "ECHO " + std::to_string(level) + recordEnd + "\r\n";
      return lines + "GOTO " + label + "\r\n";
    };
    text += levelLines(0);
    for (int level = 255; level >= 1; --level)
      text += ":" + label + "_" + std::to_string(level) + "\r\n" + levelLines(level);
    text += ":" + label + "_M\r\nECHO M>" + status + "\r\n:" + label + "\r\n";
  }
  text += "EXIT\r\n";
  return text;
}

void writeAll(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = host::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// DOSBox's environment: headless (SDL's dummy video and audio, no display),
// and HOME in the private directory, so that nothing is written to the
// account's own ~/.dosbox.
std::vector<std::string> emulatorEnvironment(const std::string& privatePath) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry; ++entry) {
    std::string_view text = *entry;
    if (text.starts_with("HOME=") || text.starts_with("DISPLAY=") ||
        text.starts_with("WAYLAND_DISPLAY=") || text.starts_with("SDL_VIDEODRIVER=") ||
        text.starts_with("SDL_AUDIODRIVER="))
      continue;
    entries.emplace_back(text);
  }
  entries.push_back("HOME=" + privatePath);
  entries.push_back("SDL_VIDEODRIVER=dummy");
  entries.push_back("SDL_AUDIODRIVER=dummy");
  return entries;
}

DosSessionResult failed(std::string why) {
  std::fprintf(stderr, "qvcmd: %s\n", why.c_str());
  DosSessionResult result;
  result.failure = std::move(why);
  return result;
}

}  // namespace

DosSessionResult runDosSession(const DosSetup& setup, const std::vector<DosCall>& calls,
                               const std::string& recordDosPath) {
  const DriveView view = driveView();
  if (!view.privateLetter) return failed("no drive letter is left for the DOS session's own files");
  for (const std::string& root : view.hostRoots)
    if (!isMountable(root)) return failed("DOSBox cannot mount the drive root " + root);
  // A directory DOSBox cannot enter would leave a program in another one.
  for (const std::string& directory : view.directories)
    if (!directory.empty() && !isReachableInDos(directory))
      return failed("DOSBox cannot enter " + directory + ": a name on its way is no DOS 8.3 name");
  // A record file DOSBox would not find is left to qvcmd.
  const bool reachable = recordDosPath.size() > 3 && recordDosPath[1] == ':' &&
                         recordDosPath[2] == '\\' && isReachableInDos(recordDosPath);
  const std::string sessionRecord = reachable ? recordDosPath : std::string{};
  PrivateDirectory directory;
  if (!directory.made() || !isMountable(directory.path()))
    return failed(std::string("no private directory for the DOS session: ") + std::strerror(errno));
  if (!directory.writeFile("dosbox.conf", configuration(view, directory.path())) ||
      !directory.writeFile("RUN.BAT", commandFile(view, calls, sessionRecord)))
    return failed("the DOS session's files could not be written in " + directory.path());

  GroupCall call;
  call.argv = {setup.emulator, "-conf", directory.path() + "/dosbox.conf"};
  call.environment = emulatorEnvironment(directory.path());
  call.hostDirectory = directory.path();
  call.logPath = directory.path() + "/dosbox.log";
  call.timeoutSeconds = setup.timeoutSeconds;
  const GroupRun run = runInProcessGroup(call);
  if (run.end == GroupRun::End::stopped) {
    directory.remove();
    endBySignal(run.stopSignal);
  }
  if (run.end == GroupRun::End::notStarted)
    return failed("DOSBox (QUORVANE_DOS=" + setup.emulator +
                  ") did not start: " + std::strerror(run.startErrno));
  // The programs may have made, removed or renamed anything on the drives.
  forgetDirectoryListings();

  DosSessionResult result;
  result.recorded = !sessionRecord.empty();
  for (std::size_t i = 1; i <= calls.size(); ++i) {
    std::optional<std::string> status = directory.readFile("S" + std::to_string(i) + ".TXT");
    const std::string& program = calls[i - 1].program;
    if (!status || status->empty()) {
      if (run.end == GroupRun::End::timedOut)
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
    std::optional<std::string> output = directory.readFile("O" + std::to_string(i) + ".TXT");
    if (output) writeAll(calls[i - 1].outputFd < 0 ? 1 : calls[i - 1].outputFd, *output);
    result.statuses.push_back(std::atoi(status->c_str()));
  }
  return result;
}

}  // namespace qv::qvcmd
