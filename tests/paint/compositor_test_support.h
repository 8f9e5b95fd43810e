#pragma once
// The compositor tests' fixture: a canvas of a chosen size under the recording core, with a lit
// renderer, helpers that build layer stacks (paint layers, groups, papers, textures) and that
// read pictures back.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "canvas_test_support.h"
#include "compositor_reference.h"
#include "imaging/image_nav.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_manager.h"
#include "paint/compose/renderer.h"
#include "paint_test_support.h"

namespace composetest {

inline std::vector<uint32_t> Pixels(CImage* image) {
  std::vector<uint32_t> out;
  CImNav nav(image);
  if (!nav.IsLocked()) return out;
  for (int32_t y = 0; y < image->GetHeight(); ++y) {
    for (int32_t x = 0; x < image->GetWidth(); ++x) out.push_back(nav.Row(y)[x]);
  }
  return out;
}

// The first differing pixel as text, or empty.
inline std::string FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int32_t width) {
  if (a.size() != b.size()) return "sizes differ";
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      char text[96];
      std::snprintf(text, sizeof(text), "(%d, %d): %08x, expected %08x", static_cast<int>(i % width),
                    static_cast<int>(i / width), a[i], b[i]);
      return text;
    }
  }
  return std::string();
}

class ComposeTest : public canvastest::CanvasTest {
 protected:
  void SetUp() override {
    CanvasTest::SetUp();
    ASSERT_EQ(renderer.SetupLights(), kResultSuccess);
    core.renderer = &renderer;
  }
  void TearDown() override {
    // The layers go before the textures they show.
    while (Layers().GetCount() > 0) Layers().DeleteLayerAt(Layers().GetCount() - 1);
    for (CImage8* t : textures) delete t;
    CanvasTest::TearDown();
  }
  CLayerManager& Layers() { return canvas.GetLayerManager(); }
  CLayer* Paint(int32_t index) { return dynamic_cast<CLayer*>(canvas.GetLayer(index)); }

  // A new canvas whose one paint layer is at index 0.
  void Make(int32_t width, int32_t height) {
    ASSERT_EQ(NewCanvas(width, height), kResultSuccess);
    Layers().SetLayerSize(width, height);
  }

  // A new paint layer at the index, without paper.
  CLayer* AddPaint(int32_t index) {
    EXPECT_EQ(Layers().InsertNewLayer(index), kResultSuccess);
    CLayer* layer = Paint(index);
    EXPECT_EQ(layer->GetWidth(), canvas.GetWidth());
    layer->SetPaperOpacity(0.0f);
    Layers().UpdateGroups();
    return layer;
  }
  // A group around the layers first..last (bottom to top): an end marker below them and a head
  // of the kind above; answers the head's index.
  int32_t Group(int32_t first, int32_t last, int32_t blend, float opacity, int32_t kind = kLayerKindOpenGroup) {
    auto* marker = new CLayer();
    marker->SetKind(kLayerKindGroupEnd);
    marker->Resize(canvas.GetWidth(), canvas.GetHeight());
    EXPECT_EQ(Layers().InsertEntry(first, marker), kResultSuccess);
    auto* head = new CLayer();
    head->SetKind(kind);
    head->Resize(canvas.GetWidth(), canvas.GetHeight());
    head->SetBlendMode(blend);
    head->SetOpacity(opacity);
    EXPECT_EQ(Layers().InsertEntry(last + 2, head), kResultSuccess);
    Layers().UpdateGroups();
    return last + 2;
  }
  // A grain texture of random values, owned by the fixture (pooled, so no layer deletes it).
  CImage8* Texture(int32_t width, int32_t height, std::mt19937& rng) {
    auto* t = new CImage8(width, height);
    CImNav8 nav(t);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) nav.Row(y)[x] = static_cast<uint8_t>(rng());
    }
    t->SetPooled(1);
    textures.push_back(t);
    return t;
  }
  // Random paint over the rectangle of a layer (some cells left empty inside made tiles).
  static void Daub(CLayer* layer, const CRect& rect, std::mt19937& rng, int32_t empty_in = 3) {
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
      for (int32_t x = rect.left; x < rect.right; ++x) {
        if (rng() % static_cast<uint32_t>(empty_in) == 0) continue;
        CPaintCell c = painttest::Cell(rng(), static_cast<uint16_t>(rng() % 4000), static_cast<uint16_t>(rng()),
                                       static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()));
        const uint32_t kind = rng() % 4;
        if (kind == 0) c.colour |= 0xFF000000u;
        if (kind == 1) c.colour &= 0x00FFFFFFu;
        painttest::SetCell(*layer->GetCellMap(), x, y, c);
      }
    }
  }
  std::vector<uint32_t> Compose(int32_t index, bool keep = false, CPaintCell* out = nullptr) {
    EXPECT_EQ(renderer.ComposeCanvas(index, canvas.GetPicture(), &canvas, true, out, keep), kResultSuccess);
    return Pixels(canvas.GetPicture());
  }
  std::vector<uint32_t> Reference(int32_t index, bool keep = false) {
    return reference::Compose(&canvas, &renderer, index, keep).picture;
  }
  // Composes and checks against the slow reference.
  void ExpectMatches(int32_t index, bool keep, const char* what) {
    const std::vector<uint32_t> fast = Compose(index, keep);
    const std::vector<uint32_t> slow = Reference(index, keep);
    EXPECT_EQ(FirstDifference(fast, slow, canvas.GetWidth()), "") << what;
  }

  CLM3Renderer renderer;
  std::vector<CImage8*> textures;
};

}  // namespace composetest
