// The picture made tile by tile as it is read: whatever part a reader asks for, after strokes,
// view moves and recompositions, holds what one thread composing the whole picture gives, and a
// painting never shown exports the bytes of the whole picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "compositor_test_support.h"
#include "foundation/files/file_types.h"
#include "foundation/files/mem_file.h"
#include "foundation/worker_pool.h"
#include "imaging/codec_test_support.h"
#include "imaging/codecs/codecs.h"
#include "imaging/image_nav.h"
#include "paint/layers/layer_blend.h"
#include "widgets/widget.h"

namespace {

using composetest::FirstDifference;
using composetest::Pixels;

constexpr int32_t kTile = CCanvas::kPictureTile;

class CanvasPictureTest : public composetest::ComposeTest {
 protected:
  void TearDown() override {
    SetSharedWorkerPool(nullptr);
    ComposeTest::TearDown();
  }

  // A random stack over a canvas of a few tiles: papers, blends, relief modes, a group, and a
  // stencil mask over the scratch layer's paint half the time.
  void MakeStack(std::mt19937& rng, int32_t width, int32_t height) {
    canvas.SetStencilsOn(0);
    Make(width, height);
    const CRect all(0, 0, width, height);
    Paint(0)->SetPaperTexture(Texture(1 + rng() % 40, 1 + rng() % 40, rng));
    Daub(Paint(0), CRect(rng() % 60, rng() % 60, width - rng() % 60, height - rng() % 60), rng, 2);
    const int32_t layers = 2 + static_cast<int32_t>(rng() % 3);
    for (int32_t i = 1; i < layers; ++i) {
      CLayer* l = AddPaint(i);
      if (rng() % 2) {
        l->SetPaperTexture(Texture(1 + rng() % 30, 1 + rng() % 30, rng));
        l->SetPaperOpacity(static_cast<float>(rng() % 5) / 4.0f);
      }
      l->SetBlendMode(static_cast<int32_t>(rng() % 26));
      l->SetReliefMode(static_cast<int32_t>(rng() % 3));
      l->SetOpacity(0.4f + static_cast<float>(rng() % 7) / 10.0f);
      Daub(l, RandomRect(rng, all), rng, 2 + static_cast<int32_t>(rng() % 3));
    }
    if (rng() % 2) Group(1, layers - 1, rng() % 2 ? eBlendPassThrough : static_cast<int32_t>(rng() % 26), 0.75f);
    Layers().SetCurrentIndex(static_cast<int32_t>(rng() % static_cast<uint32_t>(Layers().GetCount())));
    if (rng() % 2) {
      Daub(Layers().GetScratchLayer(), RandomRect(rng, all), rng, 2);
      CImNav8 mask(canvas.GetStencilMask());
      const CRect r = RandomRect(rng, all);
      for (int32_t y = r.top; y < r.bottom; ++y) {
        for (int32_t x = r.left; x < r.right; ++x) mask.Row(y)[x] = static_cast<uint8_t>(rng() % 4 == 0 ? 255 : rng());
      }
      canvas.SetStencilsOn(1);
    }
    renderer.relief_on = static_cast<int32_t>(rng() % 3 != 0);
  }

