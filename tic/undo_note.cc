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

// "device:inode"; nothing for no file.
void appendIdentity(std::string& text, const HostEntryIdentity& identity) {
  if (!identity.exists) return;
  appendDecimal(text, identity.device);
  text += ':';
  appendDecimal(text, identity.inode);
}

std::string identityText(const HostEntryIdentity& identity) {
  std::string text;
  appendIdentity(text, identity);
  return text;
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

// The path from any directory, onto `text`: the note is read back with the
// same directory current, but its paths must not depend on that. `here`
// holds the current directory once a path has needed it.
void appendFullPath(std::string& text, std::string_view path, std::string& here) {
  if (path.size() >= 2 && path[1] == ':') {
    text += path;
    return;
  }
  if (here.empty()) here = currentDirectory();
  if (!path.empty() && path.front() == '\\') {
    text.append(here, 0, 2);
  } else {
    text += here;
    if (!here.ends_with('\\')) text += '\\';
  }
  text += path;
}

}  // namespace

AppendedFile appendedFile(std::string_view path, const File* held) {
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

void StepNote::start(std::string_view doneWhenGone, const HostEntryIdentity& doneWhenGoneFile,
                     const std::vector<AppendedFile>& appended) {
  std::string here;
  text_.clear();
  appendFullPath(text_, doneWhenGone, here);
  text_ += "\r\n";
  for (const AppendedFile& file : appended) {
    appendDecimal(text_, file.length);
    text_ += ' ';
    appendFullPath(text_, file.path, here);
    text_ += "\r\n";
  }
  text_ += kNoteEnd;
  if (doneWhenGoneFile.exists) {
    text_ += ' ';
    appendIdentity(text_, doneWhenGoneFile);
  }
  text_ += "\r\n";
  if (!file_.isOpen()) {
    file_ = File::open(path_, FileMode::binary);
    // A note is begun empty, so that no END of another's steps lies in it.
    if (file_.length() > 0) file_.truncateTo(0);
  }
  // Written over the note of the step before, which ended: a stop inside
  // the write leaves the one or the other whole, and neither counts once
  // its file is gone.
  file_.writeBytesAt(0, text_);
}

void StepNote::finish() {
  if (!file_.isOpen()) return;
  file_.close();
  deleteWhetherPresent(path_);
}

std::string fullDosPath(std::string_view path) {
  std::string text;
  std::string here;
  appendFullPath(text, path, here);
  return text;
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
