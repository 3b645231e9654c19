/*
 * Returns an empty word list and leaves the context unread.
 */
#include "config/area_table.h"

namespace qv {

std::vector<std::string> splitWords(std::string_view, int, char) { return {}; }

void checkAreaTable(const RunContext&) {}

}  // namespace qv