  static CRect RandomRect(std::mt19937& rng, const CRect& in) {
    const int32_t x0 = in.left + static_cast<int32_t>(rng() % static_cast<uint32_t>(in.Width()));
    const int32_t y0 = in.top + static_cast<int32_t>(rng() % static_cast<uint32_t>(in.Height()));
    const int32_t x1 = x0 + 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(in.right - x0));
    const int32_t y1 = y0 + 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(in.bottom - y0));
    return CRect(x0, y0, x1, y1);
  }

  // What a stale tile holds must never show: the picture filled with a value no composition gives
  // before its tiles go stale.
  void Poison() {
    CImNav nav(canvas.GetPictureAsIs());
    for (int32_t y = 0; y < canvas.GetHeight(); ++y) std::fill_n(nav.Row(y), canvas.GetWidth(), 0x01234567u);
  }
  gResult Recompose() {
    Poison();
    return canvas.RenderLayers(-1, 0);
  }
  void MarkStale() {
    Poison();
    canvas.MarkPictureStale();
  }
  // The whole-picture path: every pixel composed at once.
  void ComposeAll() {
    ASSERT_EQ(renderer.ComposeCanvas(-1, canvas.GetPictureAsIs(), &canvas, true, nullptr, false), kResultSuccess);
    canvas.MarkPictureComposed();
  }

  // The whole picture one thread composes.
  std::vector<uint32_t> Whole() {
    CWorkerPool* pool = SharedWorkerPool();
    SetSharedWorkerPool(nullptr);
    CImage full(canvas.GetWidth(), canvas.GetHeight());
    EXPECT_EQ(renderer.ComposeCanvas(-1, &full, &canvas, true, nullptr, false), kResultSuccess);
    SetSharedWorkerPool(pool);
    return Pixels(&full);
  }

  // The rectangle of the picture as it stands against the same rectangle of `whole`.
  std::string RectDifference(const CRect& r, const std::vector<uint32_t>& whole) {
    CImNav nav(canvas.GetPictureAsIs());
    const int32_t w = canvas.GetWidth();
    for (int32_t y = r.top; y < r.bottom; ++y) {
      for (int32_t x = r.left; x < r.right; ++x) {
        const uint32_t want = whole[static_cast<size_t>(y) * w + x];
        if (nav.Row(y)[x] != want) {
          char text[96];
          std::snprintf(text, sizeof(text), "(%d, %d): %08x, expected %08x", x, y, nav.Row(y)[x], want);
          return text;
        }
      }
    }
    return std::string();
  }

  std::vector<uint32_t> Screen(const CRect& rect) {
    CImage target(800, 600);
    EXPECT_EQ(CCanvas::DrawWidget(&canvas, widget, &rect, &target, 255), kResultSuccess);
    CImNav nav(&target);
    std::vector<uint32_t> pixels;
    for (int32_t y = rect.top; y < rect.bottom; ++y) pixels.insert(pixels.end(), nav.Row(y) + rect.left, nav.Row(y) + rect.right);
    return pixels;
  }
};

// Random stacks through random steps: a recomposition, a stroke (its rectangle composed as the
// tools do), a view move and a drawing, or a read of a random rectangle, which must hold the whole
// composition's pixels; at the end the whole picture must. Composed over a pool of workers.
TEST_F(CanvasPictureTest, AnyRectangleReadAfterAnyStepsIsTheWholeComposition) {
  CWorkerPool pool(4);
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    SetSharedWorkerPool(seed % 3 == 0 ? nullptr : &pool);
    const int32_t width = kTile + 1 + static_cast<int32_t>(rng() % (2 * kTile));
    const int32_t height = kTile / 2 + static_cast<int32_t>(rng() % (2 * kTile));
    MakeStack(rng, width, height);
    if (seed % 2) {
      ASSERT_EQ(canvas.AttachWidget(widget), kResultSuccess);
    }
    ASSERT_EQ(Recompose(), kResultSuccess);
    const CRect all(0, 0, width, height);
    for (int32_t step = 0; step < 16; ++step) {
      SCOPED_TRACE(testing::Message() << "step " << step);
      switch (rng() % 4) {
        case 0:
          ASSERT_EQ(Recompose(), kResultSuccess);
          break;
        case 1: {
          const CRect r = RandomRect(rng, all);
          Daub(Paint(static_cast<int32_t>(rng() % 2)), r, rng, 2);
          canvas.MarkDirtyRect(CRect(r.left, r.top, r.right - 1, r.bottom - 1));
          ASSERT_EQ(canvas.InvalidateLayerRect(CRect(r.left, r.top, r.right - 1, r.bottom - 1), 0), kResultSuccess);
          canvas.ClearDirtyRows();
          break;
        }
        case 2: {
          if (!canvas.GetWidget()) break;
          ASSERT_EQ(Set<float>(MsgCanvasZoom, 0.5f + static_cast<float>(rng() % 8) / 2.0f), kResultSuccess);
          canvas.PanView(static_cast<int32_t>(rng() % 900) - 600, static_cast<int32_t>(rng() % 700) - 450);
          Screen(RandomRect(rng, CRect(0, 0, 800, 600)));
          break;
        }
        default: {
          const CRect r = RandomRect(rng, all);
          ASSERT_EQ(canvas.EnsurePictureRect(r), kResultSuccess);
          ASSERT_EQ(RectDifference(r, Whole()), "") << "rectangle " << r.left << ", " << r.top << " .. " << r.right << ", " << r.bottom;
          break;
        }
      }
    }
    const std::vector<uint32_t> whole = Whole();
    EXPECT_EQ(FirstDifference(Pixels(canvas.GetPicture()), whole, width), "");
    EXPECT_EQ(canvas.GetStalePictureTiles(), 0);
    if (HasFailure()) return;
  }
}

