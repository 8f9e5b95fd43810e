// The canvas widget's press and hover callbacks: a press with a paint tool runs the whole stroke
// inside the one event, reading pen samples until the pen is lifted and handing each to the tool;
// presses that do not paint go to the gestures (canvas_gestures.cpp).

#include <algorithm>
#include <cmath>

#include "foundation/command_messages.h"
#include "foundation/error_report.h"
#include "foundation/math_tables.h"
#include "foundation/wide_string.h"
#include "host/keys.h"
#include "host/window_system.h"
#include "paint/canvas/canvas.h"
#include "paint/canvas/canvas_input.h"
#include "paint/canvas/canvas_stroke_surface.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_undo.h"
#include "platform/app_base.h"
#include "platform/win_window.h"
#include "platform/window_base.h"
#include "widgets/backdrop.h"
#include "widgets/widget.h"

namespace {

// Shown with code 6 when no paint layer is left to paint on.
constexpr uint32_t kNoPaintLayerText = 3000000063u;
constexpr int32_t kPaintCursor = 34;
constexpr int32_t kAltPaintCursor = 41;

// The outermost stroke switches the window's press-and-hold gesture off; the count is the
// process's.
int32_t gPressAndHoldDepth = 0;
// Both calls of the guard pass this variable by address, the one that switches the gesture off and
// the one that switches it on, so it has to outlast any single guard.
uint16_t gPressAndHoldAtom = 0;

class PenPressAndHoldGuard {
 public:
  explicit PenPressAndHoldGuard(CWindowBase* window) : window_(window) {
    // Only the step from 0 to 1 touches the window; a nested guard finds the count at 1 or more
    // and just adds itself.
    if (gPressAndHoldDepth++ == 0) EnablePenPressAndHold(window_, &gPressAndHoldAtom, 0);
  }
  PenPressAndHoldGuard(const PenPressAndHoldGuard&) = delete;
  PenPressAndHoldGuard& operator=(const PenPressAndHoldGuard&) = delete;
  ~PenPressAndHoldGuard() { Leave(); }
  // Runs early from the stroke's finish and again from the destructor. entered_ lets the second
  // call pass without effect, otherwise the count would drop twice for one entry.
  void Leave() {
    if (!entered_) return;
    entered_ = false;
    if (--gPressAndHoldDepth == 0) EnablePenPressAndHold(window_, &gPressAndHoldAtom, 1);
  }

 private:
  CWindowBase* window_;
  bool entered_ = true;
};

// Writes a value back when the scope ends.
class RestoreOnExit {
 public:
  // Writes `during` at once. `after` is the caller's fixed value, not the one found in the field,
  // so two of these nested on one field would not bring back the outer one's value.
  RestoreOnExit(int32_t* field, int32_t during, int32_t after) : field_(field), after_(after) { *field_ = during; }
  RestoreOnExit(const RestoreOnExit&) = delete;
  RestoreOnExit& operator=(const RestoreOnExit&) = delete;
  ~RestoreOnExit() { *field_ = after_; }

 private:
  int32_t* field_;
  int32_t after_;
};

}  // namespace

// ---- Shared helpers of the pointer code.

CBackdrop* CanvasMainBackdrop(const CWidget* widget) {
  // A dynamic_cast of null or of another type gives null, so each source that has no CBackdrop
  // falls through to the next.
  if (CWindowBase* window = GetMainWindow()) {
    if (CBackdrop* backdrop = dynamic_cast<CBackdrop*>(window->GetBackdrop())) return backdrop;
  }
  if (widget) {
    if (CBackdrop* backdrop = dynamic_cast<CBackdrop*>(const_cast<CWidget*>(widget)->GetRoot())) return backdrop;
  }
  return dynamic_cast<CBackdrop*>(gCCmdTarget::GetBackdropTarget());
}

CCanvasHost* CanvasHostOf(CBackdrop* backdrop) { return dynamic_cast<CCanvasHost*>(backdrop); }

CPenInput* CanvasPenInput() {
  // Before pen input is set up the mouse serves, as it does without a tablet.
  static CPenInput mouse;
  CPenInput* pen = GetPenInput();
  return pen ? pen : &mouse;
}

// Capture is taken only when the backdrop belongs to a CWinWindow with a native window; otherwise
// captured_ stays false and Release does nothing.
CaptureGuard::CaptureGuard(CBackdrop* backdrop) {
  CWinWindow* window = backdrop ? dynamic_cast<CWinWindow*>(backdrop->GetWindow()) : nullptr;
  if (window && window->GetNative()) {
    host::GetWindowSystem().SetCapture(window->GetNative());
    captured_ = true;
  }
}

