#pragma once
// CLM2CursorManager: the pointer over the canvas. It chooses between a cursor image (paint, move,
// rotate, zoom), no pointer at all, and the tool head drawn into the displayed picture at the pen:
// an embossed outline sized by the pressure level and the zoom and turned with the pen or the
// stroke. It keeps the head's pose so that the next pose can erase it, marks the old and the new
// head areas for redraw on the canvas widget and draws the head while the canvas widget renders.

#include <cstdint>
#include <vector>

#include "foundation/cmd_target.h"
#include "foundation/geometry.h"
#include "paint/canvas/canvas_view.h"
#include "paint/canvas/tool_head_overlay.h"
#include "platform/pen_input.h"
#include "tools/head_outline.h"

class CBackdrop;
class CImage;
class CToolBase;
class CWidget;

// Cursor ids: the images are resources of these ids; the rest are states.
inline constexpr int32_t kCursorNone = -1;  // nobody chose one: the system arrow
inline constexpr int32_t kCursorHead = -2;  // the tool head is drawn into the canvas
inline constexpr int32_t kCursorHidden = 0;
inline constexpr int32_t kCursorPaint = 34;
inline constexpr int32_t kCursorAltPaint = 41;
inline constexpr int32_t kCursorMove = 36;
inline constexpr int32_t kCursorRotate = 37;
inline constexpr int32_t kCursorZoom = 38;

// What the canvas's cursor depends on.
struct CCursorQuery {
  int32_t tool_id = -1;
  int32_t pen_down = 0;
  int32_t secondary = 0;    // the secondary button is down
  int32_t alt = 0;
  int32_t head_option = 0;  // heads only on request
  int32_t alt_option = 0;
  int32_t covered = 0;      // a modal widget other than the canvas lies on top, or the animation runs
  int32_t incoming = kCursorNone;
};

// The cursor id for the canvas widget.
int32_t ChooseCanvasCursor(const CCursorQuery& q);

// The pen and keys the choice reads.
struct CCursorInputs {
  int32_t pen_down = 0;
  int32_t secondary = 0;
  int32_t alt = 0;
};

// The head as last posed; view coordinates (the canvas widget's), the angle in radians.
struct CHeadPose {
  CPenSample sample;
  int32_t tool_id = -1;  // -1: no head
  int32_t request = 0;   // the head area is redrawn whatever changed, and no head is drawn meanwhile
  int32_t pen_down = 0;
  float angle = 0.0f;
  float zoom = 0.0f;
  float half_size = 0.0f;
  float half_length = 0.0f;
};

// The overlay's pressure for a tool at the curved pressure t, as the canvas maps mouse pressure
// at a first sample.
float HeadPressure(int32_t tool_id, float t);

class CLM2CursorManager : public gCCmdTarget, public CToolHeadOverlay {
 public:
  // PoseHead's answer when no head can be shown.
  static constexpr int32_t kNoHead = 2;

  CLM2CursorManager() = default;
  CLM2CursorManager(const CLM2CursorManager&) = delete;
  CLM2CursorManager& operator=(const CLM2CursorManager&) = delete;
  ~CLM2CursorManager() override;

  // MsgSetCanvas, MsgQueryCursor, MsgToolHeadOption and MsgAltCursorOption; always 0.
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  // The backdrop that shows the cursors and answers the cursor query; nothing happens without it.
  void SetRoot(CBackdrop* root) { root_ = root; }
  // The canvas's view, as MsgSetCanvas sets it; null between canvases.
  void SetCanvasView(const CCanvasView* view) {
    canvas_ = view;
    pose_.tool_id = -1;
  }

  // The stroke's pen moved over the view; `redraw` 0 when the canvas pushes the area anyway.
  void UpdateCursor(const CCanvasView& view, const CPenSample& sample, int32_t redraw);
  // The pointer is over `widget`; null: it left the canvas.
  void UpdateCursor(CWidget* widget) { Update(canvas_, nullptr, Hovered(widget), 1); }
  // Marks the old and the new head; kNoHead when no head can be shown.
  int32_t PoseHead(const CPenSample* sample, int32_t refresh) { return Pose(canvas_, sample, refresh); }
  void DrawToolHead(const CCanvasView& view, CImage* target, const CRect& rect) override;

  int32_t GetToolHeadOption() const { return head_option_; }
  void SetToolHeadOption(int32_t on) { head_option_ = on; }
  int32_t GetAltCursorOption() const { return alt_option_; }
  void SetAltCursorOption(int32_t on) { alt_option_ = on; }
  // While set the cursor query goes unanswered.
  void SetSuspended(int32_t on) { suspend_ = on; }

  int32_t GetCursorId() const { return cursor_; }
  const CHeadPose& GetPose() const { return pose_; }
  int32_t GetDrawn() const { return drawn_; }
  const CPointF* GetPoints() const { return points_; }
  int32_t PaintCursor() const { return alt_option_ ? kCursorAltPaint : kCursorPaint; }

 protected:
  // The application's pen and keys, and its pointer in the root's coordinates (false without
  // an application); tests script them.
  virtual CCursorInputs ReadInputs() const;
  virtual bool ReadPointer(CPoint* point) const;

 private:
  // The widget the pointer is over for a hover reported for `widget`: the canvas also hears the
  // moves over panes that do not take them (the menu bar's empty middle), and over those the
  // pane's widget stands in its place. Stencils belong to the canvas: the root chooses for them.
  CWidget* Hovered(CWidget* widget) const;
  void Update(const CCanvasView* view, const CPenSample* sample, CWidget* widget, int32_t redraw);
  int32_t Pose(const CCanvasView* view, const CPenSample* sample, int32_t refresh);
  // Erases a shown head: its area is redrawn without it.
  void EraseHead(const CCanvasView* view, int32_t refresh);
  void AnswerQuery(const CCanvasView* view, gCCmdTarget* sender, int32_t* id);
  CHeadPose NewPose(const CCanvasView& view, const CPenSample* sample) const;
  CHeadOutlinePose Outline(const CHeadPose& pose, int32_t first_touch) const;
  void Mark(CWidget* widget, const CHeadPose& pose, int32_t first_touch);

  int32_t head_option_ = 0;
  int32_t alt_option_ = 0;
  int32_t suspend_ = 0;
  CImage* suspend_image_ = nullptr;
  const CCanvasView* canvas_ = nullptr;
  CBackdrop* root_ = nullptr;
  int32_t cursor_ = kCursorNone;
  CHeadPose pose_;
  int32_t previous_pen_down_ = 0;
  int32_t first_touch_ = 0;  // the pose's pen went down with it
  int32_t stroke_ = 0;       // a stroke's move is being followed: the pen is down
  int32_t drawn_ = 0;
  CPointF points_[4];
  std::vector<CRect> marks_;
};
