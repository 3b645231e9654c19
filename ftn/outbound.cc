#include "ftn/outbound.h"

#include <algorithm>

#include "platform/text.h"

namespace qv {
namespace {

constexpr int kBusyWaitStep = 100;  // ms
constexpr std::size_t kFlagTextLimit = 70;

std::string hexDigits(unsigned value, int width) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(static_cast<std::size_t>(width), '0');
  for (int i = width - 1; i >= 0 && value != 0; --i, value >>= 4) text[i] = kDigits[value & 15];
  return text;
}

// The process id a flag holds: decimal digits, blanks around them; 0 when
// it holds none (another program may be about to write it, or never does).
long flagProcessId(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return 0;
  text.remove_prefix(first);
  long id = 0;
  std::size_t digits = 0;
  while (digits < text.size() && digits < 9 && text[digits] >= '0' && text[digits] <= '9')
    id = id * 10 + (text[digits++] - '0');
  if (digits == 0) return 0;
  const bool ends = digits == text.size() || findAnyOf(text.substr(digits, 1), " \t\r\n") == 0;
  return ends ? id : 0;
}

// The flag made by this process, removed when the object goes, whatever
// ends the work it guards.
class HeldFlag {
 public:
  HeldFlag(const ForeignDirectory& directory, std::string name)
      : directory_(directory), name_(std::move(name)) {}
  ~HeldFlag() {
    try {
      removeForeignFile(directory_, name_);
    } catch (const DosError&) {
      // The mail program's own stale-flag rule clears it then.
    }
  }
  HeldFlag(const HeldFlag&) = delete;
  HeldFlag& operator=(const HeldFlag&) = delete;

 private:
  const ForeignDirectory& directory_;
  std::string name_;
};

ForeignDirectory linkDirectory(const ForeignDirectory& outbound, const OutboundPlace& place) {
  ForeignDirectory directory =
      place.zoneSuffix.empty() ? outbound : foreignSibling(outbound, place.zoneSuffix);
  if (!place.pointDirectory.empty())
    directory = foreignSubdirectory(directory, place.pointDirectory);
  return directory;
}

}  // namespace

OutboundPlace outboundPlace(const FtnAddress& link, std::uint16_t ownZone) {
  OutboundPlace place;
  if (link.zone != ownZone) place.zoneSuffix = "." + hexDigits(link.zone, link.zone > 4095 ? 4 : 3);
  const std::string node = hexDigits(link.net, 4) + hexDigits(link.node, 4);
  if (link.point == 0) {
    place.baseName = node;
  } else {
    place.pointDirectory = node + ".pnt";
    place.baseName = hexDigits(link.point, 8);
  }
  return place;
}

std::string_view flowExtension(Flavour flavour) {
  switch (flavour) {
    case Flavour::hold:
      return ".hlo";
    case Flavour::crash:
      return ".clo";
    case Flavour::direct:
      return ".dlo";
    case Flavour::immediate:
      return ".ilo";
    case Flavour::normal:
      break;
  }
  return ".flo";
}

FlowSend appendFlowLines(const ForeignDirectory& outbound, std::uint16_t ownZone, const Link& link,
                         const std::vector<FlowPair>& pairs, BusyBudget& budget) {
  const OutboundPlace place = outboundPlace(link.address, ownZone);
  const ForeignDirectory directory = linkDirectory(outbound, place);
  const std::string flagName = place.baseName + ".bsy";
  std::string processLine;
  appendDecimal(processLine, ownProcessId());
  processLine += '\n';
  const std::string flowName = place.baseName + std::string(flowExtension(link.flavour));
  // The flow file's spelling from the first look, which finds the flag
  // free as a rule: the mail program deletes a flow file only while it
  // holds the flag, and an append makes it anew under that spelling.
  std::vector<std::string> spellings = foreignSpellings(directory, {flagName, flowName});
  const std::string existing = spellings[1];
  FlowSend send;
  for (bool firstLook = true;; firstLook = false) {
    const std::string heldFlag = firstLook ? spellings[0] : foreignSpelling(directory, flagName);
    if (heldFlag.empty()) {
      if (!createWholeForeignFile(directory, flagName, processLine, 0644))
        continue;  // taken meanwhile
      break;
    }
    const std::optional<std::string> text = readForeignFile(directory, heldFlag, kFlagTextLimit);
    if (!text) continue;  // gone meanwhile
    const long holder = flagProcessId(*text);
    // Between two sends this process holds no flag: one naming it is left
    // over from an earlier process that had its id.
    if (holder != 0 && (holder == ownProcessId() || !processIsRunning(holder))) {
      if (removeForeignFile(directory, heldFlag))
        send.staleFlagsRemoved.push_back(foreignDosPath(directory, heldFlag));
      continue;
    }
    if (budget.millisecondsLeft <= 0) return send;
    const int step = std::min(kBusyWaitStep, budget.millisecondsLeft);
    sleepMilliseconds(step);
    budget.millisecondsLeft -= step;
  }
  const HeldFlag held(directory, flagName);
  std::string lines;
  for (const FlowPair& pair : pairs)
    appendTexts(lines, {pair.fileHostPath, "\r\n^", pair.ticketHostPath, "\r\n"});
  if (!lines.empty()) appendForeignFile(directory, existing.empty() ? flowName : existing, lines);
  send.sent = true;
  return send;
}

std::string flowFileText(const ForeignDirectory& outbound, std::uint16_t ownZone,
                         const Link& link) {
  // A flow file lists paths, a line each; the mail program's are far shorter.
  constexpr std::size_t kFlowFileLimit = std::size_t{1} << 30;
  const OutboundPlace place = outboundPlace(link.address, ownZone);
  const ForeignDirectory directory = linkDirectory(outbound, place);
  const std::string flowName =
      foreignSpelling(directory, place.baseName + std::string(flowExtension(link.flavour)));
  if (flowName.empty()) return {};
  return readForeignFile(directory, flowName, kFlowFileLimit).value_or(std::string());
}

FlowSend appendFlowLines(const ForeignDirectory& outbound, std::uint16_t ownZone, const Link& link,
                         std::string_view fileHostPath, std::string_view ticketHostPath,
                         BusyBudget& budget) {
  return appendFlowLines(outbound, ownZone, link,
                         {FlowPair{std::string(fileHostPath), std::string(ticketHostPath)}},
                         budget);
}

}  // namespace qv
