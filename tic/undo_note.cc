#include "tic/undo_note.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "core/work_directory.h"
#include "core/work_files.h"
#include "platform/primitives.h"

namespace qv {
namespace {

// A step's note ends in an END line; the step, once ended, strikes it out in
// place (the same number of bytes), which spares the host cutting the file.
// A note is read up to its first END: what follows is what longer notes of
// earlier steps left, their ENDs struck.
constexpr std::string_view kNoteEnd = "END";
constexpr std::string_view kStruckEnd = "---";

struct Note {
  std::vector<std::string> lines;  // up to the END line, without it
  bool whole = false;              // an END line that is not struck out ends it
};

Note readNote(const std::string& notePath) {
  Note note;
  for (std::string& line : readClosedLines(notePath)) {
    if (line == kNoteEnd) {
      note.whole = !note.lines.empty();
      return note;
    }
    note.lines.push_back(std::move(line));
  }
  return note;
}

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
  if (held && held->isOpen()) return {path, held->writePosition()};
  // An append writes over a Ctrl-Z end: cut back to its length, the file
  // would keep the first byte of the step's text where the Ctrl-Z was, and
  // the step done again would append after it.
  const std::int64_t length = existingLength(path);
  if (length <= 0) return {path, length};
  File file = File::open(path, FileMode::append);
  const std::int64_t appendsAt = file.writePosition();
  file.close();
  return {path, appendsAt};
}

StepNote::StepNote(const RunContext& context) : path_(undoNotePath(context)) {}

void StepNote::start(const std::string& doneWhenGone, const std::vector<AppendedFile>& appended) {
  std::string note = fullPath(doneWhenGone) + "\r\n";
  for (const AppendedFile& file : appended)
    note += std::to_string(file.length) + " " + fullPath(file.path) + "\r\n";
  note += std::string(kNoteEnd) + "\r\n";
  if (!file_.isOpen()) {
    file_ = File::open(path_, FileMode::binary);
    // A note is begun empty, so that no END of another's steps lies in it.
    if (file_.length() > 0) file_.truncateTo(0);
  }
  done();
  // Written over the struck notes of the steps before: a stop inside the
  // write leaves no END that counts, as theirs are struck.
  file_.writeBytesAt(0, note);
  endAt_ = static_cast<std::int64_t>(note.size() - kNoteEnd.size() - 2);
  whole_ = true;
}

void StepNote::done() {
  if (!whole_) return;
  file_.writeBytesAt(endAt_, kStruckEnd);
  whole_ = false;
}

void StepNote::finish() {
  if (!file_.isOpen()) return;
  done();
  file_.close();
  deleteWhetherPresent(path_);
}

bool hasUnfinishedStep(const RunContext& context) {
  const std::string notePath = undoNotePath(context);
  return isExistingFile(notePath) && readNote(notePath).whole;
}

void undoUnfinishedStep(const RunContext& context) {
  const std::string notePath = undoNotePath(context);
  if (!isExistingFile(notePath)) return;
  const Note note = readNote(notePath);
  if (note.whole && isExistingFile(note.lines.front())) {
    for (std::size_t i = 1; i < note.lines.size(); ++i) {
      const std::string& line = note.lines[i];
      const std::size_t blank = line.find(' ');
      if (blank == std::string::npos) continue;
      cutBackTo(line.substr(blank + 1), std::stoll(line.substr(0, blank)));
    }
  }
  deleteMatching(notePath);
}

}  // namespace qv
