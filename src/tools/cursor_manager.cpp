/*
 * Picks what stands for the pointer over the canvas and keeps the drawn head in step with it. A
 * hover or a stroke's move ends in Update, which asks the root and then AnswerQuery for an id,
 * chosen by ChooseCanvasCursor from the tool, buttons and options. For the head id, Pose computes
 * a new pose_ and invalidates the old and new areas, and DrawToolHead paints pose_ when the view
 * renders. pose_ and first_touch_ must go on describing the head on screen until its area is
 * marked; cursor_ remembers the last choice, so an unchanged image is not selected again.
 */
#include "tools/cursor_manager.h"

#include <algorithm>

#include "foundation/command_messages.h"
#include "foundation/math_tables.h"
#include "imaging/image.h"
#include "paint/canvas/canvas_host.h"
#include "paint/canvas/canvas_tool.h"
#include "platform/app_base.h"
#include "tools/tool_base.h"
#include "tools/tool_host.h"
#include "widgets/backdrop.h"
#include "widgets/widget.h"

namespace {

// The spray setting of the airbrush and the glitter gun.
constexpr int32_t kSprayProperty = static_cast<int32_t>(3000000160u);
// Measured in the view after zoom, so a head less than 16 across gives way to the paint cursor.
constexpr float kMinHalfSize = 8.0f;
// The oil brush's head counts as fresh (full width) until it has travelled this far.
constexpr float kFreshTravel = 1.0f;

bool SameOutline(const CHeadPose& a, const CHeadPose& b) {
  return a.tool_id == b.tool_id && a.sample.x == b.sample.x && a.sample.y == b.sample.y && a.sample.tilt == b.sample.tilt &&
         a.angle == b.angle && a.half_size == b.half_size && a.half_length == b.half_length && a.pen_down == b.pen_down;
}

// The tool's head size at the overlay's pressure; the oil brush's fresh head while it has not
// travelled (a loaded brush narrows at the start of a stroke).
float PoseHeadSize(CToolBase* tool, float pressure, bool fresh) {
  if (!fresh) return tool->GetHeadSize(pressure);
  // The head size depends on the tool's own travel, so that is raised for this one call and put
  // back for the stroke in progress.
  const float travel = tool->GetHeadTravel();
  tool->SetHeadTravel(10000.0f);
  const float size = tool->GetHeadSize(pressure);
  tool->SetHeadTravel(travel);
  return size;
}

// The tool's pressure level through the shared response bias, leaving the stroke's pressure be.
float CurvedLevel(float level) {
  const float kept = gPenPressure;
  SetPenPressure(level);
  const float curved = GetCurvedPressure();
  gPenPressure = kept;
  return curved;
}

CPoint WidgetOrigin(const CWidget* widget) {
  CPoint origin;
  widget->LocalToRoot(origin);
  return origin;
}

// The root's child that holds the widget (the widget itself when it is one); null for the root.
CWidget* TopLevel(const CWidget* root, CWidget* widget) {
  if (widget == root) return nullptr;
  while (widget && widget->GetParent() && widget->GetParent() != root) widget = widget->GetParent();
  return widget;
}

void OptionMessage(int32_t* option, int64_t data, int32_t set) {
  int32_t* value = MessageDataToPointer<int32_t>(data);
  if (!value) return;
  if (set) {
    *option = *value;
  } else {
    *value = *option;
  }
}

}  // namespace

// Two straight pieces meeting at t 0.5. The oil brush passes 0.05, 0.75 and 1 at t 0, 0.5 and 1;
// other tools reach 1 at t 0.5 and the 1.224 cap near 0.54. NewPose clamps to 1, so there the
// upper piece makes no difference for them.
float HeadPressure(int32_t tool_id, float t) {
  if (tool_id == kToolOilPaint) return t < 0.5f ? 1.4f * t + 0.05f : std::min(1.0f, 0.25f * (2.0f * t - 1.0f) + 0.75f);
  return t < 0.5f ? 1.9f * t + 0.05f : std::min(1.224f, 2.74f * (2.0f * t - 1.0f) + 1.0f);
}

