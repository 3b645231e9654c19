// tools/needs, the script that installs the Debian packages each target
// needs, run over stand-ins of dpkg-query, apt-get, id and the service tools
// on a PATH of their own: no real package is installed or removed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::ScopedTempTree;

// The defaults are a root machine with apt-get and nothing missing, so a test names only the
// fields in which its machine differs.
struct Machine {
  std::string missing;  // the packages dpkg does not have installed, one a line
  bool root = true;     // what id -u tells
  bool aptGet = true;   // whether apt-get is on the PATH
  int aptStatus = 0;    // the status of apt-get install
};

// Stand-ins in tree/bin log each call to tree/calls; apt-get logs its
// DEBIAN_FRONTEND and, while a policy file is there, what it exits with.
void writeMachine(const ScopedTempTree& tree, const Machine& machine) {
  // The path is quoted for the shell, so a tree whose path holds a blank still gives one
  // redirection target.
  const std::string calls = "'" + tree.path("calls") + "'";
  tree.write("missing", machine.missing);
  // The first two arguments are dropped and the rest taken as package names. Each name that is no
  // whole line of the missing file is answered with "<name> installed", the others with nothing,
  // and the order is that of the arguments. With "nasm\n" missing, a query for nasm and strace
  // prints only "strace installed".
  tree.writeScript("bin/dpkg-query", "shift 2\nfor package; do grep -qx \"$package\" '" +
                                         tree.path("missing") +
                                         "' || echo \"$package installed\"; done\n");
  tree.writeScript("bin/id", machine.root ? "echo 0\n" : "echo 1000\n");
  if (machine.aptGet)
    tree.writeScript(
        "bin/apt-get",
        "policy=\nif [ -x \"$NEEDS_POLICY_RC_D\" ]; then \"$NEEDS_POLICY_RC_D\"; "
        "policy=\", policy $?\"; fi\necho \"apt-get $* ($DEBIAN_FRONTEND$policy)\" >> " +
            calls + "\n[ \"$1\" = update ] || exit " + std::to_string(machine.aptStatus) + "\n");
  // Both append to the same log as apt-get, so the log also shows the order of calls between the
  // tools.
  for (const char* tool : {"systemctl", "update-rc.d"})
    tree.writeScript(std::string("bin/") + tool,
                     "echo \"" + std::string(tool) + " $*\" >> " + calls + "\n");
  // The few host tools the script uses besides the stand-ins.
  for (const char* tool : {"grep", "chmod", "rm"})
    tree.writeScript(std::string("bin/") + tool, std::string("exec /bin/") + tool + " \"$@\"\n");
}

// The shell is named by its full path because the PATH given to the script has no sh. The policy
// file is pointed into the tree, which keeps the host's own out of play.
testing::ProgramResult runNeeds(const ScopedTempTree& tree, const std::vector<std::string>& needs) {
  std::vector<std::string> arguments = {testing::sourceDirectory() + "/tools/needs"};
  arguments.insert(arguments.end(), needs.begin(), needs.end());
  return testing::runProgram(
      tree, "", "/bin/sh", arguments,
      {{"PATH", tree.path("bin")}, {"NEEDS_POLICY_RC_D", tree.path("policy-rc.d")}});
}

std::string callsOf(const ScopedTempTree& tree) {
  return tree.exists("calls") ? tree.read("calls") : "";
}

TEST(NeedsScriptTest, AMachineThatHasEveryPackageRunsNothing) {
  ScopedTempTree tree;
  writeMachine(tree, {});
  testing::ProgramResult result =
      runNeeds(tree, {"build", "demo", "tests", "checks", "package", "bench"});
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ("", result.errors);
  EXPECT_EQ("", callsOf(tree));
}

