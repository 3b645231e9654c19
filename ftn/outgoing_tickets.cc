#include "ftn/outgoing_tickets.h"

namespace qv {
namespace {

constexpr std::uint64_t kNameCount = 2821109907456ULL;  // 36 to the 8th

std::string ticketName(std::uint64_t number) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string name(8, '0');
  for (int i = 7; i >= 0; --i, number /= 36) name[i] = kDigits[number % 36];
  return name + ".TIC";
}

}  // namespace

// Thousandths of a second keep the names of successive runs apart as long
// as no run makes more than a thousand tickets a second of its own.
OutgoingTickets::OutgoingTickets(std::int64_t unixTime)
    : next_(static_cast<std::uint64_t>(unixTime < 0 ? 0 : unixTime) * 1000 % kNameCount) {}

std::string OutgoingTickets::create(const ForeignDirectory& ticout, std::string_view bytes) {
  for (;;) {
    const std::string name = ticketName(next_);
    next_ = (next_ + 1) % kNameCount;
    if (createForeignFile(ticout, name, bytes, 0600)) return name;
  }
}

std::string OutgoingTickets::nextFreeName(std::set<std::string>& taken) {
  for (;;) {
    std::string name = ticketName(next_);
    next_ = (next_ + 1) % kNameCount;
    if (taken.insert(name).second) return name;
  }
}

}  // namespace qv
