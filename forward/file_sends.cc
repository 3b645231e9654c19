#include "forward/file_sends.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>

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
//   F ORDER TAG FILE TARGET             a placed file's sends begin
//   K 0 TAG FILE TARGET                 kept sends of a file made again
//   L ADDRESS TICKET                    one send of the file, before any is made
//   E                                   every send of the file named
//   M TICKET                            that send's ticket whole in TICOUT
//   S TICKET / X TICKET                 that send made / dropped
//   W LENGTH                            the receipt log's length before the
//                                       entries of the files not done
//   D TICKET                            the receipt entry written of the
//                                       file whose first send this is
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
  // Where each ticket's send is noted: the lines of sends made and of files
  // done follow the files of a whole queue, each naming its ticket.
  std::map<std::string, std::pair<std::size_t, std::size_t>> sends;
  for (const std::string& line : noteLines(path)) {
    const std::vector<std::string> words = wordsOf(line);
    if (words.empty()) continue;
    const std::string& kind = words[0];
    if ((kind == "F" || kind == "K") && words.size() == 5) {
      files.push_back(NotedFile{.kept = kind == "K",
                                .order = kind == "F" ? numberOf(words[1]) : -1,
                                .tag = words[2],
                                .file = words[3],
                                .target = words[4],
                                .sends = {}});
      continue;
    }
    // The receipt log's length before the entries of the files not done.
    if (kind == "W" && words.size() == 2) {
      for (NotedFile& file : files)
        if (!file.done) file.logLength = numberOf(words[1]);
      continue;
    }
    if (kind == "L" && words.size() == 3 && !files.empty()) {
      if (const std::optional<FtnAddress> address = parseFtnAddress(words[1])) {
        sends[words[2]] = {files.size() - 1, files.back().sends.size()};
        files.back().sends.push_back(NotedSend{*address, words[2]});
      }
      continue;
    }
    if (kind == "E" && !files.empty()) {
      files.back().whole = true;
      continue;
    }
    if (words.size() != 2) continue;
    const auto noted = sends.find(words[1]);
    if (noted == sends.end()) continue;
    NotedFile& file = files[noted->second.first];
    if (kind == "D") file.done = true;
    if (kind == "M") file.sends[noted->second.second].made = true;
    if (kind == "S") file.sends[noted->second.second].state = NotedSend::State::sent;
    if (kind == "X") file.sends[noted->second.second].state = NotedSend::State::dropped;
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

// Whole lines, in one write.
void appendToNote(const RunContext& context, const char* name, const std::string& lines) {
  File note = File::open(workFilePath(context, name), FileMode::append);
  note.writeText(lines);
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

// The placed file's size and CRC-32 as far as the received ticket lacks
// them: the CRC-32 reads the whole file.
ForwardFacts placedFacts(const NotedFile& file, std::string_view receivedText) {
  ForwardFacts facts;
  const MissingFacts missing = missingPlacedFacts(receivedText);
  if (missing.size) facts.placedSize = existingLength(file.target);
  if (missing.crc) {
    const ScopedDirectory directory(file.target.substr(0, file.target.size() - file.file.size()));
    facts.placedCrc = fileCrc32(file.file);
  }
  return facts;
}

bool FileSends::makeTickets(NotedFile& file, bool resumed) {
  const ForwardArea* area = forwarding_.areas.find(file.tag);
  const auto order = orders_.find({upperCaseAscii(file.tag), upperCaseAscii(file.file)});
  if (area == nullptr || order == orders_.end()) return false;
  ForwardFacts facts = placedFacts(file, order->second.text);
  facts.ownAddress = forwarding_.address;
  facts.areaLinks = area->links;
  facts.unixTime = unixTime_;
  text_.clear();
  for (NotedSend& send : file.sends) {
    const Link* link = forwarding_.links.find(send.address);
    if (send.state != NotedSend::State::open || link == nullptr) continue;
    // A ticket that a stopped run made is made again: no flow line names
    // it yet, so nothing has sent it.
    if (resumed) removeForeignFile(ticout_, send.ticket);
    facts.link = send.address;
    facts.linkPassword = link->password;
    if (!createForeignFile(ticout_, send.ticket,
                           composeForwardedTicket(context_, order->second.text, facts), 0600))
      throw DosError(kFileAlreadyExists, Where::current(), Doing::openingFile,
                     foreignDosPath(ticout_, send.ticket));
    if (!send.made) appendTexts(text_, {"M ", send.ticket, "\r\n"});
    send.made = true;
  }
  if (!text_.empty()) appendNote(text_);
  return true;
}

void FileSends::resumeSends(NotedFile& file, std::map<FtnAddress, std::string>& flowTexts) {
  text_.clear();
  bool ticketsMissing = false;
  for (NotedSend& send : file.sends) {
    if (send.state != NotedSend::State::open) continue;
    const Link* link = forwarding_.links.find(send.address);
    if (link == nullptr) continue;
    auto flow = flowTexts.find(send.address);
    if (flow == flowTexts.end())
      flow =
          flowTexts.emplace(send.address, flowFileText(outbound_, forwarding_.address.zone, *link))
              .first;
    // A stop after the lines went in and before the note said so.
    if (flow->second.find("^" + foreignHostPath(ticout_, send.ticket) + "\r\n") !=
        std::string::npos) {
      send.state = NotedSend::State::sent;
      appendTexts(text_, {"S ", send.ticket, "\r\n"});
    } else if (!file.kept && send.made && foreignSpelling(ticout_, send.ticket).empty()) {
      // Only the mail program deletes a whole ticket, once it has sent it
      // with its file: the flow lines went in, and it has taken them too.
      send.state = NotedSend::State::sent;
      appendTexts(text_, {"S ", send.ticket, "\r\n"});
    } else if (file.kept && foreignSpelling(ticout_, send.ticket).empty()) {
      writeErrorEntry(context_, "Kept send of " + file.file + " to " +
                                    ftnAddressText(send.address) + " dropped: its ticket " +
                                    foreignDosPath(ticout_, send.ticket) + " is gone");
      send.state = NotedSend::State::dropped;
      appendTexts(text_, {"X ", send.ticket, "\r\n"});
    } else {
      ticketsMissing = true;
    }
  }
  if (!text_.empty()) appendNote(text_);
  if (ticketsMissing && !file.kept) makeTickets(file, true);
}

void FileSends::sendQueued(bool resumed) {
  // Each link's flow lines for all the queued files in one append, under
  // one taking of its flag; in the links' order of first need.
  std::vector<FtnAddress> links;
  for (const NotedFile& file : queue_)
    for (const NotedSend& send : file.sends)
      if (std::find(links.begin(), links.end(), send.address) == links.end())
        links.push_back(send.address);
  std::vector<FlowPair> pairs;
  std::string keptLines;
  for (const FtnAddress& address : links) {
    const Link* link = forwarding_.links.find(address);
    pairs.clear();
    text_.clear();
    for (NotedFile& file : queue_)
      for (NotedSend& send : file.sends) {
        if (send.address != address || send.state != NotedSend::State::open) continue;
        if (link == nullptr) {
          send.state = NotedSend::State::dropped;
          appendTexts(text_, {"X ", send.ticket, "\r\n"});
          continue;
        }
        pairs.push_back({hostPathOf(file.target), foreignHostPath(ticout_, send.ticket)});
      }
    // Resumed, a link whose lines all went in still gets its flag back:
    // the stopped run may have left it.
    if (link != nullptr && (!pairs.empty() || resumed)) {
      const FlowSend flow =
          appendFlowLines(outbound_, forwarding_.address.zone, *link, pairs, budget_);
      logStaleFlags(flow);
      for (NotedFile& file : queue_)
        for (NotedSend& send : file.sends) {
          if (send.address != address || send.state != NotedSend::State::open) continue;
          if (flow.sent) {
            send.state = NotedSend::State::sent;
            appendTexts(text_, {"S ", send.ticket, "\r\n"});
            continue;
          }
          send.state = NotedSend::State::kept;
          writeConsoleLines({"Kept for " + ftnAddressText(send.address) + ": " + file.file});
          if (!file.kept)
            appendTexts(keptLines, {ftnAddressText(send.address), " ", send.ticket, " ", file.tag,
                                    " ", file.file, " ", file.target, "\r\n"});
        }
    }
    if (!text_.empty()) appendNote(text_);
    if (!keptLines.empty()) appendToNote(context_, kKeptSendsName, keptLines);
    keptLines.clear();
  }
  // The pass-through files wait in their directories until the mail
  // program has sent and deleted every ticket of them.
  std::string passing;
  for (const NotedFile& file : queue_) {
    const AreaEntry* area = areas_.find(file.tag);
    if (file.kept || area == nullptr || !area->isPassthrough()) continue;
    const HostEntryIdentity placed = hostEntryIdentity(file.target);
    appendTexts(passing, {std::to_string(placed.device), " ", std::to_string(placed.inode), " ",
                          file.target});
    for (const NotedSend& send : file.sends) appendTexts(passing, {" ", send.ticket});
    passing += "\r\n";
  }
  if (!passing.empty()) appendToNote(context_, kPassingFilesName, passing);
  writeReceipts(resumed);
  std::string done;
  for (NotedFile& file : queue_) {
    appendTexts(done, {"D ", file.sends.front().ticket, "\r\n"});
    file.done = true;
  }
  if (!done.empty()) appendNote(done);
  for (const NotedFile& file : queue_)
    for (const NotedSend& send : file.sends)
      if (file.kept && send.state != NotedSend::State::kept) settled_.insert(send.ticket);
  queue_.clear();
}

void FileSends::writeReceipts(bool resumed) {
  std::string entries;
  for (const NotedFile& file : queue_) {
    text_.clear();
    for (const NotedSend& send : file.sends) {
      if (send.state == NotedSend::State::sent)
        appendTexts(text_, {"    Sent to ", ftnAddressText(send.address), "\r\n"});
      else if (send.state == NotedSend::State::kept && !file.kept)
        appendTexts(text_,
                    {"    Kept for ", ftnAddressText(send.address), ": the link is busy\r\n"});
    }
    if (text_.empty()) continue;
    appendReceiptEntryHead(context_, entries);
    appendTexts(entries, {"    Forwarded file ", file.file, " of Area ", file.tag, "\r\n", text_});
  }
  if (entries.empty()) return;
  // Entries that a stopped run wrote of them, in part or whole, are
  // written again.
  if (resumed && queue_.front().logLength >= 0) {
    receiptLog_.close();
    cutBackTo(REPORT_, queue_.front().logLength);
  }
  text_ = "W ";
  appendDecimal(text_, receiptLog().writePosition());
  text_ += "\r\n";
  appendNote(text_);
  receiptLog().writeText(entries);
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
                 .tag = area.tag,
                 .file = fileName,
                 .target = target,
                 .sends = {},
                 .whole = true};
  // Every send is named, its ticket's name with it, before any is made.
  text_.clear();
  appendTexts(text_, {"F "});
  appendDecimal(text_, file.order);
  appendTexts(text_, {" ", file.tag, " ", file.file, " ", file.target, "\r\n"});
  for (const FtnAddress& link : links) {
    if (!ticketNames_) ticketNames_ = foreignNamesInCapitals(ticout_);
    file.sends.push_back(NotedSend{link, tickets_.nextFreeName(*ticketNames_)});
    appendTexts(text_, {"L ", ftnAddressText(link), " ", file.sends.back().ticket, "\r\n"});
  }
  text_ += "E\r\n";
  appendNote(text_);
  makeTickets(file, false);
  queue_.push_back(std::move(file));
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
  std::map<FtnAddress, std::string> flowTexts;
  for (NotedFile& file : files) {
    if (file.done) continue;
    // No send was made: the placing names it again.
    if (!file.whole || file.sends.empty()) continue;
    if (!file.kept && !ordersRead_) {
      orders_ = readForwardOrders(context_);
      ordersRead_ = true;
    }
    resumeSends(file, flowTexts);
    if (file.kept)
      for (const NotedSend& send : file.sends) tried.insert(send.ticket);
    queue_.push_back(file);
  }
  sendQueued(true);
  // What the queue made of them.
  for (NotedFile& file : files)
    if (!file.done && file.whole && !file.sends.empty()) file.done = true;
  // Kept sends made or dropped since are settled.
  std::set<std::string> settled = settled_;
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
    text_ = "K 0";
    appendTexts(text_, {" ", file.tag, " ", file.file, " ", file.target, "\r\n"});
    for (const NotedSend& send : file.sends)
      appendTexts(text_, {"L ", ftnAddressText(send.address), " ", send.ticket, "\r\n"});
    text_ += "E\r\n";
    appendNote(text_);
    queue_.push_back(std::move(file));
  }
  sendQueued(false);
  settled.insert(settled_.begin(), settled_.end());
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
  sendQueued(false);
  receiptLog_.close();
  note_.close();
  deleteWhetherPresent(notePath_);
  deleteWhetherPresent(forwardOrdersPath(context_));
}

}  // namespace qv
