/*
 * Compares the whole fileArea word, as AreaEntry's own isPassthrough does.
 */
#include "board/passthrough.h"

namespace qv {

bool isPassthrough(const AreaEntry& area) {
  return area.fileArea == "P" || area.fileArea == "p";
}

}  // namespace qv
