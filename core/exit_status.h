// Exit statuses of quorvane.
#pragma once

namespace qv {

inline constexpr int kNormalEnd = 0;        // also: the run ended at the packet test
inline constexpr int kProblemReported = 1;  // an expected problem was reported
inline constexpr int kFatalError = 2;       // a numbered failure reached the handler
inline constexpr int kHostSetupError = 3;   // the host setup cannot serve a run

}  // namespace qv
