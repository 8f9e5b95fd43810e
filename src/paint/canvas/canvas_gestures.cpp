// The presses on the canvas that do not paint: the view drag (right button, or left with the space
// bar), the move, rotate and zoom tools, the colour sampler and the wheel. Each drag loops until
// its button is up with one application tick per turn, so the rest of the window stays alive, and
// changes the view only between MsgViewChanging 0 and 1, so that the stencils follow.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/command_messages.h"
#include "foundation/error_report.h"
#include "host/keys.h"
#include "paint/canvas/canvas.h"
#include "paint/canvas/canvas_input.h"
#include "paint/cells/paint_cell.h"
#include "paint/compose/renderer.h"
#include "platform/app_base.h"
#include "widgets/backdrop.h"
#include "widgets/widget.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kMinZoom = 0.05f;
constexpr float kMaxZoom = 8.0f;
// The view tools' shared setting; -2 acts on the view, anything else on the transform record.
constexpr int32_t kViewToolTarget = static_cast<int32_t>(3000000354u);
constexpr float kTargetView = -2.0f;
constexpr int32_t kSamplerCurrentLayer = static_cast<int32_t>(3000000171u);
constexpr int32_t kSamplerAsShown = static_cast<int32_t>(3000000172u);
// The background colour the sampler refuses to make without a word.
constexpr uint32_t kRefusedBackground = 0xFF07FE;

// The flag is `during` until the scope ends, then `after`.
class FlagScope {
 public:
  FlagScope(int32_t* flag, int32_t during, int32_t after) : flag_(flag), after_(after) { *flag_ = during; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;
  ~FlagScope() { *flag_ = after_; }

 private:
  int32_t* flag_;
  int32_t after_;
};

// The widget is the backdrop's modal widget while the scope lives.
class ModalScope {
 public:
  ModalScope(CBackdrop* backdrop, CWidget* widget) : backdrop_(backdrop) {
    pushed_ = backdrop_ && widget && backdrop_->PushModal(widget) == kResultSuccess;
  }
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;
  ~ModalScope() {
    if (pushed_) backdrop_->PopModal();
  }

 private:
  CBackdrop* backdrop_;
  bool pushed_ = false;
};

// The pen input counts as stroking while the scope lives and is flushed when it ends.
class StrokingScope {
 public:
  explicit StrokingScope(CPenInput* pen) : pen_(pen) { pen_->SetStrokeActive(1); }
  StrokingScope(const StrokingScope&) = delete;
  StrokingScope& operator=(const StrokingScope&) = delete;
  ~StrokingScope() { pen_->FlushInput(); }

 private:
  CPenInput* pen_;
};

CPoint ScreenMouse() {
  CAppBase* app = CAppBase::GetApp();
  return app ? app->GetMousePosition() : CPoint();
}

CPoint BackdropMouse(CBackdrop* backdrop) {
  CPoint point = ScreenMouse();
  if (backdrop) backdrop->ScreenToLocal(point);
  return point;
}

void Tick() {
  if (CAppBase* app = CAppBase::GetApp()) app->TickOnce();
}

bool Shift() {
  CAppBase* app = CAppBase::GetApp();
  return app && app->IsShiftDown();
}

// What a view tool's drag holds while it runs: the gesture flag, the pen input marked stroking,
// the canvas widget on the modal stack, and the core told that the view is changing (0), then
// that it is done (1) before the others let go.
class ViewDragScope {
 public:
  ViewDragScope(CCanvas* canvas, int32_t* gesture_flag, CPenInput* pen, CBackdrop* backdrop, CWidget* widget)
      : canvas_(canvas), gesture_(gesture_flag, 1, 0), stroking_(pen), modal_(backdrop, widget) {
    canvas_->SendToCore(MsgViewChanging, canvas_, 0);
  }
  ViewDragScope(const ViewDragScope&) = delete;
  ViewDragScope& operator=(const ViewDragScope&) = delete;
  ~ViewDragScope() { canvas_->SendToCore(MsgViewChanging, canvas_, 1); }