// A recomposition makes only the tiles the view shows; the rest wait until read. Strokes and the
// dirty rows a stroke is between are left as they were by a read.
TEST_F(CanvasPictureTest, ARecompositionMakesWhatTheViewShowsAndAReadKeepsTheDirtyRows) {
  std::mt19937 rng(8);
  MakeStack(rng, 4 * kTile, 3 * kTile);
  ASSERT_EQ(canvas.AttachWidget(widget), kResultSuccess);
  ASSERT_EQ(Set<float>(MsgCanvasZoom, 2.0f), kResultSuccess);
  canvas.PanView(0, 0);
  ASSERT_EQ(Recompose(), kResultSuccess);
  const int32_t all = 12;
  EXPECT_GT(canvas.GetStalePictureTiles(), 0);
  EXPECT_LT(canvas.GetStalePictureTiles(), all);
  const CRect shown = canvas.PictureRectUnder(CRect(0, 0, 800, 600)).Intersect(CRect(0, 0, 4 * kTile, 3 * kTile));
  EXPECT_EQ(RectDifference(shown, Whole()), "");

  canvas.MarkDirtyRect(CRect(10, 20, 30, 40));
  canvas.WidenDirtyRange(5, 700);
  ASSERT_EQ(canvas.EnsurePictureRect(CRect(3 * kTile, 2 * kTile, 4 * kTile, 3 * kTile)), kResultSuccess);
  EXPECT_EQ(canvas.GetDirtyFirstRow(), 20);
  EXPECT_EQ(canvas.GetDirtyLastRow(), 40);
  EXPECT_EQ(canvas.GetDirtyFirstColumn(), 5);
  EXPECT_EQ(canvas.GetDirtyLastColumn(), 700);
  for (int32_t y = 0; y < 3 * kTile; ++y) {
    const bool dirty = y >= 20 && y <= 40;
    ASSERT_EQ(canvas.GetRowMinX(y), dirty ? 10 : INT_MAX) << y;
    ASSERT_EQ(canvas.GetRowMaxX(y), dirty ? 30 : -1) << y;
  }
  canvas.ClearDirtyRows();

  // Suspended, nothing is made and the tiles wait.
  MarkStale();
  renderer.suspended = 1;
  EXPECT_EQ(canvas.EnsureWholePicture(), kResultSuccess);
  EXPECT_EQ(canvas.GetStalePictureTiles(), all);
  renderer.suspended = 0;
  EXPECT_EQ(FirstDifference(Pixels(canvas.GetPicture()), Whole(), 4 * kTile), "");
}

