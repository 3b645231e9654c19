// One DOS command line taken apart: the "@", the output redirection, the
// command name and its arguments. Pure text work; nothing is looked up.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::qvcmd {

/// Where the standard output of a command line goes.
struct Redirection {
  enum class Target { console, nul, file };
  Target target = Target::console;
  std::string dosPath;  // Target::file: the name as written (may be empty)
  bool append = false;  // ">>": written after what the file holds
};

struct CommandLine {
  /// The first word: a built-in, a drive change, a program or a batch file;
  /// empty for a line with nothing to run.
  std::string name;
  /// Everything after the name and the one blank behind it, redirections
  /// taken out (the text "echo" prints).
  std::string text;
  /// `text` split at runs of blanks (spaces and tabs).
  std::vector<std::string> arguments;
  Redirection output;
};

/// Takes a line apart. A leading "@" (after blanks) is dropped. Each ">" or
/// ">>" with the name behind it (blanks between allowed; the name ends at a
/// blank or ">") is taken out of the line, the last one winning; the name
/// "NUL" (any case) discards the output.
CommandLine parseCommandLine(std::string_view line);

/// True for a space or a tab, the blanks that separate words.
bool isBlank(char c);

}  // namespace qv::qvcmd
