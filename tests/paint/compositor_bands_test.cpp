// The compositor and the merge split into bands over a pool of workers give the bytes of one
// thread: random stacks, papers, groups and stencil masks, every way of composing, whole, by
// dirty rows and one column in a few; merges of paint layers into a new layer.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "compositor_test_support.h"
#include "foundation/worker_pool.h"
#include "paint/layers/layer_blend.h"
#include "paint/layers/layer_merge.h"
#include "paint/lanes.h"

namespace {

using composetest::FirstDifference;
using composetest::Pixels;

// Returns void because the fatal assertion needs it. A failed lock ends only this helper, and the
// caller carries on.
void SetPixels(CImage* image, const std::vector<uint32_t>& pixels) {
  CImNav nav(image);
  ASSERT_TRUE(nav.IsLocked());
  const int32_t w = image->GetWidth();
  for (int32_t y = 0; y < image->GetHeight(); ++y) {
    for (int32_t x = 0; x < w; ++x) nav.Row(y)[x] = pixels[static_cast<size_t>(y) * w + x];
  }
}

// Compares compositions and merges run with different shared pools. The shared pool is global
// state, so the helpers set it for a run and put it back to null, which is the one-thread case.
class ComposeBandsTest : public composetest::ComposeTest {
 protected:
  // The fixture's pools are destroyed after this runs, so the shared pointer is cleared first and
  // never outlives what it points to.
  void TearDown() override {
    SetSharedWorkerPool(nullptr);
    ComposeTest::TearDown();
  }

  // A random stack over a canvas tall enough to be split.
  void MakeStack(std::mt19937& rng) {
    // Widths run from 8 to 267 and heights from 40 to 199, so a canvas may lie within one 128-cell
    // tile or reach into a third one across.
    const int32_t w = 8 + static_cast<int32_t>(rng() % 260);
    const int32_t h = 40 + static_cast<int32_t>(rng() % 160);
    Make(w, h);
    const int32_t extra = 1 + static_cast<int32_t>(rng() % 4);
    for (int32_t i = 0; i < extra; ++i) {
      CLayer* l = AddPaint(Layers().GetCount());
      if (rng() % 2) l->SetPaperOpacity(static_cast<float>(rng() % 256) / 255.0f);
      l->SetPaperColour(rng());
      if (rng() % 2) l->SetPaperTexture(Texture(1 + rng() % 40, 1 + rng() % 40, rng));
      l->SetGrainScale(static_cast<float>(rng() % 100) / 99.0f);
      l->SetBlendMode(static_cast<int32_t>(rng() % 27));
      l->SetReliefMode(static_cast<int32_t>(rng() % 3));
      // The remainder runs from 0 to 256, so fully transparent and fully opaque both occur.
      l->SetOpacity(static_cast<float>(rng() % 257) / 256.0f);
    }
    Paint(0)->SetPaperTexture(Texture(1 + rng() % 30, 1 + rng() % 30, rng));
    if (Layers().GetCount() >= 3 && rng() % 3) {
      // Needs the layers at 1 and 2, hence the count check above. The group's opacity runs from
      // 0.3 to 1.0.
      const int32_t head = Group(1, 2, rng() % 2 ? eBlendPassThrough : static_cast<int32_t>(rng() % 26),
                                 0.3f + static_cast<float>(rng() % 8) / 10.0f);
      // Reaches from layer 1 to the first group's head, so that one group lies inside another.
      if (rng() % 2) Group(1, head, rng() % 2 ? eBlendPassThrough : eBlendNormal, 0.9f);
    }
    for (int32_t i = 0; i < Layers().GetCount(); ++i) {
      CLayer* l = Paint(i);
      // Grouping adds entries that are not paint layers, and those have no cells to daub.
      if (!l || l->GetKind() != kLayerKindPaint) continue;
      // Some layers cover only a band of the canvas, leaving tiles missing.
      const int32_t top = rng() % 2 ? static_cast<int32_t>(rng() % h) : 0;
      // The bottom edge is at least one row below the top and is cut at the canvas height, so the
      // rectangle is never empty.
      Daub(l, CRect(0, top, w, std::min(h, top + 1 + static_cast<int32_t>(rng() % h))), rng, 2);
    }
    renderer.relief_on = static_cast<int32_t>(rng() % 4 != 0);
    Layers().SetCurrentIndex(static_cast<int32_t>(rng() % Layers().GetCount()));
    if (rng() % 2) {
      Daub(Layers().GetScratchLayer(), CRect(0, 0, w, h), rng, 3);
      CImNav8 mask(canvas.GetStencilMask());
      // In the reference compositor 1 to 254 mix in the scratch layer while 0 and 255 leave the
      // layer's own cell, so the list holds both ends of the mixing range and their neighbours.
      const uint8_t values[] = {0, 1, 77, 128, 254, 255};
      for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) mask.Row(y)[x] = values[rng() % 6];
      }
      canvas.SetStencilsOn(1);
    } else {
      canvas.SetStencilsOn(0);
    }
  }

  // Dirty spans over many rows, some rows left out.
  void MarkDirty(std::mt19937& rng) {
    const int32_t w = canvas.GetWidth(), h = canvas.GetHeight();
    canvas.ClearDirtyRows();
    // With at least 40 rows the top is at most h / 2 - 1, so 20 rows further down still fits. For
    // h = 40 and top = 19 the last row is 39, which leaves 21 rows to split.
    const int32_t top = static_cast<int32_t>(rng() % (h / 2));
    const int32_t bottom = std::min(h - 1, top + 20 + static_cast<int32_t>(rng() % h));
    for (int32_t y = top; y <= bottom; ++y) {
      if (rng() % 5 == 0) continue;
      const int32_t x0 = static_cast<int32_t>(rng() % w);
      canvas.WidenDirtyRow(y, x0, std::min(w - 1, x0 + static_cast<int32_t>(rng() % 60)));
    }
    canvas.WidenDirtyRange(0, 0);
  }

  // The picture from `start` composed with every pool, each equal to the one-thread result.
  void ExpectPoolsAgree(int32_t index, bool full, bool keep, const std::vector<uint32_t>& start, const char* what) {
    // The first run has no pool and sets the expected bytes. Each pool then starts from the same
    // pixels, so a pixel that should have been left alone is compared as well as the composed
    // ones.
    CImage* picture = canvas.GetPicture();
    SetSharedWorkerPool(nullptr);
    SetPixels(picture, start);
    ASSERT_EQ(renderer.ComposeCanvas(index, picture, &canvas, full, nullptr, keep), kResultSuccess);
    const std::vector<uint32_t> alone = Pixels(picture);
    for (const auto& pool : pools) {
      SetSharedWorkerPool(pool.get());
      // Composing writes in place, so the start is put back each time; otherwise a band that did
      // nothing would still show the previous run's correct result.
      SetPixels(picture, start);
      ASSERT_EQ(renderer.ComposeCanvas(index, picture, &canvas, full, nullptr, keep), kResultSuccess);
      EXPECT_EQ(FirstDifference(Pixels(picture), alone, canvas.GetWidth()), "")
          << what << ": " << pool->GetWorkerCount() << " workers, index " << index << " keep " << keep
          << " lit " << renderer.relief_on;
    }
    SetSharedWorkerPool(nullptr);
  }

  // Filled by each test. The fixture owns the pools while the shared pointer only borrows one.
  std::vector<std::unique_ptr<CWorkerPool>> pools;
};

