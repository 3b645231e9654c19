// Exactly once for the appends of one step. Before a ticket's first append,
// and before one area's files are placed, the lengths of the files the step
// appends to are noted with the file whose going ends the step (the ticket,
// which takes its work name; the area's list in the work directory, which is
// deleted). A run that finds the note with that same host file still at
// its path was stopped inside the step: it cuts the files back, and the step
// is done again whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_context.h"
#include "platform/files.h"

namespace qv {

/// A file that a step appends to, and its length before the step; -1 for a
/// file that is not there.
struct AppendedFile {
  std::string_view path;  // DOS path from the current directory, the caller's
  std::int64_t length = -1;
};

/// The length of `path` before a step appends to it: where the next write
/// of `held` lands while the step keeps it open, else (no file held, or
/// `held` closed) where an append would begin, before a Ctrl-Z end.
AppendedFile appendedFile(std::string_view path, const File* held = nullptr);

/// The DOS path `path` from any directory: one without a drive is taken
/// from the current directory.
std::string fullDosPath(std::string_view path);

/// The note of the steps of a scan or of a placing, held open from its first
/// step on, so that each step costs one small write of it, not a file made
/// and deleted. A step ends when the file it ends by goes (the ticket takes
/// its work name, the area's list is deleted); the note goes when finish()
/// is called. A run stopped anywhere leaves a note that holds one step whole.
class StepNote {
 public:
  explicit StepNote(const RunContext& context);

  /// Notes the lengths of `appended` and `doneWhenGone` (a DOS path from the
  /// current directory) with `doneWhenGoneFile`, the host file there that
  /// the step works on (a ticket: the one its text was read from), in one
  /// write, before the step's first append.
  void start(std::string_view doneWhenGone, const HostEntryIdentity& doneWhenGoneFile,
             const std::vector<AppendedFile>& appended);
  /// After the last step: the note goes.
  void finish();

 private:
  std::string path_;
  File file_;
  std::string text_;  // the note of the step, composed for its one write
};

/// With the directory current that the steps ran in: undoes the appends of
/// a step that a stopped or failed run left part done, then drops the note.
/// A note cut short was written before anything was appended.
void undoUnfinishedStep(const RunContext& context);

/// True while a note holds a step that did not end.
bool hasUnfinishedStep(const RunContext& context);

}  // namespace qv
