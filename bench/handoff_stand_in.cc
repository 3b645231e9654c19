// The command interpreter of the scale runs: the packer's command goes to
// qvcmd, so that the real packer makes the reply packet, while the hand-off to
// the batch job ends at once with status 0. The batch job only calls the BBS's
// programs, once per area; timing them would blur the program's own cost.
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[2], "QVNXYZ.BAT") == 0) return 0;
  argv[0] = const_cast<char*>(QUORVANE_BENCH_QVCMD);
  execv(QUORVANE_BENCH_QVCMD, argv);
  std::perror("quorvane_bench_comspec: qvcmd");
  return 127;
}
