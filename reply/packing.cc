#include "reply/packing.h"

namespace qv {

void packReply(const Settings&) {}

void moveIntoDirectory(std::string_view, std::string_view) {}

}  // namespace qv
