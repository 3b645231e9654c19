#include "interpreter/interpreter.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "interpreter/batch_record.h"
#include "interpreter/child_process.h"
#include "interpreter/command_line.h"
#include "interpreter/dos_session.h"
#include "platform/dos_error.h"
#include "platform/dos_fs.h"
#include "platform/files.h"
#include "platform/program_search.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace qv::qvcmd {
namespace {

struct LineResult {
  int status = kDone;
  bool exit = false;      // "exit": nothing more runs
  std::string batchFile;  // a batch file to run in the place of what follows
};

void writeConsoleLine(std::string_view text) {
  File::open("CONS:", FileMode::output).writeLine(text);
}

// A built-in's line of output, where the command line sends it.
int writeOutputLine(const Redirection& output, std::string_view text) {
  switch (output.target) {
    case Redirection::Target::nul:
      return kDone;
    case Redirection::Target::console:
      writeConsoleLine(text);
      return kDone;
    case Redirection::Target::file: {
      File file;
      try {
        file = File::open(output.dosPath, output.append ? FileMode::append : FileMode::output);
      } catch (const DosError&) {
        writeConsoleLine("File creation error");
        return kCommandRefused;
      }
      file.writeLine(text);
      file.close();
      return kDone;
    }
  }
  return kDone;
}

// qvcmd never shows the lines it runs, so "echo off" and "echo on" change
// nothing and a bare "echo" reports the echo as off.
int echo(const CommandLine& command) {
  if (command.arguments.size() == 1) {
    std::string word = upperCaseAscii(command.arguments[0]);
    if (word == "OFF" || word == "ON") return kDone;
  }
  if (command.arguments.empty()) return writeOutputLine(command.output, "ECHO is off");
  return writeOutputLine(command.output, command.text);
}

int changeDirectoryTo(const CommandLine& command) {
  if (command.arguments.empty()) return writeOutputLine(command.output, currentDirectory());
  try {
    changeDirectory(command.arguments[0]);
  } catch (const DosError&) {
    writeConsoleLine("Invalid directory");
    return kCommandRefused;
  }
  return kDone;
}

bool isDriveChange(const std::string& word) {
  return word.size() == 2 && word[1] == ':' && word[0] >= 'A' && word[0] <= 'Z';
}

int changeDriveTo(const std::string& word) {
  try {
    changeDrive(word);
  } catch (const DosError&) {
    writeConsoleLine("Invalid drive");
    return kCommandRefused;
  }
  return kDone;
}

int runProgram(const std::string& hostPath, const CommandLine& command) {
  std::vector<std::string> argv{command.name};
  argv.insert(argv.end(), command.arguments.begin(), command.arguments.end());
  ProgramRun run = runHostProgram(hostPath, std::move(argv), command.output);
  switch (run.outcome) {
    case ProgramRun::Outcome::ran:
      return run.status;
    case ProgramRun::Outcome::notStarted:
      writeConsoleLine("Bad command or file name");
      return kCommandRefused;
    case ProgramRun::Outcome::outputNotMade:
      writeConsoleLine("File creation error");
      return kCommandRefused;
  }
  return kCommandRefused;
}

// DOS passes a program at most this much of its command tail.
constexpr std::size_t kLongestDosTail = 126;
// Labels of the session's command file stay within DOS's 8 characters.
constexpr std::size_t kMostDosLinesPerSession = 99;

bool isBuiltIn(const std::string& word) {
  return word.empty() || word == "REM" || word == "EXIT" || word == "ECHO" || word == "CLS" ||
         word == "CD" || isDriveChange(word);
}

// The DOS program that a line names, or empty text.
std::string dosProgramOf(const CommandLine& command, const DosSetup& dos) {
  if (isBuiltIn(upperCaseAscii(command.name))) return {};
  FoundCommand found = findCommand(command.name, dos.path);
  return found.kind == FoundCommand::Kind::dosProgram ? found.dosPath : std::string{};
}

// The command tail as DOS gives it: what follows the name, blank first.
std::string dosTail(const CommandLine& command) {
  return command.text.empty() ? std::string{} : " " + command.text;
}

struct DosRun {
  std::vector<int> statuses;      // of the lines that ran, or failed with their message
  std::size_t recordedInDos = 0;  // of these, the first ones whose record the session wrote
};

// Runs the DOS programs of consecutive lines in one DOS session, each with
// its own redirection. A redirection that cannot be made ends the lines
// before it; a program that did not end ends the run after it. With an
// active `record`, the session records each line as its program ends.
DosRun runDosLines(const std::vector<CommandLine>& commands,
                   const std::vector<std::string>& programs, const DosSetup& dos,
                   const BatchRecord* record) {
  if (dos.emulator.empty()) {
    writeConsoleLine("Bad command or file name");
    std::fprintf(stderr, "qvcmd: %s is a DOS program; set QUORVANE_DOS=dosbox to run it\n",
                 programs[0].c_str());
    return {{kCommandRefused}};
  }
  const std::string recordDosPath = record ? record->dosPath() : std::string{};
  std::vector<DosCall> calls;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    DosCall call{programs[i], dosTail(commands[i]), -1, {}};
    if (!recordDosPath.empty()) call.record = BatchRecord::commandText(commands[i]);
    if (!openRedirection(commands[i].output, call.outputFd)) {
      if (!calls.empty()) break;
      writeConsoleLine("File creation error");
      return {{kCommandRefused}};
    }
    std::size_t tailLength = call.tail.find_last_not_of(" \t") + 1;
    if (tailLength > kLongestDosTail)
      std::fprintf(stderr,
                   "qvcmd: the command tail of %s is %zu bytes long; DOS passes it only the "
                   "first %zu\n",
                   call.program.c_str(), tailLength, kLongestDosTail);
    calls.push_back(call);
  }
  DosSessionResult session = runDosSession(dos, calls, recordDosPath);
  for (const DosCall& call : calls)
    if (call.outputFd >= 0) ::close(call.outputFd);
  DosRun run{session.statuses, session.recorded ? session.statuses.size() : 0};
  if (run.statuses.size() < calls.size()) run.statuses.push_back(kCommandRefused);
  return run;
}