// The view drawn over stale tiles, whole or a piece, straight, zoomed out or in, turned and
// mirrored, is the view drawn over the whole picture.
TEST_F(CanvasPictureTest, TheViewDrawnOverStaleTilesIsTheViewOfTheWholePicture) {
  std::mt19937 rng(21);
  MakeStack(rng, 3 * kTile + 40, 2 * kTile + 70);
  ASSERT_EQ(canvas.AttachWidget(widget), kResultSuccess);
  struct Case {
    float zoom;
    float turns;
    int32_t flips;
  };
  const Case cases[] = {{1.0f, 0.0f, 0}, {0.37f, 0.0f, 1}, {0.5f, 0.0f, 0}, {2.0f, 0.0f, 3},
                        {1.63f, 0.0f, 2}, {1.0f, 0.1f, 0}, {0.6f, 0.7f, 1}, {2.3f, 0.3f, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " turns " << c.turns << " flips " << c.flips);
    ASSERT_EQ(Set<float>(MsgCanvasZoom, c.zoom), kResultSuccess);
    ASSERT_EQ(Set<float>(MsgCanvasRotation, c.turns), kResultSuccess);
    ASSERT_EQ(Set<int32_t>(MsgFlipHorizontal, c.flips & 1), kResultSuccess);
    ASSERT_EQ(Set<int32_t>(MsgFlipVertical, c.flips >> 1), kResultSuccess);
    // A piece of the screen that ends where a tile starts: the filters read across the edge.
    const CPointF edge = canvas.CanvasToView(CPointF(static_cast<float>(kTile), static_cast<float>(kTile)));
    const CRect at_edge = CRect(static_cast<int32_t>(edge.x) - 12, static_cast<int32_t>(edge.y) - 12,
                                static_cast<int32_t>(edge.x), static_cast<int32_t>(edge.y))
                              .Intersect(CRect(0, 0, 800, 600));
    for (const CRect& rect : {CRect(0, 0, 800, 600), CRect(390, 280, 430, 310), CRect(0, 0, 9, 600), at_edge}) {
      if (IsEmptyRect(rect)) continue;
      MarkStale();
      const std::vector<uint32_t> lazy = Screen(rect);
      ComposeAll();
      EXPECT_EQ(lazy, Screen(rect)) << rect.left << ", " << rect.top << " .. " << rect.right << ", " << rect.bottom;
    }
  }
}

// A painting never shown: its export, the picture the save and the printing take and its drawing
// into another image are the bytes of the whole composition.
TEST_F(CanvasPictureTest, APaintingNeverShownExportsAndGivesTheWholePicture) {
  InstallImageCodecs();
  ASSERT_EQ(BuildFileTypeRegistry(), kResultSuccess);
  auto type_id = [](const char16_t* name) {
    gCFTypeEntry entry;
    EXPECT_EQ(FindEncoderEntryByName(gCString(name), entry), kResultSuccess);
    return entry.id;
  };
  auto exported = [&](int32_t type) {
    gCMemFile file;
    EXPECT_EQ(canvas.ExportImage(&file, type), kResultSuccess);
    return codectest::BytesOf(file);
  };
  for (uint32_t seed : {3u, 4u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    MakeStack(rng, 2 * kTile + 30, kTile + 17);
    // Seed 4: the lowest layer shows whole, and the picture goes out as it stands.
    if (seed == 4) {
      Paint(0)->SetOpacity(1.0f);
      Paint(0)->SetPaperOpacity(1.0f);
    }
    // The view shows a corner: a recomposition leaves the rest stale.
    ASSERT_EQ(Set<float>(MsgCanvasZoom, 4.0f), kResultSuccess);
    // Stale as a recomposition leaves it, or every tile (a view showing none of it).
    auto leave_stale = [&](bool every) {
      if (every) {
        MarkStale();
      } else {
        EXPECT_EQ(Recompose(), kResultSuccess);
      }
      EXPECT_GT(canvas.GetStalePictureTiles(), 0);
    };
    for (const char16_t* type : {u"png", u"bmp"}) {
      for (const bool every : {false, true}) {
        SCOPED_TRACE(testing::Message() << (type[0] == 'p' ? "png" : "bmp") << (every ? " every tile stale" : ""));
        ComposeAll();
        const std::string before = exported(type_id(type));
        leave_stale(every);
        EXPECT_EQ(exported(type_id(type)), before);
      }
    }
    // Drawn into a smaller image, as a thumbnail is.
    auto drawn_into = [&] {
      CImage into(canvas.GetWidth() / 3, canvas.GetHeight() / 3);
      EXPECT_EQ(canvas.HandleMessage(MsgDrawCanvasInto, nullptr, PointerToMessageData(&into), 1), kResultSuccess);
      return Pixels(&into);
    };
    leave_stale(false);
    const std::vector<uint32_t> lazy = drawn_into();
    ComposeAll();
    EXPECT_EQ(lazy, drawn_into());
    const std::vector<uint32_t> whole = Whole();
    leave_stale(true);
    EXPECT_EQ(FirstDifference(Pixels(canvas.GetPicture()), whole, canvas.GetWidth()), "");
  }
  FreeFileTypeRegistry();
}

}  // namespace
