#include "handoff/handoff_batch.h"

#include <cstdint>
#include <string>

#include "board/area_table.h"
#include "board/area_walk.h"
#include "core/work_directory.h"
#include "core/work_files.h"
#include "platform/name_lookup.h"
#include "platform/primitives.h"

namespace qv {
namespace {

// The list is looked at in its own directory.
bool areaListHasContent(const AreaEntry& area) {
  const ScopedDirectory target(targetDirectoryPath(area));
  // The presence test creates a missing list; an empty one must not stay.
  return hasContentElseDelete(areaListName(area.tag));
}

std::string wcfileLine(const AreaEntry& area, const Settings& settings) {
  return "@WCFILE /D:" + area.targetDirectory + area.tag +
         ".BBS /P:1,12,14,78 /A:" + area.fileArea + " /U:" + settings.UPLOADER + " /O /K /T /F";
}

}  // namespace

void writeBatchFile(const RunContext& context, const Settings& settings, const AreaTable& areas) {
  // Nothing but this run changes the area directories while it writes the
  // batch: each is looked up and listed once.
  const ScopedLookupCache lookups;
  const ScopedDirectory wcdir(settings.WCDIR);
  File batch = File::open(kBatchFileName, FileMode::output);
  batch.writeLine("@echo off");
  if (!settings.BBSID.empty()) batch.writeLine("@TOMCAT " + settings.UPLOADER + " /U");
  for (const AreaEntry& area : areas.areas) {
    // A passthrough area's list stays where it is, but the file database
    // never hears of it.
    if (areaListHasContent(area) && !area.isPassthrough())
      batch.writeLine(wcfileLine(area, settings));
  }
  batch.writeLine("@cls");
  batch.writeLine(std::string("@") + context.startDrive + ":");
  batch.writeLine("@cd " + context.startDirectory);
  batch.writeLine("@exit");
  batch.close();
}

void writeHandoffBatch(const RunContext& context, const Settings& settings, const AreaTable& areas,
                       bool runLeftWorkUndone) {
  writeBatchFile(context, settings, areas);
  const ScopedDirectory wcdir(settings.WCDIR);
  // The BBS's programs lie in WCDIR; the batch job finds them there first, on
  // the host PATH and on the DOS path, as its own current directory never is.
  // The interpreter records each line of the batch job as it ends, so that
  // the next run neither loses nor repeats what the BBS's programs took.
  handOffToCommand(kBatchFileName, ProgramDirectory{settings.WCDIR, true},
                   {"QUORVANE_BATCH_RECORD=" + workFilePath(context, kBatchRecordName),
                    std::string("QUORVANE_RUN_FAILED=") + (runLeftWorkUndone ? "1" : "0")});
}

}  // namespace qv