int32_t ChooseCanvasCursor(const CCursorQuery& q) {
  const int32_t c = q.alt_option ? kCursorAltPaint : kCursorPaint;
  // Under a cover the incoming id stands, except that the head becomes the paint cursor.
  if (q.covered) return q.incoming == kCursorHead ? c : q.incoming;
  int32_t f = q.head_option ? c : kCursorHead;
  switch (q.tool_id) {
    case kToolMove:
      f = q.pen_down || q.secondary ? kCursorHidden : kCursorMove;
      break;
    case kToolRotate:
      f = kCursorRotate;
      break;
    case kToolZoom:
      f = kCursorZoom;
      break;
    case kToolGlitter:
    case kToolAirbrush:
      if (q.pen_down) f = c;
      break;
    case kToolPencil:
    case kToolSampler:
      f = c;
      break;
    default:
      break;
  }
  // Alt and the secondary button outrank the tool: with the zoom tool, alt alone gives the paint
  // cursor, both give rotate, and the secondary button alone hides the pointer.
  if (q.alt) return q.secondary ? kCursorRotate : c;
  return q.secondary ? kCursorHidden : f;
}

CLM2CursorManager::~CLM2CursorManager() { delete suspend_image_; }

gResult CLM2CursorManager::HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
  switch (id) {
    case MsgSetCanvas:
      SetCanvasView(CanvasViewFromMessage(data));
      break;
    case MsgQueryCursor:
      // The integer works both ways: it brings the incoming id and is overwritten with the choice.
      if (int32_t* answer = MessageDataToPointer<int32_t>(data)) AnswerQuery(canvas_, sender, answer);
      break;
    case MsgToolHeadOption:
      OptionMessage(&head_option_, data, set);
      break;
    case MsgAltCursorOption:
      OptionMessage(&alt_option_, data, set);
      break;
    default:
      break;
  }
  return kResultSuccess;
}

CCursorInputs CLM2CursorManager::ReadInputs() const {
  CCursorInputs in;
  CAppBase* app = CAppBase::GetApp();
  CPenInput* pen = GetPenInput();
  // Pen input, when there is one, decides alone; the mouse button counts only without it.
  in.pen_down = pen ? pen->IsPenDown() : (app ? app->IsPrimaryButtonHeld() : 0);
  in.secondary = app ? app->IsSecondaryButtonHeld() : 0;
  in.alt = app ? app->IsAltDown() : 0;
  return in;
}

bool CLM2CursorManager::ReadPointer(CPoint* point) const {
  CAppBase* app = CAppBase::GetApp();
  if (!app || !root_) return false;
  *point = app->GetMousePosition();
  root_->ScreenToLocal(*point);
  return true;
}

CWidget* CLM2CursorManager::Hovered(CWidget* widget) const {
  CWidget* canvas = canvas_ ? canvas_->ViewWidget() : nullptr;
  // A modal widget takes the moves itself: one that passes them to the canvas is the canvas's.
  if (!root_ || !widget || widget != canvas || root_->GetModalTop()) return widget;
  CPoint point;
  if (!ReadPointer(&point)) return widget;
  CWidget* under = nullptr;
  root_->FindWidgetAt(&under, point);
  CWidget* top = TopLevel(root_, under);
  // Comparing top-level children makes anything nested in the canvas's branch count as the canvas.
  // The null test keeps two missing answers from matching.
  if (top && top == TopLevel(root_, canvas)) return widget;
  auto* host = dynamic_cast<CToolHost*>(root_);
  CLM3FrisketManager* stencils = host ? host->GetStencilManager() : nullptr;
  CWidget* place = stencils ? stencils->GetParentWidget() : nullptr;
  if (top && place && top == TopLevel(root_, place)) return widget;
  return under;
}

void CLM2CursorManager::AnswerQuery(const CCanvasView* view, gCCmdTarget* sender, int32_t* id) {
  // On these returns *id keeps whatever an earlier answer put there.
  if (suspend_ || suspend_image_ || !view) return;
  CWidget* widget = view->ViewWidget();
  if (!widget || sender != widget) return;
  CCursorQuery q;
  const CCanvasTool* tool = view->PointerTool();
  q.tool_id = tool ? tool->GetToolId() : -1;
  const CCursorInputs in = ReadInputs();
  q.pen_down = in.pen_down || stroke_;
  q.secondary = in.secondary;
  q.alt = in.alt;
  q.head_option = head_option_;
  q.alt_option = alt_option_;
  if (root_) {
    const CWidget* modal = root_->GetModalTop();
    CCanvasHost* host = dynamic_cast<CCanvasHost*>(root_);
    q.covered = (modal && modal != widget) || (host && host->IsAnimationMode()) ? 1 : 0;
  }
  // Asking twice is harmless: the incoming id matters only under a cover, where the first pass has
  // already turned a head into the paint cursor.
  q.incoming = *id;
  *id = ChooseCanvasCursor(q);
}

void CLM2CursorManager::UpdateCursor(const CCanvasView& view, const CPenSample& sample, int32_t redraw) {
  // Makes AnswerQuery and NewPose treat the pen as down whatever ReadInputs says, for the length
  // of this call only.
  stroke_ = 1;
  Update(&view, &sample, view.ViewWidget(), redraw);
  stroke_ = 0;
}

