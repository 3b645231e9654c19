#include "forward/forwarded_ticket.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>

#include "platform/text.h"
#include "tic/ticket_lines.h"

namespace qv {
namespace {

// The keyword of a line: up to the first blank or tab, or the whole line
// when a keyword stands alone.
std::string_view keywordOf(std::string_view line) {
  return line.substr(0, line.find_first_of(" \t"));
}

std::string_view valueOf(std::string_view line) {
  const std::size_t separator = line.find_first_of(" \t");
  if (separator == std::string_view::npos) return {};
  return trimBlanksAndTabs(line.substr(separator + 1));
}

// The first word of a value: "From ADDRESS PASSWORD" gives the address.
std::string_view firstWord(std::string_view value) {
  return value.substr(0, value.find_first_of(" \t"));
}

// Each line a forwarder makes anew for every link, never passes on.
bool isRemadeLine(std::string_view keyword) {
  constexpr std::array<std::string_view, 7> kRemade = {"FROM", "TO",     "PW",   "CREATED",
                                                       "PATH", "SEENBY", "MAGIC"};
  return std::any_of(kRemade.begin(), kRemade.end(),
                     [&](std::string_view capitals) { return isTicketKeyword(keyword, capitals); });
}

void addLine(std::string& text, std::initializer_list<std::string_view> parts) {
  appendTexts(text, parts);
  text += "\r\n";
}

void addAddress(std::vector<FtnAddress>& addresses, const FtnAddress& address) {
  if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
    addresses.push_back(address);
}

}  // namespace

std::vector<FtnAddress> forwardingLinks(const std::vector<FtnAddress>& areaLinks,
                                        std::string_view receivedText) {
  std::vector<FtnAddress> received;
  forEachTicketLine(receivedText, [&](std::string_view line) {
    const std::string_view keyword = keywordOf(line);
    if (isTicketKeyword(keyword, "FROM") || isTicketKeyword(keyword, "ORIGIN") ||
        isTicketKeyword(keyword, "SEENBY")) {
      if (const std::optional<FtnAddress> address = parseFtnAddress(firstWord(valueOf(line))))
        received.push_back(*address);
    }
    return true;
  });
  std::vector<FtnAddress> links;
  for (const FtnAddress& link : areaLinks)
    if (std::find(received.begin(), received.end(), link) == received.end()) links.push_back(link);
  return links;
}

std::string pathLine(const FtnAddress& ownAddress, std::int64_t unixTime) {
  using namespace std::chrono;
  static constexpr std::array<std::string_view, 7> kDays = {"Sun", "Mon", "Tue", "Wed",
                                                            "Thu", "Fri", "Sat"};
  static constexpr std::array<std::string_view, 12> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const sys_seconds moment{seconds{unixTime}};
  const sys_days day = floor<days>(moment);
  const year_month_day date{day};
  const hh_mm_ss<seconds> time{moment - day};
  std::string line = "Path " + ftnAddressText(ownAddress) + " ";
  appendDecimal(line, unixTime);
  appendTexts(line, {" ", kDays[weekday{day}.c_encoding()], " ",
                     kMonths[static_cast<unsigned>(date.month()) - 1], " "});
  appendDecimal(line, static_cast<unsigned>(date.day()), 2);
  line += ' ';
  appendDecimal(line, time.hours().count(), 2);
  line += ':';
  appendDecimal(line, time.minutes().count(), 2);
  line += ':';
  appendDecimal(line, time.seconds().count(), 2);
  line += ' ';
  appendDecimal(line, static_cast<int>(date.year()));
  line += " UTC";
  return line;
}

MissingFacts missingPlacedFacts(std::string_view receivedText) {
  MissingFacts missing{true, true};
  forEachTicketLine(receivedText, [&](std::string_view line) {
    const std::string_view keyword = keywordOf(line);
    if (valueOf(line).empty()) return true;
    if (isTicketKeyword(keyword, "SIZE")) missing.size = false;
    if (isTicketKeyword(keyword, "CRC")) missing.crc = false;
    return true;
  });
  return missing;
}

std::string composeForwardedTicket(const RunContext& context, std::string_view receivedText,
                                   const ForwardFacts& facts) {
  std::string ticket;
  std::vector<std::string_view> pathLines;
  std::vector<FtnAddress> seenBy;
  std::vector<std::string_view> unreadSeenBy;
  forEachTicketLine(receivedText, [&](std::string_view line) {
    const std::string_view keyword = keywordOf(line);
    if (isTicketKeyword(keyword, "PATH")) pathLines.push_back(line);
    if (isTicketKeyword(keyword, "SEENBY")) {
      if (const std::optional<FtnAddress> address = parseFtnAddress(valueOf(line)))
        addAddress(seenBy, *address);
      else
        unreadSeenBy.push_back(line);
    }
    if (isRemadeLine(keyword)) return true;
    // A known keyword without data is dropped, and filled in below.
    const bool size = isTicketKeyword(keyword, "SIZE");
    const bool crc = isTicketKeyword(keyword, "CRC");
    if ((size || crc) && valueOf(line).empty()) return true;
    addLine(ticket, {line});
    return true;
  });
  const MissingFacts missing = missingPlacedFacts(receivedText);
  if (missing.size) {
    ticket += "Size ";
    appendDecimal(ticket, facts.placedSize);
    ticket += "\r\n";
  }
  if (missing.crc) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string crc(8, '0');
    for (int i = 0; i < 8; ++i) crc[7 - i] = kHex[(facts.placedCrc >> (4 * i)) & 15];
    addLine(ticket, {"Crc ", crc});
  }
  addLine(ticket, {"From ", ftnAddressText(facts.ownAddress)});
  addLine(ticket, {"To ", ftnAddressText(facts.link)});
  addLine(ticket, {"Created by ", context.productName, " ", context.version});
  for (std::string_view line : pathLines) addLine(ticket, {line});
  addLine(ticket, {pathLine(facts.ownAddress, facts.unixTime)});
  addAddress(seenBy, facts.ownAddress);
  for (const FtnAddress& link : facts.areaLinks) addAddress(seenBy, link);
  std::sort(seenBy.begin(), seenBy.end());
  for (const FtnAddress& address : seenBy) addLine(ticket, {"Seenby ", ftnAddressText(address)});
  for (std::string_view line : unreadSeenBy) addLine(ticket, {line});
  addLine(ticket, {"Pw ", facts.linkPassword});
  return ticket;
}

}  // namespace qv
