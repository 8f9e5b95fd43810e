#pragma once
// CTestBackdrop: the root backdrop the end-to-end test runs the program with (lumivor_e2e, the
// program built with this backdrop, run with --e2e-test-backdrop). It shows a test pattern, writes one line on standard output for every
// event it receives, and changes a known rectangle when the character 'x' arrives, so that a test
// can compare the window with the picture it must show.

#include <cstdint>

#include "widgets/backdrop.h"

// The pattern at a pixel: every channel differs from pixel to pixel and alpha runs through every
// value, so a present that blends or premultiplies shows other colours.
constexpr uint32_t TestPatternPixel(int32_t x, int32_t y) {
  return static_cast<uint32_t>((x + y) & 255) << 24 | static_cast<uint32_t>(x * 3 & 255) << 16 |
         static_cast<uint32_t>(y * 5 & 255) << 8 | static_cast<uint32_t>((x ^ y) & 255);
}

// The rectangle the character 'x' fills, and its colour.
inline constexpr int32_t kTestChangeLeft = 10, kTestChangeTop = 10, kTestChangeRight = 60, kTestChangeBottom = 50;
inline constexpr uint32_t kTestChangeColour = 0x40C08020u;

// The client size the test opens the main window with.
inline constexpr int32_t kTestBackdropWidth = 320, kTestBackdropHeight = 240;

class CTestBackdrop : public CBackdrop {
 public:
  // Draws the pattern and says READY.
  gResult OnAttach() override;
  // Reports how many heartbeats came in how long.
  void OnDetach() override;
  gResult DispatchHeartbeat() override;
  gResult DispatchKeyDown(intptr_t* taken, int32_t key) override;
  gResult DispatchKeyUp(intptr_t* taken, int32_t key) override;
  gResult DispatchMouseMove(intptr_t* taken, CPoint* point) override;
  gResult DispatchLButtonDown(intptr_t* taken, CPoint* point) override;
  gResult DispatchLButtonUp(intptr_t* taken, CPoint* point) override;
  gResult DispatchMButtonDown(intptr_t* taken, CPoint* point) override;
  gResult DispatchRButtonDown(intptr_t* taken, CPoint* point) override;
  gResult DispatchWheel(intptr_t* taken, int32_t first, int32_t second, CPoint* point) override;

 private:
  void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, bool pattern);
  // Copies the rectangle of the off-screen image to the screen.
  void Show(int32_t left, int32_t top, int32_t right, int32_t bottom);

  int64_t heartbeats_ = 0;
  int64_t first_beat_us_ = 0;
  int64_t last_beat_us_ = 0;
  CPoint last_move_;
};

// The program's hook (src/main.cpp in the end-to-end build): a new test backdrop and the client
// size to open it at.
CBackdrop* NewTestBackdrop(int32_t* width, int32_t* height);