void CLM2CursorManager::Update(const CCanvasView* view, const CPenSample* sample, CWidget* widget, int32_t redraw) {
  if (!root_) return;
  if (!widget) {
    if (cursor_ == kCursorHead) EraseHead(view, 1);
    previous_pen_down_ = 0;
    cursor_ = kCursorNone;
    if (root_->GetCursor() || !root_->IsCursorShown()) root_->SetCursor(nullptr, CPoint());
    return;
  }
  root_->UpdateCursorPosition();
  int32_t b = kCursorNone;
  // The root offers the query to its panes and stencils; the canvas's own answer is this one's
  // (asked again when the root has already asked: the answer is the same).
  root_->HandleMessage(MsgQueryCursor, widget, PointerToMessageData(&b), 0);
  AnswerQuery(view, widget, &b);
  // Whatever shows instead, a head still drawn goes first.
  if (b != kCursorHead) EraseHead(view, redraw);
  if (b == kCursorHead) {
    if (Pose(view, sample, redraw) == 0) {
      // The canvas shows the paint cursor at a press: the head hides it again.
      if (cursor_ != kCursorHead || root_->IsCursorShown()) root_->HideCursor();
      cursor_ = kCursorHead;
      return;
    }
    if (cursor_ == kCursorHead) EraseHead(view, redraw);
    // With the press forgotten, the next head posed with the pen down is a first touch again.
    previous_pen_down_ = 0;
    b = PaintCursor();
  }
  if (b == kCursorHidden) {
    root_->HideCursor();
    cursor_ = kCursorHidden;
    return;
  }
  if (b > 0) {
    // Coming from the head or the hidden state the ids differ, so the pointer is shown again here.
    // A failed selection falls back to the default cursor and is not retried while the id stays
    // the same.
    if (b != cursor_) {
      cursor_ = b;
      if (root_->SelectCursorById(b) != kResultSuccess) root_->SetCursor(nullptr, CPoint());
      root_->ShowCursor();
    }
    return;
  }
  if (cursor_ != kCursorNone) {
    root_->SetCursor(nullptr, CPoint());
    root_->ShowCursor();
    cursor_ = kCursorNone;
    previous_pen_down_ = 0;
  }
}

void CLM2CursorManager::EraseHead(const CCanvasView* view, int32_t refresh) {
  CWidget* widget = view ? view->ViewWidget() : nullptr;
  const CHeadPose shown = pose_;
  // Gone before the repaint, which would otherwise draw it again over its own marks.
  pose_.tool_id = -1;
  drawn_ = 0;
  if (shown.tool_id == -1 || !widget) return;
  // first_touch_ still belongs to the erased pose, so the marked areas match the outline it was
  // drawn with.
  Mark(widget, shown, first_touch_);
  if (refresh) widget->Refresh();
}

int32_t CLM2CursorManager::Pose(const CCanvasView* view, const CPenSample* sample, int32_t refresh) {
  CWidget* widget = view ? view->ViewWidget() : nullptr;
  if (!widget || (head_option_ && !pose_.request)) return kNoHead;
  const CHeadPose next = NewPose(*view, sample);
  // 1 only when the pen is down and was up at the previous pose. The flag feeds the outline, so
  // the pose after a press counts as changed even if the pen has not moved.
  const int32_t first = next.pen_down && !previous_pen_down_ ? 1 : 0;
  const bool changed = !SameOutline(next, pose_) || first != first_touch_;
  // NewPose leaves request at 0, so it is saved before pose_ is overwritten.
  const int32_t request = pose_.request;
  // The old area is marked with the old flag before both are replaced; one repaint below can then
  // cover both places.
  if (pose_.tool_id != -1 && (changed || request)) Mark(widget, pose_, first_touch_);
  pose_ = next;
  first_touch_ = first;
  if (pose_.tool_id != -1) {
    HeadCornerPoints(Outline(pose_, first), points_);
    if (changed || request) Mark(widget, pose_, first);
  }
  if (refresh) widget->Refresh();
  previous_pen_down_ = pose_.pen_down;
  pose_.request = 0;
  return pose_.tool_id == -1 ? kNoHead : 0;
}