 private:
  CCanvas* canvas_;
  FlagScope gesture_;
  StrokingScope stroking_;
  ModalScope modal_;
};

// Calls move(current, previous) for every new pointer position `where` reads, until the pen lifts.
template <class Where, class Move>
void FollowPointer(CPenInput* pen, CPoint start, Where where, Move move) {
  CPoint previous = start;
  while (pen->IsPenDown()) {
    const CPoint current = where();
    if (current != previous) {
      move(current, previous);
      previous = current;
    }
    Tick();
  }
}

float Angle(CPoint point, CPoint pivot) {
  return std::atan2(static_cast<float>(point.y - pivot.y), static_cast<float>(point.x - pivot.x));
}

float ClampZoom(float zoom) { return std::clamp(zoom, kMinZoom, kMaxZoom); }

}  // namespace

// ---- Callbacks.

gResult CCanvas::DragView(void* user, CWidget* widget, intptr_t* taken, CPoint*) {
  CCanvas* canvas = static_cast<CCanvas*>(user);
  return canvas ? canvas->RunDragView(widget, taken) : kResultSuccess;
}

gResult CCanvas::OnWheel(void* user, CWidget* widget, intptr_t* taken, CPoint*, int32_t, int32_t second) {
  CCanvas* canvas = static_cast<CCanvas*>(user);
  return canvas ? canvas->Wheel(widget, taken, second) : kResultSuccess;
}

// ---- Shared parts.

CPoint CCanvas::GesturePivot(CBackdrop* backdrop) const {
  // A picture that nearly fills the window turns about the window's centre.
  if (backdrop && (backdrop->GetWidth() < view_.Width() * 10 / 9 || backdrop->GetHeight() < view_.Height() * 10 / 9)) {
    return CPoint(backdrop->GetWidth() / 2, backdrop->GetHeight() / 2);
  }
  return view_.Centre();
}

void CCanvas::StepViewZoom(int32_t dx) {
  UpdateShadow(0);
  float zoom = ClampZoom(zoom_ + zoom_ * 0.004f * static_cast<float>(dx));
  if (zoom != zoom_) SendToCore(MsgCanvasZoom, this, PointerToMessageData(&zoom));
}

// ---- The view drag.

gResult CCanvas::RunDragView(CWidget* widget, intptr_t* taken) {
  if (!idle_) return kResultSuccess;
  if (taken) *taken = reinterpret_cast<intptr_t>(widget);
  CAppBase* app = CAppBase::GetApp();
  CBackdrop* backdrop = CanvasMainBackdrop(widget_ ? widget_ : widget);
  bool moved = false;
  {
    FlagScope gesture(&view_gesture_, 1, 0);
    if (CCanvasHost* host = CanvasHostOf(backdrop)) host->UpdateCursorFor(widget_);
    const CPoint start = BackdropMouse(backdrop);
    ModalScope modal(backdrop, widget_);
    const CPoint pivot = GesturePivot(backdrop);
    const float a0 = Angle(start, pivot);
    const float r0 = rotation_;
    CPoint previous = start;
    while (app && (app->IsSecondaryButtonHeld() || (app->IsPrimaryButtonHeld() && app->IsKeyDown(host::kVkSpace)))) {
      const CPoint current = BackdropMouse(backdrop);
      if (!moved && (std::abs(current.x - start.x) > 3 || std::abs(current.y - start.y) > 3)) {
        SendToCore(MsgViewChanging, this, 0);
        moved = true;
      }
      if (moved && current != previous) {
        if (app->IsAltDown()) {
          UpdateShadow(0);
          SetRotation((Angle(current, pivot) - a0) / kTwoPi + r0, 1);
        } else if (app->IsShiftDown()) {
          StepViewZoom(current.x - previous.x);
        } else {
          PanView(view_.left + current.x - previous.x, view_.top + current.y - previous.y);
        }
        previous = current;
      }
      app->TickOnce();
    }
    if (moved) {
      UpdateShadow(1);
      SendToCore(MsgViewChanging, this, 1);
    }
  }
  // A click of the right button on the canvas hides or shows every pane.
  if (!moved && backdrop && widget_ && backdrop->GetRolloverWidget() == widget_) SendToBackdrop(MsgTogglePanes, this, 0);
  return kResultSuccess;
}

// ---- The view tools.

