/*
 * Writes board texts and tickets into a temporary tree with CR LF line ends, the DOS form; tickets
 * go to c/IN, whatever start directory the board names.
 */
#include "testing/board_files.h"

#include "testing/program_run.h"

namespace qv::testing {

void writeBoardFiles(const ScopedTempTree& tree, const BoardFiles& board) {
  tree.write(board.start + "/QUORVANE.CFG", dosText(board.settings));
  tree.write(board.start + "/QUORVANE.BBS", dosText(board.areaTable));
  for (const std::string& directory : board.directories) tree.makeDirectory(directory);
}

void writeTicket(const ScopedTempTree& tree, std::string_view name, std::string_view lines) {
  tree.write("c/IN/" + std::string(name), dosText(lines));
}

}  // namespace qv::testing
