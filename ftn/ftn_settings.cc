/*
 * Judges the three setting texts in a fixed order and returns the key of the first improper one.
 * Results gather in a local copy that reaches the caller only when all are proper, so after a
 * refusal `judged` is unchanged.
 */
#include "ftn/ftn_settings.h"

#include "platform/dos_name.h"
#include "platform/text.h"

namespace qv {
namespace {

// "X:\NAME\NAME" with plain 8.3 names, in capitals; empty when not so.
std::string fullDosDirectory(std::string_view text) {
  // "C:\" keeps its backslash and then fails the length test, so a bare root is refused.
  if (text.size() > 3 && text.ends_with('\\')) text.remove_suffix(1);
  const bool letter =
      !text.empty() && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
  if (text.size() < 4 || !letter || text.substr(1, 2) != ":\\") return {};
  std::string_view names = text.substr(3);
  while (!names.empty()) {
    const std::size_t slash = names.find('\\');
    if (!isPlainDosName(names.substr(0, slash))) return {};
    names = slash == std::string_view::npos ? std::string_view() : names.substr(slash + 1);
    // "C:\FTN\\" still ends in a backslash after one is dropped; without this test the loop would
    // end and accept it.
    if (slash != std::string_view::npos && names.empty()) return {};
  }
  return upperCaseAscii(text);
}

}  // namespace

std::string improperFtnSetting(std::string_view address, std::string_view outbound,
                               std::string_view ticout, bool linkTablePresent,
                               FtnSettings& judged) {
  FtnSettings settings;
  address = trimBlanksAndTabs(address);
  if (!address.empty()) settings.address = parseFtnAddress(address);
  // An empty address is improper only with a link table; one that is given must parse either way.
  if (address.empty() ? linkTablePresent : !settings.address) return "ADDRESS";

  outbound = trimBlanksAndTabs(outbound);
  if (!outbound.empty()) {
    settings.outbound = fullDosDirectory(outbound);
    // For a refused, empty path rfind gives npos, and adding 1 wraps to 0, so substr stays in
    // range.
    const std::string_view last =
        std::string_view(settings.outbound).substr(settings.outbound.rfind('\\') + 1);
    if (settings.outbound.empty() || last.find('.') != std::string_view::npos) return "OUTBOUND";
  } else if (linkTablePresent) {
    return "OUTBOUND";
  }

  ticout = trimBlanksAndTabs(ticout);
  if (!ticout.empty()) {
    settings.ticout = fullDosDirectory(ticout);
    if (settings.ticout.empty()) return "TICOUT";
  } else if (!settings.outbound.empty()) {
    settings.ticout = settings.outbound + "\\TICS";
  }
  judged = settings;
  return {};
}

}  // namespace qv
