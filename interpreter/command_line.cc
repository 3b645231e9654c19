/*
 * Splits a command line in one pass over a copy: takeRedirections cuts out the redirections, then
 * parseCommandLine drops the "@", takes the name and keeps the rest both as raw text and as words.
 * Redirections go first so that none ends up in the name or the arguments, wherever it stands.
 */
#include "interpreter/command_line.h"

#include "platform/text.h"

namespace qv::qvcmd {
namespace {

std::size_t skipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && isBlank(text[at])) ++at;
  return at;
}

std::size_t wordEnd(std::string_view text, std::size_t at) {
  while (at < text.size() && !isBlank(text[at]) && text[at] != '>') ++at;
  return at;
}

// Takes every redirection out of `line`; the last one decides.
Redirection takeRedirections(std::string& line) {
  Redirection output;
  for (std::size_t at = line.find('>'); at != std::string::npos; at = line.find('>', at)) {
    std::size_t nameAt = at + 1;
    bool append = nameAt < line.size() && line[nameAt] == '>';
    if (append) ++nameAt;
    nameAt = skipBlanks(line, nameAt);
    std::size_t nameEnd = wordEnd(line, nameAt);
    std::string name = line.substr(nameAt, nameEnd - nameAt);
    // After the cut, `at` is on the first character behind the name, where the search resumes.
    // "DIR >A >>B" leaves "DIR" and two blanks, with output appended to B.
    line.erase(at, nameEnd - at);
    output.append = append;
    output.dosPath.clear();
    if (upperCaseAscii(name) == "NUL") {
      output.target = Redirection::Target::nul;
    } else {
      output.target = Redirection::Target::file;
      output.dosPath = name;
    }
  }
  return output;
}

}  // namespace

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

CommandLine parseCommandLine(std::string_view lineText) {
  std::string line(lineText);
  CommandLine command;
  command.output = takeRedirections(line);
  std::size_t at = skipBlanks(line, 0);
  if (at < line.size() && line[at] == '@') at = skipBlanks(line, at + 1);
  std::size_t nameEnd = at;
  while (nameEnd < line.size() && !isBlank(line[nameEnd])) ++nameEnd;
  command.name = line.substr(at, nameEnd - at);
  // Just one blank is dropped, so "echo  hi" with two blanks gives the text " hi" but the argument
  // "hi".
  if (nameEnd < line.size()) command.text = line.substr(nameEnd + 1);
  for (std::size_t word = skipBlanks(command.text, 0); word < command.text.size();) {
    std::size_t end = word;
    while (end < command.text.size() && !isBlank(command.text[end])) ++end;
    command.arguments.push_back(command.text.substr(word, end - word));
    word = skipBlanks(command.text, end);
  }
  return command;
}

}  // namespace qv::qvcmd
