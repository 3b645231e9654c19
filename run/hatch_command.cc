/*
 * Judges a request to send out one of the board's own files and, if nothing stands against it,
 * starts a run that carries it. The arguments, settings and area table are turned step by step
 * into a Hatch, and the first problem found ends the judging as a line of text. An empty text
 * means that the Hatch is complete, and only then is it handed to runQuorvane.
 */
#include "run/hatch_command.h"

#include <cstdio>
#include <optional>
#include <string>

#include "board/area_table.h"
#include "board/findings.h"
#include "board/settings.h"
#include "core/exit_status.h"
#include "core/run_context.h"
#include "core/work_files.h"
#include "ftn/address.h"
#include "platform/file_transfer.h"
#include "platform/primitives.h"
#include "run/run_sequence.h"
#include "tic/hatch.h"
#include "tic/placement_orders.h"
#include "tic/ticket.h"

namespace qv {
namespace {

// The hatch is judged before anything is written: what the board's tables
// hold wrong is the run's to report, so nothing is acted on here.
class UnheededFindings final : public BoardFindings {
 public:
  // The readers need somewhere to report to; what they report is dropped, and the judging goes by
  // the values they return.
  void problem(const BoardPlace&, const Problem&) override {}
  void failure(const BoardPlace&, const DosError&, const std::string&) override {}
  void remark(const BoardPlace&, const std::string&) override {}
};

int refuse(const std::string& text) {
  std::fprintf(stderr, "quorvane hatch: %s\n", text.c_str());
  return kProblemReported;
}

// The last name of the host path, as the ticket names the file.
std::string fileNameOf(std::string_view hostPath) {
  // Without a slash the whole path is the name; /srv/up/news.zip gives NEWS.ZIP.
  const std::size_t slash = hostPath.rfind('/');
  return upperCaseAscii(slash == std::string_view::npos ? hostPath : hostPath.substr(slash + 1));
}

// Returns the reason as text, or an empty text once `address` is set. On a problem `address` stays
// as it was. What is stored is the parsed address written out again, not the setting's own
// spelling.
std::string addressProblem(const RunContext& context, std::string& address) {
  if (!isExistingFile(startDirectoryFile(context, kSettingsName)))
    return std::string("ADDRESS is not set: there is no ") + kSettingsName;
  UnheededFindings findings;
  SettingLines lines;
  const Settings settings = readSettingsFile(findings, lines);
  if (settings.ADDRESS.empty()) return std::string("ADDRESS is not set in ") + kSettingsName;
  const std::optional<FtnAddress> parsed = parseFtnAddress(settings.ADDRESS);
  if (!parsed) return std::string("ADDRESS in ") + kSettingsName + " is no FTN address";
  address = ftnAddressText(*parsed);
  return {};
}

// Why the hatch cannot be made; `hatch` filled as far as judged.
std::string hatchProblem(const RunContext& context, const std::vector<std::string_view>& words,
                         Hatch& hatch) {
  // The run begins where the judging began, whatever directories the
  // readings entered.
  const ScopedDirectory start(context.startDirectory);
  std::string address;
  const std::string noAddress = addressProblem(context, address);
  AreaTable areas;
  // With no table the list stays empty, and the lookup below then refuses the area by name.
  if (isExistingFile(startDirectoryFile(context, kAreaTableName))) {
    UnheededFindings findings;
    areas = readAreaTable(context, findings);
  }
  const std::string tag = upperCase(words[0]);
  const AreaEntry* area = canBeTicketArea(tag) ? areas.find(tag) : nullptr;
  if (area == nullptr) return "area " + std::string(words[0]) + " is not in " + kAreaTableName;
  hatch.tag = area->tag;
  hatch.hostFile = std::string(words[1]);
  if (const std::string problem = operatorFileProblem(hatch.hostFile); !problem.empty())
    return hatch.hostFile + ": " + problem;
  // The file is judged by its name as a received ticket's would be, from
  // the ticket that the hatch makes.
  hatch.file = fileNameOf(hatch.hostFile);
  if (!isPlainDosName(hatch.file)) return hatch.hostFile + ": File is not a plain DOS file name";
  // This ticket serves the judging only, so the description, Replaces pattern and address need not
  // be filled in yet.
  const TicketReading reading = parseTicket(hatchTicketText(context, hatch, 1, 0));
  std::string problem = ticketProblem(reading);
  // The clash test uses the parsed ticket, so it waits until the ticket itself has passed.
  if (problem.empty()) problem = placementClash(reading.ticket, *area, areas);
  if (!problem.empty()) return hatch.hostFile + ": " + problem;
  const std::optional<std::string> desc = cp437FromUtf8(words[2]);
  if (!desc) return "the description holds a character that code page 437 lacks";
  if (desc->empty()) return "the description is empty";
  // Counted after conversion, at one byte a character: 70 letters ü pass, though they take 140
  // bytes in UTF-8.
  if (desc->size() > 70) return "the description is longer than 70 characters";
  hatch.desc = *desc;
  // hatchWordsFit lets through three or five words, so a fifth word is the pattern behind
  // --replaces.
  if (words.size() == 5) {
    hatch.replaces = upperCase(words[4]);
    if (const std::string refusal = replacesProblem(hatch.replaces); !refusal.empty())
      return "the Replaces pattern is refused: " + refusal;
  }
  hatch.address = address;
  // A missing address is told last, after problems with the area, file, description or pattern.
  return noAddress;
}

}  // namespace

bool hatchWordsFit(const std::vector<std::string_view>& words) {
  if (words.size() == 3 || (words.size() == 5 && words[3] == "--replaces")) return true;
  std::fprintf(stderr, "usage: quorvane %s\n", kHatchUsage);
  return false;
}

int hatchCommand(const std::vector<std::string_view>& words) {
  const RunContext context = recordRunContext();
  Hatch hatch;
  try {
    if (const std::string problem = hatchProblem(context, words, hatch); !problem.empty())
      return refuse(problem);
  } catch (const DosError& failure) {
    std::fprintf(stderr, "quorvane hatch: error %d (%s): %s\n", failure.number(),
                 std::string(errorText(failure.number())).c_str(), failure.what());
    return kFatalError;
  }
  // The scope that holds the start directory has ended by now, and errors of the run are not
  // caught here.
  return runQuorvane(hatch);
}

}  // namespace qv
