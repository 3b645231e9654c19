/*
 * Reads a table file into lines and shapes the problems found in it. The same problem texts serve
 * two ways: joined into one report that ends start-up, or split again into separate findings. The
 * splitting relies on the exact form tableProblem writes, so the two must change together.
 */
#include "ftn/table_problems.h"

#include "board/table_lines.h"
#include "core/error_log.h"
#include "platform/primitives.h"

namespace qv {

std::vector<std::string> readTableLines(const RunContext& context, std::string_view name,
                                        bool& present) {
  const std::string path = startDirectoryFile(context, name);
  present = isExistingFile(path);
  if (!present) return {};
  File table = File::open(path, FileMode::input);
  table.skipByteOrderMark();
  // Every line is kept, blank ones too, because parseLinkTable takes line numbers from the index.
  std::vector<std::string> lines;
  while (!table.atEnd()) lines.push_back(table.readLine());
  table.close();
  return lines;
}

std::string tableProblem(std::string_view name, std::size_t lineNumber, std::string_view reason) {
  std::string text(name);
  appendTexts(text, {" line "});
  appendDecimal(text, static_cast<long>(lineNumber));
  appendTexts(text, {": ", reason});
  return text;
}

Problem tableProblemsReport(const std::vector<std::string>& problems) {
  // front() needs a non-empty list, so callers must check first.
  Problem problem{.consoleLines = problems,
                  .logText = problems.front(),
                  .continuationLines = {},
                  .beep = true,
                  .pauseSeconds = 5,
                  .restoreStartDirectory = false};
  // Added after the copy, so this sentence reaches the console lines but not the log text.
  problem.consoleLines.push_back("Please correct this problem and try again.");
  for (std::size_t i = 1; i < problems.size(); ++i)
    problem.continuationLines.push_back(" " + problems[i]);
  return problem;
}

void reportTableProblems(const RunContext& context, const std::vector<std::string>& problems) {
  reportProblem(context, tableProblemsReport(problems));
}

void noteTableProblems(const std::vector<std::string>& problems, BoardFindings& findings) {
  for (const std::string& text : problems) {
    // As tableProblem made it: the name, " line ", the number, ": ".
    const std::size_t line = text.find(" line ");
    const std::size_t colon = text.find(": ", line);
    findings.problem({text.substr(0, line), std::stoi(text.substr(line + 6, colon - line - 6))},
                     tableProblemsReport({text.substr(colon + 2)}));
  }
}

}  // namespace qv
