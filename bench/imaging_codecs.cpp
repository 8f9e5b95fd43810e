// Encoding and decoding a 4000 x 3000 32-bit picture with every codec, in megapixels per second:
// a project save writes one PNG per layer, so PNG encoding is the figure that matters most.

#include <benchmark/benchmark.h>

#include <cmath>

#include "foundation/files/file_types.h"
#include "foundation/files/mem_file.h"
#include "imaging/codecs/codecs.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"

namespace {

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;

// Gradients, flat shapes, a transparent corner and a half-transparent one, like a painting layer.
CImage& Picture() {
  static CImage* image = [] {
    auto* made = new CImage(kWidth, kHeight);
    CImNav nav(made);
    for (int32_t y = 0; y < kHeight; ++y) {
      CPixel* row = nav.Row(y);
      for (int32_t x = 0; x < kWidth; ++x) {
        uint32_t r = static_cast<uint32_t>(x * 255 / kWidth), g = static_cast<uint32_t>(y * 255 / kHeight);
        uint32_t b = static_cast<uint32_t>(128 + 100 * std::sin(x * 0.01 + y * 0.02)), a = 255;
        if (((x / 300) + (y / 200)) % 3 == 0) r = 200, g = 40, b = 90;
        if (x > 3000 && y > 2000) a = static_cast<uint32_t>(x + y) & 255;
        if (x < 500 && y < 400) a = r = g = b = 0;
        row[x] = a << 24 | r << 16 | g << 8 | b;
      }
    }
    InstallImageCodecs();
    BuildFileTypeRegistry();
    return made;
  }();
  return *image;
}

const char16_t* kTypes[] = {u"BMP", u"JPEG", u"GIF", u"TIFF", u"PNG", u"psd"};

void Report(benchmark::State& state, int64_t bytes) {
  state.counters["MPix/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes"] = static_cast<double>(bytes);
}

void Encode(benchmark::State& state) {
  CImage& image = Picture();
  int64_t bytes = 0;
  for (auto _ : state) {
    gCMemFile file;
    if (SaveImageByTypeName(&file, &image, gCString(kTypes[state.range(0)])) != kResultSuccess) state.SkipWithError("encode failed");
    bytes = file.GetSize();
  }
  Report(state, bytes);
}

void Decode(benchmark::State& state) {
  CImage& image = Picture();
  gCMemFile file;
  if (SaveImageByTypeName(&file, &image, gCString(kTypes[state.range(0)])) != kResultSuccess) state.SkipWithError("encode failed");
  for (auto _ : state) {
    file.Rewind();
    CImage back;
    if (LoadImageFromStream(&file, &back) != kResultSuccess) state.SkipWithError("decode failed");
  }
  Report(state, file.GetSize());
}

// Arguments: 0 BMP, 1 JPEG, 2 GIF, 3 TIFF, 4 PNG, 5 PSD.
BENCHMARK(Encode)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Decode)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
