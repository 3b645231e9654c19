// The start-up refusals that keep received files away from the program's own
// files and programs: the inbound directory and the areas' directories may
// not be the directories where the run keeps its tables, logs, work files,
// batch job or reply packet.
#pragma once

#include "board/area_table.h"
#include "board/settings.h"
#include "core/run_context.h"

namespace qv {

/// Ends the run with a report when outside input could reach the program's
/// own files: INBOUND the start directory, the work directory, WCDIR,
/// QWKDIR or an area's target directory ("Improper INBOUND variable."); an
/// area whose list file would be the settings file, the area table, the
/// password table, a log, the bulletin or the scan list; an area whose
/// target directory is the start directory, the work directory, WCDIR,
/// QWKDIR or the directory of REPORT, BULL or SCANLIST. Directories are the
/// same when they are one host directory, links resolved; a directory that
/// does not exist is left to the steps that need it. Changes nothing.
void refuseUnsafeDirectories(const RunContext& context, const Settings& settings,
                             const AreaTable& areas);

/// refuseUnsafeDirectories, each refusal a problem at its line: INBOUND's
/// in QUORVANE.CFG, an area's in QUORVANE.BBS.
void judgeOwnDirectories(const RunContext& context, const Settings& settings,
                         const AreaTable& areas, BoardFindings& findings,
                         const SettingLines& lines);

}  // namespace qv
