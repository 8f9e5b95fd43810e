#pragma once
// CLM2FloatingColour: the floating colour sampler. What the full-window dialogs share of it is the
// heartbeat of their two-half confirm bars: hovering one half dims the other.

#include "foundation/result.h"

class CWidget;

class CLM2FloatingColour {
 public:
  // Opacity the half away from the pointer is dimmed to.
  static constexpr float kDimLevel = 80.0f;

  // Heartbeat of a confirm bar with time steps in its slots 0 and 1 and front effects 1 and 2
  // over its left and right halves. Answers 0.
  static gResult ConfirmBarHeartbeat(void* user, CWidget* bar);
};
