// quorvane_timed RESULT-FILE PROGRAM [ARGUMENT...]
//
// Runs PROGRAM with the arguments, in this process's directory and
// environment and with its standard streams, waits for it, and writes one line
// to RESULT-FILE: the wall time in seconds (steady clock), the peak resident
// memory in KiB (wait4's ru_maxrss: the largest of the program and the
// programs it waited for) and the exit status (128 + the signal number when a
// signal ended it). Exits 0 when the line was written.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: quorvane_timed RESULT-FILE PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (int failure = posix_spawn(&child, argv[2], nullptr, nullptr, argv + 2, environ)) {
    std::fprintf(stderr, "quorvane_timed: cannot start %s: %s\n", argv[2], std::strerror(failure));
    return 2;
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("quorvane_timed: wait4");
    return 2;
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::FILE* result = std::fopen(argv[1], "w");
  if (!result) {
    std::perror("quorvane_timed: result file");
    return 2;
  }
  std::fprintf(result, "%.6f %ld %d\n", wall.count(), usage.ru_maxrss, exitStatus);
  return std::fclose(result) == 0 ? 0 : 2;
}