LineResult runLine(std::string_view text, const DosSetup& dos) {
  CommandLine command = parseCommandLine(text);
  std::string word = upperCaseAscii(command.name);
  LineResult result;
  if (word.empty() || word == "REM") return result;
  if (word == "EXIT") {
    result.exit = true;
  } else if (word == "ECHO") {
    result.status = echo(command);
  } else if (word == "CLS") {
    clearScreen();
  } else if (word == "CD") {
    result.status = changeDirectoryTo(command);
  } else if (isDriveChange(word)) {
    result.status = changeDriveTo(word);
  } else {
    FoundCommand found = findCommand(command.name, dos.path);
    switch (found.kind) {
      case FoundCommand::Kind::none:
        writeConsoleLine("Bad command or file name");
        result.status = kCommandRefused;
        break;
      case FoundCommand::Kind::batch:
        result.batchFile = found.dosPath;
        break;
      case FoundCommand::Kind::program:
        result.status = runProgram(found.hostPath, command);
        break;
      case FoundCommand::Kind::dosProgram:
        result.status = runDosLines({command}, {found.dosPath}, dos, nullptr).statuses.back();
        break;
    }
  }
  return result;
}

// The lines from `next` on that name DOS programs, with empty lines and
// remarks between them, run in one DOS session: DOSBox starts once for them.
// Returns the line after the last one done; `next` when the line there names
// no DOS program. Each line done is in the record as it ends.
std::size_t runDosLinesFrom(const std::vector<std::string>& lines, std::size_t next,
                            const DosSetup& dos, BatchRecord& record) {
  std::vector<CommandLine> commands;
  std::vector<std::string> programs;
  std::vector<std::size_t> lineNumbers;
  for (std::size_t at = next; at < lines.size() && commands.size() < kMostDosLinesPerSession;
       ++at) {
    CommandLine command = parseCommandLine(lines[at]);
    std::string word = upperCaseAscii(command.name);
    if (word.empty() || word == "REM") continue;
    std::string program = dosProgramOf(command, dos);
    if (program.empty()) break;
    commands.push_back(std::move(command));
    programs.push_back(std::move(program));
    lineNumbers.push_back(at);
  }
  if (commands.empty()) return next;
  const DosRun run = runDosLines(commands, programs, dos, &record);
  for (std::size_t i = 0; i < run.statuses.size(); ++i) {
    if (i < run.recordedInDos)
      record.noteRecordedLevel(run.statuses[i]);
    else
      record.recordLineEnd(run.statuses[i], commands[i]);
  }
  return lineNumbers[run.statuses.size() - 1] + 1;
}

// Each line runs after the one before it has ended; the drive and directory
// changes of a line hold for the lines after it. Every line that runs
// something is in the record once it has ended.
void runBatch(const std::string& dosPath, const DosSetup& dos, BatchRecord& record) {
  // Every line is read before any of it runs.
  std::vector<std::string> lines = readTextLines(dosPath);
  for (std::size_t next = 0; next < lines.size();) {
    if (!dos.emulator.empty()) {
      std::size_t after = runDosLinesFrom(lines, next, dos, record);
      if (after != next) {
        next = after;
        continue;
      }
    }
    const std::string& line = lines[next++];
    LineResult result = runLine(line, dos);
    const CommandLine command = parseCommandLine(line);
    const std::string word = upperCaseAscii(command.name);
    if (!word.empty() && word != "REM" && result.batchFile.empty())
      record.recordLineEnd(result.status, command);
    if (result.exit) return;
    if (!result.batchFile.empty()) {
      lines = readTextLines(result.batchFile);
      next = 0;
    }
  }
}

}  // namespace

int runCommandLine(std::string_view line, const DosSetup& dos, BatchRecord& record) {
  LineResult result = runLine(line, dos);
  if (result.batchFile.empty()) return result.status;
  runBatch(result.batchFile, dos, record);
  return record.batchStatus();
}

}  // namespace qv::qvcmd
