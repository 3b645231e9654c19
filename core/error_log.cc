#include "core/error_log.h"

#include "core/exit_status.h"
#include "core/file_numbers.h"
#include "platform/primitives.h"

namespace qv {
namespace {

constexpr const char* kErrorLogName = "QUORVANE.ERR";

// The explanation that follows a fatal entry, chosen by the error number.
std::vector<std::string> explanationOf(int errorNumber) {
  switch (errorNumber) {
    case kIllegalCall:
      return {" A flaw in your setup is indicated. Please recheck your QUORVANE.BBS file."};
    case kInternalError:
      return {" A serious compiler error has occurred. Please report this to the author."};
    case kRenameAcrossDisks:
      return {" A bad file name has been found.  Please check your configuration."};
    case kPathNotFound:
      return {" Quorvane cannot find a path you specified in QUORVANE.CFG or QUORVANE.BBS.",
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
  if (presentLength(kErrorLogName, kErrorLogFile) != 0) return;
  // In one write: a log left with part of its header would keep it so.
  openFile(kErrorLogName, FileMode::output, kErrorLogFile);
  writeText(kErrorLogFile, context.productName + " " + context.version + " Error Logfile.\r\n" +
                               "\r\n" + "Date        Time      Description\r\n" +
                               std::string(79, '-') + "\r\n");
  closeFile(kErrorLogFile);
}

void writeErrorEntry(const RunContext& context, const std::string& text,
                     const std::vector<std::string>& continuationLines) {
  openFile(startDirectoryFile(context, kErrorLogName), FileMode::append, kErrorLogFile);
  writeText(kErrorLogFile, stampedEntry(text, continuationLines));
  closeFile(kErrorLogFile);
}

void writeConsoleLines(const std::vector<std::string>& lines) {
  openFile("CONS:", FileMode::output, kConsoleFile);
  for (const std::string& line : lines) writeLine(kConsoleFile, line);
  closeFile(kConsoleFile);
}

void reportProblem(const RunContext& context, const Problem& problem) {
  if (problem.beep) beep();
  writeConsoleLines(problem.consoleLines);
  writeErrorEntry(context, problem.logText, problem.continuationLines);
  pauseSeconds(problem.pauseSeconds);
  if (problem.restoreStartDirectory) {
    changeDrive(std::string(1, context.startDrive));
    changeDirectory(context.startDirectory);
  }
  endRun(kProblemReported);
}

void handleFatalError(const RunContext& context, int errorNumber, int errorPlace) {
  // Whatever was open when the failure struck is of no more use; the log
  // needs its number free.
  closeAllFiles();
  // The explanation goes with the entry, before the display is told.
  try {
    openFile(startDirectoryFile(context, kErrorLogName), FileMode::append, kErrorLogFile);
    writeText(kErrorLogFile, stampedEntry("Error" + numberText(errorNumber, 7) + " at address" +
                                              numberText(errorPlace, 15) + " ",
                                          explanationOf(errorNumber)));
  } catch (const DosError&) {
    // The log cannot take the entry; the display still tells, and the run ends.
  }
  closeAllFiles();
  setScreenColours(7, 0);
  clearScreen();
  writeScreen("Quorvane has exited with an error. Please check your QUORVANE.ERR file.");
  screenNewLine();
  screenNewLine();
  beep();
  pauseSeconds(3);
  endRun(kFatalError);
}

}  // namespace qv
