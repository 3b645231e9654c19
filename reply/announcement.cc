#include "reply/announcement.h"

namespace qv {

void composeAnnouncement(const RunContext&, const Settings&) {}

}  // namespace qv
