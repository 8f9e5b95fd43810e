// Redrawing a backdrop-rooted tree of 100 nested, overlapping panels into a 1920 x 1080 image, as
// the backdrop composes each dirty rectangle. Anchor: one fill of the whole image, about the
// memory-bandwidth floor. Cases: a full redraw where opaque panels cover the window (the
// occlusion pass skips what they hide), a full redraw of a translucent mix, and 64 x 64 and
// 512 x 512 dirty rectangles of both trees.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "imaging/composite.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "widgets/backdrop.h"
#include "widgets/widget.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;

// Fills what it is asked row by row: stored as it is when opaque, blended through gBlendPixel
// with its alpha scaled by the opacity otherwise.
class FillPanel : public CWidget {
 public:
  FillPanel(CPixel colour, bool opaque) : colour_(opaque ? colour | 0xFF000000u : colour) {
    SetOpaqueBlit(opaque ? 1 : 0);
  }
  int32_t GetType() const override { return 0x666C706E; }  // 'flpn'
  gResult Draw(const CRect& rect, CImage* image, int32_t opacity) override {
    CImNav nav(image, &rect);
    if (!nav.IsLocked()) return kResultSuccess;
    const int32_t w = nav.GetWidth();
    if (GetOpaqueBlit()) {
      for (int32_t y = 0; y < nav.GetHeight(); ++y) std::fill_n(nav.Row(y), w, colour_);
      return kResultSuccess;
    }
    const CPixel c = (((colour_ >> 8) * static_cast<uint32_t>(opacity + 1)) & 0xFF000000u) | (colour_ & 0xFFFFFFu);
    for (int32_t y = 0; y < nav.GetHeight(); ++y) {
      CPixel* row = nav.Row(y);
      for (int32_t x = 0; x < w; ++x) gBlendPixel(&row[x], c);
    }
    return kResultSuccess;
  }

 private:
  CPixel colour_;
};

FillPanel* Add(CWidget* parent, const CRect& frame, CPixel colour, bool opaque) {
  auto* panel = new FillPanel(colour, opaque);
  panel->SetPosition(frame.left, frame.top, 0);
  panel->SetSize(frame.Width(), frame.Height(), 0);
  panel->SetVisible(1, 0);
  parent->AddChild(panel, 0);
  return panel;
}

// Ten panels tiling the window, each with three overlapping children, each of those with two
// overlapping grandchildren: 10 + 30 + 60 = 100 widgets. In the covered tree every tile and child
// is opaque and each translucent grandchild lies under an opaque one, so a painter from the back
// would pay for all of it; in the mix, tiles are translucent and children alternate.
struct Tree {
  explicit Tree(bool covered) {
    backdrop.SetSize(kWidth, kHeight, 0);
    int32_t n = 0;
    for (int32_t row = 0; row < 2; ++row) {
      for (int32_t col = 0; col < 5; ++col) {
        const CRect tile(col * 384, row * 540, col * 384 + 384, row * 540 + 540);
        FillPanel* top = Add(&backdrop, tile, 0x80203040u + static_cast<uint32_t>(n++) * 0x010305u, covered);
        for (int32_t k = 0; k < 3; ++k) {
          FillPanel* mid = Add(top, {20 + k * 90, 30 + k * 120, 220 + k * 90, 300 + k * 120},
                               0x60A08040u + static_cast<uint32_t>(k) * 0x100000u, covered || k == 1);
          if (covered) {
            Add(mid, {10, 10, 120, 160}, 0x90406080u, false);
            Add(mid, {5, 5, 130, 170}, 0x90804060u, true);
          } else {
            Add(mid, {10, 10, 120, 160}, 0x90406080u, k != 1);
            Add(mid, {70, 80, 180, 230}, 0x90804060u, false);
          }
        }
      }
    }
  }
  CBackdrop backdrop;
};

void BM_FillAnchor(benchmark::State& state) {
  CImage image(kWidth, kHeight, true);
  CPixel colour = 0xFF102030u;
  for (auto _ : state) {
    CImNav nav(&image);
    nav.Fill(colour++);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * 4);
}

void BM_Redraw(benchmark::State& state) {
  const bool covered = state.range(0) != 0;
  const int32_t side = static_cast<int32_t>(state.range(1));
  Tree tree(covered);
  // A dirty rectangle in the middle of the window, across several panels.
  const CRect rect = side == 0 ? CRect(0, 0, kWidth, kHeight)
                               : CRect(kWidth / 2 - side / 2 + 7, kHeight / 2 - side / 2 - 3,
                                       kWidth / 2 + side / 2 + 7, kHeight / 2 + side / 2 - 3);
  for (auto _ : state) {
    if (tree.backdrop.ComposeRect(rect) != kResultSuccess) state.SkipWithError("compose failed");
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::string(covered ? "opaque-covered" : "translucent mix") +
                 (side == 0 ? ", full window" : ", " + std::to_string(side) + " square"));
  state.SetItemsProcessed(state.iterations() * int64_t{rect.Width()} * rect.Height());
}

}  // namespace

BENCHMARK(BM_FillAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 512})
    ->Args({1, 64})
    ->Args({0, 512})
    ->Args({0, 64})
    ->Unit(benchmark::kMicrosecond);
