/*
 * Runs packReply with a shell script in place of the command interpreter, so that the file
 * "called" shows where and with what arguments it was started, or by its absence that it was not.
 * The last test runs qvcmd and zip instead and reads the packet back. Each test calls
 * startWithInterpreter first, which starts the platform and fills the context that packReply
 * needs.
 */
#include "reply/packing.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "core/run_context.h"
#include "core/work_directory.h"
#include "platform/host_calls.h"
#include "platform/primitives.h"
#include "platform/setup.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using Files = std::vector<std::string>;
using testing::binaryBytes;

class PackTest : public testing::PlatformTest {
 protected:
  // The platform with `comspec` as the command interpreter, C:\IN current.
  void startWithInterpreter(const std::string& comspec) {
    PlatformSetup setup = testing::testSetup(tree_);
    setup.comspec = comspec;
    startPlatform(setup);
    // The current directory is deliberately not the work directory: only if packReply changes
    // directory itself does the script record c/QVWORK.
    tree_.makeDirectory("c/IN");
    context_ = recordRunContext();
    prepareWorkDirectory(context_);
    changeDirectory("C:\\IN");
  }
  // Holds nothing of use until startWithInterpreter has recorded it from the started platform.
  RunContext context_;
  // A stand-in interpreter that notes its directory and arguments, makes the
  // packet MYBBS.REP when `packs`, and ends with `exitStatus`.
  std::string recordingInterpreter(bool packs = true, int exitStatus = 0) {
    const std::string script = tree_.path("record.sh");
    // "$@" in quotes gives one line per argument, so a command split into several arguments would
    // show as extra lines. The packet name is relative and fixed: it lands where packReply looks
    // only when the script runs in the work directory and the BBS ID gives MYBBS.
    tree_.writeScript("record.sh", "{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > " +
                                       tree_.path("called") + "\n" +
                                       (packs ? "echo packet > MYBBS.REP\n" : "") + "exit " +
                                       std::to_string(exitStatus) + "\n");
    return script;
  }
  Settings settings() const {
    Settings s;
    s.BBSID = "MYBBS";
    s.INBOUND = "C:\\IN";
    s.PACKER = "PKZIP";
    return s;
  }
};

TEST_F(PackTest, RunsThePackerCommandInTheWorkDirectory) {
  startWithInterpreter(recordingInterpreter());
  tree_.write("c/QVWORK/MYBBS.MSG", binaryBytes(384));
  Settings s = settings();
  // The host holds the message file in capitals; trailing blanks belong to
  // no file name.
  s.BBSID = "MyBbs  ";
  packReply(context_, s);
  // The interpreter gets two arguments, /C and the whole command as one string. The redirection is
  // still plain text here, since the script only echoes it.
  EXPECT_EQ(tree_.path("c/QVWORK") + "\n/C\nPKZIP MYBBS.REP MYBBS.MSG >NUL\n",
            tree_.read("called"));
  EXPECT_NE(std::string::npos, tree_.read("display").find("\x1b[2J"));
}

TEST_F(PackTest, APackerThatMakesNoPacketIsReportedWithItsCommandAndStatus) {
  // Status 0 without a packet is a failure just as status 3 is: packReply judges the packer by the
  // packet and uses the status for the log text alone.
  for (int exitStatus : {0, 3}) {
    SCOPED_TRACE(exitStatus);
    startWithInterpreter(recordingInterpreter(false, exitStatus));
    tree_.write("c/QVWORK/MYBBS.MSG", binaryBytes(384));
    // Empties the log of the pass before, so that the comparison sees one report.
    tree_.write("c/QUORVANE.ERR", "");
    // reportProblem does not return here; endStatusOf turns the end of the run into a value the
    // test can compare.
    EXPECT_EQ(1, testing::endStatusOf([&] { packReply(context_, settings()); }));
    EXPECT_EQ(testing::dosText(testing::kStamp +
                               "The packer made no reply packet: \"PKZIP MYBBS.REP MYBBS.MSG "
                               ">NUL\" ended with exit status " +
                               std::to_string(exitStatus) + "\n"),
              tree_.read("c/QUORVANE.ERR"));
    // The composed message stays for the next run; no empty packet is left.
    EXPECT_EQ((Files{"c/QUORVANE.ERR", "c/QVWORK/MYBBS.MSG"}), tree_.files("c"));
  }
}

TEST_F(PackTest, WithoutBbsIdOrMessageNoPackerRuns) {
  startWithInterpreter(recordingInterpreter());
  Settings noBbsId = settings();
  noBbsId.BBSID.clear();
  tree_.write("c/QVWORK/MYBBS.MSG", binaryBytes(384));
  packReply(context_, noBbsId);
  EXPECT_FALSE(tree_.exists("called"));

  tree_.write("c/QVWORK/MYBBS.MSG", "");
  // The first call finds the message empty and deletes it, the second finds it missing. Both must
  // return before the packer is started.
  packReply(context_, settings());
  packReply(context_, settings());
  EXPECT_FALSE(tree_.exists("called"));
  EXPECT_EQ(Files{}, tree_.files("c"));
}

TEST_F(PackTest, ZipThroughQvcmdPacksTheMessageFile) {
  startWithInterpreter(testing::programDirectory() + "/qvcmd");
  const std::string message = binaryBytes(100000);
  tree_.write("c/QVWORK/MYBBS.MSG", message);
  Settings s = settings();
  s.BBSID = "mybbs";
  s.PACKER = "zip";
  packReply(context_, s);
  // Stops here when there is no packet, since zipMember would have no archive to read.
  ASSERT_TRUE(tree_.exists("c/QVWORK/MYBBS.REP"));
  EXPECT_EQ(message, testing::zipMember(tree_.path("c/QVWORK/MYBBS.REP"), "MYBBS.MSG"));
}

}  // namespace
}  // namespace qv
