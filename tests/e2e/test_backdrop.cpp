/*
 * Draws a known picture into the backdrop's off-screen image and reports key, button and wheel
 * events as flushed lines of output. Attaching paints the whole pattern and then prints READY; the
 * character 'x' repaints one fixed rectangle in memory, asks the window to show it and prints
 * CHANGED. Heartbeats and pointer moves print nothing as they come: they are kept in members and
 * told later, by the detach line and by the line for the left button's release.
 */
#include "e2e/test_backdrop.h"

#include <cstdio>

#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "host/clock.h"
#include "platform/win_window.h"

namespace {

// One flushed line: the test reads the log while the program runs.
template <class... Values>
void Log(const char* format, Values... values) {
  std::printf(format, values...);
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

void CTestBackdrop::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, bool pattern) {
  const CRect rect(left, top, right, bottom);
  CImNav nav(offscreen_image_, &rect);
  // Without a lock there are no rows to write, so the fill does nothing.
  if (!nav.IsLocked()) return;
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    CPixel* row = nav.Row(y);
    // x and y count from the rectangle's corner; adding left and top keeps the pattern tied to the
    // place in the whole image.
    for (int32_t x = 0; x < nav.GetWidth(); ++x)
      row[x] = pattern ? TestPatternPixel(left + x, top + y) : kTestChangeColour;
  }
}

void CTestBackdrop::Show(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // The cast gives null for no window or one of another kind, and then nothing is invalidated.
  if (auto* window = dynamic_cast<CWinWindow*>(GetWindow())) window->Invalidate(CRect(left, top, right, bottom));
}

gResult CTestBackdrop::OnAttach() {
  FillRect(0, 0, GetWidth(), GetHeight(), true);
  Log("READY %d %d", GetWidth(), GetHeight());
  return kResultSuccess;
}

void CTestBackdrop::OnDetach() {
  // Measured from the first beat to the last, so n beats span n - 1 intervals; one beat or none
  // gives 0.
  const int64_t span_ms = (last_beat_us_ - first_beat_us_) / 1000;
  Log("HEARTBEATS %lld MS %lld", static_cast<long long>(heartbeats_), static_cast<long long>(span_ms));
}

gResult CTestBackdrop::DispatchHeartbeat() {
  const int64_t now = host::GetClock().Microseconds();
  if (heartbeats_++ == 0) first_beat_us_ = now;
  last_beat_us_ = now;
  return CBackdrop::DispatchHeartbeat();
}

gResult CTestBackdrop::DispatchKeyDown(intptr_t* taken, int32_t key) {
  Log("KEY %d", key);
  if (key == 'x') {
    FillRect(kTestChangeLeft, kTestChangeTop, kTestChangeRight, kTestChangeBottom, false);
    Show(kTestChangeLeft, kTestChangeTop, kTestChangeRight, kTestChangeBottom);
    Log("CHANGED");
  }
  *taken = 1;
  return kResultSuccess;
}

gResult CTestBackdrop::DispatchKeyUp(intptr_t*, int32_t key) {
  Log("KEYUP %d", key);
  return kResultSuccess;
}

gResult CTestBackdrop::DispatchMouseMove(intptr_t*, CPoint* point) {
  // Only where the pointer came to rest matters to the test; every sample would flood the log.
  last_move_ = *point;
  return kResultSuccess;
}

gResult CTestBackdrop::DispatchLButtonDown(intptr_t*, CPoint* point) {
  Log("LDOWN %d %d", point->x, point->y);
  return kResultSuccess;
}

gResult CTestBackdrop::DispatchLButtonUp(intptr_t*, CPoint* point) {
  // The last move goes out with the release, so a drag shows whether its moves arrived too.
  Log("LUP %d %d MOVED %d %d", point->x, point->y, last_move_.x, last_move_.y);
  return kResultSuccess;
}

gResult CTestBackdrop::DispatchMButtonDown(intptr_t*, CPoint* point) {
  Log("MDOWN %d %d", point->x, point->y);
  return kResultSuccess;
}

gResult CTestBackdrop::DispatchRButtonDown(intptr_t*, CPoint* point) {
  Log("RDOWN %d %d", point->x, point->y);
  return kResultSuccess;
}

gResult CTestBackdrop::DispatchWheel(intptr_t*, int32_t, int32_t delta, CPoint* point) {
  Log("WHEEL %d %d %d", delta, point->x, point->y);
  return kResultSuccess;
}

CBackdrop* NewTestBackdrop(int32_t* width, int32_t* height) {
  *width = kTestBackdropWidth;
  *height = kTestBackdropHeight;
  return new CTestBackdrop;
}
