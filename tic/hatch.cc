/*
 * Keeps the board's own outgoing files in numbered directories on disk and holds no state in
 * memory: the names found in a directory tell whether it is free, waiting, taken or left half
 * made. makeHatch fills a directory, the file first and HATCH.TIC last. waitingHatches then yields
 * it until a run renames the ticket, and clearDoneHatches empties it after the placing.
 * Directories are emptied but not removed here, because the walk over them ends at the first
 * missing number.
 */
#include "tic/hatch.h"

#include <algorithm>

#include "core/work_directory.h"
#include "core/work_files.h"
#include "platform/file_transfer.h"
#include "platform/primitives.h"
#include "tic/file_check.h"
#include "tic/ticket.h"

namespace qv {
namespace {

// The ticket while it is written, beside the hatches' directories, whose
// names are digits alone.
constexpr const char* kTicketWorkName = "HATCH.NEW";

std::string hatchesDirectory(const RunContext& context) {
  return workFilePath(context, "HATCHES");
}

// The nth hatch's directory: 00000001 on, each used again once emptied, so
// that they run from 1 without a gap.
std::string hatchDirectory(const std::string& hatches, int number) {
  std::string path = hatches + "\\";
  appendDecimal(path, number, 8);
  return path;
}

std::string inDirectory(const std::string& directory, std::string_view name) {
  std::string path;
  appendTexts(path, {directory, "\\", name});
  return path;
}

// The listing is one buffer of names, each ended by NUL, so the step is the name's length plus
// one: "A.TXT" and "HATCH.TIC" start at 0 and 6, and the loop ends at 16.
std::vector<std::string> filesIn(const std::string& directory) {
  const std::string names = listFiles(inDirectory(directory, "*.*"));
  std::vector<std::string> files;
  for (std::size_t at = 0; at < names.size(); at += files.back().size() + 1)
    files.emplace_back(names.c_str() + at);
  return files;
}

// Visits 00000001, 00000002 and so on, and stops at the first number without a directory; a gap
// would hide the hatches behind it. An empty directory is visited too.
template <typename Visit>
void forEachHatchDirectory(const RunContext& context, Visit visit) {
  const std::string hatches = hatchesDirectory(context);
  if (!isDirectory(hatches)) return;
  for (int number = 1;; ++number) {
    const std::string directory = hatchDirectory(hatches, number);
    if (!isDirectory(directory)) return;
    visit(directory);
  }
}

}  // namespace

std::string hatchTicketText(const RunContext& context, const Hatch& hatch, std::int64_t size,
                            std::uint32_t crc) {
  std::string text;
  appendTexts(text, {"Area ", hatch.tag, "\r\nFile ", hatch.file, "\r\nDesc ", hatch.desc, "\r\n"});
  if (!hatch.replaces.empty()) appendTexts(text, {"Replaces ", hatch.replaces, "\r\n"});
  appendTexts(text, {"Origin ", hatch.address, "\r\nFrom ", hatch.address, "\r\nSize "});
  appendDecimal(text, size);
  text += "\r\nCrc ";
  appendHex(text, crc, 8);
  appendTexts(text, {"\r\nCreated by ", context.productName, " ", context.version, "\r\n"});
  return text;
}

void makeHatch(const RunContext& context, const Hatch& hatch) {
  const std::string hatches = hatchesDirectory(context);
  if (!isDirectory(hatches)) makeDirectory(hatches);
  std::string directory;
  for (int number = 1;; ++number) {
    directory = hatchDirectory(hatches, number);
    if (!isDirectory(directory)) {
      makeDirectory(directory);
      break;
    }
    // A copy without a ticket still counts as content, so its directory is passed over until
    // clearDoneHatches has emptied it.
    if (filesIn(directory).empty()) break;
  }
  const std::string copy = inDirectory(directory, hatch.file);
  copyOperatorFileIn(hatch.hostFile, copy);
  std::string text;
  {
    // Size and Crc are taken from the copy just made, so the ticket describes the bytes that a
    // scan will find beside it.
    const ScopedDirectory here(directory);
    text = hatchTicketText(context, hatch, inspectEntry(hatch.file).length, fileCrc32(hatch.file));
  }
  const std::string work = inDirectory(hatches, kTicketWorkName);
  File ticket = File::open(work, FileMode::output);
  ticket.writeText(text);
  ticket.close();
  // From this rename on waitingHatches reports the directory, so it must stay the last step.
  renameFile(work, inDirectory(directory, kHatchTicketName));
}

std::vector<std::string> waitingHatches(const RunContext& context) {
  std::vector<std::string> waiting;
  forEachHatchDirectory(context, [&](const std::string& directory) {
    if (isExistingFile(inDirectory(directory, kHatchTicketName))) waiting.push_back(directory);
  });
  return waiting;
}

void clearDoneHatches(const RunContext& context) {
  forEachHatchDirectory(context, [&](const std::string& directory) {
    const std::vector<std::string> files = filesIn(directory);
    // The hatch's file never bears a ticket's name: one that does is its
    // ticket, under whichever name the run gave it.
    const bool hasTicket = std::any_of(files.begin(), files.end(), isRunFileName);
    const std::string done = renamedTicket(kHatchTicketName, kWorkNameExtension);
    if (!hasTicket) {
      // Without a ticket the copy can't be announced or placed, and it would keep the directory
      // from being used again.
      for (const std::string& name : files) deleteWhetherPresent(inDirectory(directory, name));
    } else if (files.size() == 1 && files.front() == done) {
      // Reached only when HATCH.QVN is alone; with the hatch's file still beside it, both stay.
      deleteWhetherPresent(inDirectory(directory, done));
    }
  });
  const std::string hatches = hatchesDirectory(context);
  if (isDirectory(hatches)) deleteWhetherPresent(inDirectory(hatches, kTicketWorkName));
}

}  // namespace qv
