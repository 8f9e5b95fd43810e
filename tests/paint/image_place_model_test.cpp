// The placement and wet-paint loops against slow models that visit one cell at a time through the
// map's own cell access and compute every position from scratch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/pixel.h"
#include "paint/layers/image_place.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_blend.h"
#include "paint/layers/layer_manager.h"
#include "paint/compose/linear_light.h"
#include "paint/paint_test_support.h"
#include "paint/layers/transparent_corners.h"

namespace {

using painttest::CellAt;
using painttest::SetCell;

// Positions, steps and fades are 16.16 fixed point, so 65536 is one picture pixel or a full fade.
constexpr int64_t kOne = 65536;

// C++ `%` keeps the sign of the dividend, so the period is added and the remainder taken again to
// land in 0..period-1: -1 over 5 gives -1, then 4. The period must be positive.
int64_t FloorMod(int64_t value, int64_t period) { return ((value % period) + period) % period; }

// One axis: the two pixels, the weight and the edge fade, or false for a position more than a
// pixel outside.
bool ModelAxis(int64_t position, int32_t size, bool wrap, int32_t* first, int32_t* second, uint32_t* weight, int64_t* fade) {
  *fade = kOne;
  // A wrapped position ends up in 0..size-1 and a fraction, so a tiled axis is never outside and
  // never fades.
  if (wrap) position = FloorMod(position, static_cast<int64_t>(size) * kOne);
  const int64_t last = static_cast<int64_t>(size - 1) * kOne;
  // How far the position lies before the first pixel or past the last one. For size 10, position
  // 9.5 is 32768 past the last pixel, which leaves a fade of 32768, one half.
  const int64_t outside = position < 0 ? -position : (!wrap && position > last ? position - last : 0);
  // Exactly one pixel out already counts as untouched, so the fade below stays above zero.
  if (outside >= kOne) return false;
  if (outside > 0) {
    *first = *second = position < 0 ? 0 : size - 1;
    *weight = 0;
    *fade = kOne - outside;
    return true;
  }
  *first = static_cast<int32_t>(position / kOne);
  *second = (*first + 1) % size;
  // A wrapped axis takes the first pixel as the neighbour of the last; without wrapping the last
  // pixel is its own neighbour, so no index leaves the picture.
  if (!wrap) *second = std::min(*first + 1, size - 1);
  *weight = static_cast<uint32_t>(position % kOne) >> 8;
  return true;
}

uint32_t PixelAt(CImage& picture, int32_t x, int32_t y) {
  CImNav nav(&picture);
  return nav.Row(y)[x];
}

// What placing the picture does to the cell at (x, y), or false when the cell is not touched;
// `paint` tells whether the sample holds paint (a missing tile is made only then).
bool ModelPlaceCell(CImage& picture, const CPlacement& placement, int32_t x, int32_t y, CPaintCell* cell, bool* paint) {
  int32_t x0, x1, y0, y1;
  uint32_t wx, wy;
  int64_t fx, fy;
  // Each position is multiplied out from the origin instead of being stepped along the row, so an
  // error in a running sum in the real loop shows up as a difference. Both axes are tested before
  // the cell is changed.
  if (!ModelAxis(placement.origin_x + x * placement.step_x, picture.GetWidth(), placement.wrap, &x0, &x1, &wx, &fx)) return false;
  if (!ModelAxis(placement.origin_y + y * placement.step_y, picture.GetHeight(), placement.wrap, &y0, &y1, &wy, &fy)) return false;
  uint32_t p[4] = {PixelAt(picture, x0, y0), PixelAt(picture, x1, y0), PixelAt(picture, x0, y1), PixelAt(picture, x1, y1)};
  uint32_t sample = 0;
  // When this answers false the sample stays 0. The cell then keeps its colour, thickness and
  // attributes, but it is still made wet below and counts as touched.
  if (FillTransparent(p)) {
    sample = BilerpPixel(p[0], p[1], p[2], p[3], wx, wy);
    // The two fades are applied one after the other, each rounding down, and the order is part of
    // the result to match: 255 at half fade on both axes gives 127, then 63.
    const uint64_t alpha = ((sample >> 24) * static_cast<uint64_t>(fx) / kOne) * static_cast<uint64_t>(fy) / kOne;
    sample = (sample & 0x00FFFFFFu) | static_cast<uint32_t>(alpha << 24);
  }
  const uint32_t a = sample >> 24;
  *paint = a != 0;
  // An opaque sample replaces the cell, and a fully transparent cell takes the sample unchanged,
  // so its hidden colour never enters a blend.
  if (a == 255 || (a > 0 && (cell->colour >> 24) == 0)) {
    cell->colour = sample;
  } else if (a > 0) {
    CPixel over = 0;
    if ((cell->colour >> 24) == 255) {
      BlendOverOpaque(&over, cell->colour, sample, &gLinearLightTables);
    } else {
      BlendOverAlpha(&over, cell->colour, sample, &gLinearLightTables);
    }
    cell->colour = over;
  }
  // The old paint's properties shrink by the sample's alpha over 256, not 255. Alpha 128 turns a
  // thickness of 100 into 50, while alpha 255 still leaves 1000 at 3.
  cell->thickness = static_cast<uint16_t>(cell->thickness * (256 - a) / 256);
  cell->attr1 = static_cast<uint8_t>(cell->attr1 * (256 - a) / 256);
  cell->attr2 = static_cast<uint8_t>(cell->attr2 * (256 - a) / 256);
  cell->wetness = 0xFFFF;
  return true;
}

// The rectangle covers just this cell, so the navigator's row 0 is map row y. `create` decides
// whether a write into a missing tile makes that tile.
void WriteCell(CPaintCellMap& map, int32_t x, int32_t y, const CPaintCell& value, bool create) {
  const CRect one(x, y, x + 1, y + 1);
  CPaintCellNav nav(&map, &one);
  nav.BeginRow(0);
  nav.Write(value, create);
}

uint8_t TexelAt(CImage8& texture, int32_t x, int32_t y) {
  CImNav8 nav(&texture);
  return nav.Row(y)[x];
}

// The wet-paint finish cell by cell.
void ModelMakePaint(CLayer& layer, int32_t base) {
  CPaintCellMap& map = *layer.GetMap();
  const int32_t w = layer.GetWidth();
  const int32_t h = layer.GetHeight();
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // One cell with alpha below 0xFD leaves the whole layer as it is, so this pass must finish
      // before the first write.
      if ((CellAt(map, x, y).colour >> 24) < 0xFD) return;
    }
  }
  CImage8* texture = layer.GetPaperTexture();
  // A texture without size counts as no grain, which also keeps the modulo below from dividing by
  // zero.
  const bool grain = texture && texture->GetWidth() > 0 && texture->GetHeight() > 0;
  int64_t step = kOne;
  int32_t e = 0;
  int32_t top = base;
  if (grain) {
    const double s = static_cast<double>(layer.GetGrainScale()) * layer.GetGrainScale();
    // The squared scale maps to a magnification in two straight pieces that meet at 1: scale 0
    // gives 0.5, 0.5 gives 1 and 1 gives 4. The step is its inverse, so scale 0 moves two texels
    // per cell.
    const double f = s < 0.25 ? 2.0 * s + 0.5 : 1.0 + 3.0 * (s - 0.25) / 0.75;
    step = std::llround(65536.0 / f);
    e = static_cast<int32_t>(std::lround(layer.GetGrainDepth() * 512.0));
    int32_t most = 0;
    // The brightest texel matters only for a depth of zero or more. With a negative depth the loop
    // doesn't run, `most` stays 0 and `top` equals `base`.
    for (int32_t ty = 0; ty < texture->GetHeight() && e >= 0; ++ty) {
      for (int32_t tx = 0; tx < texture->GetWidth(); ++tx) most = std::max<int32_t>(most, TexelAt(*texture, tx, ty));
    }
    top = base + ((e * most) >> 8);
  }
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      CPaintCell cell = CellAt(map, x, y);
      int32_t relief = base;
      if (grain) {
        const int32_t tw = texture->GetWidth();
        const int32_t th = texture->GetHeight();
        const int64_t px = FloorMod(x * step, static_cast<int64_t>(tw) * kOne);
        const int64_t py = FloorMod(y * step, static_cast<int64_t>(th) * kOne);
        const int32_t tx = static_cast<int32_t>(px / kOne);
        const int32_t ty = static_cast<int32_t>(py / kOne);
        // The right and lower neighbours wrap, so the grain repeats without a seam and a texture
        // one texel wide or high still works.
        const int32_t v = BilerpByte(TexelAt(*texture, tx, ty), TexelAt(*texture, (tx + 1) % tw, ty), TexelAt(*texture, tx, (ty + 1) % th),
                                     TexelAt(*texture, (tx + 1) % tw, (ty + 1) % th), static_cast<int32_t>(px % kOne) >> 8,
                                     static_cast<int32_t>(py % kOne) >> 8);
        // With positive depth dark texels stand highest and the brightest one falls to the base.
        // With negative depth q is at most zero, so subtracting it raises the relief above the
        // base: e = -256 and v = 0 add 255.
        const int32_t q = e >= 0 ? e * v : (255 - v) * e;
        relief = std::clamp(top - (q >> 8), 0, 0xFFFF);
      }
      // The relief only raises thin paint; a cell that is already thicker keeps its height.
      cell.thickness = static_cast<uint16_t>(std::max<int32_t>(cell.thickness, relief));
      cell.attr1 = 250;
      cell.attr2 = 0;
      cell.wetness = 0xFFFF;
      SetCell(map, x, y, cell);
    }
  }
}

