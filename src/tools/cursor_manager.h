#pragma once
// CLM2CursorManager: the canvas cursor and tool-head overlay as the stroke code reaches it. Until
// the overlay exists an update does nothing.

#include "foundation/cmd_target.h"
#include "platform/pen_input.h"

class CLM2CursorManager : public gCCmdTarget {
 public:
  ~CLM2CursorManager() override = default;
  // The head overlay follows the pen; `redraw` 0 when the canvas redraws the area anyway.
  virtual void UpdateCursor(const CPenSample&, int32_t /*redraw*/) {}
};
