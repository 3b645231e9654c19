/*
 * Frames a run on the console with texts built from the run context.
 */
#include "core/banners.h"

#include "core/error_log.h"
#include "platform/primitives.h"

namespace qv {

void showOpeningBanner(const RunContext& context) {
  clearScreen();
  writeConsoleLines(
      {"* " + context.productName + " " + context.version + " * " + context.noticeLine});
}

void showClosingBanner(const RunContext& context) {
  writeConsoleLines({"", "Thank you for using " + context.productName + " v" + context.version,
                     context.noticeLine});
  // Holds the notice on view before control returns to the caller.
  pauseSeconds(2);
}

}  // namespace qv
