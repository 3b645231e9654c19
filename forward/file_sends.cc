#include "forward/file_sends.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "board/table_lines.h"
#include "core/error_log.h"
#include "core/work_directory.h"
#include "core/work_files.h"
#include "forward/forwarded_ticket.h"
#include "platform/clock.h"
#include "platform/primitives.h"
#include "platform/setup.h"
#include "tic/file_check.h"
#include "tic/receipt.h"

namespace qv {
namespace {

// The note of sends, a line each, ended by CR LF:
//   F ORDER LOGLENGTH TAG FILE TARGET   a placed file's sends begin
//   K 0 LOGLENGTH TAG FILE TARGET       kept sends of a file made again
//   L ADDRESS TICKET                    one send of the file, before any is made
//   E                                   every send of the file named
//   S TICKET / X TICKET                 that send made / dropped
//   D                                   the file's receipt entry written
// Kept sends, a line each: ADDRESS TICKET TAG FILE TARGET. Waiting
// pass-through files: DEVICE INODE TARGET TICKET...

std::vector<std::string> wordsOf(std::string_view line) {
  return splitWords(std::string(line), std::numeric_limits<int>::max(), ' ');
}

std::int64_t numberOf(const std::string& word) {
  std::int64_t number = -1;
  std::from_chars(word.data(), word.data() + word.size(), number);
  return number;
}

// The whole lines of a note of the work directory; none without it.
std::vector<std::string> noteLines(const std::string& path) {
  std::vector<std::string> lines;
  if (!isExistingFile(path)) return lines;
  File note = File::open(path, FileMode::binary);
  const std::string bytes = note.readBytes(static_cast<std::size_t>(note.length()));
  note.close();
  for (std::size_t at = 0;;) {
    const std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) break;
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The files of the note of sends in their order. A line cut short by a
// stopped run was its last and names no send that was made.
std::vector<NotedFile> readSendNote(const std::string& path) {
  std::vector<NotedFile> files;
  for (const std::string& line : noteLines(path)) {
    const std::vector<std::string> words = wordsOf(line);
    if (words.empty()) continue;
    const std::string& kind = words[0];
    if ((kind == "F" || kind == "K") && words.size() == 6) {
      files.push_back(NotedFile{.kept = kind == "K",
                                .order = kind == "F" ? numberOf(words[1]) : -1,
                                .logLength = numberOf(words[2]),
                                .tag = words[3],
                                .file = words[4],
                                .target = words[5],
                                .sends = {}});
      continue;
    }
    if (files.empty()) continue;
    NotedFile& file = files.back();
    if (kind == "L" && words.size() == 3) {
      if (const std::optional<FtnAddress> address = parseFtnAddress(words[1]))
        file.sends.push_back(NotedSend{*address, words[2]});
    } else if (kind == "E") {
      file.whole = true;
    } else if (kind == "D") {
      file.done = true;
    } else if ((kind == "S" || kind == "X") && words.size() == 2) {
      for (NotedSend& send : file.sends)
        if (send.ticket == words[1])
          send.state = kind == "S" ? NotedSend::State::sent : NotedSend::State::dropped;
    }
  }
  return files;
}

struct KeptSend {
  std::string line;  // as the note holds it
  FtnAddress address;
  std::string ticket, tag, file, target;
};

// The kept sends of the note and of its next version, which a run stopped
// while replacing the note may have left beside it; each ticket once.
std::vector<KeptSend> readKeptSends(const RunContext& context) {
  std::vector<KeptSend> kept;
  std::set<std::string> tickets;
  for (const char* name : {kKeptSendsName, kKeptSendsNextName})
    for (const std::string& line : noteLines(workFilePath(context, name))) {
      const std::vector<std::string> words = wordsOf(line);
      if (words.size() != 5) continue;
      const std::optional<FtnAddress> address = parseFtnAddress(words[0]);
      if (!address || !tickets.insert(words[1]).second) continue;
      kept.push_back(KeptSend{line, *address, words[1], words[2], words[3], words[4]});
    }
  return kept;
}

// The lines of a note and of its next version, each once, in their order.
std::vector<std::string> linesOfBoth(const RunContext& context, const char* name,
                                     const char* nextName) {
  std::vector<std::string> lines;
  std::set<std::string> seen;
  for (const char* each : {name, nextName})
    for (std::string& line : noteLines(workFilePath(context, each)))
      if (seen.insert(line).second) lines.push_back(std::move(line));
  return lines;
}

// A note replaced whole: its next version is written, then takes its name.
// A run stopped in between finds both, and reads them together.
void replaceNote(const RunContext& context, const char* name, const char* nextName,
                 const std::vector<std::string>& lines) {
  const std::string path = workFilePath(context, name);
  const std::string nextPath = workFilePath(context, nextName);
  deleteWhetherPresent(nextPath);
  if (lines.empty()) {
    deleteWhetherPresent(path);
    return;
  }
  std::string text;
  for (const std::string& line : lines) appendTexts(text, {line, "\r\n"});
  File next = File::open(nextPath, FileMode::output);
  next.writeText(text);
  next.close();
  deleteWhetherPresent(path);
  renameFile(nextPath, path);
}

void appendNoteLine(const RunContext& context, const char* name, const std::string& line) {
  File note = File::open(workFilePath(context, name), FileMode::append);
  note.writeText(line + "\r\n");
  note.close();
}

}  // namespace

FileSends::FileSends(const RunContext& context, const Forwarding& forwarding,
                     const AreaTable& areas, const std::string& REPORT)
    : context_(context),
      forwarding_(forwarding),
      areas_(areas),
      REPORT_(REPORT),
      outbound_(foreignDirectory(forwarding.outbound)),
      ticout_(foreignDirectory(forwarding.ticout)),
      unixTime_(unixTimeOf(readClock())),
      tickets_(unixTime_),
      budget_{platformSetup().busyWaitSeconds * 1000},
      notePath_(workFilePath(context, kSendNoteName)) {}

void FileSends::appendNote(const std::string& lines) {
  if (!note_.isOpen()) note_ = File::open(notePath_, FileMode::append);
  note_.writeText(lines);
}

File& FileSends::receiptLog() {
  if (!receiptLog_.isOpen()) receiptLog_ = File::open(REPORT_, FileMode::append);
  return receiptLog_;
}

void FileSends::logStaleFlags(const FlowSend& flow) {
  for (const std::string& flag : flow.staleFlagsRemoved)
    writeErrorEntry(context_, "Busy flag " + flag + " removed: the process it named has ended");
}

bool FileSends::sendOne(const NotedFile& file, const Link& link, NotedSend& send, bool resumed,
                        const std::string& fileHostPath) {
  const std::string ticketHostPath = foreignHostPath(ticout_, send.ticket);
  // A stop after the lines went in and before the note said so: they are
  // not made twice, and the flag that the stopped run held goes.
  if (resumed && flowFileHolds(outbound_, forwarding_.address.zone, link, ticketHostPath)) {
    logStaleFlags(appendFlowLines(outbound_, forwarding_.address.zone, link, fileHostPath,
                                  ticketHostPath, budget_, true));
    return true;
  }
  if (file.kept) {
    if (foreignSpelling(ticout_, send.ticket).empty()) {
      writeErrorEntry(context_, "Kept send of " + file.file + " to " +
                                    ftnAddressText(send.address) + " dropped: its ticket " +
                                    foreignDosPath(ticout_, send.ticket) + " is gone");
      send.state = NotedSend::State::dropped;
      return false;
    }
  } else {
    const ForwardArea* area = forwarding_.areas.find(file.tag);
    const auto order = orders_.find({upperCaseAscii(file.tag), upperCaseAscii(file.file)});
    if (area == nullptr || order == orders_.end()) return false;
    // A ticket that a stopped run made may be cut short; no flow line names
    // it yet, so nothing has sent it.
    if (resumed) removeForeignFile(ticout_, send.ticket);
    if (!placed_) {
      // Measured once for all the file's tickets, and only what the
      // received ticket lacks: the CRC-32 reads the whole file.
      const MissingFacts missing = missingPlacedFacts(order->second.text);
      placed_ = PlacedFacts{0, 0};
      if (missing.size) placed_->size = existingLength(file.target);
      if (missing.crc) {
        const ScopedDirectory directory(
            file.target.substr(0, file.target.size() - file.file.size()));
        placed_->crc = fileCrc32(file.file);
      }
    }
    const ForwardFacts facts{.ownAddress = forwarding_.address,
                             .link = send.address,
                             .linkPassword = link.password,
                             .areaLinks = area->links,
                             .placedSize = placed_->size,
                             .placedCrc = placed_->crc,
                             .unixTime = unixTime_};
    if (!createForeignFile(ticout_, send.ticket,
                           composeForwardedTicket(context_, order->second.text, facts), 0600))
      throw DosError(kFileAlreadyExists, Where::current(), Doing::openingFile,
                     foreignDosPath(ticout_, send.ticket));
  }
  const FlowSend flow = appendFlowLines(outbound_, forwarding_.address.zone, link, fileHostPath,
                                        ticketHostPath, budget_, resumed);
  logStaleFlags(flow);
  return flow.sent;
}

void FileSends::runSends(NotedFile& file, bool resumed) {
  const std::string fileHostPath = hostPathOf(file.target);
  placed_.reset();
  for (NotedSend& send : file.sends) {
    if (send.state != NotedSend::State::open) continue;
    const Link* link = forwarding_.links.find(send.address);
    if (link == nullptr) {
      send.state = NotedSend::State::dropped;
      appendNote("X " + send.ticket + "\r\n");
      continue;
    }
    if (sendOne(file, *link, send, resumed, fileHostPath)) {
      send.state = NotedSend::State::sent;
      appendNote("S " + send.ticket + "\r\n");
      continue;
    }
    if (send.state == NotedSend::State::dropped) {
      appendNote("X " + send.ticket + "\r\n");
      continue;
    }
    send.state = NotedSend::State::kept;
    writeConsoleLines({"Kept for " + ftnAddressText(send.address) + ": " + file.file});
    if (!file.kept)
      appendNoteLine(context_, kKeptSendsName,
                     ftnAddressText(send.address) + " " + send.ticket + " " + file.tag + " " +
                         file.file + " " + file.target);
  }
  const AreaEntry* area = areas_.find(file.tag);
  if (!file.kept && area != nullptr && area->isPassthrough()) {
    // The file waits in its directory until the mail program has sent and
    // deleted every ticket of it.
    const HostEntryIdentity placed = hostEntryIdentity(file.target);
    std::string line = std::to_string(placed.device) + " " + std::to_string(placed.inode);
    appendTexts(line, {" ", file.target});
    for (const NotedSend& send : file.sends) appendTexts(line, {" ", send.ticket});
    appendNoteLine(context_, kPassingFilesName, line);
  }
  writeReceipt(file, resumed);
  appendNote("D\r\n");
  file.done = true;
}

void FileSends::writeReceipt(const NotedFile& file, bool resumed) {
  text_.clear();
  for (const NotedSend& send : file.sends) {
    if (send.state == NotedSend::State::sent)
      appendTexts(text_, {"    Sent to ", ftnAddressText(send.address), "\r\n"});
    else if (send.state == NotedSend::State::kept && !file.kept)
      appendTexts(text_, {"    Kept for ", ftnAddressText(send.address), ": the link is busy\r\n"});
  }
  if (text_.empty()) return;
  std::string entry;
  appendReceiptEntryHead(context_, entry);
  appendTexts(entry, {"    Forwarded file ", file.file, " of Area ", file.tag, "\r\n", text_});
  // An entry that a stopped run wrote in part or whole is written again.
  if (resumed) {
    receiptLog_.close();
    cutBackTo(REPORT_, file.logLength);
  }
  receiptLog().writeText(entry);
}

void FileSends::filePlaced(const AreaEntry& area, const std::string& fileName,
                           const std::string& target) {
  if (!ordersRead_) {
    orders_ = readForwardOrders(context_);
    ordersRead_ = true;
  }
  const auto order = orders_.find({upperCaseAscii(area.tag), upperCaseAscii(fileName)});
  if (order == orders_.end() || ordersSent_.contains(order->second.offset)) return;
  const ForwardArea* forwardArea = forwarding_.areas.find(area.tag);
  if (forwardArea == nullptr) return;
  const std::vector<FtnAddress> links = forwardingLinks(forwardArea->links, order->second.text);
  ordersSent_.insert(order->second.offset);
  if (links.empty()) return;
  NotedFile file{.order = order->second.offset,
                 .logLength = receiptLog().writePosition(),
                 .tag = area.tag,
                 .file = fileName,
                 .target = target,
                 .sends = {},
                 .whole = true};
  // Every send is named, its ticket's name with it, before any is made.
  text_.clear();
  appendTexts(text_, {"F "});
  appendDecimal(text_, file.order);
  text_ += ' ';
  appendDecimal(text_, file.logLength);
  appendTexts(text_, {" ", file.tag, " ", file.file, " ", file.target, "\r\n"});
  for (const FtnAddress& link : links) {
    if (!ticketNames_) ticketNames_ = foreignNamesInCapitals(ticout_);
    file.sends.push_back(NotedSend{link, tickets_.nextFreeName(*ticketNames_)});
    appendTexts(text_, {"L ", ftnAddressText(link), " ", file.sends.back().ticket, "\r\n"});
  }
  text_ += "E\r\n";
  appendNote(text_);
  runSends(file, false);
}

void FileSends::finishEarlierWork() {
  std::vector<NotedFile> files = readSendNote(notePath_);
  std::vector<KeptSend> kept = readKeptSends(context_);
  std::set<std::string> keptTickets;
  for (const KeptSend& send : kept) keptTickets.insert(send.ticket);
  for (NotedFile& file : files) {
    if (file.order >= 0) ordersSent_.insert(file.order);
    for (NotedSend& send : file.sends)
      if (!file.kept && send.state == NotedSend::State::open && keptTickets.contains(send.ticket))
        send.state = NotedSend::State::kept;
  }
  // A stopped run's last line may be cut short: the next line must not run
  // into it.
  if (isExistingFile(notePath_)) {
    std::int64_t length = 0;
    for (const std::string& line : noteLines(notePath_))
      length += static_cast<std::int64_t>(line.size()) + 2;
    cutBackTo(notePath_, length);
  }
  std::set<std::string> tried;  // kept sends that a stopped run was making again
  for (NotedFile& file : files) {
    if (file.done) continue;
    if (!file.whole) continue;  // no send was made: the placing names it again
    if (!file.kept && !ordersRead_) {
      orders_ = readForwardOrders(context_);
      ordersRead_ = true;
    }
    runSends(file, true);
    if (file.kept)
      for (const NotedSend& send : file.sends) tried.insert(send.ticket);
  }
  // Kept sends made or dropped since are settled.
  std::set<std::string> settled;
  for (const NotedFile& file : files)
    for (const NotedSend& send : file.sends)
      if (file.kept &&
          (send.state == NotedSend::State::sent || send.state == NotedSend::State::dropped))
        settled.insert(send.ticket);
  // The kept sends of each file, made again in one go, in the order kept.
  std::vector<NotedFile> again;
  for (const KeptSend& send : kept) {
    if (tried.contains(send.ticket) || settled.contains(send.ticket)) continue;
    auto file = std::find_if(again.begin(), again.end(), [&](const NotedFile& each) {
      return each.tag == send.tag && each.file == send.file && each.target == send.target;
    });
    if (file == again.end())
      file = again.insert(again.end(), NotedFile{.kept = true,
                                                 .tag = send.tag,
                                                 .file = send.file,
                                                 .target = send.target,
                                                 .sends = {}});
    file->sends.push_back(NotedSend{send.address, send.ticket});
  }
  for (NotedFile& file : again) {
    file.logLength = receiptLog().writePosition();
    text_ = "K 0 ";
    appendDecimal(text_, file.logLength);
    appendTexts(text_, {" ", file.tag, " ", file.file, " ", file.target, "\r\n"});
    for (const NotedSend& send : file.sends)
      appendTexts(text_, {"L ", ftnAddressText(send.address), " ", send.ticket, "\r\n"});
    text_ += "E\r\n";
    appendNote(text_);
    runSends(file, false);
    for (const NotedSend& send : file.sends)
      if (send.state != NotedSend::State::kept) settled.insert(send.ticket);
  }
  std::vector<std::string> stillKept;
  for (const KeptSend& send : kept)
    if (!settled.contains(send.ticket)) stillKept.push_back(send.line);
  if (!kept.empty()) replaceNote(context_, kKeptSendsName, kKeptSendsNextName, stillKept);
  // A pass-through file goes once no ticket of it waits; a file placed
  // there anew since is another, and stays.
  const std::vector<std::string> passing =
      linesOfBoth(context_, kPassingFilesName, kPassingFilesNextName);
  std::vector<std::string> waiting;
  const std::set<std::string> waitingTickets =
      passing.empty() ? std::set<std::string>{} : foreignNamesInCapitals(ticout_);
  for (const std::string& line : passing) {
    const std::vector<std::string> words = wordsOf(line);
    if (words.size() < 3) continue;
    const bool ticketWaits = std::any_of(words.begin() + 3, words.end(), [&](const std::string& t) {
      return waitingTickets.contains(t);
    });
    if (ticketWaits) {
      waiting.push_back(line);
      continue;
    }
    const HostEntryIdentity placed = hostEntryIdentity(words[2]);
    if (placed.exists && placed.device == static_cast<std::uint64_t>(numberOf(words[0])) &&
        placed.inode == static_cast<std::uint64_t>(numberOf(words[1])))
      deleteWhetherPresent(words[2]);
  }
  if (!passing.empty()) replaceNote(context_, kPassingFilesName, kPassingFilesNextName, waiting);
  receiptLog_.close();
  note_.close();
}

void FileSends::finishPlacing() {
  receiptLog_.close();
  note_.close();
  deleteWhetherPresent(notePath_);
  deleteWhetherPresent(forwardOrdersPath(context_));
}

}  // namespace qv