CHeadPose CLM2CursorManager::NewPose(const CCanvasView& view, const CPenSample* sample) const {
  CHeadPose p;
  CToolBase* tool = dynamic_cast<CToolBase*>(view.PointerTool());
  CWidget* widget = view.ViewWidget();
  if (!tool || !widget) return p;
  const int32_t id = tool->GetToolId();
  const CPenSample s = sample ? *sample : tool->GetLastPenSample();
  p.pen_down = ReadInputs().pen_down || stroke_ ? 1 : 0;
  const bool travelled = tool->GetHeadTravel() > kFreshTravel;
  // The tool's pressure level drives the size, not the live pen pressure, so pressing harder does
  // not resize the drawn head.
  const float pressure = std::clamp(HeadPressure(id, CurvedLevel(tool->GetPressureLevel())), 0.0f, 1.0f);
  const bool fresh = id == kToolOilPaint && (!p.pen_down || !travelled);
  p.zoom = view.Zoom();
  p.half_size = PoseHeadSize(tool, pressure, fresh) * p.zoom * 0.5f;
  p.half_length = tool->GetTapAspect() * p.half_size;

  // Canvas to window, then less the widget's origin: the pose is kept in the widget's coordinates,
  // which Mark uses to invalidate.
  const CPointF window = view.CanvasToWindow(CPointF{s.x, s.y});
  const CPoint origin = WidgetOrigin(widget);
  p.sample = s;
  p.sample.x = window.x - static_cast<float>(origin.x);
  p.sample.y = window.y - static_cast<float>(origin.y);
  const CPointF dir = tool->GetStrokeDirection();
  const CHeadTurn turn = PoseHeadTurn(CHeadTurnInput{id, s.angle, s.tilt, p.pen_down && travelled ? 1 : 0, dir.x, dir.y,
                                                     tool->GetProperty(kSprayProperty), tool->GetSide()});
  p.sample.tilt = turn.tilt;
  p.angle = HeadAngle(turn.angle, view.Turns());
  // Outline reads tool_id, so it is set before the test and taken back if the test fails. The
  // negated >= also turns away a size that is not a number.
  p.tool_id = id;
  // Too small to read, or a tool without a head shape: the paint cursor serves.
  if (!(p.half_size >= kMinHalfSize) || DrawnHeadParts(Outline(p, 0)).count == 0) p.tool_id = -1;
  return p;
}

CHeadOutlinePose CLM2CursorManager::Outline(const CHeadPose& pose, int32_t first_touch) const {
  return CHeadOutlinePose{pose.tool_id, pose.sample.x, pose.sample.y, pose.half_size, pose.half_length,
                          pose.angle,   pose.sample.tilt, pose.pen_down, first_touch};
}

// Only invalidates; painting waits for the caller's Refresh or the canvas's own push. The list is
// reused between calls, hence the clear.
void CLM2CursorManager::Mark(CWidget* widget, const CHeadPose& pose, int32_t first_touch) {
  marks_.clear();
  const CHeadParts parts = MarkedHeadParts(Outline(pose, first_touch));
  for (int32_t i = 0; i < parts.count; ++i) MarkHeadPart(parts.part[i], &marks_);
  for (const CRect& r : marks_) widget->InvalidateInFrame(r, 0);
}

void CLM2CursorManager::DrawToolHead(const CCanvasView& view, CImage* target, const CRect& rect) {
  if (!target || view.IsViewDragging() || head_option_ || pose_.tool_id == -1 || pose_.request) return;
  const int32_t count = view.LightCount();
  CWidget* widget = view.ViewWidget();
  if (count <= 0 || !view.Light(0) || !widget || !target->HasPixels() || target->GetBitsPerPixel() != 32) return;
  uint8_t* first = nullptr;
  if (target->LockAll(&first) != kResultSuccess || !first) return;
  // Drawn in the target's coordinates: the widget's rectangle and the pose moved by its origin.
  const CPoint origin = WidgetOrigin(widget);
  // Clipped to the image as well as to rect, so the area handed to the drawing never reaches past
  // the pixels.
  const CRect area = rect.AddPoint(origin).Intersect(CRect(0, 0, target->GetWidth(), target->GetHeight()));
  const CHeadTarget pixels{reinterpret_cast<uint32_t*>(first), target->GetPixelStride(), target->GetWidth(), target->GetHeight()};
  // A copy is shifted because pose_ must stay in widget coordinates for the next Mark.
  CHeadPose moved = pose_;
  moved.sample.x += static_cast<float>(origin.x);
  moved.sample.y += static_cast<float>(origin.y);
  const CHeadParts parts = DrawnHeadParts(Outline(moved, first_touch_));
  const CHeadLights lights{view.Light(0), count};
  for (int32_t i = 0; i < parts.count; ++i)
    DrawHeadPart(pixels, CClipI{area.left, area.top, area.right, area.bottom}, parts.part[i], lights);
  target->UnlockAll();
  // Stays 1 through later poses until EraseHead clears it.
  drawn_ = 1;
}
