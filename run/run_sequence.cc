#include "run/run_sequence.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "board/area_table.h"
#include "board/own_directories.h"
#include "board/settings.h"
#include "core/banners.h"
#include "core/error_log.h"
#include "core/exit_status.h"
#include "core/work_directory.h"
#include "core/work_files.h"
#include "forward/file_sends.h"
#include "ftn/forwarding.h"
#include "handoff/handoff_batch.h"
#include "placement/moves.h"
#include "platform/name_lookup.h"
#include "platform/primitives.h"
#include "platform/run_lock.h"
#include "platform/setup.h"
#include "reply/announcement.h"
#include "reply/packing.h"
#include "reply/qwk_reply.h"
#include "tic/handed_off.h"
#include "tic/inbound_scan.h"
#include "tic/scan_list.h"
#include "tic/unplaced.h"

namespace qv {
namespace {

// A run whose tickets were all set aside leaves neither kind of work file.
// The announcement entries stay until a batch job has taken them.
void deleteWorkFiles(const RunContext& context, const std::string& inbound) {
  const ScopedLookupCache oneLookPerName;
  {
    const ScopedDirectory work(workDirectory(context));
    std::vector<std::string> messageFiles;
    for (std::string name = findFirstFile(kMessagePattern); !name.empty(); name = findNextFile())
      if (name != kEntriesMessage) messageFiles.push_back(name);
    for (const std::string& name : messageFiles) deleteMatching(name);
  }
  const ScopedDirectory here(inbound);
  deleteAnyMatching(kWorkNamePattern);
}

void showWaiting() {
  writeConsoleLines({"Waiting for the Quorvane run that holds this directory."});
}

// A second run over the same start directory would process the same tickets
// and files as the first. It waits for that run and the batch job it hands
// off to, so that the files of a mail session that ended during the first
// run are processed now; only after the wait does it leave them.
void holdStartDirectory(const RunContext& context) {
  if (holdCurrentDirectoryWaiting(platformSetup().lockWaitSeconds, showWaiting)) return;
  reportProblem(context, {{context.productName + " is already running in this directory."},
                          "Another " + context.productName +
                              " run holds this directory; this run did nothing.",
                          {},
                          false,
                          0,
                          false});
}

// The areas whose lists the records say a run placed: only these are looked
// at for old lists, and a stray list in another area stays where it is,
// which no batch job hands on. None before the first run.
AreaTable areasWithListsPlacedBefore(const RunContext& context, const AreaTable& areas) {
  if (!isDirectory(workDirectory(context))) return {};
  return areasWithPlacedLists(areas, readPlacedLists(context));
}

// The placing step's word of each placed file, for its sends.
FilePlaced forwardPlacedFiles(std::optional<FileSends>& sends) {
  if (!sends) return {};
  return [&sends](const AreaEntry& area, const std::string& fileName, const std::string& target) {
    sends->filePlaced(area, fileName, target);
  };
}

struct StartedBoard {
  AreaTable areas;
  Settings settings;
  std::optional<Forwarding> forwarding;  // with QUORVANE.LNK
};

// The start-up steps read the board's tables, check its directories and make
// the work directory, which nothing but this run changes meanwhile: each name
// and each listing is asked of the host once for all of them.
StartedBoard startUp(const RunContext& context) {
  const ScopedLookupCache lookups;
  prepareErrorLog(context);
  StartedBoard board{checkAreaTable(context), readSettings(context), std::nullopt};
  validateSettings(context, board.settings);
  refuseUnsafeDirectories(context, board.settings, board.areas);
  board.forwarding = startForwarding(context, board.settings, board.areas);
  requireWritableTargets(board.areas);
  removeOldAreaLists(areasWithListsPlacedBefore(context, board.areas), takenTargetLists(context));
  prepareWorkDirectory(context);
  return board;
}

void runSteps(const RunContext& context, const std::optional<Hatch>& hatch) {
  holdStartDirectory(context);
  const StartedBoard board = startUp(context);
  // What earlier runs left of hatches goes before a new one takes a place.
  clearDoneHatches(context);
  if (hatch) makeHatch(context, *hatch);
  const AreaTable& areas = board.areas;
  const Settings& settings = board.settings;
  const std::string packetName = packetFileName(replyBaseName(settings));
  const std::string deliveredPacketPath = settings.QWKDIR + packetName;
  showOpeningBanner(context);
  std::optional<FileSends> sends;
  if (board.forwarding) {
    sends.emplace(context, *board.forwarding, areas, settings.REPORT);
    sends->finishEarlierWork();
  }
  {
    // What the tickets' checks found serves the placing alone.
    const CheckedFiles claimed = scanInbound(context, settings, areas, board.forwarding);
    processScanList(context, areas, settings.INBOUND, settings.SCANLIST, claimed,
                    forwardPlacedFiles(sends));
  }
  // A file left unplaced is a failure that the mail program's status shows,
  // from here or from the batch job.
  const bool fileLeftUnplaced = takeBackUnplacedFiles(context, settings);
  if (sends) sends->finishPlacing();
  clearDoneHatches(context);
  composeAnnouncement(context, settings);
  writeQwkReply(context, settings);
  showClosingBanner(context);
  packReply(context, settings);
  if (!settings.BBSID.empty()) {
    const ScopedDirectory work(workDirectory(context));
    moveIntoDirectory(context, packetName, settings.QWKDIR);
  }
  deleteWorkFiles(context, settings.INBOUND);
  // With a BBS ID the hand-off needs a packet of some length in the QWK
  // directory, or lists that wait for a batch job; the test's own empty file
  // does not stay.
  if (!settings.BBSID.empty() && !hasContentElseDelete(deliveredPacketPath) &&
      !listsWaitForBatchJob(context, areas))
    endRun(fileLeftUnplaced ? kProblemReported : kNormalEnd);
  // The batch job imports only the lists the runs placed and no batch job took.
  writeHandoffBatch(context, settings, areasWithPlacedLists(areas, readPlacedLists(context)),
                    fileLeftUnplaced);
  endRun(kNormalEnd);
}

}  // namespace

int runQuorvane(const std::optional<Hatch>& hatch) {
  RunContext context;
  try {
    try {
      context = recordRunContext();
      runSteps(context, hatch);
    } catch (const DosError& failure) {
      std::fprintf(stderr, "quorvane: error %d (%s) at address %d: Failed: %s\n", failure.number(),
                   std::string(errorText(failure.number())).c_str(), failure.place(),
                   failure.what());
      handleFatalError(context, failure.number(), failure.place(), failure.what());
    } catch (const std::bad_alloc&) {
      handleFatalError(context, kOutOfMemory, 0);
    } catch (const std::exception& failure) {
      std::fprintf(stderr, "quorvane: internal failure: %s\n", failure.what());
      handleFatalError(context, kInternalError, 0);
    }
  } catch (const RunEnded& end) {
    return end.exitStatus;
  }
  return kNormalEnd;
}

}  // namespace qv