TEST_F(ComposeBandsTest, AnyNumberOfWorkersGivesTheBytesOfOne) {
  // A pool of one worker is tried as well as no pool at all, since the two are set up differently.
  for (const int32_t workers : {1, 2, 8}) pools.push_back(std::make_unique<CWorkerPool>(workers));
  std::mt19937 rng(41);
  for (int32_t round = 0; round < 12; ++round) {
    MakeStack(rng);
    // A recognisable fill, so that rows missed by a band differ from the one-thread picture.
    const std::vector<uint32_t> blank(static_cast<size_t>(canvas.GetWidth()) * canvas.GetHeight(), 0x12345678u);
    // In the reference compositor -1 lays the checkerboard under the picture and -2 leaves it out.
    for (const int32_t index : {-1, -2}) ExpectPoolsAgree(index, true, false, blank, "whole");
    const int32_t single = static_cast<int32_t>(rng() % Layers().GetCount());
    ExpectPoolsAgree(single, true, false, blank, "one layer");
    // Keeping makes the walk start at the bottom layer instead of at the chosen one, though only
    // the chosen layer's colour is shown.
    ExpectPoolsAgree(single, true, true, blank, "one layer kept");
    // Dirty rows over a composed picture.
    SetSharedWorkerPool(nullptr);
    // The dirty run needs a finished picture to start from, composed before any of the new paint
    // goes down.
    ASSERT_EQ(renderer.ComposeCanvas(-1, canvas.GetPicture(), &canvas, true, nullptr, false), kResultSuccess);
    const std::vector<uint32_t> composed = Pixels(canvas.GetPicture());
    MarkDirty(rng);
    for (int32_t i = 0; i < Layers().GetCount(); ++i) {
      if (Paint(i) && Paint(i)->GetKind() == kLayerKindPaint && rng() % 2) {
        // The area daubed is the whole canvas, not just the dirty spans, so composing too much can
        // bring new paint where the one-thread picture keeps the old.
        Daub(Paint(i), CRect(0, 0, canvas.GetWidth(), canvas.GetHeight()), rng, 6);
      }
    }
    ExpectPoolsAgree(-1, false, false, composed, "dirty rows");
    if (HasFailure()) return;
  }
}

