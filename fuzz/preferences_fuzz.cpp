// The preferences file as the start-up reads it, applied to a root backdrop without a window over
// the core with its tools: records the reader knows reach the backdrop, the core and the tools'
// settings readers.

#include "app/root_backdrop.h"
#include "app_fuzz_support.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static lmfuzz::Painting* painting = new lmfuzz::Painting();
  CGSBBackdrop backdrop;
  gCCmdTarget::SetCoreTarget(&painting->core);
  lmfuzz::Input input(data, size);
  backdrop.ReadPreferences(&input.file);
  return 0;
}
