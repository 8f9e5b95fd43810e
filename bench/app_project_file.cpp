// Saving and opening a project file of five 4000 x 3000 layers, each half covered with strokes of
// varied colour, thickness and wetness, in tmpfs (/dev/shm) so that the disk does not decide.
// Parts: the composed picture's PNG (with libpng's defaults beside it as the anchor of the save,
// and libpng's decode of that PNG as the anchor of the open), the five
// layers' planes, the tool records; the open with and without its closing recomposition, which
// is the compositor's. The composing threads are the program's: a pool sized to the cores.
#include <benchmark/benchmark.h>
#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/backbone.h"
#include "app/project_file.h"
#include "foundation/command_messages.h"
#include "foundation/files/file.h"
#include "foundation/files/file_ref.h"
#include "foundation/files/mem_file.h"
#include "foundation/random.h"
#include "foundation/worker_pool.h"
#include "imaging/codecs/codecs.h"
#include "imaging/image_nav.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_manager.h"
#include "platform/app_base.h"
#include "widgets/backdrop.h"
#include "widgets/widget.h"

namespace {

// Measures saving and opening a painted canvas through the core's messages, and the parts of that
// work one at a time. One Studio, made on first use, holds the core, the backdrop, the worker pool
// and a temporary folder, and all the benchmarks here share it. Its constructor paints the layers
// with PaintHalf and then asks for a redraw, so the composed picture is ready before a benchmark
// encodes it. The libpng functions encode and decode that picture in memory, which gives figures
// to set beside the program's own.
constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;
constexpr int32_t kLayers = 5;

// The shifted coordinates choose the tile, counted row by row, and the masked ones the cell inside
// it. The result is null when the map gives no tile. Coordinates are not checked here, so the
// caller clips them first, as PaintHalf does.
CPaintCell* CellAt(CPaintCellMap* map, int32_t x, int32_t y) {
  const int64_t index = static_cast<int64_t>(y >> kCellTileShift) * map->GetTilesAcross() + (x >> kCellTileShift);
  CPaintCellMap::CPaintCellTile* tile = map->GetTile(index, 0);
  return tile ? tile->GetCells() + (y & kCellTileMask) * kCellTileSide + (x & kCellTileMask) : nullptr;
}

// Strokes of round dabs along straight paths until half the layer is covered: each stroke has its
// own colour drifting along it, a thickness highest at its middle line and a wetness of its own.
void PaintHalf(CLayer* layer, uint32_t seed) {
  CRandom random;
  random.Seed(static_cast<uint16_t>(seed), static_cast<uint16_t>(seed * 7 + 1));
  std::vector<uint8_t> covered(static_cast<size_t>(kWidth) * kHeight, 0);
  int64_t count = 0;
  CPaintCellMap* map = layer->GetCellMap();
  // The goal is 6,000,000 of the 12,000,000 pixels, each counted once however many dabs cover it.
  // It is tested between strokes, so the last stroke runs to its end and can pass the half.
  while (count < int64_t{kWidth} * kHeight / 2) {
    const float x0 = random.NextFloat() * kWidth;
    const float y0 = random.NextFloat() * kHeight;
    const float angle = random.NextFloat() * 6.2831853f;
    const float length = 200.0f + random.NextFloat() * 1300.0f;
    const float radius = 8.0f + random.NextFloat() * 52.0f;
    const uint32_t base = static_cast<uint32_t>(random.Next()) << 8 | (random.Next() & 0xFF);
    const auto wetness = static_cast<uint16_t>(random.Next());
    const auto value = static_cast<uint8_t>(random.Next());
    for (float t = 0.0f; t < length; t += radius * 0.5f) {
      const float cx = x0 + std::cos(angle) * t;
      const float cy = y0 + std::sin(angle) * t;
      const auto drift = static_cast<uint32_t>(t / 8.0f);
      for (int32_t y = std::max(0, static_cast<int32_t>(cy - radius)); y < std::min(kHeight, static_cast<int32_t>(cy + radius)); ++y) {
        const float dy = static_cast<float>(y) - cy;
        // Truncating the first row can put it just outside the circle, where the difference turns
        // negative: cy 18.7 with radius 8 starts at row 10, and 64 - 75.69 is below zero. The
        // floor of zero keeps the root valid and leaves that row empty.
        const float half = std::sqrt(std::max(0.0f, radius * radius - dy * dy));
        for (int32_t x = std::max(0, static_cast<int32_t>(cx - half)); x < std::min(kWidth, static_cast<int32_t>(cx + half)); ++x) {
          CPaintCell* cell = CellAt(map, x, y);
          if (!cell) continue;
          const float dx = static_cast<float>(x) - cx;
          const float r = std::sqrt(dx * dx + dy * dy) / radius;
          // The drift rises by one for each 8 pixels along the stroke and adds 1, 2 and 3 to the
          // three colour bytes from the top: at t = 16 it adds 0x020406. The low bits of x vary
          // neighbouring pixels, and the mask stops a carry from reaching the opaque alpha.
          cell->colour = 0xFF000000u | ((base + drift * 0x010203u + static_cast<uint32_t>(x & 3)) & 0xFFFFFF);
          cell->thickness = static_cast<uint16_t>(std::max(cell->thickness, static_cast<uint16_t>((1.0f - r) * 9000.0f)));
          cell->wetness = wetness;
          cell->attr1 = static_cast<uint8_t>(255.0f * (1.0f - r * r));
          cell->attr2 = value;
          uint8_t& seen = covered[static_cast<size_t>(y) * kWidth + x];
          count += seen ? 0 : 1;
          seen = 1;
        }
      }
    }
  }
}

struct WriteTarget {
  gCMemFile* out;
  static void Write(png_structp png, png_bytep data, size_t count) {
    static_cast<WriteTarget*>(png_get_io_ptr(png))->out->WriteData(data, static_cast<int64_t>(count));
  }
  // Empty but needed: given a null flush function, libpng puts in its own, which treats the io
  // pointer as a C FILE.
  static void Flush(png_structp) {}
};

// The picture as a PNG through libpng with its own defaults: the anchor.
size_t EncodeWithLibpngDefaults(CImage* picture, gCMemFile* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  WriteTarget target{out};
  // No error handler is given, so libpng reports a failure by jumping back here; the structures
  // are freed and the caller gets 0.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_set_write_fn(png, &target, WriteTarget::Write, WriteTarget::Flush);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  // Set before the first row, this makes libpng swap red and blue as it takes each row, so the
  // image's rows go in as they lie in memory.
  png_set_bgr(png);
  CImNav nav(picture);
  for (int32_t y = 0; y < kHeight; ++y) png_write_row(png, nav.RowBytes(y));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return static_cast<size_t>(out->GetSize());
}

// A cursor over encoded bytes it does not own. The position never passes the size, so the
// subtraction in Read cannot wrap below zero.
struct ReadSource {
  const uint8_t* data;
  size_t size;
  size_t at;
  static void Read(png_structp png, png_bytep out, size_t count) {
    auto* source = static_cast<ReadSource*>(png_get_io_ptr(png));
    // png_error does not return: it jumps to the setjmp in DecodeWithLibpng, so the copy below is
    // not reached.
    if (count > source->size - source->at) png_error(png, "past the end");
    std::memcpy(out, source->data + source->at, count);
    source->at += count;
  }
};

// Decodes a PNG through libpng into `pixels` (4 bytes a pixel); its row count, 0 on an error.
int32_t DecodeWithLibpng(const uint8_t* data, size_t size, std::vector<uint8_t>* pixels) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  ReadSource source{data, size, 0};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return 0;
  }
  png_set_read_fn(png, &source, ReadSource::Read);
  png_read_info(png, info);
  const auto width = static_cast<size_t>(png_get_image_width(png, info));
  const auto height = static_cast<int32_t>(png_get_image_height(png, info));
  // Rows are laid out for 8-bit RGBA, the form EncodeWithLibpngDefaults writes, since no
  // conversion is asked of libpng. For the bench picture that is 16,000 bytes a row and 48,000,000
  // in all.
  pixels->resize(width * 4 * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) png_read_row(png, pixels->data() + width * 4 * static_cast<size_t>(y), nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return height;
}