// Composing one column in a few, as the view's preview does, gives the whole composition's pixel
// at each column composed and repeats it into the columns up to the next; everything else stays.
TEST_F(ComposeBandsTest, OneColumnInAFewGivesTheWholeCompositionsPixels) {
  for (const int32_t workers : {1, 2, 8}) pools.push_back(std::make_unique<CWorkerPool>(workers));
  std::mt19937 rng(47);
  // The destructor puts the vector lanes back even when a fatal assertion returns from the middle
  // of the loop, so later tests are not left on the plain loops.
  struct CLanesBack {
    ~CLanesBack() { lanes::ForcePlain(false); }
  } lanes_back;
  for (int32_t blend = 0; blend < kBlendCount; ++blend) {
    MakeStack(rng);
    // Every blend mode on a paint layer, lighting on and off, the vector lanes and the plain
    // loops, and now and then the paint read through the view tools' record.
    Paint(Layers().GetCount() - 1)->SetBlendMode(blend);
    // Odd modes run the plain loops and even ones the vector lanes, where these are available.
    lanes::ForcePlain(blend % 2 == 1);
    renderer.relief_on = blend % 3 != 2 ? 1 : 0;
    // True for modes 3, 10, 17 and so on. Seven shares no factor with the two and three used
    // above, so moved paint meets different mixes of lighting and lanes.
    const bool moved = blend % 7 == 3;
    if (moved) {
      renderer.ViewRecord().angle = 0.4f;
      renderer.ViewRecord().scale = 1.3f;
      renderer.ViewRecord().offset_x = 9.0f;
      renderer.view_state = -1;
    }
    const int32_t w = canvas.GetWidth(), h = canvas.GetHeight();
    const int32_t stride = 2 + static_cast<int32_t>(rng() % 4);
    const int32_t row_stride = 1 + static_cast<int32_t>(rng() % 4);
    // Sometimes from the canvas's first column or to its last, or one column wide.
    const int32_t left = rng() % 3 ? static_cast<int32_t>(rng() % w) : 0;
    // One time in four the span is a single column. Otherwise it ends at a random column from left
    // onwards, or at the last column.
    const int32_t right = rng() % 4 == 0 ? left : rng() % 3 ? left + static_cast<int32_t>(rng() % (w - left)) : w - 1;
    const int32_t top = rng() % 3 ? static_cast<int32_t>(rng() % h) : 0;
    const int32_t bottom = rng() % 3 ? top + static_cast<int32_t>(rng() % (h - top)) : h - 1;
    const std::vector<uint32_t> start(static_cast<size_t>(w) * h, 0x12345678u);
    const int32_t single = static_cast<int32_t>(rng() % Layers().GetCount());
    for (const int32_t index : {-1, -2, single}) {
      SetSharedWorkerPool(nullptr);
      CImage whole(w, h);
      // The expected pixels come from the compositor itself, composing everything on one thread,
      // so this test checks agreement and not the blend rules.
      ASSERT_EQ(renderer.ComposeCanvas(index, &whole, &canvas, true, nullptr, false), kResultSuccess);
      const std::vector<uint32_t> expected = Pixels(&whole);
      for (size_t pool = 0; pool <= pools.size(); ++pool) {
        // Position 0 stands for no pool, so pool i of the list is reached as i + 1.
        SetSharedWorkerPool(pool == 0 ? nullptr : pools[pool - 1].get());
        SetPixels(canvas.GetPicture(), start);
        canvas.ClearDirtyRows();
        // Only every row_stride-th row is marked, and the rows between must keep the start fill.
        for (int32_t y = top; y <= bottom; y += row_stride) canvas.WidenDirtyRow(y, left, right);
        canvas.WidenDirtyRange(left, right);
        ASSERT_EQ(renderer.ComposeColumns(index, canvas.GetPicture(), &canvas, stride), kResultSuccess);
        // Cleared after each run so the marks do not carry over into the next composition.
        canvas.ClearDirtyRows();
        const std::vector<uint32_t> got = Pixels(canvas.GetPicture());
        int32_t wrong = 0;
        std::string first;
        for (int32_t y = 0; y < h; ++y) {
          const bool row = y >= top && y <= bottom && (y - top) % row_stride == 0;
          for (int32_t x = 0; x < w; ++x) {
            const size_t at = static_cast<size_t>(y) * w + x;
            const bool inside = row && x >= left && x <= right;
            // Integer division finds the composed column that x repeats: with left 10 and stride
            // 4, column 17 gives 7 / 4 * 4 = 4, so it must equal column 14.
            const uint32_t want = inside ? expected[static_cast<size_t>(y) * w + left + (x - left) / stride * stride]
                                         : start[at];
            if (got[at] == want) continue;
            // Wrong pixels are counted and only the first is named, so one fault gives one message
            // and not thousands.
            if (wrong++ == 0) {
              first = testing::PrintToString(x) + ", " + testing::PrintToString(y);
            }
          }
        }
        EXPECT_EQ(wrong, 0) << "first at " << first << ": blend " << blend << ", index " << index << ", stride "
                            << stride << ", pool " << pool << ", lit " << renderer.relief_on << ", moved " << moved
                            << ", stencils " << canvas.GetStencilsOn() << ", plain " << !lanes::Active();
      }
    }
    SetSharedWorkerPool(nullptr);
    lanes::ForcePlain(false);
    // MakeStack does not touch the record or the view target, so they are reset here before the
    // next stack.
    renderer.ViewRecord() = CViewRecord();
    renderer.view_state = -2;
    if (HasFailure()) return;
  }
}

