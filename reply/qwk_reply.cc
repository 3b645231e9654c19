#include "reply/qwk_reply.h"

namespace qv {

void writeQwkReply(const Settings&) {}

}  // namespace qv
