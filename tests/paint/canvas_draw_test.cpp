/*
 * Draws a canvas widget into 800 by 600 images and compares the pixels with a result reached
 * another way: direct reads of the picture, slow per-pixel references, a redraw with nothing kept,
 * or a run without a worker pool. A test makes a picture, fills it from a seeded generator, sets
 * zoom, turn, flips and tracing through messages, then draws. Screen positions are offset by the
 * canvas's view rectangle, which has to be read after the zoom or turn that changes it.
 * Comparisons are exact, so the references repeat the drawing's fixed-point truncations.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "canvas_test_support.h"
#include "foundation/worker_pool.h"

namespace {

using canvastest::CanvasTest;

// The pointer is used after the unlock, so it holds only while the image keeps its buffer; fetch
// it again after making a new picture. Index rows by GetPixelStride(), counted in pixels, and not
// by the width.
uint32_t* Pixels(CImage* image) {
  uint8_t* first = nullptr;
  image->LockAll(&first);
  image->UnlockAll();
  return reinterpret_cast<uint32_t*>(first);
}

uint32_t Channel(uint32_t c, int32_t shift) { return (c >> shift) & 0xFF; }

class CanvasDrawTest : public CanvasTest {
 protected:
  // A picture of random opaque colours (or, smooth, of slowly changing ones).
  void FillPicture(uint32_t seed, bool with_alpha = false) {
    std::mt19937 rng(seed);
    CImage* picture = canvas.GetPicture();
    uint32_t* p = Pixels(picture);
    for (int32_t y = 0; y < picture->GetHeight(); ++y) {
      for (int32_t x = 0; x < picture->GetWidth(); ++x) {
        uint32_t c = rng() | 0xFF000000;
        // Clearing the top bit turns alpha 255 into 127 for about a quarter of the pixels. The
        // second rng() call runs only with with_alpha set, so the same seed gives different
        // colours with and without it.
        if (with_alpha && (rng() % 4) == 0) c &= 0x7FFFFFFF;
        p[y * picture->GetPixelStride() + x] = c;
      }
    }
  }
  uint32_t Picture(int32_t x, int32_t y) {
    CImage* picture = canvas.GetPicture();
    return Pixels(picture)[y * picture->GetPixelStride() + x];
  }
  // Draws the whole widget into a fresh target.
  std::vector<uint32_t> Draw() {
    CImage target(800, 600);
    const CRect all(0, 0, 800, 600);
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns a vector. The copy below drops any row padding, so callers index the result as
    // y * 800 + x.
    EXPECT_EQ(CCanvas::DrawWidget(&canvas, widget, &all, &target, 255), kResultSuccess);
    const uint32_t* p = Pixels(&target);
    std::vector<uint32_t> pixels(800 * 600);
    for (int32_t y = 0; y < 600; ++y) {
      for (int32_t x = 0; x < 800; ++x) pixels[y * 800 + x] = p[y * target.GetPixelStride() + x];
    }
    return pixels;
  }
};

TEST_F(CanvasDrawTest, NothingIsDrawnWithoutAPicture) {
  CImage target(800, 600);
  const CRect all(0, 0, 800, 600);
  // A marker colour in the corner shows that success is answered without touching the target.
  Pixels(&target)[0] = 0x12345678;
  EXPECT_EQ(CCanvas::DrawWidget(&canvas, widget, &all, &target, 255), kResultSuccess);
  EXPECT_EQ(Pixels(&target)[0], 0x12345678u);
}

TEST_F(CanvasDrawTest, AtZoomOneTheScreenShowsThePicture) {
  ASSERT_EQ(NewCanvas(40, 30), kResultSuccess);
  FillPicture(1);
  const CRect v = canvas.GetViewRect();
  // Bit 0 of flips mirrors horizontally and bit 1 vertically, so 0 to 3 cover the four
  // combinations. With bit 0 set, screen column 0 must show picture column 39.
  for (int32_t flips = 0; flips < 4; ++flips) {
    ASSERT_EQ(Set<int32_t>(MsgFlipHorizontal, flips & 1), kResultSuccess);
    ASSERT_EQ(Set<int32_t>(MsgFlipVertical, flips >> 1), kResultSuccess);
    const std::vector<uint32_t> screen = Draw();
    for (int32_t y = 0; y < 30; ++y) {
      for (int32_t x = 0; x < 40; ++x) {
        const int32_t sx = (flips & 1) ? 39 - x : x;
        const int32_t sy = (flips >> 1) ? 29 - y : y;
        ASSERT_EQ(screen[(v.top + y) * 800 + v.left + x], Picture(sx, sy)) << flips << " " << x << "," << y;
      }
    }
  }
}

TEST_F(CanvasDrawTest, AtZoomHalfEveryPixelAveragesATwoByTwoBlock) {
  ASSERT_EQ(NewCanvas(40, 30), kResultSuccess);
  FillPicture(2);
  ASSERT_EQ(Set<float>(MsgCanvasZoom, 0.5f), kResultSuccess);
  const CRect v = canvas.GetViewRect();
  ASSERT_EQ(v.Width(), 20);
  for (int32_t flips = 0; flips < 4; ++flips) {
    ASSERT_EQ(Set<int32_t>(MsgFlipHorizontal, flips & 1), kResultSuccess);
    ASSERT_EQ(Set<int32_t>(MsgFlipVertical, flips >> 1), kResultSuccess);
    const std::vector<uint32_t> screen = Draw();
    for (int32_t y = 0; y < 15; ++y) {
      for (int32_t x = 0; x < 20; ++x) {
        // The block's first cell, counted from the mirrored side.
        const int32_t sx = (flips & 1) ? 38 - 2 * x : 2 * x;
        // Mirrored, screen row 0 averages picture rows 28 and 29, and row 14 averages rows 0 and
        // 1. The smaller row is named in both cases because the sum below adds one to it.
        const int32_t sy = (flips >> 1) ? 28 - 2 * y : 2 * y;
        uint32_t expected = 0xFF000000;
        for (int32_t shift : {0, 8, 16}) {
          const uint32_t sum = Channel(Picture(sx, sy), shift) + Channel(Picture(sx + 1, sy), shift) +
                               Channel(Picture(sx, sy + 1), shift) + Channel(Picture(sx + 1, sy + 1), shift);
          // The average truncates: 255 + 255 + 255 + 0 = 765 gives 191.
          expected |= (sum / 4) << shift;
        }
        ASSERT_EQ(screen[(v.top + y) * 800 + v.left + x], expected) << flips << " " << x << "," << y;
      }
    }
  }
}

TEST_F(CanvasDrawTest, TheShadowDarkensOnlyNearThePicture) {
  root.SetBackgroundColour(0xFFC0C0C0, 0);
  ASSERT_EQ(NewCanvas(100, 100), kResultSuccess);
  const CRect v = canvas.GetViewRect();
  const std::vector<uint32_t> screen = Draw();
  const uint32_t near = screen[(v.top + 50) * 800 + v.right + 1];
  EXPECT_LT(Channel(near, 0), 0xC0u);
  // The shadow takes at most 0x60 / 256 of the background: 192 * 96 / 256 = 72, so the channel may
  // fall to 120, and one more is allowed for rounding.
  EXPECT_GE(Channel(near, 0), 0xC0u - (0xC0u * 0x60u) / 256u - 1);
  EXPECT_EQ(near >> 24, 0xFFu);
  EXPECT_EQ(screen[10 * 800 + 10], 0xFFC0C0C0u);
  EXPECT_EQ(screen[(v.top + 50) * 800 + v.right + 20], 0xFFC0C0C0u);
}

TEST_F(CanvasDrawTest, AnOpaqueTracingImageStillLetsThePictureThrough) {
  ASSERT_EQ(NewCanvas(16, 16), kResultSuccess);
  FillPicture(3);
  CImage* tracing = new CImage(16, 16);
  uint32_t* t = Pixels(tracing);
  for (int32_t i = 0; i < 16 * tracing->GetPixelStride(); ++i) t[i] = 0xFF000000;
  ASSERT_EQ(canvas.SetTracingImage(tracing), kResultSuccess);
  ASSERT_EQ(canvas.HandleMessage(MsgTracingVisible, nullptr, 1, 1), kResultSuccess);
  ASSERT_EQ(Set<float>(MsgTracingValue1, 1.0f), kResultSuccess);
  ASSERT_EQ(Set<int32_t>(MsgTracingMode, 0), kResultSuccess);
  const CRect v = canvas.GetViewRect();
  const std::vector<uint32_t> screen = Draw();
  // Black at 121 / 256 over white; M = 220.
  const uint32_t sheet = (255u * 135u) >> 8;
  for (int32_t x = 0; x < 8; ++x) {
    const uint32_t p = Picture(x, 4);
    const uint32_t s = screen[(v.top + 4) * 800 + v.left + x];
    for (int32_t shift : {0, 8, 16}) {
      // The sheet is 255 * 135 >> 8 = 134, and the picture keeps 36 parts of 256 under it. A
      // picture channel of 255 gives (255 * 36 + 134 * 220) >> 8 = 151, and one of 0 gives 115, so
      // the picture stays visible.
      EXPECT_EQ(Channel(s, shift), (Channel(p, shift) * 36 + sheet * 220) >> 8) << x;
    }
  }
}

// The Part's steps for the unturned smooth view, one channel at a time.
uint32_t ReferenceBilinear(const CImage* picture, const uint32_t* pixels, float zoom, int32_t j, int32_t i) {
  const int32_t w = picture->GetWidth();
  const int32_t h = picture->GetHeight();
  const int64_t step = std::llround(65536.0 / zoom);
  // Splits a 16.16 position into a cell and a fraction, then shapes the fraction by 3f^2 - 2f^3
  // into a weight of 0 to 255; a fraction of one half gives 128. From the last cell on, it steps
  // back one cell and uses the largest fraction, so that index + 1 stays inside. With size 60 at
  // zoom 2, k = 118 lands on cell 59 and becomes cell 58 with weight 255. The size must be at
  // least 2.
  auto axis = [&](int64_t k, int32_t size, int64_t* index, uint32_t* weight) {
    const int64_t p = k * step;
    int64_t n = p >> 16;
    uint64_t f = static_cast<uint64_t>(p & 0xFFFF);
    if (n >= size - 1) {
      n = size - 2;
      f = 0xFFFF;
    }
    *index = n;
    *weight = static_cast<uint32_t>((((f * f) >> 16) * (0x18000 - f) * 2) >> 24);
  };
  int64_t x0, y0;
  uint32_t fx, fy;
  axis(j, w, &x0, &fx);
  axis(i, h, &y0, &fy);
  const int32_t stride = picture->GetPixelStride();
  uint32_t out = 0;
  for (int32_t shift = 0; shift < 32; shift += 8) {
    auto c = [&](int64_t x, int64_t y) { return (pixels[y * stride + x] >> shift) & 0xFF; };
    // Each row is mixed and truncated to 8 bits before the vertical mix. Joining both into one
    // product with a single shift would round differently and break the exact comparison.
    const uint32_t top = (c(x0, y0) * (256 - fx) + c(x0 + 1, y0) * fx) >> 8;
    const uint32_t bottom = (c(x0, y0 + 1) * (256 - fx) + c(x0 + 1, y0 + 1) * fx) >> 8;
    out |= ((top * (256 - fy) + bottom * fy) >> 8) << shift;
  }
  return out;
}

TEST_F(CanvasDrawTest, ZoomTwoMatchesTheSlowReference) {
  ASSERT_EQ(NewCanvas(60, 50), kResultSuccess);
  FillPicture(4);
  ASSERT_EQ(Set<float>(MsgCanvasZoom, 2.0f), kResultSuccess);
  const CRect v = canvas.GetViewRect();
  const std::vector<uint32_t> screen = Draw();
  const uint32_t* pixels = Pixels(canvas.GetPicture());
  for (int32_t i = 0; i < v.Height(); ++i) {
    for (int32_t j = 0; j < v.Width(); ++j) {
      ASSERT_EQ(screen[(v.top + i) * 800 + v.left + j], ReferenceBilinear(canvas.GetPicture(), pixels, 2.0f, j, i)) << j << "," << i;
    }
  }
}

// Zoom 2 mirrored either way and redrawn in odd pieces: each target position walks its axis from
// the far side when mirrored (p = size - 1 - k / 2 in 16.16), clamped at the ends as the view does.
TEST_F(CanvasDrawTest, ZoomTwoMirroredAndInPiecesMatchesThePerPixelWalk) {
  ASSERT_EQ(NewCanvas(61, 47), kResultSuccess);
  FillPicture(8, true);
  ASSERT_EQ(Set<float>(MsgCanvasZoom, 2.0f), kResultSuccess);
  const uint32_t* pixels = Pixels(canvas.GetPicture());
  const int32_t stride = canvas.GetPicture()->GetPixelStride();
  // Works out each position on its own, at half a cell per screen pixel. For size 61 mirrored, k =
  // 0 gives p = 60 cells, clamped to cell 59 with the largest fraction, while k = 121 gives minus
  // half a cell, clamped to cell 0 with fraction 0. The negative case must be caught before n is
  // used, since p >> 16 would be -1.
  auto axis = [](int64_t k, int32_t size, bool flip, int64_t* index, uint32_t* weight) {
    int64_t p = k * 32768;
    if (flip) p = int64_t{size} * 65536 - p - 65536;
    int64_t n = p >> 16;
    uint64_t f = static_cast<uint64_t>(p & 0xFFFF);
    if (p < 0) {
      n = 0;
      f = 0;
    } else if (n >= size - 1) {
      n = size - 2;
      f = 0xFFFF;
    }
    *index = n;
    *weight = static_cast<uint32_t>((((f * f) >> 16) * (0x18000 - f) * 2) >> 24);
  };
  for (int32_t flips = 0; flips < 4; ++flips) {
    ASSERT_EQ(Set<int32_t>(MsgFlipHorizontal, flips & 1), kResultSuccess);
    ASSERT_EQ(Set<int32_t>(MsgFlipVertical, flips >> 1), kResultSuccess);
    const CRect v = canvas.GetViewRect();
    CImage target(800, 600);
    // Pieces with odd and even left edges, one of them cutting through the view's edges.
    for (const CRect& piece : {CRect(v.left - 3, v.top - 2, v.left + 37, v.top + 31), CRect(v.left + 37, v.top, v.right + 5, v.top + 31),
                               CRect(v.left - 3, v.top + 31, v.left + 60, v.bottom + 4), CRect(v.left + 60, v.top + 31, v.right + 5, v.bottom + 4)}) {
      // The four pieces meet without gaps at row 31, with the upper pair split at column 37 and
      // the lower pair at column 60. A piece that started its walk from its own left edge instead
      // of the view's would differ from the per-pixel result.
      ASSERT_EQ(canvas.DrawView(piece, &target), kResultSuccess);
    }
    const uint32_t* screen = Pixels(&target);
    for (int32_t i = 0; i < v.Height(); ++i) {
      for (int32_t j = 0; j < v.Width(); ++j) {
        int64_t x0, y0;
        uint32_t fx, fy;
        axis(j, 61, flips & 1, &x0, &fx);
        axis(i, 47, flips >> 1, &y0, &fy);
        uint32_t expected = 0;
        for (int32_t shift = 0; shift < 32; shift += 8) {
          auto c = [&](int64_t x, int64_t y) { return (pixels[y * stride + x] >> shift) & 0xFF; };
          const uint32_t top = (c(x0, y0) * (256 - fx) + c(x0 + 1, y0) * fx) >> 8;
          const uint32_t bottom = (c(x0, y0 + 1) * (256 - fx) + c(x0 + 1, y0 + 1) * fx) >> 8;
          expected |= ((top * (256 - fy) + bottom * fy) >> 8) << shift;
        }
        ASSERT_EQ(screen[(v.top + i) * target.GetPixelStride() + v.left + j], expected) << flips << " at " << j << "," << i;
      }
    }
  }
}

// The tracing sheet is kept between frames: after each change that moves it (layout, scale,
// offset, zoom, flips, pans, turns, the image, the picture's size) the frame equals one drawn
// with nothing kept, and a sheet that cannot be allocated leaves the same frame.
TEST_F(CanvasDrawTest, TheKeptTracingSheetFollowsEveryChange) {
  ASSERT_EQ(NewCanvas(120, 90), kResultSuccess);
  FillPicture(9);
  auto random_image = [](uint32_t seed, int32_t w, int32_t h) {
    std::mt19937 rng(seed);
    CImage* image = new CImage(w, h);
    uint32_t* t = Pixels(image);
    for (int32_t i = 0; i < h * image->GetPixelStride(); ++i) t[i] = rng() | (rng() % 3 == 0 ? 0u : 0xFF000000u);
    return image;
  };
  ASSERT_EQ(canvas.SetTracingImage(random_image(1, 37, 23)), kResultSuccess);
  ASSERT_EQ(canvas.HandleMessage(MsgTracingVisible, nullptr, 1, 1), kResultSuccess);
  ASSERT_EQ(Set<int32_t>(MsgTracingMode, 3), kResultSuccess);
  // Setting the image it holds makes the canvas forget its kept sheet.
  auto from_scratch = [&] {
    EXPECT_EQ(canvas.SetTracingImage(canvas.GetTracingImage()), kResultSuccess);
    return Draw();
  };
  // One step of a running sequence: apply changes the canvas and leaves it changed for the steps
  // after it. Their order therefore matters. Zoom 8 makes the 120 by 90 picture 960 by 720, larger
  // than the screen, before the pans, and the turned pan has to lie between the turn and its
  // removal.
  struct Change {
    const char* name;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"layout 1", [&] { Set<int32_t>(MsgTracingMode, 1); }},
      {"layout 4", [&] { Set<int32_t>(MsgTracingMode, 4); }},
      {"scale", [&] { Set<float>(MsgTracingValue2, 0.8f); }},
      {"offset x", [&] { int32_t offset[2] = {5, 0}; canvas.HandleMessage(MsgTracingOffset, nullptr, PointerToMessageData(offset), 1); }},
      {"offset y", [&] { int32_t offset[2] = {5, -3}; canvas.HandleMessage(MsgTracingOffset, nullptr, PointerToMessageData(offset), 1); }},
      {"opacity", [&] { Set<float>(MsgTracingValue1, 0.9f); }},
      {"zoom 8", [&] { Set<float>(MsgCanvasZoom, 8.0f); }},
      {"pan", [&] { canvas.PanView(-150, -100); }},
      {"pan again", [&] { canvas.PanView(-190, -60); }},
      {"flip h", [&] { Set<int32_t>(MsgFlipHorizontal, 1); }},
      {"flip v", [&] { Set<int32_t>(MsgFlipVertical, 1); }},
      {"turn", [&] { Set<float>(MsgCanvasRotation, 0.1f); }},
      {"pan turned", [&] { canvas.PanView(-120, -80); }},
      {"no turn", [&] { Set<float>(MsgCanvasRotation, 0.0f); }},
      {"zoom 0.5", [&] { Set<float>(MsgCanvasZoom, 0.5f); }},
      {"image", [&] { canvas.SetTracingImage(random_image(2, 37, 23)); }},
      // A new painting drops the tracing image: it is set again.
      {"picture size", [&] {
         NewCanvas(100, 140);
         FillPicture(10);
         canvas.SetTracingImage(random_image(3, 37, 23));
         canvas.HandleMessage(MsgTracingVisible, nullptr, 1, 1);
       }},
  };
  for (const Change& change : changes) {
    // Drawing before the change gives the canvas a sheet to keep from the old state; without it a
    // stale sheet could not show up. The frame after the change must also be taken before
    // from_scratch(), which discards the sheet.
    Draw();
    change.apply();
    const std::vector<uint32_t> shown = Draw();
    EXPECT_TRUE(shown == from_scratch()) << change.name;
  }
  // The sheet of the whole view cannot be made: drawn position by position, the same pixels.
  Set<float>(MsgCanvasZoom, 1.0f);
  const std::vector<uint32_t> kept = from_scratch();
  const CRect v = canvas.GetViewRect().Intersect(CRect(0, 0, 800, 600));
  // The refusal is aimed at one allocation size: four bytes for each view pixel on the screen. A
  // 100 by 140 view wholly on the screen gives 56000. If the sheet's size or pixel format changes,
  // this number has to follow. The reference frame is drawn before the refusal is set up.
  canvastest::RefuseNthAlloc refuse(static_cast<size_t>(v.Width()) * v.Height() * 4, 0);
  EXPECT_TRUE(from_scratch() == kept);
  // Equal frames alone would also come from a refusal that matched no allocation, so this confirms
  // that one was really turned down.
  EXPECT_TRUE(canvastest::RefuseNthAlloc::Refused());
}

// The kept sheet against the sheet worked out row by row (what drawing falls back to when the
// kept one cannot be allocated), in every view kind: the unturned zooms and filters, turned
// views, both layouts that stretch and tile, and every flip. One row per layout and view kind,
// so that the shards share the work.
struct CSheetRow {
  // The value sent as MsgTracingMode; turned below picks which list of views the test walks.
  int32_t layout;
  bool turned;
};
class KeptSheetTest : public CanvasDrawTest, public testing::WithParamInterface<CSheetRow> {};

TEST_P(KeptSheetTest, TheKeptTracingSheetLaysWhatTheRowByRowSheetDoes) {
  ASSERT_EQ(NewCanvas(64, 48), kResultSuccess);
  FillPicture(11, true);
  std::mt19937 rng(12);
  CImage* tracing = new CImage(29, 19);
  uint32_t* t = Pixels(tracing);
  // About a third of the cells get alpha 0 and the rest a random alpha, so the sheet is tested
  // with clear, partly clear and near-opaque cells side by side.
  for (int32_t i = 0; i < 19 * tracing->GetPixelStride(); ++i) t[i] = rng() & (rng() % 3 == 0 ? 0x00FFFFFFu : 0xFFFFFFFFu);
  ASSERT_EQ(canvas.SetTracingImage(tracing), kResultSuccess);
  ASSERT_EQ(canvas.HandleMessage(MsgTracingVisible, nullptr, 1, 1), kResultSuccess);
  // The kept sheet forgotten (setting the image it holds), then every allocation refused while
  // drawing into a target made beforehand.
  auto row_by_row = [&] {
    EXPECT_EQ(canvas.SetTracingImage(canvas.GetTracingImage()), kResultSuccess);
    CImage target(800, 600);
    // The allocation hooks are global, so they are saved here and put back before the result
    // vector is built. The target is made earlier because its pixels could not be allocated under
    // the refusal. Keep returns and ASSERTs out of the stretch between: leaving early would make
    // later allocations through the hooks fail.
    const gMallocFn saved_malloc = gMallocHook;
    const gReallocFn saved_realloc = gReallocHook;
    gMallocHook = [](size_t) -> void* { return nullptr; };
    gReallocHook = [](void*, size_t) -> void* { return nullptr; };
    const CRect all(0, 0, 800, 600);
    EXPECT_EQ(CCanvas::DrawWidget(&canvas, widget, &all, &target, 255), kResultSuccess);
    gMallocHook = saved_malloc;
    gReallocHook = saved_realloc;
    const uint32_t* p = Pixels(&target);
    std::vector<uint32_t> pixels(800 * 600);
    for (int32_t y = 0; y < 600; ++y) std::copy_n(p + y * target.GetPixelStride(), 800, pixels.begin() + y * 800);
    return pixels;
  };
  struct View {
    float zoom;
    float turns;
  };
  const std::vector<View> unturned = {View{1.0f, 0.0f}, View{0.5f, 0.0f}, View{0.4f, 0.0f},
                                      View{2.0f, 0.0f}, View{0.75f, 0.0f}, View{8.0f, 0.0f}};
  const std::vector<View> turned = {View{1.0f, 0.1f}, View{0.5f, 0.3f}, View{2.0f, 0.6f}};
  const int32_t layout = GetParam().layout;
  ASSERT_EQ(Set<int32_t>(MsgTracingMode, layout), kResultSuccess);
  for (const View& view : GetParam().turned ? turned : unturned) {
    ASSERT_EQ(Set<float>(MsgCanvasZoom, view.zoom), kResultSuccess);
    ASSERT_EQ(Set<float>(MsgCanvasRotation, view.turns), kResultSuccess);
    for (int32_t flips = 0; flips < 4; ++flips) {
      ASSERT_EQ(Set<int32_t>(MsgFlipHorizontal, flips & 1), kResultSuccess);
      ASSERT_EQ(Set<int32_t>(MsgFlipVertical, flips >> 1), kResultSuccess);
      // This frame has to be drawn before row_by_row(), which makes the canvas forget the sheet
      // being tested.
      const std::vector<uint32_t> kept = Draw();
      EXPECT_TRUE(kept == row_by_row()) << "layout " << layout << " zoom " << view.zoom << " turns " << view.turns << " flips " << flips;
    }
  }
}
// An unturned row compares 6 views by 4 flips = 24 frames, a turned one 3 by 4 = 12.
INSTANTIATE_TEST_SUITE_P(Views, KeptSheetTest,
                         testing::Values(CSheetRow{1, false}, CSheetRow{1, true}, CSheetRow{4, false}, CSheetRow{4, true}));

// The Part's steps for a turned view, per pixel: the inverse turn about the view's centre in
// 16.16 steps, then the footprint average (zoom at most 0.5) or the bilinear mix of the four
// neighbours with cells outside the picture transparent, laid over the background by alpha.
uint32_t ReferenceTurned(const CCanvas& canvas, const uint32_t* pixels, int32_t stride, uint32_t background, int32_t x, int32_t y,
                         int32_t left, int32_t top) {
  const int32_t w = canvas.GetWidth();
  const int32_t h = canvas.GetHeight();
  const CRect& view = canvas.GetViewRect();
  const float z = canvas.GetZoom();
  // Rotation is counted in whole turns, so 0.25 becomes minus a quarter circle. The sign is
  // negative because the walk goes from the screen back to the picture.
  const double a = -2.0 * std::numbers::pi * canvas.GetRotation();
  const double vcx = (view.left + view.right) * 0.5;
  const double vcy = (view.top + view.bottom) * 0.5;
  const double fh = canvas.GetFlipH() ? -1.0 : 1.0;
  const double fv = canvas.GetFlipV() ? -1.0 : 1.0;
  // The picture distance covered by one screen step to the right (ux, vx) or down (uy, vy).
  // Unturned at zoom 2, ux is 32768, half a cell, and a flip negates it.
  const int64_t ux = std::llround(std::cos(a) / z * fh * 65536.0);
  const int64_t vx = std::llround(std::sin(a) / z * fv * 65536.0);
  const int64_t uy = std::llround(-std::sin(a) / z * fh * 65536.0);
  const int64_t vy = std::llround(std::cos(a) / z * fv * 65536.0);
  const double sx = left + 0.5 - vcx;
  const double sy = top + 0.5 - vcy;
  // The start is rounded once at the rectangle's corner, and whole steps are added from there. The
  // steps are rounded too, so their error grows with the distance, and the same pixel can differ
  // when left or top differs. Pass the corner of the rectangle that was drawn. The picture's
  // centre is w * 0.5 - 0.5 because whole numbers mark the middles of cells.
  const int64_t u = std::llround((w * 0.5 - 0.5 + (sx * std::cos(a) - sy * std::sin(a)) / z * fh) * 65536.0) + (y - top) * uy + (x - left) * ux;
  const int64_t v = std::llround((h * 0.5 - 0.5 + (sy * std::cos(a) + sx * std::sin(a)) / z * fv) * 65536.0) + (y - top) * vy + (x - left) * vx;
  auto cell = [&](int64_t cx, int64_t cy) -> uint32_t {
    return cx >= 0 && cy >= 0 && cx < w && cy < h ? pixels[cy * stride + cx] : 0;
  };
  double sum[4] = {0, 0, 0, 0};  // b, g, r weighted by alpha, and alpha
  double total = 0.0;
  if (z <= 0.5001f) {
    const int64_t foot = std::llround(65536.0 / z);
    // The footprint is centred on the position and rounded to whole cells. At zoom 0.5 it is 2
    // cells wide, so u = 10.5 cells takes cells 10 and 11. At zoom 0.4 it is 2.5 cells wide and
    // takes 2 or 3, depending on where it falls.
    const int64_t x0 = (u - foot / 2 + 32768) >> 16, x1 = (u - foot / 2 + foot + 32768) >> 16;
    const int64_t y0 = (v - foot / 2 + 32768) >> 16, y1 = (v - foot / 2 + foot + 32768) >> 16;
    for (int64_t cy = y0; cy < y1; ++cy) {
      for (int64_t cx = x0; cx < x1; ++cx) {
        const uint32_t c = cell(cx, cy);
        // Colours are weighted by alpha so that clear cells, including those outside the picture,
        // do not darken the average.
        for (int32_t k = 0; k < 3; ++k) sum[k] += ((c >> (8 * k)) & 0xFF) * double(c >> 24);
        sum[3] += c >> 24;
        total += 1.0;
      }
    }
    if (sum[3] == 0.0) return background;
    // The total also counts cells outside the picture, which makes the picture's border fade into
    // the background.
    const uint32_t alpha = static_cast<uint32_t>(sum[3] / total);
    uint32_t s = alpha << 24;
    for (int32_t k = 0; k < 3; ++k) s |= static_cast<uint32_t>(uint64_t(sum[k]) / uint64_t(sum[3])) << (8 * k);
    uint32_t out = background & 0xFF000000;
    for (int32_t k = 0; k < 3; ++k) {
      // Stretches alpha 0 to 255 onto a weight of 0 to 256: 127 stays 127, 128 becomes 129 and 255
      // becomes 256. With a plain 255, an opaque cell would let 1 / 256 of the background through.
      const uint32_t b = (background >> (8 * k)) & 0xFF, c = (s >> (8 * k)) & 0xFF, wgt = alpha + (alpha >> 7);
      out |= ((b * (256 - wgt) + c * wgt) >> 8) << (8 * k);
    }
    return alpha ? out : background;
  }
  const int64_t x0 = u >> 16, y0 = v >> 16;
  auto shape = [&](uint64_t f) -> uint32_t {
    // During a view gesture the weight follows the fraction linearly, otherwise the smooth curve.
    // A fraction of one quarter gives 64 in the first case and 40 in the second.
    return canvas.GetViewGesture() ? uint32_t(f >> 8) : uint32_t((((f * f) >> 16) * (0x18000 - f) * 2) >> 24);
  };
  const uint32_t fx = shape(uint64_t(u & 0xFFFF)), fy = shape(uint64_t(v & 0xFFFF));
  const uint32_t c[4] = {cell(x0, y0), cell(x0 + 1, y0), cell(x0, y0 + 1), cell(x0 + 1, y0 + 1)};
  // The four weights add up to 256 * 256 = 65536, so shifting the alpha sum by 16 gives 0 to 255.
  // Unlike the unturned reference, the mix is truncated once, after both directions.
  const uint64_t wt[4] = {(256 - fx) * (256 - fy), fx * (256 - fy), (256 - fx) * fy, uint64_t(fx) * fy};
  uint64_t acc[4] = {0, 0, 0, 0};
  for (int32_t q = 0; q < 4; ++q) {
    for (int32_t k = 0; k < 3; ++k) acc[k] += ((c[q] >> (8 * k)) & 0xFF) * (c[q] >> 24) * wt[q];
    acc[3] += (c[q] >> 24) * wt[q];
  }
  if (acc[3] == 0) return background;
  const uint32_t alpha = static_cast<uint32_t>(acc[3] >> 16);
  if (alpha == 0) return background;
  uint32_t out = background & 0xFF000000;
  for (int32_t k = 0; k < 3; ++k) {
    const uint32_t b = (background >> (8 * k)) & 0xFF, s = static_cast<uint32_t>(acc[k] / acc[3]), wgt = alpha + (alpha >> 7);
    out |= ((b * (256 - wgt) + s * wgt) >> 8) << (8 * k);
  }
  return out;
}

TEST_F(CanvasDrawTest, TurnedViewsMatchTheSlowReference) {
  // The dark grey loses exactly 96 / 256 in full shadow: 32 - 12 = 20, or 0x14, with nothing left
  // to round.
  root.SetBackgroundColour(0xFF202020, 0);
  ASSERT_EQ(NewCanvas(60, 40), kResultSuccess);
  FillPicture(5, true);
  struct Row {
    float zoom;
    float turns;
    int32_t gesture;
    int32_t flip;
  };
  // The first two rows differ only in the gesture flag, so both weight shapes are checked at the
  // same zoom and turn. The last two have zooms of at most 0.5 and use the footprint average.
  const Row rows[] = {{2.0f, 0.1f, 0, 0}, {2.0f, 0.1f, 1, 0}, {1.0f, 0.3f, 0, 1}, {0.4f, 0.6f, 0, 0}, {0.5f, 0.9f, 0, 1}};
  const uint32_t* pixels = Pixels(canvas.GetPicture());
  const int32_t stride = canvas.GetPicture()->GetPixelStride();
  // Under the picture's middle the background lies in the full shadow: 0x20 less 0x60 / 256.
  constexpr uint32_t kShadowed = 0xFF141414;
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.zoom << " " << row.turns << " " << row.gesture);
    ASSERT_EQ(Set<float>(MsgCanvasZoom, row.zoom), kResultSuccess);
    ASSERT_EQ(Set<float>(MsgCanvasRotation, row.turns), kResultSuccess);
    ASSERT_EQ(Set<int32_t>(MsgFlipHorizontal, row.flip), kResultSuccess);
    canvas.SetViewGesture(row.gesture);
    const CRect v = canvas.GetViewRect();
    // Where the background lies in the full shadow, whatever the turn: around the middle.
    const int32_t r = std::min(v.Width(), v.Height()) / 5;
    const CPoint c = v.Centre();
    const CRect area(c.x - r, c.y - r, c.x + r, c.y + r);
    CImage target(800, 600);
    // The rectangle's corner is where the walk starts, so area.left and area.top go to the
    // reference as well.
    ASSERT_EQ(canvas.DrawRotatedView(area, &target), kResultSuccess);
    const uint32_t* screen = Pixels(&target);
    for (int32_t y = area.top; y < area.bottom; ++y) {
      for (int32_t x = area.left; x < area.right; ++x) {
        ASSERT_EQ(screen[y * target.GetPixelStride() + x], ReferenceTurned(canvas, pixels, stride, kShadowed, x, y, area.left, area.top))
            << x << "," << y;
      }
    }
  }
  canvas.SetViewGesture(0);
}

TEST_F(CanvasDrawTest, APanLeavesThePixelsOfAFullRedraw) {
  root.SetBackgroundColour(0xFF445566, 0);
  ASSERT_EQ(NewCanvas(300, 200), kResultSuccess);
  FillPicture(6);
  root.EnableRefresh();
  root.Invalidate(CRect(0, 0, 800, 600), 1);
  for (const CPoint& to : {CPoint(260, 230), CPoint(200, 180), CPoint(700, 500)}) {
    canvas.PanView(to.x, to.y);
    CImage* shown = root.GetOffscreenImage();
    const uint32_t* p = Pixels(shown);
    // The offscreen image is redrawn in place by the Invalidate below, so the panned frame must be
    // copied out first; otherwise the full redraw would be compared with itself.
    std::vector<uint32_t> panned(p, p + shown->GetPixelStride() * 600);
    root.Invalidate(CRect(0, 0, 800, 600), 1);
    p = Pixels(shown);
    std::vector<uint32_t> full(p, p + shown->GetPixelStride() * 600);
    EXPECT_TRUE(panned == full) << to.x << "," << to.y;
  }
}

// The view drawn in bands over pools of 1, 2 and 8 workers gives the screen one thread draws:
// every drawing path (copied, box-filtered, bilinear, turned), mirrored, under the tracing sheet,
// whole and in a small dirty piece that stays on the calling thread.
TEST_F(CanvasDrawTest, AnyNumberOfWorkersDrawsTheScreenOfOne) {
  root.SetBackgroundColour(0xFF306090, 0);
  ASSERT_EQ(NewCanvas(700, 520), kResultSuccess);
  FillPicture(12, true);
  std::mt19937 rng(3);
  CImage* tracing = new CImage(90, 70);
  uint32_t* t = Pixels(tracing);
  for (int32_t i = 0; i < 70 * tracing->GetPixelStride(); ++i) t[i] = rng();
  ASSERT_EQ(canvas.SetTracingImage(tracing), kResultSuccess);
  ASSERT_EQ(Set<int32_t>(MsgTracingMode, 3), kResultSuccess);
  std::vector<std::unique_ptr<CWorkerPool>> pools;
  for (const int32_t workers : {1, 2, 8}) pools.push_back(std::make_unique<CWorkerPool>(workers));
  struct Case {
    float zoom;
    float turns;
    int32_t flips;
    int32_t traced;
  };
  const Case cases[] = {{1.0f, 0.0f, 0, 0}, {1.0f, 0.0f, 3, 1}, {0.5f, 0.0f, 1, 0}, {0.37f, 0.0f, 2, 1},
                        {2.0f, 0.0f, 0, 1}, {1.63f, 0.0f, 3, 0}, {1.0f, 0.1f, 0, 1}, {0.5f, 0.7f, 1, 0},
                        {2.3f, 0.3f, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " turns " << c.turns << " flips " << c.flips << " traced " << c.traced);
    ASSERT_EQ(Set<float>(MsgCanvasZoom, c.zoom), kResultSuccess);
    ASSERT_EQ(Set<float>(MsgCanvasRotation, c.turns), kResultSuccess);
    ASSERT_EQ(Set<int32_t>(MsgFlipHorizontal, c.flips & 1), kResultSuccess);
    ASSERT_EQ(Set<int32_t>(MsgFlipVertical, c.flips >> 1), kResultSuccess);
    ASSERT_EQ(canvas.HandleMessage(MsgTracingVisible, nullptr, c.traced, 1), kResultSuccess);
    for (const CRect& rect : {CRect(0, 0, 800, 600), CRect(390, 280, 430, 310)}) {
      // A turned walk starts from the rectangle's corner: the piece is compared with itself.
      auto draw = [&](CWorkerPool* pool) {
        // The pool is shared state outside the canvas, so it is set before each draw. A null pool
        // gives the frame the others are measured against.
        SetSharedWorkerPool(pool);
        CImage target(800, 600);
        EXPECT_EQ(CCanvas::DrawWidget(&canvas, widget, &rect, &target, 255), kResultSuccess);
        const uint32_t* p = Pixels(&target);
        std::vector<uint32_t> pixels;
        for (int32_t y = rect.top; y < rect.bottom; ++y) pixels.insert(pixels.end(), p + y * target.GetPixelStride() + rect.left, p + y * target.GetPixelStride() + rect.right);
        return pixels;
      };
      const std::vector<uint32_t> alone = draw(nullptr);
      for (const auto& pool : pools) {
        const std::vector<uint32_t> banded = draw(pool.get());
        int32_t differ = 0;
        // Differing pixels are counted, so a broken band gives one message instead of up to
        // 480000.
        for (size_t i = 0; i < alone.size(); ++i) differ += banded[i] != alone[i];
        EXPECT_EQ(differ, 0) << pool->GetWorkerCount() << " workers over " << rect.Width() << " x " << rect.Height();
      }
      // Detached before the pools are destroyed at the end of the test, so no pointer to a dead
      // pool stays behind.
      SetSharedWorkerPool(nullptr);
    }
  }
}

}  // namespace
