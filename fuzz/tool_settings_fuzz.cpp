// Tool settings records as a project file carries them: the record's first word names the tool,
// whose reader takes the rest, as every built tool's settings reader does when a file opens.

#include <memory>

#include "app/backbone.h"
#include "fuzz_support.h"
#include "tools/tool_base.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Tool ids 4900..4915, as the project file names them.
  std::unique_ptr<CToolBase> tool(CGSBBackbone::NewToolObject(kToolOilPaint + data[0] % 16));
  if (!tool) return 0;
  lmfuzz::Input input(data + 1, size - 1);
  tool->ReadSettings(&input.file, static_cast<int64_t>(size - 1));
  return 0;
}