TEST(NeedsScriptTest, RootUpdatesOnceAndInstallsWhatIsMissingWithBinkdsServiceKeptOff) {
  struct Case {
    const char* name;
    std::vector<std::string> needs;
    Machine machine;
    int status;
    // The whole log in order: a call too many, too few or out of place fails the case.
    const char* calls;
  };
  // In the first case the policy shows at install but not at update, so the file is put there
  // between the two. In the last, apt-get's 100 becomes the script's own status and no service is
  // disabled after it.
  const std::vector<Case> cases = {
      {"binkd among them: held from starting, then disabled",
       {"tests"},
       {.missing = "nasm\nbinkd\n"},
       0,
       "apt-get update (noninteractive)\n"
       "apt-get install -y nasm binkd (noninteractive, policy 101)\n"
       "systemctl disable binkd.service\n"
       "update-rc.d binkd disable\n"},
      {"no binkd: no policy file, no service touched; a package of two needs once",
       {"demo", "build", "bench"},
       {.missing = "libisal-dev\nstrace\n"},
       0,
       "apt-get update (noninteractive)\n"
       "apt-get install -y libisal-dev strace (noninteractive)\n"},
      {"a failed install fails, its policy file still removed",
       {"tests"},
       {.missing = "binkd\n", .aptStatus = 100},
       100,
       "apt-get update (noninteractive)\n"
       "apt-get install -y binkd (noninteractive, policy 101)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempTree tree;
    writeMachine(tree, c.machine);
    testing::ProgramResult result = runNeeds(tree, c.needs);
    EXPECT_EQ(c.status, result.exitStatus) << result.errors;
    EXPECT_EQ(c.calls, callsOf(tree));
    EXPECT_FALSE(tree.exists("policy-rc.d"));
  }
}

TEST(NeedsScriptTest, AnOperatorsOwnPolicyFileIsLeftAsItIs) {
  ScopedTempTree tree;
  writeMachine(tree, {.missing = "binkd\n"});
  tree.writeScript("policy-rc.d", "exit 0\n");
  // Read back from the tree, so the comparison below covers the file just as writeScript left it.
  const std::string policy = tree.read("policy-rc.d");
  testing::ProgramResult result = runNeeds(tree, {"tests"});
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ(policy, tree.read("policy-rc.d"));
  // Policy 0 is the status of the operator's file; the script's own would have logged 101, as in
  // the cases above.
  EXPECT_NE(std::string::npos,
            callsOf(tree).find("apt-get install -y binkd (noninteractive, policy 0)\n"));
}

TEST(NeedsScriptTest, WithoutRootOrAptGetOneLineNamesTheCommandAndNothingIsInstalled) {
  // Each machine lacks just one of the two conditions, so either alone must stop the install.
  for (const Machine& machine : {Machine{.missing = "libisal-dev\nnasm\n", .root = false},
                                 Machine{.missing = "libisal-dev\nnasm\n", .aptGet = false}}) {
    SCOPED_TRACE(machine.root ? "root without apt-get" : "not root");
    ScopedTempTree tree;
    writeMachine(tree, machine);
    testing::ProgramResult result = runNeeds(tree, {"tests"});
    EXPECT_EQ(1, result.exitStatus);
    EXPECT_EQ(
        "needs: missing Debian packages: libisal-dev nasm; install them with: "
        "sudo apt-get install -y libisal-dev nasm\n",
        result.errors);
    // Not even apt-get update was run.
    EXPECT_EQ("", callsOf(tree));
  }
}

TEST(NeedsScriptTest, AnUnknownNeedFailsAndNamesTheNeeds) {
  ScopedTempTree tree;
  writeMachine(tree, {});
  // A known need comes first, so the script can't pass by looking at its first argument only.
  testing::ProgramResult result = runNeeds(tree, {"tests", "docs"});
  EXPECT_EQ(1, result.exitStatus);
  EXPECT_EQ("needs: no need 'docs' (build, demo, tests, checks, package or bench)\n",
            result.errors);
}

}  // namespace
}  // namespace qv
