// A layer's opacity, visibility, blend and relief mode changing as a slider drags: each change
// composes the rows and columns the view shows (one in a few zoomed out), and once the changes settle, or a
// stroke comes, the picture is the full composition's to the byte.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "compositor_test_support.h"
#include "foundation/command_messages.h"
#include "paint/layers/layer_blend.h"
#include "paint/layers/layer_messages.h"
#include "widgets/widget.h"

namespace {

using composetest::FirstDifference;
using composetest::Pixels;

class CanvasFollowTest : public composetest::ComposeTest {
 protected:
  // Three textured, painted layers in varied modes over a canvas a zoomed-in view shows part of.
  void MakeStack(std::mt19937& rng) {
    Make(300, 220);
    for (int32_t i = 1; i < 3; ++i) {
      CLayer* l = AddPaint(i);
      l->SetPaperTexture(Texture(1 + rng() % 30, 1 + rng() % 30, rng));
      l->SetBlendMode(static_cast<int32_t>(rng() % 26));
      l->SetReliefMode(static_cast<int32_t>(i % 3));
      l->SetOpacity(0.8f);
    }
    Paint(0)->SetPaperTexture(Texture(17, 23, rng));
    for (int32_t i = 0; i < 3; ++i) Daub(Paint(i), CRect(0, 0, 300, 220), rng, 2);
    renderer.relief_on = 1;
    ASSERT_EQ(canvas.RenderLayers(-1, 0), kResultSuccess);
  }

  // The whole composition of the stack as it stands.
  std::vector<uint32_t> Full() {
    CImage full(canvas.GetWidth(), canvas.GetHeight());
    EXPECT_EQ(renderer.ComposeCanvas(-1, &full, &canvas, true, nullptr, false), kResultSuccess);
    return Pixels(&full);
  }

  gResult Change(uint32_t id, int32_t index, float number, int32_t value = 0) {
    CLayerIndexRecord record;
    record.index = index;
    record.number = number;
    record.value = value;
    return canvas.HandleMessage(id, nullptr, PointerToMessageData(&record), 1);
  }

  void Beat(int64_t ms) {
    clock().AdvanceMs(ms);
    ASSERT_EQ(root.DispatchHeartbeat(), kResultSuccess);
  }
};

TEST_F(CanvasFollowTest, TheViewComesFirstAndTheSettledPictureIsTheFullComposition) {
  struct Case {
    uint32_t id;
    float number;
    int32_t value;
    float zoom;
    int32_t stride;  // the rows and columns composed first: one in this many
  };
  const Case cases[] = {
      {MsgLayerOpacity, 0.35f, 0, 0.25f, 4},
      {MsgLayerVisible, 0.0f, 0, 0.5f, 2},
      {MsgLayerBlendModeName, 0.0f, static_cast<int32_t>(LayerBlendNameId(eBlendMultiply)), 0.7f, 1},
      {MsgLayerHeightModeName, 0.0f, static_cast<int32_t>(ReliefNameId(2)), 4.0f, 1},
  };
  std::mt19937 rng(17);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "message " << std::hex << c.id << std::dec << " zoom " << c.zoom);
    MakeStack(rng);
    ASSERT_EQ(Set<float>(MsgCanvasZoom, c.zoom), kResultSuccess);
    const std::vector<uint32_t> before = Pixels(canvas.GetPicture());
    ASSERT_EQ(Change(c.id, 1, c.number, c.value), kResultSuccess);
    ASSERT_TRUE(canvas.IsFollowing());
    const std::vector<uint32_t> after = Full();
    ASSERT_NE(after, before) << "the change shows";
    // The rows and columns the view shows, one in `stride`, are composed; each row stands in for
    // those below it up to the next, each column for those right of it; what the view does not
    // show is left for the settling.
    const CRect shown = canvas.ShownPictureRect();
    const std::vector<uint32_t> first = Pixels(canvas.GetPicture());
    const int32_t w = canvas.GetWidth();
    int32_t wrong = 0, untouched_outside = 0, outside = 0;
    for (int32_t y = 0; y < canvas.GetHeight(); ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const size_t at = static_cast<size_t>(y) * w + x;
        if (x < shown.left || x > shown.right || y < shown.top || y > shown.bottom) {
          ++outside;
          untouched_outside += first[at] == before[at];
          continue;
        }
        const int32_t from = shown.top + (y - shown.top) / c.stride * c.stride;
        const int32_t from_x = shown.left + (x - shown.left) / c.stride * c.stride;
        wrong += first[at] != after[static_cast<size_t>(from) * w + from_x];
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(untouched_outside, outside);
    if (c.zoom > 1.0f) {
      EXPECT_GT(outside, 0) << "zoomed in, the view shows a part";
    }
    // Not settled a moment before the delay; settled at it. The widget takes the heartbeat
    // only while it waits: its children (the stencils) take theirs another way.
    EXPECT_NE(widget->GetEventMask() & eHeartbeatEvent, 0u);
    Beat(CCanvas::kSettleMs - 1);
    EXPECT_TRUE(canvas.IsFollowing());
    Beat(1);
    EXPECT_FALSE(canvas.IsFollowing());
    EXPECT_EQ(widget->GetEventMask() & eHeartbeatEvent, 0u);
    EXPECT_EQ(FirstDifference(Pixels(canvas.GetPicture()), after, w), "");
    if (HasFailure()) return;
  }
}

// The drag of the benchmark: changes 16 ms apart keep the picture following; the last one settles
// the delay after it, and a stroke meanwhile finds the whole picture composed first.
TEST_F(CanvasFollowTest, ADragSettlesAfterItsLastChangeAndAStrokeSettlesAtOnce) {
  std::mt19937 rng(5);
  MakeStack(rng);
  ASSERT_EQ(Set<float>(MsgCanvasZoom, 0.25f), kResultSuccess);
  for (int32_t step = 0; step < 20; ++step) {
    ASSERT_EQ(Change(MsgLayerOpacity, 2, 1.0f - static_cast<float>(step) / 20.0f), kResultSuccess);
    Beat(16);
    ASSERT_TRUE(canvas.IsFollowing()) << step;
  }
  Beat(CCanvas::kSettleMs - 16);
  EXPECT_FALSE(canvas.IsFollowing());
  EXPECT_EQ(FirstDifference(Pixels(canvas.GetPicture()), Full(), canvas.GetWidth()), "");

  ASSERT_EQ(Change(MsgLayerOpacity, 2, 0.5f), kResultSuccess);
  ASSERT_TRUE(canvas.IsFollowing());
  Daub(Paint(2), CRect(40, 40, 60, 60), rng, 2);
  ASSERT_EQ(canvas.InvalidateLayerRect(CRect(40, 40, 59, 59), 0), kResultSuccess);
  EXPECT_FALSE(canvas.IsFollowing());
  EXPECT_EQ(FirstDifference(Pixels(canvas.GetPicture()), Full(), canvas.GetWidth()), "");
}

}  // namespace