void CaptureGuard::Release() {
  if (!captured_) return;
  captured_ = false;
  host::GetWindowSystem().ReleaseCapture();
}

// The two halves of each curve meet at p = 0.5: 0.75 for oil, 0.975 for the pencil, 1.0 for the
// rest, so pressure does not jump there. Above it the other tools climb steeply and reach the cap
// of 1.224 near p = 0.54. At p = 0.1 their first sample gives 0.24 and later ones 0.216.
float MousePressureResponse(int32_t tool_id, float p, bool first) {
  const float upper = 2.0f * p - 1.0f;
  if (tool_id == kToolOilPaint) return p < 0.5f ? 1.4f * p + 0.05f : std::min(1.0f, 0.75f + 0.25f * upper);
  if (tool_id == kToolPencil) return p < 0.5f ? 1.8f * p + 0.075f : std::min(1.224f, 0.975f + 0.274f * upper);
  if (p >= 0.5f) return std::min(1.224f, 1.0f + 2.74f * upper);
  return first ? 1.9f * p + 0.05f : 1.96f * p + 0.02f;
}

// The control is squared, then mapped to a grain size f in two straight pieces that meet at f = 1
// for control 0.5. For control 0.8, s is 0.64, f is 1 + 3 * 0.39 / 0.75 = 2.56 and the step is
// 25600. A larger f means a smaller step, so coarser grain.
int32_t GrainStepForScale(float control) {
  const float s = control * control;
  const float f = s < 0.25f ? 2.0f * s + 0.5f : 1.0f + 3.0f * (s - 0.25f) / 0.75f;
  // Halves round to even, as every single-precision product does.
  return static_cast<int32_t>(std::nearbyint(65536.0f / f));
}

// ---- The canvas's pointer operations.

int32_t CCanvas::ReadPenSample(CPenSample* sample) {
  CPenInput* pen = CanvasPenInput();
  const int32_t mouse = pen->GetPenSample(*sample);
  sample->angle -= rotation_;
  if (mouse && widget_) {
    CPoint origin(0, 0);
    widget_->ScreenToLocal(origin);
    sample->x += static_cast<float>(origin.x);
    sample->y += static_cast<float>(origin.y);
  }
  return mouse;
}

// Replaces the position in place and leaves pressure and angle alone. Call it once per read, since
// a second call would map canvas coordinates as if they were view coordinates.
void CCanvas::MapToCanvas(CPenSample* sample) const {
  const CPointF point = ViewToCanvas(*sample);
  sample->x = point.x;
  sample->y = point.y;
}

gResult CCanvas::OnPointerDown(void* user, CWidget* widget, intptr_t* taken, CPoint* point) {
  CCanvas* canvas = static_cast<CCanvas*>(user);
  return canvas ? canvas->PointerDown(widget, taken, point ? *point : CPoint()) : kResultSuccess;
}

gResult CCanvas::OnPointerMove(void* user, CWidget*, intptr_t*, CPoint*) {
  CCanvas* canvas = static_cast<CCanvas*>(user);
  return canvas ? canvas->PointerMove() : kResultSuccess;
}

