// The preset files of the new-canvas dialog and the paper settings: a size preset through its
// file (CLM3SizePreset::Load), a paper preset from a stream (CCanvasInfo::Read; its texture path
// names a file, which is not followed), and a swatch file (ImportSwatchFile). The first input byte
// chooses which.

#include "app/swatches.h"
#include "app_fuzz_support.h"
#include "fuzz_support.h"
#include "imaging/image.h"
#include "paint/canvas/canvas_info.h"
#include "paint/size_preset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lmfuzz::App();
  if (size == 0) return 0;
  const uint8_t kind = data[0] % 3;
  ++data;
  --size;
  if (kind == 0) {
    const std::string& path = lmfuzz::ScratchPath(".lmsize");
    if (!lmfuzz::WriteScratch(path, data, size)) return 0;
    gCFRef ref = lmfuzz::RefTo(path);
    CLM3SizePreset preset;
    CLM3SizePreset::Load(&ref, &preset);
  } else if (kind == 1) {
    lmfuzz::Input input(data, size);
    CCanvasInfo info;
    CCanvasInfo::Read(&input.file, &info);
  } else {
    lmfuzz::Input input(data, size);
    CSwatchList list;
    ImportSwatchFile(&input.file, list);
    DeleteSwatches(list);
  }
  return 0;
}
