#include "tic/file_check.h"

#include <isa-l/crc.h>

#include <string_view>
#include <vector>

#include "platform/primitives.h"

namespace qv {
namespace {

bool allDigitsOf(std::string_view text, std::string_view digits) {
  return !text.empty() && text.find_first_not_of(digits) == std::string_view::npos;
}

// Leading zeros do not count, so "00AB" and "ab" are one CRC-32.
std::string_view withoutLeadingZeros(std::string_view text) {
  const std::size_t first = text.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

bool isDuplicateName(std::string_view name, std::string_view file) {
  // For "FOO.ZIP" (7 characters) a name of 9 to 11 passes: a dot and 1 to 3 digits more. This also
  // keeps the indexing below in range.
  if (name.size() <= file.size() + 1 || name.size() > file.size() + 4) return false;
  if (upperCaseAscii(name.substr(0, file.size())) != upperCaseAscii(file)) return false;
  return name[file.size()] == '.' && allDigitsOf(name.substr(file.size() + 1), "0123456789");
}

}  // namespace

std::string readExpectation(const TicketReading& reading, FileExpectation& expectation) {
  const Ticket& ticket = reading.ticket;
  expectation = FileExpectation{};
  if (reading.hasSize) {
    // The whole text is checked, since "000" strips to nothing yet means 0. Eighteen digits fit
    // std::int64_t, so stoll does not overflow, and the digit check refuses the sign that stoll
    // would take.
    const std::string_view digits = withoutLeadingZeros(ticket.size);
    if (!allDigitsOf(ticket.size, "0123456789") || digits.size() > 18)
      return "Size line is not a number";
    expectation.hasSize = true;
    expectation.size = digits.empty() ? 0 : std::stoll(std::string(digits));
  }
  if (reading.hasCrc) {
    // A bad Crc is found after the size is stored, so the returned text, not the flags, tells
    // whether the expectation can be used.
    const std::string_view digits = withoutLeadingZeros(ticket.crc);
    if (!allDigitsOf(ticket.crc, "0123456789abcdefABCDEF") || digits.size() > 8)
      return "Crc line is not a CRC-32";
    expectation.hasCrc = true;
    expectation.crc =
        digits.empty() ? 0
                       : static_cast<std::uint32_t>(std::stoul(std::string(digits), nullptr, 16));
  }
  return {};
}

std::uint32_t fileCrc32(const std::string& name) {
  std::uint32_t crc = 0;
  File received = File::openPlain(name);
  received.visitBytes([&crc](std::string_view bytes) {
    // The running value goes back in as the seed, so the pieces give the CRC of the whole; an
    // empty file gives 0.
    crc = crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  });
  received.close();
  return crc;
}

namespace {

constexpr std::string_view kChangedWhileChecked = "File changed while it was checked";

// The CRC-32 of the file `name` as long as it stays the file `found`: false
// when another file is there now or it changed while it was read.
bool crcOfFound(const std::string& name, const FileState& found, std::uint32_t& crc) {
  crc = 0;
  File received = File::openPlain(name);
  if (received.hostState() != found) return false;
  try {
    received.visitBytes([&crc](std::string_view bytes) {
      crc =
          crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    });
  } catch (const DosError&) {
    // Cut short under the reading: the file is not as it was found.
    if (received.hostState() != found) return false;
    throw;
  }
  const bool unchanged = received.hostState() == found;
  received.close();
  return unchanged;
}

}  // namespace

std::string fileMismatch(const std::string& name, const FileState& found,
                         const FileExpectation& expectation) {
  if (expectation.hasSize && found.length < expectation.size)
    return "File is shorter than the ticket says";
  if (expectation.hasSize && found.length > expectation.size)
    return "File is longer than the ticket says";
  if (!expectation.hasCrc) return {};
  std::uint32_t crc = 0;
  try {
    if (!crcOfFound(name, found, crc)) return std::string(kChangedWhileChecked);
  } catch (const DosError& failure) {
    // Gone, or a link or another kind of entry put in its place.
    if (failure.number() == kFileNotFound || failure.number() == kPathFileAccessError)
      return std::string(kChangedWhileChecked);
    throw;
  }
  if (crc != expectation.crc) return "File CRC-32 differs from the ticket";
  return {};
}

std::string findMatchingDuplicate(const std::string& file, const FileExpectation& expectation,
                                  const ClaimedFiles& claimed, FileState& checked) {
  if (!expectation.hasSize && !expectation.hasCrc) return {};
  std::vector<std::string> candidates;
  for (std::string name = findFirstFile(file + ".*"); !name.empty(); name = findNextFile())
    if (isDuplicateName(name, file) && !claimed.find(name)) candidates.push_back(name);
  for (const std::string& name : candidates) {
    // Only a regular file with one link is received, a second copy too.
    if (!plainFileState(name, checked)) continue;
    if (checked.length > 0 && fileMismatch(name, checked, expectation).empty()) return name;
  }
  return {};
}

Arrival findArrival(const std::string& file, const FileExpectation& expectation, bool checking,
                    bool holding, const ClaimedFiles& claimed) {
  Arrival arrival;
  // Looked at, never followed or made: only a regular file with one link
  // is received, and what is placed later must be this very file.
  FileState found;
  const bool plain = plainFileState(file, found);
  const std::int64_t length = plain ? found.length : 0;
  if (plain && length == 0 && !holding) deleteMatching(file);
  const auto claim = length > 0 ? claimed.find(file) : std::nullopt;
  if (claim) {
    arrival.problem = "File was taken by ticket " + std::string(*claim);
  } else if (length > 0) {
    arrival.problem = checking ? fileMismatch(file, found, expectation) : std::string();
    if (arrival.problem.empty()) return Arrival{file, length, found, {}};
  }
  if (!checking) return arrival;
  FileState copy;
  const std::string duplicate = findMatchingDuplicate(file, expectation, claimed, copy);
  if (duplicate.empty()) return arrival;
  return Arrival{duplicate, copy.length, copy, {}};
}

}  // namespace qv
