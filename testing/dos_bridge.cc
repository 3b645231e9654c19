/*
 * Finds out whether DOS tests can run here and lets them count DOSBox starts. The checks go from
 * cheap to dear, ending in a real trial start. The counting script and dosSessions share the
 * tree's file "sessions", one line per start.
 */
#include "testing/dos_bridge.h"

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "testing/program_run.h"

namespace qv::testing {
namespace {

// One DOSBox start as the bridge makes it, headless, writing one file.
std::string trialSession() {
  ScopedTempTree tree;
  tree.makeDirectory("c");
  tree.makeDirectory("home");
  tree.write("trial.conf", "[sdl]\noutput=surface\n[mixer]\nnosound=true\n[autoexec]\nmount c \"" +
                               tree.path("c") + "\"\necho ok>C:\\OK.TXT\nexit\n");
  // The dummy drivers and empty DISPLAY keep SDL off real screens and sound devices, and timeout
  // ends a hanging DOSBox. The status reported below is the raw wait status: timeout's exit code
  // 124 shows as 31744.
  std::string command = "cd '" + tree.path() + "' && HOME='" + tree.path("home") +
                        "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy DISPLAY= timeout 60 dosbox "
                        "-conf trial.conf >trial.log 2>&1 </dev/null";
  int status = std::system(command.c_str());
  // A zero status alone does not prove that the mount worked; OK.TXT shows that the autoexec lines
  // reached the host directory.
  if (status != 0 || !tree.exists("c/OK.TXT"))
    return "DOSBox cannot start headless here (status " + std::to_string(status) +
           "): " + (tree.exists("trial.log") ? tree.read("trial.log") : "");
  return {};
}

}  // namespace

std::string dosTestProgram(const std::string& name) {
  return programDirectory() + "/dos_programs/" + name + ".COM";
}

const std::string& dosSkipReason() {
  static const std::string reason = [] {
    if (!std::filesystem::exists(dosTestProgram("PROBE")))
      return std::string("the DOS test programs are not built (nasm missing)");
    if (hostProgram("dosbox").empty()) return std::string("dosbox is not installed");
    return trialSession();
  }();
  return reason;
}

std::string countingDosbox(const ScopedTempTree& tree) {
  // Needs an installed dosbox, so call it only when dosSkipReason is empty.
  tree.writeScript("bin/dosbox", "echo $$ >> '" + tree.path("sessions") + "'\nexec '" +
                                     hostProgram("dosbox") + "' \"$@\"\n");
  return tree.path("bin/dosbox");
}

std::vector<int> dosSessions(const ScopedTempTree& tree) {
  std::vector<int> sessions;
  if (!tree.exists("sessions")) return sessions;
  std::istringstream lines(tree.read("sessions"));
  for (int pid; lines >> pid;) sessions.push_back(pid);
  return sessions;
}

}  // namespace qv::testing
