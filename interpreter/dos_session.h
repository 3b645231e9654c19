// Running DOS programs in one DOSBox session: the drives of the drive
// variables mounted at their letters, each program started by its DOS path in
// the current drive and directories of its command line, its console output
// and its errorlevel brought back.
#pragma once

#include <string>
#include <vector>

#include "platform/dos_setup.h"

namespace qv::qvcmd {

/// One DOS program to run.
struct DosCall {
  std::string program;  // its DOS path, e.g. "C:\WC\TOMCAT.EXE"
  std::string tail;     // the command tail after the program's name, as written
  int outputFd = -1;    // where its console output goes; -1: qvcmd's standard output
  std::string record;   // the batch record's text for it after its errorlevel; empty: none
};

/// What came back: the exit status of every call that ran, in order. When
/// fewer than all ran, `failure` says why the next one did not end (on
/// standard error already); the calls after it have not run.
struct DosSessionResult {
  std::vector<int> statuses;
  std::string failure;
  bool recorded = false;  // the session wrote the batch record of every call that ran
};

/// Runs the calls, in order, in one DOSBox session started from
/// `setup.emulator`, headless, with a private temporary directory for its
/// configuration, its command file and the programs' output and status, which
/// is removed afterwards. Every call sees the current drive and the current
/// directory of every drive as qvcmd has them now. A session that runs longer
/// than `setup.timeoutSeconds` is ended with its whole process group.
/// With `recordDosPath`, the session itself appends each call's record line
/// ("LEVEL RECORD") to that file as the call ends, so that the record holds
/// it even when qvcmd or DOSBox is killed later; unless DOSBox cannot reach
/// the file by that path, which `recorded` then tells.
DosSessionResult runDosSession(const DosSetup& setup, const std::vector<DosCall>& calls,
                               const std::string& recordDosPath = {});

}  // namespace qv::qvcmd
