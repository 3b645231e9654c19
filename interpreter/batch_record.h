// The record of the hand-off's batch job. quorvane names the record file when
// it hands off; qvcmd appends one line for each batch line as it ends, with
// its errorlevel, so that the next run takes as done exactly what the BBS's
// programs finished, whenever the batch job was cut short.
#pragma once

#include <string>

#include "interpreter/command_line.h"

namespace qv::qvcmd {

class BatchRecord {
 public:
  /// From QUORVANE_BATCH_RECORD (the DOS path of the record file; unset or
  /// empty: nothing is recorded) and QUORVANE_RUN_FAILED ("1": the run that
  /// handed off left work undone). Both leave the environment, so that no
  /// program of the batch job, nor an interpreter it starts, records as well.
  static BatchRecord fromEnvironment();

  bool active() const { return !dosPath_.empty(); }
  const std::string& dosPath() const { return dosPath_; }

  /// What a record line says of the command after its errorlevel: its name
  /// and the rest as written, without the redirection.
  static std::string commandText(const CommandLine& command);
  /// "LEVEL COMMAND" and CR LF appended to the record file and on the disk
  /// before it returns; a record that cannot be written raises, since the
  /// lines after it could not be recorded either.
  void recordLineEnd(int level, const CommandLine& command);
  /// A line whose record the DOS session wrote itself.
  void noteRecordedLevel(int level);

  /// The batch job's own status: 1 when the run or one of the recorded lines
  /// failed (an errorlevel above 0), else 0. Without a record file only the
  /// run's failure counts, so that a batch started by hand ends as before.
  int batchStatus() const;

 private:
  std::string dosPath_;
  bool runFailed_ = false;
  bool lineFailed_ = false;
};

}  // namespace qv::qvcmd
