#include "tic/undo_note.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/work_directory.h"
#include "core/work_files.h"
#include "platform/primitives.h"
#include "testing/run_step.h"

namespace qv {
namespace {

class StepNoteTest : public testing::RunStepTest {
 protected:
  std::string notePath() const { return workFilePath(context_, kUndoNoteName); }
  void append(const std::string& name, const std::string& text) {
    File file = File::open(name, FileMode::append);
    file.writeText(text);
    file.close();
  }
};

// A run stopped inside a step leaves the note whole; the next run cuts the
// appended files back to their noted lengths and deletes those that were
// missing. A step that ended left an empty note, which counts as none.
TEST_F(StepNoteTest, UndoesOnlyAStepThatDidNotEnd) {
  for (bool ended : {false, true}) {
    SCOPED_TRACE(ended ? "step ended" : "step stopped");
    tree_.write("c/LOG.TXT", "entry\r\n");
    tree_.write("c/T.TIC", "ticket");
    {
      StepNote note(context_);
      note.start("T.TIC", {appendedFile("LOG.TXT"), appendedFile("NEW.TXT")});
      append("LOG.TXT", "second\r\n");
      append("NEW.TXT", "first\r\n");
      if (ended) note.done();
    }
    EXPECT_EQ(!ended, hasUnfinishedStep(context_));
    undoUnfinishedStep(context_);
    EXPECT_EQ(ended ? "entry\r\nsecond\r\n" : "entry\r\n", tree_.read("c/LOG.TXT"));
    EXPECT_EQ(ended, tree_.exists("c/NEW.TXT"));
    EXPECT_FALSE(isExistingFile(notePath()));
    deleteWhetherPresent("NEW.TXT");
  }
}

// The note is written over for each step and goes once the steps are over.
TEST_F(StepNoteTest, OneNoteServesEveryStepAndGoesAtTheEnd) {
  tree_.write("c/A.TIC", "a");
  tree_.write("c/B.TIC", "b");
  StepNote note(context_);
  note.start("A.TIC", {appendedFile("LOG.TXT")});
  note.done();
  note.start("B.TIC", {});
  EXPECT_EQ((std::vector<std::string>{"C:\\B.TIC", "END"}), readClosedLines(notePath()));
  note.done();
  EXPECT_FALSE(hasUnfinishedStep(context_));
  note.finish();
  EXPECT_FALSE(isExistingFile(notePath()));
}

// A file the step holds open tells where its next write lands: after a
// Ctrl-Z end that is before the Ctrl-Z, which is what the step's own append
// overwrites.
TEST_F(StepNoteTest, AHeldFileGivesItsWritePosition) {
  tree_.write("c/LOG.TXT", "entry\r\n\x1A");
  File held = File::open("LOG.TXT", FileMode::append);
  EXPECT_EQ(7, appendedFile("LOG.TXT", &held).length);
  EXPECT_EQ(8, appendedFile("LOG.TXT").length);
  EXPECT_EQ(-1, appendedFile("MISSING.TXT").length);
}

}  // namespace
}  // namespace qv
