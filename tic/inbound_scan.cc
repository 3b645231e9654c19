#include "tic/inbound_scan.h"

namespace qv {

void scanInbound(const RunContext&, const Settings&) {}

}  // namespace qv