// Decides in a fixed order: leave animation mode, drag the view, sample a colour, run a gesture
// tool, and only then paint. Painting first checks the layer, picture and cell map, then opens the
// surface and the undo record, and loops over pen samples until the pen is up. It returns only
// when the gesture or stroke is over, so the guards declared on the way cover all of it.
gResult CCanvas::PointerDown(CWidget* widget, intptr_t* taken, CPoint point) {
  stroke_pressure_ = 0.0f;
  CBackdrop* backdrop = CanvasMainBackdrop(widget);
  CCanvasHost* host = CanvasHostOf(backdrop);
  // A press during animation mode only ends that mode; it is marked as taken and paints nothing.
  if (host && host->IsAnimationMode()) {
    host->EndAnimationMode();
    if (taken) *taken = reinterpret_cast<intptr_t>(widget);
    return kResultSuccess;
  }
  if (backdrop) backdrop->SelectCursorById(host && host->UsesAltPaintCursor() ? kAltPaintCursor : kPaintCursor);
  CaptureGuard capture(backdrop);
  if (taken) *taken = reinterpret_cast<intptr_t>(widget);
  RestoreOnExit idle(&idle_, 0, 1);

  CAppBase* app = CAppBase::GetApp();
  if (app && app->IsKeyDown(host::kVkSpace)) {
    // The view drag runs with idle_ at 1, unlike the other gestures and the stroke, which run with
    // it at 0.
    idle_ = 1;
    return RunDragView(widget, taken);
  }
  if (app && app->IsAltDown()) return RunColourSampler();

  CCanvasTool* tool = current_tool_;
  CPenInput* pen = CanvasPenInput();
  if (tool) {
    switch (tool->GetToolId()) {
      case kToolSampler:
        return RunColourSampler();
      case kToolMove:
        return RunMoveTool(tool);
      case kToolRotate:
        return RunRotateTool(tool);
      case kToolZoom:
        return RunZoomTool(tool);
      default:
        break;
    }
    // The switch above has judged current_tool_ alone; the tool for the pen's other end goes
    // straight on to painting. The pressure bias is set after this choice, so it belongs to the
    // tool that will paint.
    if (gPenInverted && other_end_tool_) tool = other_end_tool_;
    SetPenPressure(tool->GetPressureBias());
  }

  if (layer_manager_.GetCount() == 0) return kResultOutOfMemory;
  CLayerBase* current = GetCurrentLayer();
  if (!current) return kResultSuccess;
  // With another kind of layer current, the press looks for a paint layer starting from the
  // current index and paints there. If there is none the user gets the message, and the press
  // still counts as handled.
  if (current->GetKind() != 0) {
    current = layer_manager_.SelectPaintLayer(ClampCurrentLayerIndex());
    if (!current) {
      gCString text;
      if (app) app->GetString(text, kNoPaintLayerText, 0);
      ReportError(kResultBadParameter, app ? text.GetAscii() : nullptr);
      return kResultSuccess;
    }
  }
  CLayer* layer = dynamic_cast<CLayer*>(current);
  if (!layer) return kResultSuccess;
  if (!layer->GetInheritedVisible()) return SendToBackdrop(MsgShowTimedOverlay, this, 0);

  CLayer* scratch = layer_manager_.GetScratchLayer();
  CPaintCellMap* cells = layer->GetCellMap();
  // The stroke works on picture and cell map together, so both must have exactly the canvas's
  // size. A mismatch ends the press without paint and without an error.
  if (!scratch || !picture_ || !picture_->HasPixels() || !cells->IsSized() || picture_->GetWidth() != width_ ||
      picture_->GetHeight() != height_ || cells->GetWidth() != width_ || cells->GetHeight() != height_) {
    return kResultSuccess;
  }

  CImage8* grain_image = nullptr;
  // Walks from the current layer down to index 0 and takes the first texture found on a paint
  // layer. With layer 3 current and a texture only on layer 1, layer 1's grain is used, while
  // depth and scale still come from layer 3.
  for (int32_t i = ClampCurrentLayerIndex(); i >= 0 && !grain_image; --i) {
    CLayerBase* below = GetLayer(i);
    if (below && below->GetKind() == 0) {
      if (CLayer* paint = dynamic_cast<CLayer*>(below)) grain_image = paint->GetPaperTexture();
    }
  }
  CStrokeCells stroke_cells;
  stroke_cells.cells = cells;
  if (mask_stencils_active_) {
    if (!stencil_mask_) return kResultOutOfMemory;
    stroke_cells.aux_cells = scratch->GetCellMap();
    stroke_cells.stencil_mask = stencil_mask_;
  }
  stroke_cells.grain = grain_image ? grain_image : &flat_grain_;
  // Grain depth becomes a whole number of 512ths: 0.5 gives 256.
  stroke_cells.grain_depth = static_cast<int32_t>(std::lround(layer->GetGrainDepth() * 512.0f));
  stroke_cells.grain_step = GrainStepForScale(layer->GetGrainScale());
  // The surface, and the navigators it holds, live as long as the stroke.
  CCanvasStrokeSurface surface(this, IsOffScreen() ? nullptr : GetLayerUndo());
  if (gResult opened = surface.Open(stroke_cells); opened != kResultSuccess) return opened;

  // The event's own point serves only the tracing colour; the stroke's positions come from the pen
  // input.
  CPenSample press;
  press.x = static_cast<float>(point.x);
  press.y = static_cast<float>(point.y);
  PickTracingColour(press);

  // From here on every way out leaves the pen input as a finished stroke leaves it.
  pen->SetStrokeActive(1);
  struct FlushOnExit {
    CPenInput* pen;
    // Covers the returns before the stroke has begun; a stroke that ran has been flushed by finish
    // already.
    ~FlushOnExit() { pen->FlushInput(); }
  } flush{pen};

  const int32_t id = tool ? tool->GetToolId() : 0;
  CPenSample sample;
  sample.Set(0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
  if (ReadPenSample(&sample)) sample.pressure = MousePressureResponse(id, GetCurvedPressure(), true);
  MapToCanvas(&sample);

  if (!tool) return kResultSuccess;
  // Makes PointerMove return at once for any hover that arrives while the stroke loop runs.
  RestoreOnExit stroking(&stroke_active_, 1, 0);
  if (id == kToolPencil) tool->SetFlag(0);

  gResult result = SendToBackdrop(MsgCollectPaneRects, this, 0);
  if (result != kResultSuccess) return result;

  // Opens the undo record, so from here each way out has to call EndStroke. Failures above this
  // line leave no record open.
  result = BeginStroke();
  if (result != kResultSuccess) return result;
  result = tool->StrokeBegin(&surface, sample);
  if (result != kResultSuccess) {
    EndStroke();
    return result;
  }

  // The stroke has begun: whatever ends it, the undo record is closed and the core hears that
  // the stroke is done (the panes come back, the document counts as changed).
  PenPressAndHoldGuard press_and_hold(backdrop ? backdrop->GetWindow() : GetMainWindow());
  const auto finish = [&](gResult answer) {
    pen->FlushInput();
    EndStroke();
    SendToCore(MsgStrokeDone, this, -1);
    press_and_hold.Leave();
    return answer;
  };

  // The body runs before the pen is tested, so even a quick tap gives the tool one StrokeContinue.
  // The panes are told the position before MapToCanvas, while the sample is still in view
  // coordinates.
  do {
    if (ReadPenSample(&sample)) sample.pressure = MousePressureResponse(id, GetCurvedPressure(), false);
    SendToBackdrop(MsgHidePanesAtPoint, this, PointerToMessageData(&sample));
    MapToCanvas(&sample);
    stroke_pressure_ = sample.pressure;
    result = tool->StrokeContinue(&surface, sample, 1);
    if (result != kResultSuccess) return finish(result);
  } while (pen->IsPenDown());

  // A lifted mouse button or pencil no longer gives a useful pressure, so the last one of the loop
  // is kept. ReadPenSample stands first in the condition so that the end position is read for the
  // pencil too.
  if (ReadPenSample(&sample) || id == kToolPencil) sample.pressure = stroke_pressure_;
  MapToCanvas(&sample);
  stroke_pressure_ = sample.pressure;
  result = tool->StrokeEnd(&surface, sample);
  return finish(result);
}

// Hover reads its own sample from the pen input, gives a mouse no pressure and hands the tool
// canvas coordinates with the zoom.
gResult CCanvas::PointerMove() {
  if (stroke_active_ || !current_tool_) return kResultSuccess;
  CPenSample sample;
  sample.Set(0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
  if (ReadPenSample(&sample)) sample.pressure = 0.0f;
  MapToCanvas(&sample);
  const gResult result = current_tool_->TrackHover(zoom_, sample);
  // The outline follows the hover at once, also while the heartbeat rests.
  if (CCanvasHost* host = CanvasHostOf(CanvasMainBackdrop(widget_))) host->UpdateCursorFor(widget_);
  return result;
}

// Starts a stroke from a pen event. A nonzero answer means a mouse sample, as in ReadPenSample,
// and goes back to the caller without a press.
gResult CCanvas::OnPenEvent() {
  if (!widget_ || !widget_->GetParent()) return kResultSuccess;
  CPenSample sample;
  sample.Set(0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
  CPenInput* pen = CanvasPenInput();
  const int32_t answer = pen->GetPenSample(sample);
  if (answer != 0) return answer;
  CPoint point(static_cast<int32_t>(std::lround(sample.x)), static_cast<int32_t>(std::lround(sample.y)));
  // The parent is asked what lies under the pen, so a widget covering the canvas there keeps it
  // from painting.
  if (widget_->GetParent()->HitWidgetAt(point) != widget_) return kResultSuccess;
  widget_->RootToLocal(point);
  intptr_t taken = 0;
  return PointerDown(widget_, &taken, point);
}

gResult CCanvas::OnRefreshCursor() {
  if (!widget_ || !GetPenInput()) return kResultSuccess;
  CAppBase* app = CAppBase::GetApp();
  CPoint point = app ? app->GetMousePosition() : CPoint();
  widget_->ScreenToLocal(point);
  intptr_t taken = 0;
  return OnPointerMove(this, widget_, &taken, &point);
}

namespace {
CCrayonFactory gCrayonFactory = nullptr;
}  // namespace

void SetCrayonFactory(CCrayonFactory factory) { gCrayonFactory = factory; }
// Null until SetCrayonFactory has been called, so test the answer before using it.
CCrayonFactory GetCrayonFactory() { return gCrayonFactory; }
