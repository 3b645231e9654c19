// The console texts that frame a run.
#pragma once

#include "core/run_context.h"

namespace qv {

/// Clears the screen and shows "* Quorvane 1.03 * " and the notice.
void showOpeningBanner(const RunContext& context);
/// An empty line, "Thank you for using Quorvane v1.03", the notice, 2 seconds.
void showClosingBanner(const RunContext& context);

}  // namespace qv
