#include "tic/undo_note.h"

#include <cstdint>
#include <string_view>

#include "core/work_directory.h"
#include "core/work_files.h"
#include "platform/primitives.h"

namespace qv {
namespace {

constexpr std::string_view kNoteEnd = "END";

// Where the note lies: in the work directory, which no received file can
// reach.
std::string undoNotePath(const RunContext& context) {
  return workFilePath(context, kUndoNoteName);
}

// The path from any directory: the note is read back with the same
// directory current, but its paths must not depend on that.
std::string fullPath(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return path;
  const std::string here = currentDirectory();
  if (!path.empty() && path.front() == '\\') return here.substr(0, 2) + path;
  return here + (here.ends_with('\\') ? "" : "\\") + path;
}

}  // namespace

AppendedFile appendedFile(const std::string& path, const File* held) {
  return {path, held && held->isOpen() ? held->writePosition() : existingLength(path)};
}

StepNote::StepNote(const RunContext& context) : path_(undoNotePath(context)) {}

void StepNote::start(const std::string& doneWhenGone, const std::vector<AppendedFile>& appended) {
  std::string note = fullPath(doneWhenGone) + "\r\n";
  for (const AppendedFile& file : appended)
    note += std::to_string(file.length) + " " + fullPath(file.path) + "\r\n";
  note += std::string(kNoteEnd) + "\r\n";
  if (!file_.isOpen()) {
    file_ = File::open(path_, FileMode::binary);
    empty_ = file_.length() == 0;
  }
  if (!empty_) done();
  // Written over the empty note: a stop inside the write leaves it cut short.
  file_.writeBytesAt(0, note);
  empty_ = false;
}

void StepNote::done() {
  if (empty_) return;
  file_.truncateTo(0);
  empty_ = true;
}

void StepNote::finish() {
  if (!file_.isOpen()) return;
  done();
  file_.close();
  deleteWhetherPresent(path_);
}

bool hasUnfinishedStep(const RunContext& context) {
  return existingLength(undoNotePath(context)) > 0;
}

void undoUnfinishedStep(const RunContext& context) {
  const std::string notePath = undoNotePath(context);
  if (!isExistingFile(notePath)) return;
  const std::vector<std::string> lines = readClosedLines(notePath);
  const bool whole = lines.size() >= 2 && lines.back() == kNoteEnd;
  if (whole && isExistingFile(lines.front())) {
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
      const std::size_t blank = lines[i].find(' ');
      if (blank == std::string::npos) continue;
      cutBackTo(lines[i].substr(blank + 1), std::stoll(lines[i].substr(0, blank)));
    }
  }
  deleteMatching(notePath);
}

}  // namespace qv
