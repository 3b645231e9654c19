/*
 * Takes the hand-off's two variables once, appends a line to the record as each batch line ends,
 * and remembers whether a level was above 0 for the final status.
 */
#include "interpreter/batch_record.h"

#include <cstdlib>
#include <string_view>

#include "platform/files.h"

namespace qv::qvcmd {
namespace {

std::string takenVariable(const char* name) {
  const char* value = std::getenv(name);
  // Copied before unsetenv, which may invalidate the pointer getenv gave.
  std::string text = value ? value : "";
  ::unsetenv(name);
  return text;
}

}  // namespace

BatchRecord BatchRecord::fromEnvironment() {
  BatchRecord record;
  record.dosPath_ = takenVariable("QUORVANE_BATCH_RECORD");
  record.runFailed_ = takenVariable("QUORVANE_RUN_FAILED") == "1";
  return record;
}

std::string BatchRecord::commandText(const CommandLine& command) {
  std::string text = command.name;
  if (!command.text.empty()) text += " " + command.text;
  while (!text.empty() && isBlank(text.back())) text.pop_back();
  return text;
}

void BatchRecord::recordLineEnd(int level, const CommandLine& command) {
  noteRecordedLevel(level);
  if (!active()) return;
  File file = File::open(dosPath_, FileMode::append);
  file.writeLine(std::to_string(level) + " " + commandText(command));
  file.syncToDisk();
  file.close();
}

void BatchRecord::noteRecordedLevel(int level) {
  if (level > 0) lineFailed_ = true;
}

int BatchRecord::batchStatus() const {
  // Without a record file a line's level 2 still sets lineFailed_ but leaves the status 0 unless
  // the run failed.
  return runFailed_ || (active() && lineFailed_) ? 1 : 0;
}

}  // namespace qv::qvcmd
