/*
 * Stops a run at its first problem or failure, leaving the place unused.
 */
#include "board/findings.h"

namespace qv {

void RunFindings::problem(const BoardPlace&, const Problem& report) {
  reportProblem(context_, report);
}

void RunFindings::failure(const BoardPlace&, const DosError& failure, const std::string&) {
  throw failure;
}

}  // namespace qv
