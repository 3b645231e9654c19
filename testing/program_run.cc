/*
 * Runs a built program as a real child process over a temporary tree and builds the DOS-form texts
 * that its output is compared with. startProgram works out the environment, arguments and paths,
 * startHostProgram turns them into a posix_spawn call, and waitForProgram reaps the child and
 * gathers its results. The two halves of a run meet only in the process id and in stdout.txt and
 * stderr.txt at the tree's root, so one tree serves one such run at a time.
 */
#include "testing/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace qv::testing {

std::string programDirectory() {
  return QUORVANE_PROGRAM_DIRECTORY;
}

std::string bbsProgramDirectory() {
  return programDirectory() + "/bbs_programs";
}

std::string sourceDirectory() {
  return QUORVANE_SOURCE_DIRECTORY;
}

pid_t startProgram(const ScopedTempTree& tree, std::string_view workRelative,
                   const std::string& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment) {
  std::map<std::string, std::string> variables;
  // The caller's own environment is the base, less its QUORVANE_ variables and COMSPEC, so that
  // settings of the developer's shell do not reach the program under test.
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    // Only the first "=" splits, so a value may itself hold one: "A=b=c" gives the name A and the
    // value "b=c".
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
  // A board whose test names no PATH of its own and no DOS programs still
  // has the BBS's programs, after every other place they may come from.
  if (program != "qvcmd" && !environment.contains("PATH") && !environment.contains("QUORVANE_DOS"))
    variables["PATH"] += ":" + bbsProgramDirectory();
  // Applied last, so a test's value beats every default above. A PATH given here replaces the
  // whole list, the program directory included.
  for (const auto& [name, value] : environment) {
    if (value.empty())
      variables.erase(name);
    else
      variables[name] = value;
  }
  HostProgramStart start;
  for (const auto& [name, value] : variables) start.environment.push_back(name + "=" + value);
  // posix_spawn does not search PATH, so a bare name such as "qvcmd" must become a full path here.
  start.argv.push_back(program.find('/') == std::string::npos ? programDirectory() + "/" + program
                                                              : program);
  start.argv.insert(start.argv.end(), arguments.begin(), arguments.end());
  start.directory = tree.path(workRelative);
  start.outputPath = tree.path("stdout.txt");
  start.errorPath = tree.path("stderr.txt");
  // startHostProgram opens both files for appending, so what an earlier run left would otherwise
  // stand before this run's output.
  std::remove(start.outputPath.c_str());
  std::remove(start.errorPath.c_str());
  // A new session: the program has no controlling terminal, as under a mailer.
  start.spawnFlags = POSIX_SPAWN_SETSID;
  return startHostProgram(start);
}

std::string hostProgram(const std::string& name, const std::string& moreDirectories) {
  const char* path = std::getenv("PATH");
  std::istringstream directories(std::string(path ? path : "") + ":" + moreDirectories);
  for (std::string directory; std::getline(directories, directory, ':');) {
    const std::string candidate = directory + "/" + name;
    if (!directory.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

pid_t startHostProgram(const HostProgramStart& start) {
  // The pointers borrow the strings' own buffers, so `start` must stay unchanged until posix_spawn
  // returns. The closing null marks the end of the list, as exec requires.
  auto pointersTo = [](const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
  };
  std::vector<char*> argv = pointersTo(start.argv);
  std::vector<char*> envp = pointersTo(start.environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  constexpr int kAppend = O_WRONLY | O_CREAT | O_APPEND;
  posix_spawn_file_actions_addopen(&actions, 1, start.outputPath.c_str(), kAppend, 0644);
  // Descriptor 2 becomes a duplicate of the already opened 1, so this must come after the open of
  // 1. The child carries out the actions in the order they were added.
  if (start.errorPath.empty())
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  else
    posix_spawn_file_actions_addopen(&actions, 2, start.errorPath.c_str(), kAppend, 0644);
  // Added after the opens, so a relative output path is resolved in the caller's directory, not in
  // the child's.
  posix_spawn_file_actions_addchdir_np(&actions, start.directory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, start.spawnFlags);
  pid_t pid;
  // The result is an error number, with 0 for success; `pid` holds a usable value only then.
  int failed = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed) throw std::runtime_error(std::string("cannot start ") + argv[0]);
  return pid;
}

ProgramResult waitForProgram(const ScopedTempTree& tree, pid_t pid) {
  const std::string outPath = tree.path("stdout.txt"), errPath = tree.path("stderr.txt");
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  ProgramResult result;
  // A program killed by a signal reports as a shell would: SIGKILL, number 9, gives 137.
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.console = tree.read("stdout.txt");
  result.errors = tree.read("stderr.txt");
  // Removed once read, so a later listing of the tree shows only what the program itself left
  // there.
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return result;
}

ProgramResult runProgram(const ScopedTempTree& tree, std::string_view workRelative,
                         const std::string& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment) {
  return waitForProgram(tree, startProgram(tree, workRelative, program, arguments, environment));
}

std::string zipMember(const std::string& zipPath, const std::string& member) {
  FILE* unzip = popen(("unzip -p '" + zipPath + "' '" + member + "'").c_str(), "r");
  if (!unzip) return "<unzip did not start>";
  std::string bytes;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, unzip)) > 0;)
    bytes.append(buffer, got);
  // The status is known only after all output is read, so bytes gathered before a failure are
  // dropped in favour of the message.
  if (pclose(unzip) != 0) return "<unzip failed on " + member + " in " + zipPath + ">";
  return bytes;
}

std::string dosText(std::string_view lines) {
  std::string text;
  // A CR already there is kept, so text passed through twice would end its lines in CR CR LF.
  for (char c : lines) {
    if (c == '\n')
      text += "\r\n";
    else
      text += c;
  }
  return text;
}

// Filled in at start-up, in no fixed order against other source files, so their own
// namespace-scope constants must not be built from it.
const std::string kLogHeader = dosText(
    "Quorvane 1.03 Error Logfile.\n"
    "\n"
    "Date        Time      Description\n"
    "-------------------------------------------------------------------------------\n");

// This is kTestClock in the log's form, and the two must change together. Its 22 characters put
// the entry's text under "Description" in kLogHeader.
const std::string kStamp = "12-22-2026  10:30:45  ";
namespace {

// Pads but never cuts: a 16-character area in ticketRow moves the file from column 35 to 36.
std::string padded(std::string text, std::size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

}  // namespace

std::string ticketRow(const std::string& ticket, const std::string& area, const std::string& file,
                      const std::string& note) {
  return dosText(padded(ticket, 19) + padded(area, 15) + padded(file, 15) + note + "\n");
}

std::string setAsideRow(const std::string& ticket, const std::string& reason) {
  // Drops the last four characters, whatever they are, so the name must end in a dot and three
  // letters: "AB12.TIC" gives "AB12" and then "AB12.BAD".
  const std::string base = ticket.substr(0, ticket.size() - 4);
  return dosText(padded(ticket, 19) + "Set aside as " + base + ".BAD: " + reason + "\n");
}

std::string setAsideEntry(const std::string& ticket, const std::string& reason) {
  const std::string base = ticket.substr(0, ticket.size() - 4);
  return kStamp + dosText("Ticket " + ticket + " set aside as " + base + ".BAD: " + reason + "\n");
}

std::string consoleUpTo(const ProgramResult& result, const std::string& expected) {
  // A console shorter than `expected` comes back whole, so the comparison fails and shows what was
  // printed.
  return result.console.substr(0, expected.size());
}

}  // namespace qv::testing
