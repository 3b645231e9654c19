// quorvane_move_once C-ROOT D-ROOT NAME
//
// Starts the platform with C: at C-ROOT (current, at its root) and D: at
// D-ROOT and moves NAME into D:\ with moveIntoDirectory: a copy across drives
// and a delete. Exits 0 when the move is done, 1 on a DOS error.
#include <cstdio>

#include "core/run_context.h"
#include "placement/moves.h"
#include "platform/primitives.h"
#include "platform/setup.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: quorvane_move_once C-ROOT D-ROOT NAME\n");
    return 2;
  }
  qv::PlatformSetup setup;
  setup.driveRoots['C' - 'A'] = argv[1];
  setup.driveRoots['D' - 'A'] = argv[2];
  setup.startHostDirectory = argv[1];
  setup.noWait = true;
  setup.displayPath = "/dev/null";
  try {
    qv::startPlatform(setup);
    qv::moveIntoDirectory(qv::recordRunContext(), argv[3], "D:\\");
  } catch (const qv::DosError& failure) {
    std::fprintf(stderr, "quorvane_move_once: error %d: %s\n", failure.number(), failure.what());
    return 1;
  }
  return 0;
}
