// Where the readers and judges of the board's tables send what they find
// wrong, so that each rule is written once: a run stops at the first finding,
// "quorvane check" notes every one and reads on.
#pragma once

#include <string>

#include "core/error_log.h"
#include "core/run_context.h"
#include "platform/dos_error.h"

namespace qv {

/// A place in one of the board's files: its name and line; line 0 where no
/// line applies (a setting the file does not give, the file as a whole).
struct BoardPlace {
  std::string file;
  int line = 0;
};

class BoardFindings {
 public:
  virtual ~BoardFindings() = default;
  /// An expected problem, with the report a run makes of it.
  virtual void problem(const BoardPlace& place, const Problem& report) = 0;
  /// A numbered failure that a run meets here; `text` says what is wrong in
  /// the operator's words.
  virtual void failure(const BoardPlace& place, const DosError& failure,
                       const std::string& text) = 0;
  /// What a run passes over without a word, though the board then does less
  /// than its tables say (a password-table line that names no link).
  virtual void remark(const BoardPlace& place, const std::string& text) = 0;
};

/// A run's: a problem is reported and ends the run, a failure is raised
/// again for the fatal-error handler, a remark is passed over.
class RunFindings final : public BoardFindings {
 public:
  explicit RunFindings(const RunContext& context) : context_(context) {}
  [[noreturn]] void problem(const BoardPlace& place, const Problem& report) override;
  [[noreturn]] void failure(const BoardPlace& place, const DosError& failure,
                            const std::string& text) override;
  void remark(const BoardPlace&, const std::string&) override {}

 private:
  const RunContext& context_;
};

}  // namespace qv
