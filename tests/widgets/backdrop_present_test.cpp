// The backdrop in a window of the headless window system: what Refresh puts on the screen, in
// which order, and that the screen always ends up as the off-screen image and a full render.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "foundation/keep_ticking.h"
#include "host/clock.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "platform/app_win_fixture.h"
#include "widgets/backdrop.h"
#include "widgets/colour_widget.h"

namespace {

using host::ScreenStep;

// Runs a backdrop in a headless window that logs each step reaching its screen and keeps the
// resulting pixels. Changes gather as dirty rectangles and queued moves until Refresh brings the
// off-screen image up to date and passes them on to the screen. The tests therefore note the log's
// length, make changes, refresh, and then compare the new steps or the pixels with the off-screen
// image. The last two tests need no window: they check the refresh lock's bookkeeping and the
// pixel move by themselves.
class BackdropPresentTest : public lmtest::AppWinTest {
 protected:
  // The pump and the refresh get the first presents over with, so that a test's later log position
  // covers only its own changes. A failed ASSERT here leaves only this helper, not the calling
  // test.
  void Open(int32_t width, int32_t height) {
    backdrop = new CBackdrop;
    window = OpenMainWindow(width, height, backdrop);
    ASSERT_NE(window, nullptr);
    Pump();
    backdrop->Refresh();
  }
  // The trailing zeros ask for no refresh, so the swatch stays off the screen until the caller
  // refreshes. The check is an EXPECT because an ASSERT cannot be used in a function that returns
  // a value.
  CCoWidget* AddSwatch(CWidget* parent, const CRect& frame, uint32_t colour) {
    auto* swatch = new CCoWidget;
    swatch->SetColour(colour, 0);
    swatch->SetPosition(frame.left, frame.top, 0);
    swatch->SetSize(frame.Width(), frame.Height(), 0);
    swatch->SetVisible(1, 0);
    EXPECT_EQ(parent->AddChild(swatch, 0), 0);
    return swatch;
  }
  const host::HeadlessWindow& Screen() { return *Record(window); }
  // The screen's steps after the first `from`.
  std::vector<ScreenStep> StepsFrom(size_t from) {
    const auto& log = Screen().screen_log;
    // The start is clamped, so a log shorter than `from` gives an empty list rather than an
    // iterator past the end.
    return {log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end()};
  }
  // The off-screen image as the opaque window shows it.
  std::vector<uint32_t> Offscreen() {
    CImage* image = backdrop->GetOffscreenImage();
    std::vector<uint32_t> pixels;
    CImNav nav(image);
    // Rows are appended without gaps, which puts pixel (x, y) at y * width + x, as in the screen's
    // own pixels.
    for (int32_t y = 0; y < nav.GetHeight(); ++y)
      for (int32_t x = 0; x < nav.GetWidth(); ++x) pixels.push_back(nav.Row(y)[x] | 0xFF000000u);
    return pixels;
  }
  // The host's rectangle holds a size instead of the far edges: {100, 100, 120, 110} becomes {100,
  // 100, 20, 10}.
  static host::Rect HostRect(const CRect& r) { return {r.left, r.top, r.Width(), r.Height()}; }

