#pragma once
// What the two full-window paper dialogs share of their look: panels skinned from image 4151 and
// the OK/Cancel confirm bar 100510, whose left half cancels and right half confirms.

#include <cstdint>

#include "foundation/geometry.h"
#include "foundation/result.h"

class CWidget;

// Image 4151 nine-sliced over the panel's picture, packed and its effects re-applied. 24 without
// the skin or the panel's picture; the stretch's error.
gResult SkinPanel(CWidget* panel);

class CConfirmBar {
 public:
  static constexpr int32_t kBarId = 100510;
  // Milliseconds per opacity step of the halves' dimming.
  static constexpr float kDimInterval = 2.0f;
  enum Release : int32_t { kOutside = -1, kCancel = 0, kConfirm = 1 };

  // Finds the bar in the pane and readies it: skin, both halves' dimming effects, the shared
  // heartbeat and `press` as its left-button callback with `user`. 22 without the bar or its
  // front effects 1 and 2; 24 when a step cannot be stored; a skin error.
  gResult Build(CWidget* pane, void* user, gResult (*press)(void*, CWidget*, intptr_t*, CPoint*));
  // Takes back the callbacks it set.
  void Release();
  // Both halves undimmed at once.
  void Reset();
  CWidget* GetWidget() const { return bar_; }

  // Holds the press on the bar (ticking the application) and tells where it ended: outside the
  // bar, on its left half (up to width / 2) or on its right half.
  static int32_t TrackPress(CWidget* bar);

 private:
  CWidget* bar_ = nullptr;
};
