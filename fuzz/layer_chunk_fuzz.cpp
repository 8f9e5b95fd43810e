// A layer entry alone, faster and deeper than the whole open: the input is a layer chunk's payload
// read into a layer of the smallest canvas (50 x 50), as the project reader reads each entry, and then as the
// property container that follows one.

#include "fuzz_support.h"
#include "paint/layers/layer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lmfuzz::Input input(data, size);
  CLayer layer;
  if (layer.Resize(50, 50) != kResultSuccess) return 0;
  layer.ReadEntry(&input.file, static_cast<int64_t>(size), nullptr);
  input.file.Seek(0);
  layer.SetKind(kLayerKindNew);
  layer.Read(&input.file, static_cast<int64_t>(size), nullptr);
  return 0;
}
