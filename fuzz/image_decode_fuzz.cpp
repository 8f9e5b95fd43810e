// One picture format's decoder through the codec layer's public entry, into a 32-bit and into an
// 8-bit image. Inputs of another format are passed over, so each target stays on its own reader.

#include "fuzz_support.h"
#include "imaging/codecs/codecs.h"
#include "imaging/image.h"
#include "imaging/psd/psd_reader.h"

namespace {

bool IsOurFormat(gCStream* stream) {
#if defined(LM_FUZZ_FORMAT_psd)
  return IsPsdStream(stream) != 0;
#else
  const int32_t codec = DetectImageCodec(stream);
#endif
#if defined(LM_FUZZ_FORMAT_png)
  return codec == kCodecPng;
#elif defined(LM_FUZZ_FORMAT_jpeg)
  return codec == kCodecJpeg;
#elif defined(LM_FUZZ_FORMAT_tiff)
  return codec == kCodecTiff;
#elif defined(LM_FUZZ_FORMAT_gif)
  return codec == kCodecGif;
#elif defined(LM_FUZZ_FORMAT_bmp)
  return codec == kCodecBmp;
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lmfuzz::Input input(data, size);
  if (!IsOurFormat(&input.file)) return -1;
  CImage colour;
  LoadImageFromStream(&input.file, &colour);
  input.file.Seek(0);
  CImage8 grey;
  LoadImageFromStream(&input.file, &grey);
  return 0;
}