gResult CCanvas::RunMoveTool(CCanvasTool* tool) {
  CBackdrop* backdrop = CanvasMainBackdrop(widget_);
  CPenInput* pen = CanvasPenInput();
  const bool on_view = !tool || tool->GetProperty(kViewToolTarget) == kTargetView;
  {
    ViewDragScope drag(this, &view_gesture_, pen, backdrop, widget_);
    const CPoint start = ScreenMouse();
    const CPointF start_offset = GetTransformOffset();
    FollowPointer(pen, start, ScreenMouse, [&](CPoint current, CPoint previous) {
      if (on_view) {
        PanView(view_.left + current.x - previous.x, view_.top + current.y - previous.y);
        return;
      }
      CPointF delta(static_cast<float>(current.x - start.x), static_cast<float>(current.y - start.y));
      if (Shift()) {
        // Along one axis only: the smaller movement goes (x on a tie).
        if (std::fabs(delta.x) <= std::fabs(delta.y)) {
          delta.x = 0.0f;
        } else {
          delta.y = 0.0f;
        }
      }
      DragTransformOffset(delta, start_offset);
    });
  }
  UpdateShadow(1);
  return kResultSuccess;
}

gResult CCanvas::RunRotateTool(CCanvasTool* tool) {
  CBackdrop* backdrop = CanvasMainBackdrop(widget_);
  CPenInput* pen = CanvasPenInput();
  const bool on_view = !tool || tool->GetProperty(kViewToolTarget) == kTargetView;
  if (widget_) widget_->SetActive(1);
  {
    ViewDragScope drag(this, &view_gesture_, pen, backdrop, widget_);
    const CPoint start = BackdropMouse(backdrop);
    CPoint pivot = GesturePivot(backdrop);
    if (!on_view) {
      // The record's offset placed on the view: scaled by the zoom and turned with the view.
      const CPointF offset = GetTransformOffset();
      const float a = rotation_ * kTwoPi;
      const float ox = offset.x * zoom_;
      const float oy = offset.y * zoom_;
      const CPoint centre = view_.Centre();
      pivot = CPoint(centre.x + static_cast<int32_t>(std::lround(ox * std::cos(a) - oy * std::sin(a))),
                     centre.y + static_cast<int32_t>(std::lround(ox * std::sin(a) + oy * std::cos(a))));
    }
    const float a0 = Angle(start, pivot);
    const float r0 = rotation_;
    const float angle0 = GetTransformAngle();
    FollowPointer(pen, start, [&] { return BackdropMouse(backdrop); }, [&](CPoint current, CPoint) {
      const float swept = (Angle(current, pivot) - a0) / kTwoPi;
      if (on_view) {
        UpdateShadow(0);
        SetRotation(swept + r0, 1);
      } else {
        float value = angle0 - swept;
        if (Shift()) value = std::round(value * 24.0f) / 24.0f;
        SetTransformAngle(value);
      }
    });
  }
  UpdateShadow(1);
  return kResultSuccess;
}

gResult CCanvas::RunZoomTool(CCanvasTool* tool) {
  CBackdrop* backdrop = CanvasMainBackdrop(widget_);
  CPenInput* pen = CanvasPenInput();
  const bool on_view = !tool || tool->GetProperty(kViewToolTarget) == kTargetView;
  {
    ViewDragScope drag(this, &view_gesture_, pen, backdrop, widget_);
    const CPoint start = ScreenMouse();
    const float scale0 = GetTransformScale();
    FollowPointer(pen, start, ScreenMouse, [&](CPoint current, CPoint previous) {
      if (on_view) {
        StepViewZoom(current.x - previous.x);
      } else {
        DragTransformScale(CPointF(static_cast<float>(current.x - start.x), static_cast<float>(current.y - start.y)),
                           scale0);
      }
    });
  }
  UpdateShadow(1);
  return kResultSuccess;
}

// ---- The colour sampler.