// A picture of random colours, some pixels transparent and some half covered.
void FillPicture(CImage& picture, std::mt19937& random, bool opaque) {
  CImNav nav(&picture);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      uint32_t colour = static_cast<uint32_t>(random());
      // Transparent pixels keep their random colour bits, so a sampler that let hidden colour leak
      // into its neighbours would differ from the model.
      if (opaque) colour |= 0xFF000000u;
      else if (random() % 5 == 0) colour &= 0x00FFFFFFu;
      nav.Row(y)[x] = colour;
    }
  }
}

// Cells of a layer with paint in some tiles and empty ones elsewhere.
void FillSomeCells(CPaintCellMap& map, std::mt19937& random) {
  for (int32_t y = 0; y < map.GetBounds().Height(); ++y) {
    for (int32_t x = 0; x < map.GetBounds().Width(); ++x) {
      // Leaves diagonal bands of 16 by 16 squares unwritten, such as cells 0..15 in both
      // directions, so samples also land on empty cells.
      if ((x / 16 + y / 16) % 3 == 0) continue;
      CPaintCell cell = painttest::RandomCell(random);
      if (random() % 4 == 0) cell.colour |= 0xFF000000u;
      SetCell(map, x, y, cell);
    }
  }
}

class PlacementModelTest : public testing::Test {
 protected:
  void SetUp() override { gCCmdTarget::SetCoreTarget(nullptr); }
  // The new layer becomes the current one because placing takes no layer argument and works on the
  // current layer.
  CLayer* AddLayer(int32_t width, int32_t height) {
    auto* layer = new CLayer;
    EXPECT_EQ(layer->Resize(width, height), kResultSuccess);
    EXPECT_EQ(manager.InsertEntry(manager.GetCount(), layer), kResultSuccess);
    manager.SetCurrentIndex(manager.GetCount() - 1);
    return layer;
  }
  CLayerManager manager;
};