// The application with its texts, a backdrop with the canvas widget, and the core holding the
// painting; made once for every benchmark.
struct Studio {
  Studio() {
    SetSharedWorkerPool(&workers);
    InstallImageCodecs();
    app.Init();
    backdrop.SetSize(800, 600, 0);
    auto* widget = new CWidget();
    widget->SetId(CCanvas::kCanvasWidgetId);
    backdrop.AddChild(widget, 0);
    widget->SetSize(800, 600, 0);
    gCCmdTarget::SetBackdropTarget(&backdrop);
    gCCmdTarget::SetCoreTarget(&core);
    core.HandleMessage(MsgCoreStart, nullptr, 0, 1);
    CProjectInfo info(kWidth, kHeight, gCString(u"Bench"), gCString(), nullptr);
    core.HandleMessage(MsgNewCanvas, nullptr, PointerToMessageData(&info), 1);
    CLayerManager& layers = core.GetCanvas()->GetLayerManager();
    // Starts at 1 because the new canvas already has its first layer; the next loop then paints
    // all five, with seeds 17, 48, 79, 110 and 141.
    for (int32_t i = 1; i < kLayers; ++i) layers.InsertNewLayer(i);
    for (int32_t i = 0; i < kLayers; ++i) PaintHalf(dynamic_cast<CLayer*>(layers.GetLayer(i)), 17 + 31 * static_cast<uint32_t>(i));
    // PaintHalf writes straight into the cells, so the composed picture is brought up to date
    // here, before it is encoded or saved.
    core.HandleMessage(MsgRedrawCanvas, nullptr, 1, 1);
    char pattern[] = "/dev/shm/lm-project-bench-XXXXXX";
    folder = mkdtemp(pattern) ? std::string(pattern) + "/" : "/tmp/";
    path = gCString(u"");
    path.SetAscii((folder + "bench.ptg").c_str());
  }
  // The file goes before the folder, as rmdir takes only an empty one. The global pointers are
  // cleared in this body, while the members they point at still exist.
  ~Studio() {
    unlink((folder + "bench.ptg").c_str());
    rmdir(folder.c_str());
    gCCmdTarget::SetCoreTarget(nullptr);
    gCCmdTarget::SetBackdropTarget(nullptr);
    SetSharedWorkerPool(nullptr);
  }
  gResult Save() {
    CProjectInfo info;
    info.name = gCString(u"Bench");
    info.file_ref = gCFRef(path);
    return core.HandleMessage(MsgSaveProject, nullptr, PointerToMessageData(&info), 1);
  }
  gResult Open() {
    CProjectInfo info;
    info.name = gCString(u"Bench");
    info.file_ref = gCFRef(path);
    return core.HandleMessage(MsgOpenProject, nullptr, PointerToMessageData(&info), 1);
  }
  // Declared first and so destroyed last, after the core and the backdrop.
  CWorkerPool workers{CWorkerPool::WorkersForCores()};
  CAppBase app;
  CBackdrop backdrop;
  CGSBBackbone core;
  std::string folder;
  gCString path;
};

