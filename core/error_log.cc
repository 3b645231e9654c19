#include "core/error_log.h"

#include "core/exit_status.h"
#include "core/work_files.h"
#include "platform/primitives.h"

namespace qv {
namespace {

// The explanation that follows a fatal entry, chosen by the error number.
std::vector<std::string> explanationOf(const RunContext& context, int errorNumber) {
  switch (errorNumber) {
    case kIllegalCall:
      return {" A flaw in your setup is indicated. Please recheck your QUORVANE.BBS file."};
    case kInternalError:
      return {" A serious compiler error has occurred. Please report this to the author."};
    case kRenameAcrossDisks:
      return {" A bad file name has been found.  Please check your configuration."};
    case kPathNotFound:
      return {" " + context.productName +
                  " cannot find a path you specified in QUORVANE.CFG or QUORVANE.BBS.",
              " Please check your directories again.",
              " You should also check your configuration file to make sure that you follow",
              " the instructions on whether or not to terminate directory names with the '\\'",
              " (backslash) character."};
    default:
      return {" This program exited with an unexpected error. Please recheck your configuration",
              " or contact the author if you need help."};
  }
}

// An entry and its continuation lines go to the log in one write, so that a
// run stopped dead part way never leaves half an entry behind.
std::string stampedEntry(const std::string& text,
                         const std::vector<std::string>& continuationLines) {
  std::string entry = dateText() + "  " + timeText() + "  " + text + "\r\n";
  for (const std::string& line : continuationLines) entry += line + "\r\n";
  return entry;
}

}  // namespace

void prepareErrorLog(const RunContext& context) {
  if (presentLength(kErrorLogName) != 0) return;
  // In one write: a log left with part of its header would keep it so.
  File log = File::open(kErrorLogName, FileMode::output);
  log.writeText(context.productName + " " + context.version + " Error Logfile.\r\n" + "\r\n" +
                "Date        Time      Description\r\n" + std::string(79, '-') + "\r\n");
  log.close();
}

void writeErrorEntry(const RunContext& context, const std::string& text,
                     const std::vector<std::string>& continuationLines) {
  File log = File::open(startDirectoryFile(context, kErrorLogName), FileMode::append);
  log.writeText(stampedEntry(text, continuationLines));
  log.close();
}

void writeConsoleLines(const std::vector<std::string>& lines) {
  File console = File::open("CONS:", FileMode::output);
  for (const std::string& line : lines) console.writeLine(line);
  console.close();
}

void reportProblem(const RunContext& context, const Problem& problem) {
  if (problem.beep) beep();
  writeConsoleLines(problem.consoleLines);
  writeErrorEntry(context, problem.logText, problem.continuationLines);
  pauseSeconds(problem.pauseSeconds);
  if (problem.restoreStartDirectory) {
    enterDirectory(context.startDirectory);
  }
  endRun(kProblemReported);
}

void handleFatalError(const RunContext& context, int errorNumber, int errorPlace,
                      const std::string& failedOperation) {
  // The explanation goes with the entry, before the display is told; the
  // operation and its path tell the operator which file to look at.
  std::vector<std::string> explanation = explanationOf(context, errorNumber);
  if (!failedOperation.empty()) explanation.push_back(" Failed: " + failedOperation);
  try {
    File log = File::open(startDirectoryFile(context, kErrorLogName), FileMode::append);
    log.writeText(stampedEntry(
        "Error" + numberText(errorNumber, 7) + " at address" + numberText(errorPlace, 15) + " ",
        explanation));
    log.close();
  } catch (const DosError&) {
    // The log cannot take the entry; the display still tells, and the run ends.
  }
  setScreenColours(7, 0);
  clearScreen();
  writeScreen(context.productName + " has exited with an error. Please check your " +
              kErrorLogName + " file.");
  screenNewLine();
  screenNewLine();
  beep();
  pauseSeconds(3);
  endRun(kFatalError);
}

}  // namespace qv
