#include "interpreter/interpreter.h"

#include <string>
#include <vector>

#include "interpreter/child_process.h"
#include "interpreter/command_line.h"
#include "interpreter/program_search.h"
#include "platform/dos_error.h"
#include "platform/dos_fs.h"
#include "platform/files.h"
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
    writeConsoleLine("Invalid drive specification");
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

LineResult runLine(std::string_view text) {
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
    FoundCommand found = findCommand(command.name);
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
    }
  }
  return result;
}

// Every line of a batch file, read before any of it runs. Lines end at CR
// (an LF after it skipped) or at LF alone; Ctrl-Z ends the file.
std::vector<std::string> readBatchLines(const std::string& dosPath) {
  File batch = File::open(dosPath, FileMode::input);
  std::vector<std::string> lines;
  while (!batch.atEnd()) {
    std::string text = batch.readLine();
    for (std::size_t at = 0;;) {
      std::size_t lineFeed = text.find('\n', at);
      lines.push_back(text.substr(at, lineFeed - at));
      if (lineFeed == std::string::npos) break;
      at = lineFeed + 1;
    }
  }
  batch.close();
  return lines;
}

// Each line runs after the one before it has ended; the drive and directory
// changes of a line hold for the lines after it.
void runBatch(const std::string& dosPath) {
  std::vector<std::string> lines = readBatchLines(dosPath);
  for (std::size_t next = 0; next < lines.size();) {
    LineResult result = runLine(lines[next++]);
    if (result.exit) return;
    if (!result.batchFile.empty()) {
      lines = readBatchLines(result.batchFile);
      next = 0;
    }
  }
}

}  // namespace

int runCommandLine(std::string_view line) {
  LineResult result = runLine(line);
  if (result.batchFile.empty()) return result.status;
  runBatch(result.batchFile);
  return kDone;
}

}  // namespace qv::qvcmd