TEST_F(PlacementModelTest, EveryModeMatchesTheCellByCellModel) {
  struct Case {
    int32_t mode;
    int32_t pw, ph, w, h;
    float control;
    CPoint offset;
    bool opaque;
  };
  const Case cases[] = {
      {kPlaceStretch, 37, 23, 70, 45, 0.5f, CPoint(0, 0), false},
      {kPlaceFit, 80, 21, 53, 41, 0.5f, CPoint(0, 0), false},
      {kPlaceFill, 19, 40, 66, 35, 0.5f, CPoint(0, 0), true},
      {kPlaceScaled, 30, 30, 75, 50, 0.8f, CPoint(-7, 5), false},
      {kPlaceScaled, 50, 44, 33, 30, 0.2f, CPoint(3, -2), false},
      {kPlaceTiled, 13, 9, 71, 39, 0.65f, CPoint(-40, 17), false},
      {kPlaceTiled, 24, 17, 48, 34, 0.5f, CPoint(5, 5), true},
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    CImage picture(c.pw, c.ph);
    FillPicture(picture, random, c.opaque);
    CLayer* layer = AddLayer(c.w, c.h);
    FillSomeCells(*layer->GetMap(), random);
    // The copy has to be taken before placing, so that the model starts from the same cells.
    CLayer model;
    ASSERT_EQ(model.CopyFrom(layer), kResultSuccess);

    ASSERT_EQ(manager.PlaceImageMode(&picture, c.mode, c.control, c.offset), kResultSuccess);
    // The model uses the same computed placement, so this test checks the loops and not the steps
    // and origins themselves.
    const CPlacement placement = ComputePlacement(c.mode, c.pw, c.ph, c.w, c.h, c.control, c.offset);
    for (int32_t y = 0; y < c.h; ++y) {
      for (int32_t x = 0; x < c.w; ++x) {
        CPaintCell cell = CellAt(*model.GetMap(), x, y);
        bool paint = false;
        if (ModelPlaceCell(picture, placement, x, y, &cell, &paint)) WriteCell(*model.GetMap(), x, y, cell, paint);
      }
    }
    // Placing ends by turning a fully covered layer into paint; the model decides by itself
    // whether that applies.
    ModelMakePaint(model, kPlacedThickness);
    int32_t differences = 0;
    for (int32_t y = 0; y < c.h && differences < 5; ++y) {
      for (int32_t x = 0; x < c.w && differences < 5; ++x) {
        if (CellAt(*layer->GetMap(), x, y) == CellAt(*model.GetMap(), x, y)) continue;
        ++differences;
        ADD_FAILURE() << "cell " << x << ", " << y;
      }
    }
    // A missing tile reads as empty cells, so equal cells don't prove that the same tiles were
    // made.
    EXPECT_EQ(painttest::TilePattern(*layer->GetMap()), painttest::TilePattern(*model.GetMap()));
  }
}

