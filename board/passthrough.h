// What makes an area a passthrough area: its files are placed but neither
// announced nor added to the file database.
#pragma once

#include "board/area_table.h"

namespace qv {

/// True when the area's fileArea is exactly "P" or "p"; a number, a longer
/// word beginning with P and an empty word all make an ordinary area.
bool isPassthrough(const AreaEntry& area);

}  // namespace qv
