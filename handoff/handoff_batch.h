// The batch job QVNXYZ.BAT that imports the run's results into the BBS: the
// mail program takes the reply packet, the file-database utility the lists of
// this run's files, and the job returns to the start directory.
#pragma once

#include "board/area_table.h"
#include "board/settings.h"
#include "core/run_context.h"
#include "core/work_files.h"

namespace qv {

/// Writes QVNXYZ.BAT in WCDIR, emptying an older one:
/// "@echo off", the TOMCAT line when BBSID is set, one WCFILE line per area of
/// `areas` (the table's areas whose lists wait for a batch job, in table
/// order) whose list TAG.BBS in its target directory is not empty and which
/// is no passthrough area, then
/// "@cls", the start drive, "@cd" the start directory and "@exit". An empty
/// list is deleted; a missing one leaves nothing behind. A missing WCDIR
/// raises 76 before anything is written; a target directory gone since
/// start-up, 76.
void writeBatchFile(const RunContext& context, const Settings& settings, const AreaTable& areas);

/// writeBatchFile, then the command interpreter runs the batch in WCDIR in the
/// process's place, with WCDIR first on its PATH and its QUORVANE_DOS_PATH,
/// QUORVANE_BATCH_RECORD naming the record file in the work directory that it
/// appends each line's end to, and QUORVANE_RUN_FAILED "1" when
/// `runLeftWorkUndone` (the batch job then ends with status 1), else "0";
/// does not return.
[[noreturn]] void writeHandoffBatch(const RunContext& context, const Settings& settings,
                                    const AreaTable& areas, bool runLeftWorkUndone);

}  // namespace qv
