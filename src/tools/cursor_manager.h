#pragma once
// CLM2CursorManager: the canvas cursor and tool-head overlay as the stroke code reaches it, with
// its two options (MsgToolHeadOption, MsgAltCursorOption; the preferences keep them). Until the
// overlay exists an update does nothing.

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
  // The two options: set takes *data, a query writes it; null data does nothing.
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  // Head on request: the plain cursor instead of the head outline; off by default.
  int32_t GetToolHeadOption() const { return tool_head_option_; }
  void SetToolHeadOption(int32_t on) { tool_head_option_ = on; }
  // Paint with the alternative cursor; off by default.
  int32_t GetAltPaintCursor() const { return alt_paint_cursor_; }
  void SetAltPaintCursor(int32_t on) { alt_paint_cursor_ = on; }

 private:
  int32_t tool_head_option_ = 0;
  int32_t alt_paint_cursor_ = 0;
};