std::vector<CPaintCell> Cells(CLayer* layer) {
  std::vector<CPaintCell> cells;
  for (int32_t y = 0; y < layer->GetHeight(); ++y) {
    for (int32_t x = 0; x < layer->GetWidth(); ++x) cells.push_back(painttest::CellAt(*layer->GetCellMap(), x, y));
  }
  return cells;
}

// Compares cells and not pixels, because a merge writes a paint layer. Each pool merges the same
// untouched source layers into a fresh one.
TEST_F(ComposeBandsTest, MergesOnAnyNumberOfWorkersGiveTheCellsOfOne) {
  for (const int32_t workers : {1, 2, 8}) pools.push_back(std::make_unique<CWorkerPool>(workers));
  std::mt19937 rng(43);
  for (int32_t round = 0; round < 4; ++round) {
    // Several tile rows, the last one partial.
    const int32_t w = 8 + static_cast<int32_t>(rng() % 60);
    // At least 260 rows make three or more rows of 128-cell tiles, enough to share among workers.
    const int32_t h = 260 + static_cast<int32_t>(rng() % 300);
    Make(w, h);
    const int32_t extra = 1 + static_cast<int32_t>(rng() % 3);
    for (int32_t i = 0; i < extra; ++i) {
      CLayer* l = AddPaint(Layers().GetCount());
      if (rng() % 2) l->SetPaperOpacity(static_cast<float>(rng() % 256) / 255.0f);
      l->SetPaperColour(rng());
      if (rng() % 2) l->SetPaperTexture(Texture(1 + rng() % 40, 1 + rng() % 40, rng));
      l->SetBlendMode(static_cast<int32_t>(rng() % 26));
      l->SetReliefMode(static_cast<int32_t>(rng() % 3));
      l->SetOpacity(static_cast<float>(rng() % 257) / 256.0f);
    }
    for (int32_t i = 0; i < Layers().GetCount(); ++i) {
      const int32_t top = static_cast<int32_t>(rng() % h);
      Daub(Paint(i), CRect(0, top, w, std::min(h, top + 1 + static_cast<int32_t>(rng() % h))), rng, 2);
    }
    // Starting at 1 leaves out the bottom layer. With only two layers in the stack that merges a
    // single one.
    const int32_t start = static_cast<int32_t>(rng() % 2);
    const int32_t end = Layers().GetCount() - 1;
    CLayer alone;
    alone.Resize(w, h);
    // No pool is set at this point, since each pass of the loop below clears it again, so this is
    // the one-thread result.
    ASSERT_EQ(MergeLayerRange(&alone, Layers().GetLayers(), start, end, nullptr), kResultSuccess);
    const std::vector<CPaintCell> expected = Cells(&alone);
    for (const auto& pool : pools) {
      SetSharedWorkerPool(pool.get());
      CLayer banded;
      banded.Resize(w, h);
      ASSERT_EQ(MergeLayerRange(&banded, Layers().GetLayers(), start, end, nullptr), kResultSuccess);
      EXPECT_TRUE(Cells(&banded) == expected) << "round " << round << ", " << pool->GetWorkerCount() << " workers";
      SetSharedWorkerPool(nullptr);
    }
  }
}

}  // namespace
