// A fixture for one step of a run: the platform started over a temporary
// tree with C:\ current, the run context recorded there and the run's work
// directory made, as the run sequence leaves them before its steps.
#pragma once

#include "core/run_context.h"
#include "core/work_directory.h"
#include "testing/temp_tree.h"

namespace qv::testing {

class RunStepTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    context_ = recordRunContext();
    prepareWorkDirectory(context_);
  }
  RunContext context_;
};

}  // namespace qv::testing
