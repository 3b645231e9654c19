#include "testing/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace qv::testing {

std::string programDirectory() {
  return QUORVANE_PROGRAM_DIRECTORY;
}

std::string sourceDirectory() {
  return QUORVANE_SOURCE_DIRECTORY;
}

pid_t startProgram(const ScopedTempTree& tree, std::string_view workRelative,
                   const std::string& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    auto equals = text.find('=');
    if (equals == std::string::npos) continue;
    std::string name = text.substr(0, equals);
    if (name.rfind("QUORVANE_", 0) == 0 || name == "COMSPEC") continue;
    variables[name] = text.substr(equals + 1);
  }
  tree.makeDirectory("c");
  tree.makeDirectory("d");
  variables["QUORVANE_DRIVE_C"] = tree.path("c");
  variables["QUORVANE_DRIVE_D"] = tree.path("d");
  variables["QUORVANE_CLOCK"] = kTestClock;
  variables["QUORVANE_NO_WAIT"] = "1";
  variables["QUORVANE_DISPLAY"] = tree.path("display");
  variables["COMSPEC"] = programDirectory() + "/qvcmd";
  variables["PATH"] = programDirectory() + ":" + variables["PATH"];
  for (const auto& [name, value] : environment) {
    if (value.empty())
      variables.erase(name);
    else
      variables[name] = value;
  }
  std::vector<std::string> envText;
  for (const auto& [name, value] : variables) envText.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& text : envText) envp.push_back(text.data());
  envp.push_back(nullptr);

  std::string programPath =
      program.find('/') == std::string::npos ? programDirectory() + "/" + program : program;
  std::vector<std::string> argText{programPath};
  argText.insert(argText.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& text : argText) argv.push_back(text.data());
  argv.push_back(nullptr);

  std::string outPath = tree.path("stdout.txt"), errPath = tree.path("stderr.txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::string workDirectory = tree.path(workRelative);
  posix_spawn_file_actions_addchdir_np(&actions, workDirectory.c_str());
  // A new session: the program has no controlling terminal, as under a mailer.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid;
  int failed =
      posix_spawn(&pid, programPath.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed) throw std::runtime_error("cannot start " + programPath);
  return pid;
}

ProgramResult waitForProgram(const ScopedTempTree& tree, pid_t pid) {
  const std::string outPath = tree.path("stdout.txt"), errPath = tree.path("stderr.txt");
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  ProgramResult result;
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.console = tree.read("stdout.txt");
  result.errors = tree.read("stderr.txt");
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return result;
}

ProgramResult runProgram(const ScopedTempTree& tree, std::string_view workRelative,
                         const std::string& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment) {
  return waitForProgram(tree, startProgram(tree, workRelative, program, arguments, environment));
}

std::string dosText(std::string_view lines) {
  std::string text;
  for (char c : lines) {
    if (c == '\n')
      text += "\r\n";
    else
      text += c;
  }
  return text;
}

const std::string kLogHeader = dosText(
    "Quorvane 1.03 Error Logfile.\n"
    "\n"
    "Date        Time      Description\n"
    "-------------------------------------------------------------------------------\n");

const std::string kStamp = "12-22-2026  10:30:45  ";
}  // namespace qv::testing
