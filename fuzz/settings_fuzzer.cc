// The settings reader: QUORVANE.CFG of the fuzz bytes in the start directory,
// read and then judged as a run does.
#include "board/settings.h"
#include "fuzz/fuzz_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qv;
  const std::string bytes(fuzzing::bytesOf(data, size));
  fuzzing::startFreshRun({"c/BBS"}, {{"c/BBS/QUORVANE.CFG", bytes}}, "BBS");
  fuzzing::runReader([] {
    const RunContext context = recordRunContext();
    Settings settings = readSettings(context);
    validateSettings(context, settings);
  });
  // Only an empty file is removed; any other stays as the operator wrote it.
  const std::optional<std::string> left = fuzzing::readTreeFile("c/BBS/QUORVANE.CFG");
  if (bytes.empty() ? left.has_value() : left != bytes)
    fuzzing::fail("QUORVANE.CFG was changed by reading it");
  return 0;
}