  CBackdrop* backdrop = nullptr;
  CWinWindow* window = nullptr;
};

TEST_F(BackdropPresentTest, TheBackdropConvertsThroughTheClientOrigin) {
  Open(200, 150);
  const CPoint origin = window->GetClientOrigin();
  EXPECT_EQ(backdrop->LocalToScreen(CPoint(0, 0)), origin);
  // The client origin is added by hand, so the result must come back as the local point (30, 25)
  // wherever the window stands.
  CPoint screen = origin.Add(CPoint(30, 25));
  EXPECT_EQ(backdrop->ScreenToLocal(screen), CPoint(30, 25));
}

TEST_F(BackdropPresentTest, QueuedMovesComeFirstThenOneCopyPerDirtyRectangle) {
  Open(200, 150);
  AddSwatch(backdrop, {10, 10, 50, 40}, 0xFFC03020);
  backdrop->Refresh();
  const size_t before = Screen().screen_log.size();

  // This only queues the move by (5, 7); the screen is left alone until Refresh.
  ASSERT_EQ(backdrop->QueueScrollBlit({0, 0, 60, 50}, {5, 7}), 0);
  backdrop->Invalidate({100, 100, 120, 110}, 0);
  backdrop->Invalidate({150, 0, 160, 10}, 0);
  backdrop->Invalidate({110, 105, 130, 115}, 0);  // overlaps the first: the region splits it
  // The expected steps are gathered before the refresh, because it empties the dirty region. How
  // the region splits the overlap is left open; only the order of its rectangles counts.
  std::vector<ScreenStep> expected = {{ScreenStep::kMove, {0, 0, 60, 50}, {5, 7}}};
  for (int32_t i = 0; i < backdrop->GetDirtyRegion().GetRectCount(); ++i)
    expected.push_back({ScreenStep::kPresent, HostRect(backdrop->GetDirtyRegion().GetRect(i)), {}});
  // One move and at least three rectangles, since the three invalidated areas cannot be covered by
  // fewer without presenting clean pixels.
  ASSERT_GE(expected.size(), 4u);
  const int32_t draws = backdrop->GetDrawCount();
  backdrop->Refresh();
  EXPECT_EQ(StepsFrom(before), expected);
  EXPECT_EQ(backdrop->GetDrawCount(), draws + 1);
  EXPECT_EQ(backdrop->GetScrollBlitCount(), 0);
  // The screen moved as the off-screen image did.
  EXPECT_EQ(Screen().screen.pixels, Offscreen());
  // The swatch's corner at (10, 10) moved by (5, 7) to (15, 17), in a row of 200 pixels.
  EXPECT_EQ(Screen().screen.pixels[static_cast<size_t>(7 + 10) * 200 + 5 + 10], 0xFFC03020u);

  // Nothing dirty and nothing queued: nothing reaches the screen, the count still grows.
  const size_t after = Screen().screen_log.size();
  backdrop->Refresh();
  EXPECT_EQ(Screen().screen_log.size(), after);
  EXPECT_EQ(backdrop->GetDrawCount(), draws + 2);
}

TEST_F(BackdropPresentTest, LocksHoldThePresentsBackUntilTheOutermostEnds) {
  Open(100, 80);
  CCoWidget* swatch = AddSwatch(backdrop, {0, 0, 20, 20}, 0xFF00FF00);
  backdrop->Refresh();
  const size_t before = Screen().screen_log.size();
  {
    CRefreshLock outer(backdrop);
    {
      CRefreshLock inner(backdrop);
      // The 1 asks for a refresh at once, which the locks turn into a gathered change.
      swatch->SetColour(0xFF0000FF, 1);
    }
    // The inner lock restored the state it found, which was already suspended, so the outer one
    // still holds.
    EXPECT_EQ(backdrop->IsRefreshSuspended(), 1);
    // Even a direct call does nothing under a lock, and it must keep the dirty rectangle, or the
    // change would never be shown.
    backdrop->Refresh();
    EXPECT_EQ(Screen().screen_log.size(), before);
    EXPECT_EQ(backdrop->GetDirtyRegion().GetRectCount(), 1);
  }
  EXPECT_EQ(backdrop->IsRefreshSuspended(), 0);
  EXPECT_EQ(Screen().screen_log.size(), before);  // ending a lock does not refresh
  backdrop->Refresh();
  EXPECT_EQ(StepsFrom(before), (std::vector<ScreenStep>{{ScreenStep::kPresent, {0, 0, 20, 20}, {}}}));
  EXPECT_EQ(Screen().screen.pixels[0], 0xFF0000FFu);
}

// A refresh asked for under a lock that nothing refreshes after: the heartbeat the lock's end asks
// for presents it; without one asked for, the heartbeat leaves the gathered change alone.
TEST_F(BackdropPresentTest, TheHeartbeatDoesARefreshHeldBackByALock) {
  Open(100, 80);
  CCoWidget* swatch = AddSwatch(backdrop, {0, 0, 20, 20}, 0xFF00FF00);
  backdrop->Refresh();
  // Clears what opening the window may have asked for, so the request seen below can only come
  // from the lock's end.
  ForgetTickingRequests();
  const size_t before = Screen().screen_log.size();
  {
    CRefreshLock lock(backdrop);
    swatch->SetColour(0xFF0000FF, 1);
  }
  EXPECT_EQ(Screen().screen_log.size(), before);
  EXPECT_TRUE(IsTickingRequested(host::GetClock().Milliseconds()));
  window->Heartbeat();
  EXPECT_EQ(StepsFrom(before), (std::vector<ScreenStep>{{ScreenStep::kPresent, {0, 0, 20, 20}, {}}}));
  EXPECT_EQ(Screen().screen.pixels[0], 0xFF0000FFu);

  // The first half's request would otherwise still stand and make the check for no request fail.
  ForgetTickingRequests();
  const size_t held = Screen().screen_log.size();
  {
    CRefreshLock lock(backdrop);
    // With 0 no refresh is asked for, so the lock has nothing to pass on when it ends; the swatch
    // just stays dirty.
    swatch->SetColour(0xFF00FF00, 0);
  }
  EXPECT_FALSE(IsTickingRequested(host::GetClock().Milliseconds()));
  window->Heartbeat();
  EXPECT_EQ(Screen().screen_log.size(), held);
  EXPECT_EQ(backdrop->GetDirtyRegion().GetRectCount(), 1);
}

TEST_F(BackdropPresentTest, TheCursorWidgetIsDrawnOverEverythingOnTheScreen) {
  Open(120, 90);
  AddSwatch(backdrop, {0, 0, 120, 90}, 0xFF204080);
  auto* cursor = new CCoWidget;
  cursor->SetColour(0xFFFFFF00, 0);
  cursor->SetSize(4, 4, 0);
  cursor->SetVisible(1, 0);
  // The point (1, 1) is the cursor's hot spot: with the pointer at local (31, 21), the widget's
  // corner lies at (30, 20).
  backdrop->SetCursor(cursor, CPoint(1, 1));
  const CPoint origin = window->GetClientOrigin();
  // Pointer positions are in screen coordinates, hence the client origin.
  windows().SetPointerPosition({origin.x + 31, origin.y + 21});
  backdrop->UpdateCursorPosition();
  backdrop->Refresh();
  const auto pixel = [&](int32_t x, int32_t y) { return Screen().screen.pixels[static_cast<size_t>(y) * 120 + x]; };
  // The 4 by 4 cursor covers x 30 to 33 and y 20 to 23. Both corners are checked, and then the
  // first column beyond it.
  EXPECT_EQ(pixel(30, 20), 0xFFFFFF00u);
  EXPECT_EQ(pixel(33, 23), 0xFFFFFF00u);
  EXPECT_EQ(pixel(34, 23), 0xFF204080u);
  // Moved on, it leaves the swatch behind it as it was.
  windows().SetPointerPosition({origin.x + 81, origin.y + 61});
  backdrop->UpdateCursorPosition();
  backdrop->Refresh();
  EXPECT_EQ(pixel(30, 20), 0xFF204080u);
  EXPECT_EQ(pixel(80, 60), 0xFFFFFF00u);
  EXPECT_EQ(Screen().screen.pixels, Offscreen());
}

TEST_F(BackdropPresentTest, WithoutALiveWindowNothingIsPresented) {
  Open(60, 40);
  host::NativeWindow* native = window->GetNative();
  const size_t before = Screen().screen_log.size();
  backdrop->Invalidate({0, 0, 10, 10}, 0);
  backdrop->SetWindow(nullptr);
  const int32_t draws = backdrop->GetDrawCount();
  // Without a window the refresh still counts and still empties the dirty region; only the screen
  // steps are left out.
  backdrop->Refresh();
  EXPECT_EQ(windows().Record(native)->screen_log.size(), before);
  EXPECT_EQ(backdrop->GetDrawCount(), draws + 1);
  EXPECT_EQ(backdrop->GetDirtyRegion().GetRectCount(), 0);
  // Joins the two again as Open left them before the fixture is torn down.
  backdrop->SetWindow(window);
}

// Random invalidations, widgets moved by copying their pixels, and refreshes: after every refresh
// the screen is the off-screen image, and at the end both are what a full render draws.
TEST_F(BackdropPresentTest, TheScreenFollowsRandomChangesAsAFullRenderDrawsThem) {
  Open(160, 120);
  // The fixed seed repeats the same run, so a failing step can be reached again.
  std::mt19937 rng(1234);
  // Both ends are included, so coordinate(0, 5) reaches all six swatches.
  auto coordinate = [&](int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(rng); };
  std::vector<CCoWidget*> swatches;
  for (int i = 0; i < 6; ++i) {
    // Positions from -10 let swatches hang over the edges, which brings clipping into the moves
    // and draws.
    const int32_t x = coordinate(-10, 150), y = coordinate(-10, 110);
    CCoWidget* swatch = AddSwatch(backdrop, {x, y, x + coordinate(5, 50), y + coordinate(5, 40)},
                                  0xFF000000u | static_cast<uint32_t>(rng() & 0xFFFFFF));
    swatch->SetDirectBlit(1);  // moves copy the pixels instead of drawing them again
    swatches.push_back(swatch);
  }
  backdrop->Refresh();
  int moves = 0;
  for (int step = 0; step < 300; ++step) {
    // Three of the four equally likely choices only gather changes, so several kinds often pile up
    // before one refresh.
    switch (coordinate(0, 3)) {
      case 0: {
        CCoWidget* swatch = swatches[static_cast<size_t>(coordinate(0, 5))];
        swatch->SetPosition(swatch->GetFrame().left + coordinate(-12, 12), swatch->GetFrame().top + coordinate(-12, 12),
                            0);
        break;
      }
      case 1: {
        CCoWidget* swatch = swatches[static_cast<size_t>(coordinate(0, 5))];
        swatch->SetColour(0xFF000000u | static_cast<uint32_t>(rng() & 0xFFFFFF), 0);
        break;
      }
      case 2: {
        const int32_t x = coordinate(-20, 170), y = coordinate(-20, 130);
        // Widths and heights may be 0 and the corner may lie outside the backdrop, so empty and
        // clipped rectangles occur too.
        backdrop->Invalidate({x, y, x + coordinate(0, 40), y + coordinate(0, 40)}, 0);
        break;
      }
      default:
        // Counted before the refresh, which empties the queue.
        moves += backdrop->GetScrollBlitCount();
        backdrop->Refresh();
        ASSERT_EQ(Screen().screen.pixels, Offscreen()) << "after step " << step;
        break;
    }
  }
  backdrop->Refresh();
  // Shows that pixels really were copied; if each move were simply redrawn, the comparisons would
  // pass without testing that path.
  EXPECT_GT(moves, 0);
  // Copied now, because the full render below replaces the off-screen image.
  const std::vector<uint32_t> screen = Screen().screen.pixels;
  ASSERT_EQ(screen, Offscreen());
  // The 1 refreshes at once, with the whole area dirty. Errors that the copies had built up alike
  // in both images would show here.
  backdrop->Invalidate({0, 0, 160, 120}, 1);
  EXPECT_EQ(Offscreen(), screen);
}

TEST_F(BackdropPresentTest, AResizedWindowLaysTheBackdropOutAgainAndPresentsIt) {
  Open(100, 80);
  CCoWidget* fill = AddSwatch(backdrop, {0, 0, 10, 10}, 0xFF804020);
  CWidgetLayout* layout = fill->GetLayout();
  layout->xsiz = layout->ysiz = 0.5f;
  layout->relative_width = layout->relative_height = 1;
  layout->xpsd = layout->ypsd = 1;
  layout->xgrd = layout->ygrd = 1;  // the bottom-right quarter
  ASSERT_EQ(fill->Layout(1), 0);
  // Half of 100 by 80 is 50 by 40, placed against the bottom-right corner.
  EXPECT_EQ(fill->GetFrame(), CRect(50, 40, 100, 80));

  // The resize is only queued; the pump delivers it, and the refresh then presents the new layout.
  windows().QueueResize(window->GetNative(), 240, 160);
  Pump();
  backdrop->Refresh();
  EXPECT_EQ(backdrop->GetWidth(), 240);
  EXPECT_EQ(backdrop->GetOffscreenImage()->GetWidth(), 240);
  EXPECT_EQ(fill->GetFrame(), CRect(120, 80, 240, 160));
  EXPECT_EQ(Screen().screen.width, 240);
  EXPECT_EQ(Screen().screen.pixels, Offscreen());
  // The last pixel (239, 159) belongs to the fill. The one at (119, 79) lies just outside its
  // corner (120, 80) and shows the backdrop's own colour.
  EXPECT_EQ(Screen().screen.pixels[static_cast<size_t>(159) * 240 + 239], 0xFF804020u);
  EXPECT_EQ(Screen().screen.pixels[static_cast<size_t>(79) * 240 + 119], 0xFF303050u);
}

// A lock that outlives its backdrop lets go of it; the others still restore what they found.
TEST(RefreshLockTest, ALockOutlivingItsBackdropLeavesItAlone) {
  auto* backdrop = new CBackdrop;
  // The locks live on the heap because scopes could only end them in reverse order. This one found
  // 0 and puts that back; the two made later found 1.
  auto* outer = new CRefreshLock(backdrop);
  {
    CRefreshLock inner(backdrop);
    EXPECT_EQ(backdrop->IsRefreshSuspended(), 1);
  }
  EXPECT_EQ(backdrop->IsRefreshSuspended(), 1);
  auto* last = new CRefreshLock(backdrop);
  delete outer;  // out of order: it restores what it found, even while a later lock lives
  EXPECT_EQ(backdrop->IsRefreshSuspended(), 0);
  delete backdrop;
  delete last;  // nothing is left to restore
}

// The screen's move against a copy through a buffer, over overlapping, clipped and far moves.
TEST(MovePixelsTest, MovesAsIfThroughABufferAndOnlyInsideTheImage) {
  // Each row has 29 - 23 = 6 pixels beyond the image. They are filled and compared as well, so a
  // write past the row's end is caught.
  constexpr int32_t kWidth = 23, kHeight = 17, kStride = 29;
  std::mt19937 rng(99);
  auto pick = [&](int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(rng); };
  for (int trial = 0; trial < 2000; ++trial) {
    std::vector<uint32_t> pixels(static_cast<size_t>(kStride) * kHeight);
    for (uint32_t& pixel : pixels) pixel = static_cast<uint32_t>(rng());
    // Areas may start outside the image, reach beyond it, or have a zero or negative size, which
    // moves nothing.
    const host::Rect area{pick(-8, 30), pick(-8, 24), pick(-2, 30), pick(-2, 24)};
    // The first trial takes the extreme offsets, where 32-bit sums would overflow.
    const host::Point offset = trial == 0 ? host::Point{INT32_MAX, INT32_MIN} : host::Point{pick(-25, 25), pick(-20, 20)};
    // The expected image reads only from the untouched original, so overlap cannot disturb it, and
    // pixels without a valid source keep their value.
    std::vector<uint32_t> expected = pixels;
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        // Works back from the target: with offset (5, 7), pixel (8, 9) comes from (3, 2). 64 bits
        // are needed, as 0 - INT32_MIN does not fit in 32.
        const int64_t sx = int64_t{x} - offset.x, sy = int64_t{y} - offset.y;
        const bool inside = sx >= 0 && sy >= 0 && sx < kWidth && sy < kHeight && sx >= area.x && sy >= area.y &&
                            sx < int64_t{area.x} + area.width && sy < int64_t{area.y} + area.height;
        if (inside) expected[static_cast<size_t>(y) * kStride + x] = pixels[static_cast<size_t>(sy) * kStride + sx];
      }
    }
    host::MovePixels(pixels.data(), kWidth, kHeight, kStride, area, offset);
    ASSERT_EQ(pixels, expected) << "trial " << trial;
  }
}

}  // namespace
