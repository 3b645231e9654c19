#include "handoff/handoff_batch.h"

namespace qv {

void writeHandoffBatch(const RunContext&, const Settings&) {}

}  // namespace qv
