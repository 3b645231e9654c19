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

// A step's note ends in an END line that names the host file the step
// ends by (its device and inode): the step ended once that file is gone
// from its path. A ticket keeps its inode under its work name, so a new
// ticket of the same name is never taken for the step's own. A note is read
// up to its first END: what follows is what longer notes of earlier steps
// left. Notes of earlier versions end in a plain END, or in one struck out
// ("---") once their step ended.
constexpr std::string_view kNoteEnd = "END";

struct Note {
  std::vector<std::string> lines;  // up to the END line, without it
  bool whole = false;              // an END line ends it
  std::string identity;            // what the END line names; empty for none
};

Note readNote(const std::string& notePath) {
  Note note;
  for (std::string& line : readClosedLines(notePath)) {
    if (line == kNoteEnd || line.starts_with(std::string(kNoteEnd) + " ")) {
      note.whole = !note.lines.empty();
      if (line.size() > kNoteEnd.size()) note.identity = line.substr(kNoteEnd.size() + 1);
      return note;
    }
    note.lines.push_back(std::move(line));
  }
  return note;
}

std::string identityText(const HostEntryIdentity& identity) {
  if (!identity.exists) return {};
  return std::to_string(identity.device) + ":" + std::to_string(identity.inode);
}

// The step that the note holds did not end: the file it ends by is still
// at its path, the same host file.
bool stepDidNotEnd(const Note& note) {
  if (!note.whole) return false;
  const std::string& doneWhenGone = note.lines.front();
  if (note.identity.empty()) return isExistingFile(doneWhenGone);
  return identityText(hostEntryIdentity(doneWhenGone)) == note.identity;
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

void StepNote::start(const std::string& doneWhenGone, const HostEntryIdentity& doneWhenGoneFile,
                     const std::vector<AppendedFile>& appended) {
  std::string note = fullPath(doneWhenGone) + "\r\n";
  for (const AppendedFile& file : appended)
    note += std::to_string(file.length) + " " + fullPath(file.path) + "\r\n";
  const std::string identity = identityText(doneWhenGoneFile);
  note += std::string(kNoteEnd) + (identity.empty() ? "" : " " + identity) + "\r\n";
  if (!file_.isOpen()) {
    file_ = File::open(path_, FileMode::binary);
    // A note is begun empty, so that no END of another's steps lies in it.
    if (file_.length() > 0) file_.truncateTo(0);
  }
  // Written over the note of the step before, which ended: a stop inside
  // the write leaves the one or the other whole, and neither counts once
  // its file is gone.
  file_.writeBytesAt(0, note);
}

void StepNote::finish() {
  if (!file_.isOpen()) return;
  file_.close();
  deleteWhetherPresent(path_);
}

bool hasUnfinishedStep(const RunContext& context) {
  const std::string notePath = undoNotePath(context);
  return isExistingFile(notePath) && stepDidNotEnd(readNote(notePath));
}

void undoUnfinishedStep(const RunContext& context) {
  const std::string notePath = undoNotePath(context);
  if (!isExistingFile(notePath)) return;
  const Note note = readNote(notePath);
  if (stepDidNotEnd(note)) {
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