TEST(MakePaintModel, GrainPressedInMatchesTheCellByCellModel) {
  struct Case {
    float scale, depth;
    int32_t tw, th, base;
  };
  const Case cases[] = {{0.5f, 0.4f, 16, 16, 60}, {0.15f, -0.7f, 7, 5, 60}, {0.9f, 1.2f, 32, 3, 500}, {0.3f, 0.0f, 1, 1, 0}};
  std::mt19937 random(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    CLayer layer;
    ASSERT_EQ(layer.Resize(83, 47), kResultSuccess);
    for (int32_t y = 0; y < 47; ++y) {
      for (int32_t x = 0; x < 83; ++x) {
        CPaintCell cell = painttest::RandomCell(random);
        // Setting these bits leaves an alpha of 0xFD or 0xFF, so every cell passes the coverage
        // test.
        cell.colour |= 0xFD000000u;
        SetCell(*layer.GetMap(), x, y, cell);
      }
    }
    auto* texture = new CImage8(c.tw, c.th);
    {
      CImNav8 nav(texture);
      for (int32_t y = 0; y < c.th; ++y) {
        for (int32_t x = 0; x < c.tw; ++x) nav.Row(y)[x] = static_cast<uint8_t>(random());
      }
    }
    layer.SetPaperTexture(texture);
    layer.SetGrainScale(c.scale);
    layer.SetGrainDepth(c.depth);
    CLayer model;
    // Copied after the texture, scale and depth are set, since the model reads them from its own
    // layer.
    ASSERT_EQ(model.CopyFrom(&layer), kResultSuccess);
    ASSERT_EQ(layer.MakePaint(c.base), kResultSuccess);
    ModelMakePaint(model, c.base);
    EXPECT_TRUE(painttest::SameCells(*layer.GetMap(), *model.GetMap()));
  }
}

}  // namespace
