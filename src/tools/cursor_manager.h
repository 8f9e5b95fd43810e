#pragma once
// CLM2CursorManager: the canvas cursor and tool-head overlay as the stroke code reaches it. Until
// the overlay exists an update does nothing.

#include "foundation/cmd_target.h"
#include "paint/canvas/canvas_view.h"
#include "platform/pen_input.h"

class CLM2CursorManager : public gCCmdTarget {
 public:
  ~CLM2CursorManager() override = default;
  // The head overlay follows the pen over the view; `redraw` 0 when the canvas redraws the area
  // anyway.
  virtual void UpdateCursor(const CCanvasView&, const CPenSample&, int32_t /*redraw*/) {}
  // Sets the cursor for the widget under the pointer.
  virtual void UpdateCursor(class CWidget* /*widget*/) {}
  // Paint with the alternative cursor (MsgAltPaintCursor); off by default.
  int32_t GetAltPaintCursor() const { return alt_paint_cursor_; }
  void SetAltPaintCursor(int32_t on) { alt_paint_cursor_ = on; }

 private:
  int32_t alt_paint_cursor_ = 0;
};
