#include "tic/undo_note.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/work_directory.h"
#include "core/work_files.h"
#include "platform/name_lookup.h"
#include "platform/primitives.h"
#include "testing/run_step.h"
#include "tic/ticket.h"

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
// missing. A step ended when its ticket took its work name, also when a new
// ticket of the same name has arrived since.
TEST_F(StepNoteTest, UndoesOnlyAStepThatDidNotEnd) {
  enum class After { stopped, ended, endedAndSameNameArrived };
  for (After after : {After::stopped, After::ended, After::endedAndSameNameArrived}) {
    SCOPED_TRACE(static_cast<int>(after));
    const bool ended = after != After::stopped;
    tree_.write("c/LOG.TXT", "entry\r\n");
    tree_.write("c/T.TIC", "ticket");
    {
      StepNote note(context_);
      note.start("T.TIC", hostEntryIdentity("T.TIC"),
                 {appendedFile("LOG.TXT"), appendedFile("NEW.TXT")});
      append("LOG.TXT", "second\r\n");
      append("NEW.TXT", "first\r\n");
      if (ended) renameFile("T.TIC", "T.QVN");
      if (after == After::endedAndSameNameArrived) tree_.write("c/T.TIC", "another ticket");
    }
    EXPECT_EQ(!ended, hasUnfinishedStep(context_));
    undoUnfinishedStep(context_);
    EXPECT_EQ(ended ? "entry\r\nsecond\r\n" : "entry\r\n", tree_.read("c/LOG.TXT"));
    EXPECT_EQ(ended, tree_.exists("c/NEW.TXT"));
    EXPECT_FALSE(isExistingFile(notePath()));
    deleteWhetherPresent("NEW.TXT");
    deleteWhetherPresent("T.QVN");
  }
}

// One note serves every step of a scan: a later step's shorter note is
// written over the one before it, whose lines no longer count; a note left
// by an earlier version, its END plain or struck out, is read as before.
TEST_F(StepNoteTest, OneNoteServesEveryStepAndGoesAtTheEnd) {
  for (bool finished : {false, true}) {
    SCOPED_TRACE(finished ? "finished" : "stopped in the second step");
    tree_.write("c/LOG.TXT", "entry\r\n");
    tree_.write("c/A_LONGER_NAME.TIC", "a");
    tree_.write("c/B.TIC", "b");
    {
      StepNote note(context_);
      note.start("A_LONGER_NAME.TIC", hostEntryIdentity("A_LONGER_NAME.TIC"),
                 {appendedFile("LOG.TXT"), appendedFile("OTHER.TXT")});
      append("LOG.TXT", "a\r\n");
      append("OTHER.TXT", "a\r\n");
      renameFile("A_LONGER_NAME.TIC", "A_LONGER_NAME.QVN");
      EXPECT_FALSE(hasUnfinishedStep(context_));
      note.start("B.TIC", hostEntryIdentity("B.TIC"), {appendedFile("LOG.TXT")});
      append("LOG.TXT", "b\r\n");
      EXPECT_TRUE(hasUnfinishedStep(context_));
      if (finished) {
        renameFile("B.TIC", "B.QVN");
        note.finish();
        EXPECT_FALSE(isExistingFile(notePath()));
      }
    }
    undoUnfinishedStep(context_);
    EXPECT_EQ(finished ? "entry\r\na\r\nb\r\n" : "entry\r\na\r\n", tree_.read("c/LOG.TXT"));
    EXPECT_TRUE(tree_.exists("c/OTHER.TXT"));
    EXPECT_FALSE(isExistingFile(notePath()));
    deleteWhetherPresent("OTHER.TXT");
    deleteAnyMatching("*.QVN");
  }
  for (const char* end : {"END", "---"}) {
    SCOPED_TRACE(end);
    tree_.write("c/LOG.TXT", "entry\r\nmore\r\n");
    tree_.write("c/B.TIC", "b");
    File old = File::open(notePath(), FileMode::output);
    old.writeText(std::string("C:\\B.TIC\r\n7 C:\\LOG.TXT\r\n") + end + "\r\n");
    old.close();
    undoUnfinishedStep(context_);
    EXPECT_EQ(end == std::string("END") ? "entry\r\n" : "entry\r\nmore\r\n",
              tree_.read("c/LOG.TXT"));
  }
}

// A ticket put in place of the one the scope looked up, before its text is
// read: the step works on the ticket read, and a stop inside it is undone.
TEST_F(StepNoteTest, TheTicketReadIsTheStepsFile) {
  tree_.write("c/LOG.TXT", "entry\r\n");
  tree_.write("c/T.TIC", "Area A\r\n");
  tree_.write("c/OTHER.TIC", "Area B\r\n");
  {
    const ScopedLookupCache oneTicket;
    ASSERT_TRUE(isExistingFile("T.TIC"));
    ASSERT_EQ(0, ::rename(tree_.path("c/OTHER.TIC").c_str(), tree_.path("c/T.TIC").c_str()));
    const TicketReading reading = readTicket("T.TIC");
    EXPECT_EQ("B", reading.ticket.area);
    StepNote note(context_);
    note.start("T.TIC", reading.read, {appendedFile("LOG.TXT")});
    append("LOG.TXT", "b\r\n");
  }
  undoUnfinishedStep(context_);
  EXPECT_EQ("entry\r\n", tree_.read("c/LOG.TXT"));
}

// A file the step holds open tells where its next write lands, and one it
// does not hold where an append would land: after a Ctrl-Z end that is
// before the Ctrl-Z, which is what the step's own append overwrites.
TEST_F(StepNoteTest, AHeldFileGivesItsWritePosition) {
  tree_.write("c/LOG.TXT", "entry\r\n\x1A");
  File held = File::open("LOG.TXT", FileMode::append);
  EXPECT_EQ(7, appendedFile("LOG.TXT", &held).length);
  held.close();
  EXPECT_EQ(7, appendedFile("LOG.TXT", &held).length);
  EXPECT_EQ(8, existingLength("LOG.TXT"));
  EXPECT_EQ(-1, appendedFile("MISSING.TXT").length);
}

// A file that ends in a Ctrl-Z, such as a log another program writes too,
// and that the step opens only when it appends: stopped before or after that
// append, the step done again leaves the file as one whole step does.
TEST_F(StepNoteTest, AStepDoneAgainOnAFileWithACtrlZEndAppendsOnce) {
  for (bool appendedBeforeTheStop : {false, true}) {
    SCOPED_TRACE(appendedBeforeTheStop ? "appended" : "not yet appended");
    tree_.write("c/LOG.TXT", "entry\r\n\x1A");
    tree_.write("c/T.TIC", "ticket");
    {
      StepNote note(context_);
      note.start("T.TIC", hostEntryIdentity("T.TIC"), {appendedFile("LOG.TXT")});
      if (appendedBeforeTheStop) append("LOG.TXT", "second\r\n");
    }
    undoUnfinishedStep(context_);
    append("LOG.TXT", "second\r\n");
    EXPECT_EQ("entry\r\nsecond\r\n", tree_.read("c/LOG.TXT"));
  }
}

}  // namespace
}  // namespace qv
