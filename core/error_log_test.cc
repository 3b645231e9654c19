/*
 * Checks what the error log, the console and the display hold after a problem is reported, and the
 * text of the two banners. Each test begins in C:\BBS with a context recorded there, puts files
 * into the host tree, calls the code and compares whole contents. Calls that never return go
 * through endStatusOf, which hands back the exit status so that the test can go on to look at the
 * files.
 */
#include "core/error_log.h"

#include <gtest/gtest.h>

#include "core/banners.h"
#include "core/exit_status.h"
#include "platform/host_calls.h"
#include "platform/primitives.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;
using testing::kStamp;

using testing::endStatusOf;
using testing::kLogHeader;

class ErrorLogTest : public testing::PlatformTest {
 protected:
  void SetUp() override {
    // The context takes its start directory from the current one, so the restart in BBS has to
    // come first.
    restartIn("BBS");
    context_ = recordRunContext();
  }
  RunContext context_;
};

TEST_F(ErrorLogTest, HeaderWrittenWhenLogMissingOrEmpty) {
  prepareErrorLog(context_);
  EXPECT_EQ(kLogHeader, tree_.read("c/BBS/QUORVANE.ERR"));
  tree_.write("c/BBS/QUORVANE.ERR", "");
  prepareErrorLog(context_);
  EXPECT_EQ(kLogHeader, tree_.read("c/BBS/QUORVANE.ERR"));
}

TEST_F(ErrorLogTest, LongerLogLeftAsItIs) {
  // One byte is the shortest log that counts as not empty.
  tree_.write("c/BBS/quorvane.err", "x");
  prepareErrorLog(context_);
  EXPECT_EQ("x", tree_.read("c/BBS/quorvane.err"));
}

TEST_F(ErrorLogTest, FatalEntryGoesToStartDirectoryWhereverTheRunIs) {
  // The header is there beforehand, so the comparison below also shows that the entry is appended
  // and not written over it.
  tree_.write("c/BBS/QUORVANE.ERR", kLogHeader);
  tree_.makeDirectory("d/IN");
  // With the run standing in D:\IN, a log name resolved against the current directory would end up
  // in d/IN; the checks after the call rule that out and show that the handler does not change
  // back.
  changeDrive("D");
  changeDirectory("D:\\IN");
  EXPECT_EQ(kFatalError, endStatusOf([&] { handleFatalError(context_, 53, 1234); }));
  EXPECT_EQ(
      kLogHeader + dosText(kStamp + "Error 53 at address 1234 \n"
                                    " This program exited with an unexpected error. Please recheck "
                                    "your configuration\n"
                                    " or contact the author if you need help.\n"),
      tree_.read("c/BBS/QUORVANE.ERR"));
  EXPECT_FALSE(tree_.exists("d/IN/QUORVANE.ERR"));
  EXPECT_EQ("D:\\IN", currentDirectory());
  // Colours, clearing and cursor home come before the message, and the bell comes last.
  EXPECT_EQ(
      "\x1b[37;40m\x1b[2J\x1b[H"
      "Quorvane has exited with an error. Please check your QUORVANE.ERR file.\r\n\r\n\a",
      tree_.read("display"));
}

TEST_F(ErrorLogTest, FatalExplanationChosenByNumber) {
  struct Case {
    int number;
    const char* explanation;
  };
  // 61 stands for the numbers without a text of their own; they share the general explanation that
  // 53 gets in the test above.
  const Case cases[] = {
      {5, " A flaw in your setup is indicated. Please recheck your QUORVANE.BBS file.\n"},
      {51, " A serious compiler error has occurred. Please report this to the author.\n"},
      {74, " A bad file name has been found.  Please check your configuration.\n"},
      {76,
       " Quorvane cannot find a path you specified in QUORVANE.CFG or QUORVANE.BBS.\n"
       " Please check your directories again.\n"
       " You should also check your configuration file to make sure that you follow\n"
       " the instructions on whether or not to terminate directory names with the '\\'\n"
       " (backslash) character.\n"},
      {61,
       " This program exited with an unexpected error. Please recheck your configuration\n"
       " or contact the author if you need help.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    // Emptied for each number, so that the comparison sees one entry only; the handler itself adds
    // no header.
    tree_.write("c/BBS/QUORVANE.ERR", "");
    // The character before the place is its sign position: 1234 gives "address 1234 ", -7 gives
    // "address-7 ".
    endStatusOf([&] { handleFatalError(context_, c.number, -7); });
    EXPECT_EQ(
        dosText(kStamp + "Error " + std::to_string(c.number) + " at address-7 \n" + c.explanation),
        tree_.read("c/BBS/QUORVANE.ERR"));
  }
}

TEST_F(ErrorLogTest, FatalErrorEndsTheRunWhenTheLogCannotBeWritten) {
  // The fault lasts until the end of the scope and so covers the handler's attempt to open the
  // log.
  host::ScopedHostFault fault(host::Call::open, 1, EACCES);
  EXPECT_EQ(kFatalError, endStatusOf([&] { handleFatalError(context_, 53, 1); }));
}

TEST_F(ErrorLogTest, ReportWritesConsoleLogAndRestoresStartOnlyWhenAsked) {
  tree_.makeDirectory("d/IN");
  for (bool restore : {false, true}) {
    SCOPED_TRACE(restore);
    tree_.write("c/BBS/QUORVANE.ERR", "");
    tree_.write("display", "");
    // Entered again in each round, because the round that restores leaves the run in C:\BBS.
    changeDrive("D");
    changeDirectory("D:\\IN");
    // `restore` fills both `beep` and `restoreStartDirectory`: the first round expects no bell and
    // D:\IN, the second a bell and C:\BBS.
    Problem problem{{"First line.", "Second line."}, "Log text.", {" more"}, restore, 2, restore};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(kProblemReported, endStatusOf([&] { reportProblem(context_, problem); }));
    EXPECT_EQ(dosText("First line.\nSecond line.\n"), ::testing::internal::GetCapturedStdout());
    EXPECT_EQ(dosText(kStamp + "Log text.\n more\n"), tree_.read("c/BBS/QUORVANE.ERR"));
    EXPECT_EQ(restore ? "C:\\BBS" : "D:\\IN", currentDirectory());
    EXPECT_EQ(restore ? "\a" : "", tree_.read("display"));
  }
}

TEST_F(ErrorLogTest, BannersFrameTheRun) {
  ::testing::internal::CaptureStdout();
  showOpeningBanner(context_);
  showClosingBanner(context_);
  EXPECT_EQ(dosText("* Quorvane 1.03 * " + context_.noticeLine +
                    "\n\nThank you for using Quorvane v1.03\n" + context_.noticeLine + "\n"),
            ::testing::internal::GetCapturedStdout());
  // The banners' text goes to standard output; the display receives only the clearing.
  EXPECT_EQ("\x1b[2J\x1b[H", tree_.read("display"));
}

}  // namespace
}  // namespace qv
