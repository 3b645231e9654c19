// The settings file QUORVANE.CFG and the values a run works with.
#pragma once

#include <string>

#include "core/run_context.h"

namespace qv {

/// The fifteen settings in key order, as written and then judged.
struct Settings {
  std::string BBSID, UPLOADER, REPLY, SUBJECT, CONF, HEADER, CLOSER, TAGLINE, PACKER, INBOUND,
      QWKDIR, WCDIR, SCANLIST, REPORT, BULL;
};

/// Reads QUORVANE.CFG in the current (start) directory. A missing or empty file
/// is reported and ends the run; a malformed line raises 5.
Settings readSettings(const RunContext& context);

/// Applies the fifteen rules in key order: defaults, cleared reply settings,
/// and the report of the first improper setting, which ends the run.
void validateSettings(const RunContext& context, Settings& settings);

}  // namespace qv
