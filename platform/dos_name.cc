#include "platform/dos_name.h"

#include <array>
#include <string>

#include "platform/text.h"

namespace qv {
namespace {

// The characters DOS takes in a name besides letters and digits; bytes from
// 128 up are allowed as well.
bool isNameCharacter(unsigned char c) {
  if (c < 0x20 || c == 0x7F) return false;
  constexpr std::string_view kRefused = " \"*+,./:;<=>?[\\]|";
  return kRefused.find(static_cast<char>(c)) == std::string_view::npos;
}

bool allNameCharacters(std::string_view part) {
  for (char c : part)
    if (!isNameCharacter(static_cast<unsigned char>(c))) return false;
  return true;
}

// DOS opens a device for these names whatever extension follows them. The
// BBS's programs may run under DOSBox, which adds its expanded-memory driver
// (EMMXXXX0) and its CD-ROM driver (MSCD001): a copy of such a "file" reads
// the device and never ends.
bool isDeviceName(std::string_view base) {
  constexpr std::array<std::string_view, 14> kDevices = {
      "CON",  "PRN",  "AUX",  "NUL",  "COM1",   "COM2",     "COM3",
      "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$", "EMMXXXX0", "MSCD001"};
  const std::string capitals = upperCaseAscii(base);
  for (std::string_view device : kDevices)
    if (capitals == device) return true;
  return false;
}

}  // namespace

bool isPlainDosName(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  if (base.empty() || base.size() > 8 || !allNameCharacters(base) || isDeviceName(base))
    return false;
  if (dot == std::string_view::npos) return true;
  const std::string_view extension = name.substr(dot + 1);
  return !extension.empty() && extension.size() <= 3 && allNameCharacters(extension);
}

}  // namespace qv
