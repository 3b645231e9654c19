#include "board/passwords.h"

#include "board/table_lines.h"
#include "core/work_files.h"
#include "platform/primitives.h"

namespace qv {

PasswordTable readPasswordTable(const RunContext& context) {
  RunFindings findings(context);
  return readPasswordTable(context, findings);
}

PasswordTable readPasswordTable(const RunContext& context, BoardFindings& findings) {
  PasswordTable table;
  const std::string path = startDirectoryFile(context, kPasswordTableName);
  // Asked by search rather than by the binary open, which would leave an
  // empty table behind; an empty table that the operator made stays and
  // lets no ticket through.
  if (findFirstFile(path).empty()) return table;
  table.present = true;
  File file = File::open(path, FileMode::input);
  file.skipByteOrderMark();
  for (int number = 1; !file.atEnd(); ++number) {
    const std::string line = file.readLine();
    if (isSkippedTableLine(line)) continue;
    // A tab separates the address from the password as a blank does.
    const std::vector<std::string> words = splitBlankAndTabWords(line);
    if (words.size() == 2)
      table.links.push_back({words[0], words[1]});
    else
      findings.remark({kPasswordTableName, number},
                      "A line of other than two words (address and password) names no link.");
  }
  file.close();
  return table;
}

std::string passwordProblem(const PasswordTable& table, const std::string& from,
                            const std::string& password) {
  if (!table.present) return {};
  for (const LinkPassword& link : table.links) {
    if (upperCase(link.address) != upperCase(from)) continue;
    if (upperCase(link.password) == upperCase(password)) return {};
    return "wrong password";
  }
  return "sender not in QUORVANE.PWD";
}

}  // namespace qv