gResult CCanvas::RunColourSampler() {
  CBackdrop* backdrop = CanvasMainBackdrop(widget_);
  CAppBase* app = CAppBase::GetApp();
  CCanvasCore* core = GetCanvasCore();
  CPoint point = BackdropMouse(backdrop);
  CPenSample sample;
  sample.x = static_cast<float>(point.x);
  sample.y = static_cast<float>(point.y);
  CPointF at = ViewToCanvas(sample);
  const auto outside = [this](CPointF p) {
    return p.x < 0.0f || p.y < 0.0f || p.x >= static_cast<float>(width_ - 1) || p.y >= static_cast<float>(height_ - 1);
  };
  if (outside(at)) {
    // Off the picture the current colour becomes the window's background.
    uint32_t colour = 0;
    if (core) core->GetColour(&colour);
    if (backdrop) {
      backdrop->SetBackgroundColour(colour, 0);
      backdrop->InvalidateFrame(1);
    }
    if (widget_) widget_->InvalidateFrame(1);
    if ((colour & 0xFFFFFF) == kRefusedBackground) ReportError(kResultBadTaste, nullptr);
    return kResultSuccess;
  }

  CPenInput* pen = CanvasPenInput();
  StrokingScope stroking(pen);
  bool current_only = false;
  bool lit = true;
  if (CCanvasTool* sampler = core ? core->FindTool(kToolSampler) : nullptr) {
    current_only = sampler->GetProperty(kSamplerCurrentLayer) != 0.0f;
    lit = sampler->GetProperty(kSamplerAsShown) != 0.0f;
  }
  ModalScope modal(backdrop, widget_);
  bool first = true;
  CPoint previous = point;
  while (pen->IsPenDown()) {
    if (app) app->UpdateCursorWidget();
    point = BackdropMouse(backdrop);
    if (first || point != previous) {
      first = false;
      previous = point;
      CWidget* under = backdrop ? backdrop->HitWidgetAt(point) : nullptr;
      sample.x = static_cast<float>(point.x);
      sample.y = static_cast<float>(point.y);
      at = ViewToCanvas(sample);
      if (outside(at) || under != widget_) {
        // Over a pane or beside the picture: the window's own pixel, alpha and all.
        const uint32_t colour = backdrop ? backdrop->GetPixel(point) : 0;
        SendToCore(MsgColourChanged, this, colour);
      } else {
        CPaintCell cell;
        SampleCell(at, &cell, current_only, lit);
        if (cell.colour > 0x00FFFFFF) {
          SendToCore(MsgColourChanged, this, cell.colour | 0xFF000000u);
          if (!lit) {
            float value = static_cast<float>(cell.attr2) / 255.0f;
            SendToCore(MsgPaintValue, this, PointerToMessageData(&value));
          }
        }
      }
    }
    if (app) app->TickOnce();
  }
  return kResultSuccess;
}

// ---- The wheel.

gResult CCanvas::Wheel(CWidget* widget, intptr_t* taken, int32_t delta) {
  if (taken) *taken = reinterpret_cast<intptr_t>(widget);
  UpdateShadow(0);
  float zoom = ClampZoom(zoom_ - zoom_ * 0.001f * static_cast<float>(delta));
  if (zoom == zoom_) return kResultSuccess;
  CBackdrop* backdrop = CanvasMainBackdrop(widget_ ? widget_ : widget);
  {
    CRefreshLock lock(backdrop);
    SendToCore(MsgViewChanging, this, 0);
    SendToCore(MsgCanvasZoom, this, PointerToMessageData(&zoom));
    SendToCore(MsgViewChanging, this, 1);
  }
  if (backdrop) backdrop->Refresh();
  return kResultSuccess;
}

// ---- What the gestures read of the renderer (its transform record) and of the compositor.

CPointF CCanvas::GetTransformOffset() {
  CLM3Renderer* renderer = GetRenderer();
  if (!renderer) return CPointF();
  return CPointF(renderer->ViewRecord().offset_x, renderer->ViewRecord().offset_y);
}

float CCanvas::GetTransformAngle() {
  CLM3Renderer* renderer = GetRenderer();
  return renderer ? renderer->ViewRecord().angle : 0.0f;
}

float CCanvas::GetTransformScale() {
  CLM3Renderer* renderer = GetRenderer();
  return renderer ? renderer->ViewRecord().scale : 1.0f;
}

void CCanvas::SampleCell(CPointF point, CPaintCell* cell, bool current_only, bool lit) {
  *cell = CPaintCell();
  CLM3Renderer* renderer = GetRenderer();
  if (renderer && picture_) renderer->SampleCanvas(point, this, cell, picture_, current_only, lit);
}
