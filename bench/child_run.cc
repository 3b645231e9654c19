/*
 * Starts programs with posix_spawnp and waits for them. runMeasured puts the timer program in
 * front of the command and reads its three numbers back from a file beside the output; runAndWait
 * starts the command directly.
 */
#include "bench/child_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

extern char** environ;

namespace qv::bench {
namespace {

// The pointers borrow from texts, which must outlive them; the closing null ends the list for
// posix_spawnp.
std::vector<char*> pointersTo(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// -1 when the program could not be started or did not exit by itself.
int spawnAndWait(const std::vector<std::string>& argv, const posix_spawn_file_actions_t* actions,
                 char* const* environment) {
  std::vector<char*> arguments = pointersTo(argv);
  pid_t child = 0;
  if (posix_spawnp(&child, arguments[0], actions, nullptr, arguments.data(), environment) != 0)
    return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

ChildRun runMeasured(const std::vector<std::string>& argv,
                     const std::vector<std::string>& environment, const std::string& hostDirectory,
                     const std::string& outputPath) {
  const std::string resultPath = outputPath + ".timed";
  std::vector<std::string> timedArgv{QUORVANE_BENCH_TIMED, resultPath};
  timedArgv.insert(timedArgv.end(), argv.begin(), argv.end());
  std::vector<char*> variables = pointersTo(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the order added. After the change of directory a relative outputPath would
  // open under hostDirectory, while the result is read from this process's own directory, so the
  // path should be absolute.
  posix_spawn_file_actions_addchdir_np(&actions, hostDirectory.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const int timerStatus = spawnAndWait(timedArgv, &actions, variables.data());
  posix_spawn_file_actions_destroy(&actions);
  ChildRun run;
  std::ifstream result(resultPath);
  // The timer's own status only tells whether it worked; the measured program's status is the
  // third number in the file.
  if (timerStatus != 0 || !(result >> run.seconds >> run.peakKib >> run.exitStatus)) return {};
  std::remove(resultPath.c_str());
  return run;
}

int runAndWait(const std::vector<std::string>& argv) {
  return spawnAndWait(argv, nullptr, environ);
}

}  // namespace qv::bench
