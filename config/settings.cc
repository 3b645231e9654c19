/*
 * Returns a value-initialised Settings and leaves a passed record unchanged.
 */
#include "config/settings.h"

namespace qv {

Settings readSettings(const RunContext&) { return {}; }

void validateSettings(const RunContext&, Settings&) {}

}  // namespace qv
