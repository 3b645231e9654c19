#include "tic/scan_list.h"

namespace qv {

void processScanList(const RunContext&, const std::string&) {}

}  // namespace qv