// The first call builds the studio, and the benchmarks call this ahead of their timed loops, so
// painting the layers is not in the figures.
Studio& GetStudio() {
  static Studio studio;
  return studio;
}

void BM_SaveProject(benchmark::State& state) {
  Studio& studio = GetStudio();
  for (auto _ : state) {
    const gResult saved = studio.Save();
    if (saved != kResultSuccess) state.SkipWithError(("save failed: " + std::to_string(saved)).c_str());
  }
  gCFile file;
  gCFRef ref(studio.path);
  file.Open(&ref, gCFile::kAccessRead);
  state.counters["file_MB"] = static_cast<double>(file.GetLength()) / 1e6;
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveComposite_Level1Up(benchmark::State& state) {
  Studio& studio = GetStudio();
  gCMemFile out;
  for (auto _ : state) {
    // Each pass starts from an emptied buffer, so the size reported after the loop is that of one
    // picture.
    out.Reset();
    WritePngAtLevel(&out, studio.core.GetCanvas()->GetPicture(), kProjectPngLevel);
  }
  state.counters["png_MB"] = static_cast<double>(out.GetSize()) / 1e6;
}
BENCHMARK(BM_SaveComposite_Level1Up)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveComposite_LibpngDefaultsAnchor(benchmark::State& state) {
  Studio& studio = GetStudio();
  gCMemFile out;
  for (auto _ : state) {
    out.Reset();
    EncodeWithLibpngDefaults(studio.core.GetCanvas()->GetPicture(), &out);
  }
  state.counters["png_MB"] = static_cast<double>(out.GetSize()) / 1e6;
}
BENCHMARK(BM_SaveComposite_LibpngDefaultsAnchor)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_OpenComposite_LibpngDecodeAnchor(benchmark::State& state) {
  Studio& studio = GetStudio();
  gCMemFile encoded;
  EncodeWithLibpngDefaults(studio.core.GetCanvas()->GetPicture(), &encoded);
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    if (DecodeWithLibpng(encoded.GetData(), static_cast<size_t>(encoded.GetSize()), &pixels) != kHeight)
      state.SkipWithError("libpng could not decode the composite");
  }
}
BENCHMARK(BM_OpenComposite_LibpngDecodeAnchor)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SavePlanes(benchmark::State& state) {
  Studio& studio = GetStudio();
  const std::string name = studio.folder + "planes.bin";
  gCString text;
  text.SetAscii(name.c_str());
  gCFRef ref(text);
  CLayerManager& layers = studio.core.GetCanvas()->GetLayerManager();
  for (auto _ : state) {
    gCFile file;
    // Opening and closing are inside the loop, so their cost is part of the figure.
    file.Open(&ref, gCFile::kAccessWrite);
    for (int32_t i = 0; i < layers.GetCount(); ++i) layers.GetLayer(i)->Write(&file, 0, nullptr);
    file.Close();
  }
  // Studio's destructor removes only the project file, so this one must go here or its rmdir would
  // find the folder not empty.
  unlink(name.c_str());
}
BENCHMARK(BM_SavePlanes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveToolRecords(benchmark::State& state) {
  Studio& studio = GetStudio();
  gCMemFile out;
  for (auto _ : state) {
    out.Reset();
    for (int32_t i = 0; i < studio.core.GetTools().GetCount(); ++i) studio.core.GetTools()[i]->WriteSettings(&out);
  }
}
BENCHMARK(BM_SaveToolRecords)->Unit(benchmark::kMicrosecond);

void BM_OpenProject(benchmark::State& state) {
  Studio& studio = GetStudio();
  // Makes the file to be read, untimed, so this benchmark does not rely on BM_SaveProject having
  // run.
  if (studio.Save() != kResultSuccess) state.SkipWithError("save failed");
  for (auto _ : state) {
    if (studio.Open() != kResultSuccess) state.SkipWithError("open failed");
  }
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond)->Iterations(3);

// The open's closing redraw on its own: what the open costs beyond reading is this.
void BM_OpenClosingRecomposition(benchmark::State& state) {
  Studio& studio = GetStudio();
  for (auto _ : state) studio.core.HandleMessage(MsgRedrawCanvas, nullptr, 1, 1);
}
BENCHMARK(BM_OpenClosingRecomposition)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
