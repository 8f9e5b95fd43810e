// The compositor and the merge split into bands over a pool of workers give the bytes of one
// thread: random stacks, papers, groups and stencil masks, every way of composing, whole and by
// dirty rows; merges of paint layers into a new layer.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "compositor_test_support.h"
#include "foundation/worker_pool.h"
#include "paint/layers/layer_merge.h"

namespace {

using composetest::FirstDifference;
using composetest::Pixels;

void SetPixels(CImage* image, const std::vector<uint32_t>& pixels) {
  CImNav nav(image);
  ASSERT_TRUE(nav.IsLocked());
  const int32_t w = image->GetWidth();
  for (int32_t y = 0; y < image->GetHeight(); ++y) {
    for (int32_t x = 0; x < w; ++x) nav.Row(y)[x] = pixels[static_cast<size_t>(y) * w + x];
  }
}

class ComposeBandsTest : public composetest::ComposeTest {
 protected:
  void TearDown() override {
    SetSharedWorkerPool(nullptr);
    ComposeTest::TearDown();
  }

  // A random stack over a canvas tall enough to be split.
  void MakeStack(std::mt19937& rng) {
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
      l->SetOpacity(static_cast<float>(rng() % 257) / 256.0f);
    }
    Paint(0)->SetPaperTexture(Texture(1 + rng() % 30, 1 + rng() % 30, rng));
    if (Layers().GetCount() >= 3 && rng() % 3) {
      const int32_t head = Group(1, 2, rng() % 2 ? eBlendPassThrough : static_cast<int32_t>(rng() % 26),
                                 0.3f + static_cast<float>(rng() % 8) / 10.0f);
      if (rng() % 2) Group(1, head, rng() % 2 ? eBlendPassThrough : eBlendNormal, 0.9f);
    }
    for (int32_t i = 0; i < Layers().GetCount(); ++i) {
      CLayer* l = Paint(i);
      if (!l || l->GetKind() != kLayerKindPaint) continue;
      // Some layers cover only a band of the canvas, leaving tiles missing.
      const int32_t top = rng() % 2 ? static_cast<int32_t>(rng() % h) : 0;
      Daub(l, CRect(0, top, w, std::min(h, top + 1 + static_cast<int32_t>(rng() % h))), rng, 2);
    }
    renderer.relief_on = static_cast<int32_t>(rng() % 4 != 0);
    Layers().SetCurrentIndex(static_cast<int32_t>(rng() % Layers().GetCount()));
    if (rng() % 2) {
      Daub(Layers().GetScratchLayer(), CRect(0, 0, w, h), rng, 3);
      CImNav8 mask(canvas.GetStencilMask());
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
    CImage* picture = canvas.GetPicture();
    SetSharedWorkerPool(nullptr);
    SetPixels(picture, start);
    ASSERT_EQ(renderer.ComposeCanvas(index, picture, &canvas, full, nullptr, keep), kResultSuccess);
    const std::vector<uint32_t> alone = Pixels(picture);
    for (const auto& pool : pools) {
      SetSharedWorkerPool(pool.get());
      SetPixels(picture, start);
      ASSERT_EQ(renderer.ComposeCanvas(index, picture, &canvas, full, nullptr, keep), kResultSuccess);
      EXPECT_EQ(FirstDifference(Pixels(picture), alone, canvas.GetWidth()), "")
          << what << ": " << pool->GetWorkerCount() << " workers, index " << index << " keep " << keep
          << " lit " << renderer.relief_on;
    }
    SetSharedWorkerPool(nullptr);
  }

  std::vector<std::unique_ptr<CWorkerPool>> pools;
};

TEST_F(ComposeBandsTest, AnyNumberOfWorkersGivesTheBytesOfOne) {
  for (const int32_t workers : {1, 2, 8}) pools.push_back(std::make_unique<CWorkerPool>(workers));
  std::mt19937 rng(41);
  for (int32_t round = 0; round < 12; ++round) {
    MakeStack(rng);
    const std::vector<uint32_t> blank(static_cast<size_t>(canvas.GetWidth()) * canvas.GetHeight(), 0x12345678u);
    for (const int32_t index : {-1, -2}) ExpectPoolsAgree(index, true, false, blank, "whole");
    const int32_t single = static_cast<int32_t>(rng() % Layers().GetCount());
    ExpectPoolsAgree(single, true, false, blank, "one layer");
    ExpectPoolsAgree(single, true, true, blank, "one layer kept");
    // Dirty rows over a composed picture.
    SetSharedWorkerPool(nullptr);
    ASSERT_EQ(renderer.ComposeCanvas(-1, canvas.GetPicture(), &canvas, true, nullptr, false), kResultSuccess);
    const std::vector<uint32_t> composed = Pixels(canvas.GetPicture());
    MarkDirty(rng);
    for (int32_t i = 0; i < Layers().GetCount(); ++i) {
      if (Paint(i) && Paint(i)->GetKind() == kLayerKindPaint && rng() % 2) {
        Daub(Paint(i), CRect(0, 0, canvas.GetWidth(), canvas.GetHeight()), rng, 6);
      }
    }
    ExpectPoolsAgree(-1, false, false, composed, "dirty rows");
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

TEST_F(ComposeBandsTest, MergesOnAnyNumberOfWorkersGiveTheCellsOfOne) {
  for (const int32_t workers : {1, 2, 8}) pools.push_back(std::make_unique<CWorkerPool>(workers));
  std::mt19937 rng(43);
  for (int32_t round = 0; round < 4; ++round) {
    // Several tile rows, the last one partial.
    const int32_t w = 8 + static_cast<int32_t>(rng() % 60);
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
    const int32_t start = static_cast<int32_t>(rng() % 2);
    const int32_t end = Layers().GetCount() - 1;
    CLayer alone;
    alone.Resize(w, h);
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
