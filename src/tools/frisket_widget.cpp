/*
 * Lays one stencil out over the canvas, fades it and its pivot handle, and answers the messages
 * sent to it. The setters only record a change: dirty_ asks for a new face, moved_ tells of a new
 * place, and nothing shows until UpdateLayout runs. UpdateLayout takes the body's corners from
 * BodyQuad, fits frame and image to them, draws the face if needed, repaints the parent, places
 * the handle and then clears both flags. The fades run apart from this: SetAnimated and
 * StartAnimationClock set up time steps, and OnHeartbeat turns their present values into
 * opacities. The manager supplies the zoom and the canvas-to-view mapping, so without one no
 * layout is done.
 */
#include "tools/frisket_widget.h"

#include <algorithm>
#include <cmath>

#include "foundation/command_messages.h"
#include "foundation/keep_ticking.h"
#include "host/clock.h"
#include "imaging/image_nav.h"
#include "imaging/resample.h"
#include "platform/app_base.h"
#include "tools/frisket_shadow.h"
#include "tools/stencil_geometry.h"
#include "tools/stencil_manager.h"
#include "widgets/backdrop.h"
#include "widgets/region.h"

namespace {

// Every construction takes the next id; the journal finds stencils by it.
int32_t g_next_stencil_id = 0;

struct CModeLook {
  uint32_t tint;
  int32_t opacity;
};
// Indexed by mode, so the order of the entries is the mode numbering; ApplyModeLook turns away
// indexes outside 0 to 2.
constexpr CModeLook kModeLooks[3] = {{0xFFFF0909u, 180}, {0xFFFFFFFFu, 200}, {0xFF4CADFFu, 180}};

// The fades: the handle's from 800 to 0 over 3.5 s (opaque for the first part), the stencil's from
// 512 to its base opacity over a second; 40 ms a step.
constexpr float kFadeInterval = 40.0f;
// Values above 255 are clamped by FadeOpacity, which gives the opaque part: falling from 800 to
// 255 takes 545 / 800 of 3500 ms, about 2.4 s, and the visible fade fills the last 1.1 s.
constexpr float kHandleFadeStart = 800.0f;
constexpr float kHandleFadeMs = 3500.0f;
constexpr float kStencilFadeStart = 512.0f;
constexpr float kStencilFadeMs = 1000.0f;
// The frame may lie this far outside the canvas widget.
constexpr int32_t kFrameSlack = 200;

int32_t FadeOpacity(CTimeStep& step) { return std::clamp(static_cast<int32_t>(std::lround(step.GetValue())), 0, 255); }

// The extra 50 ms is longer than one 40 ms fade step, leaving room for a heartbeat after the fade
// has reached its end value.
void KeepTickingFor(float ms) { KeepTickingUntil(host::GetClock().Milliseconds() + static_cast<uint32_t>(ms) + 50); }

}  // namespace

CFrisketWidget::CFrisketWidget()
    : handle_fade_(0.0f, 1.0f, kFadeInterval, 0.1f, 1), stencil_fade_(0.0f, 1.0f, kFadeInterval, 0.1f, 1),
      id_(g_next_stencil_id++) {
  ApplyModeLook(0);
}

// manager_ is a plain pointer that is used here, so the manager has to outlive the stencil or be
// cleared with SetManager first.
CFrisketWidget::~CFrisketWidget() {
  if (manager_) manager_->RemoveStencil(this);
}

void CFrisketWidget::ApplyModeLook(int32_t mode) {
  if (mode < 0 || mode > 2) return;
  SetColour(kModeLooks[mode].tint, 0);
  opacity_ = kModeLooks[mode].opacity;
  // opacity_ is what shows now and changes during a fade; base_opacity_ is the value SetAnimated
  // lets the fade settle at.
  base_opacity_ = kModeLooks[mode].opacity;
}

gResult CFrisketWidget::SetMode(int32_t mode) {
  if (mode == mode_) return kResultSuccess;
  mode_ = mode;
  ApplyModeLook(mode);
  // The tint is part of an image stencil's face picture, so that picture is made again before the
  // layout draws from it.
  if (kind_ == kStencilImage && source_) MakeFaceImage();
  // A change of mode leaves the frame's size alone, so without this flag the layout would keep the
  // old face.
  dirty_ = 1;
  return UpdateLayout(0);
}

void CFrisketWidget::SetPosition(CPointF p) {
  // A move alone keeps the face when it lands on whole view pixels (UpdateLayout tells).
  if (p.x != position_.x || p.y != position_.y) moved_ = 1;
  position_ = p;
}

void CFrisketWidget::SetPivotOffset(CPointF p) {
  if (p.x != pivot_.x || p.y != pivot_.y) dirty_ = 1;
  pivot_ = p;
}

void CFrisketWidget::SetLength(float length) {
  if (length != length_) dirty_ = 1;
  length_ = length;
}

void CFrisketWidget::SetScaleValue(float scale) {
  if (scale != scale_) dirty_ = 1;
  scale_ = scale;
}

// Keeps the longer side of an image at 20 canvas cells or more: a 400 x 100 source gives 20 / 400
// = 0.05, which is 20 x 5 cells. Without a source the small positive floor still keeps SetScale
// from storing zero, by which its next call would divide.
float CFrisketWidget::MinimumScale() const {
  const int32_t side = source_ ? std::max(source_->GetWidth(), source_->GetHeight()) : 0;
  return side > 0 ? 20.0f / static_cast<float>(side) : 0.001f;
}

gResult CFrisketWidget::SetRotation(float turns, int32_t keep_pivot, int32_t lay_out) {
  const float v = WrapTurns(turns);
  if (v != rotation_) {
    dirty_ = 1;
    if (keep_pivot && manager_ && manager_->GetCanvas()) {
      // Wrapping can make this the long way round, which does no harm: from 0.9 to 0.1 it is -0.8
      // turns, the same place as +0.2.
      const float d = (v - rotation_) * kStencilTwoPi;
      const CPointF p(position_.x + pivot_.x, position_.y + pivot_.y);
      const CPointF arm = Turned(CPointF(position_.x - p.x, position_.y - p.y), d);
      // The pivot point p stays put because the arm to the centre and the pivot offset turn by the
      // same angle. With position (10, 0) and pivot (5, 0), half a turn gives position (20, 0) and
      // pivot (-5, 0); both sums are (15, 0).
      position_ = CPointF(p.x + arm.x, p.y + arm.y);
      pivot_ = Turned(pivot_, d);
    }
    // Stored last, since the angle above is the difference from the old rotation.
    rotation_ = v;
  }
  // Without a layout dirty_ stays set, so several changes can be made and drawn by one later
  // layout.
  return lay_out ? UpdateLayout(1) : kResultSuccess;
}

gResult CFrisketWidget::SetScale(float scale, int32_t keep_pivot, int32_t lay_out) {
  const float value = std::max(scale, MinimumScale());
  if (value != scale_) {
    dirty_ = 1;
    if (keep_pivot) {
      const CPointF p(position_.x + pivot_.x, position_.y + pivot_.y);
      // Needs the old scale_, which is therefore replaced only after this block. Going from 1 to 2
      // with position (0, 0) and pivot (10, 0) gives pivot (20, 0) and position (-10, 0), so the
      // pivot point stays at (10, 0).
      const float k = value / scale_;
      pivot_ = CPointF(pivot_.x * k, pivot_.y * k);
      position_ = CPointF(p.x - pivot_.x, p.y - pivot_.y);
    }
    scale_ = value;
  }
  return lay_out ? UpdateLayout(1) : kResultSuccess;
}

// The ruler helpers answer in pixels for the zoom, so their results are divided by it to get back
// to cells. An ellipse is 300 cells high at scale 1 and aspect_ times that wide. An image stencil
// without a source, or an unset kind, has size zero.
CPointF CFrisketWidget::HalfSize() const {
  const float z = manager_ ? manager_->Zoom() : 1.0f;
  switch (kind_) {
    case kStencilRuler:
      return CPointF(RulerLengthPixels(z, scale_, length_) / z * 0.5f, RulerThicknessPixels(z, scale_) / z * 0.5f);
    case kStencilEllipse:
      return CPointF(aspect_ * 300.0f * scale_ * 0.5f, 300.0f * scale_ * 0.5f);
    case kStencilImage:
      if (source_) {
        return CPointF(static_cast<float>(source_->GetWidth()) * scale_ * 0.5f,
                       static_cast<float>(source_->GetHeight()) * scale_ * 0.5f);
      }
      return CPointF();
    default:
      return CPointF();
  }
}

CRect CFrisketWidget::GetOutlineRect() const {
  const CPointF h = HalfSize();
  const float a = -kStencilTwoPi * rotation_;
  // Half extents of the turned body's bounding box. A half size of (100, 10) at a quarter turn
  // gives ex = 10 and ey = 100; the rectangle below adds 2 cells on each side.
  const float ex = std::fabs(h.x * std::cos(a)) + std::fabs(h.y * std::sin(a));
  const float ey = std::fabs(h.y * std::cos(a)) + std::fabs(h.x * std::sin(a));
  const CPointF centre = manager_ ? manager_->CanvasCentre() : CPointF();
  const float cx = position_.x + centre.x, cy = position_.y + centre.y;
  return CRect(static_cast<int32_t>(std::lround(cx - ex - 2)), static_cast<int32_t>(std::lround(cy - ey - 2)),
               static_cast<int32_t>(std::lround(cx + ex + 2)), static_cast<int32_t>(std::lround(cy + ey + 2)));
}

void CFrisketWidget::BodyQuad(CPointF quad[4]) const {
  const CPointF h = HalfSize();
  const CPointF centre = manager_ ? manager_->CanvasCentre() : CPointF();
  // The corners go round the body in order. InvalidateQuad relies on neighbours sharing an edge,
  // and UpdateLayout on corners 0 and 2 being opposite.
  const CPointF local[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
  for (int32_t k = 0; k < 4; ++k) {
    const CPointF t = Turned(local[k], kStencilTwoPi * rotation_);
    const CPointF cell(t.x + centre.x + position_.x, t.y + centre.y + position_.y);
    quad[k] = manager_ ? manager_->CanvasToView(cell) : cell;
  }
}

// A long thin stencil lying at a slant covers little of its bounding box, so each band repaints
// only the span the shape has there. Within a band the outermost points are either corners or
// places where an edge crosses the band's top or bottom line, and both are gathered.
void CFrisketWidget::InvalidateQuad(const CPointF quad[4]) {
  if (!parent_) return;
  float y0 = quad[0].y, y1 = quad[0].y;
  for (int32_t k = 1; k < 4; ++k) {
    y0 = std::min(y0, quad[k].y);
    y1 = std::max(y1, quad[k].y);
  }
  y0 -= 0.5f;
  y1 += 1.0f;
  const float h = y1 - y0;
  for (int32_t band = 0; band < 10; ++band) {
    const int32_t top = static_cast<int32_t>(y0 + band * h / 10);
    // Computed just as the next band's top is, so rounding leaves no gap between bands.
    const int32_t bottom = static_cast<int32_t>(y0 + (band + 1) * h / 10);
    float x0 = 1e30f, x1 = -1e30f;
    for (int32_t k = 0; k < 4; ++k) {
      if (quad[k].y >= top && quad[k].y <= bottom) {
        x0 = std::min(x0, quad[k].x);
        x1 = std::max(x1, quad[k].x);
      }
      const CPointF& a = quad[k];
      const CPointF& b = quad[(k + 1) % 4];
      for (const int32_t line : {top, bottom}) {
        const float ly = static_cast<float>(line);
        if ((ly < std::min(a.y, b.y)) || (ly > std::max(a.y, b.y))) continue;
        const float x = EdgeXAtY(a, b, ly);
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
      }
    }
    // The span still has its starting values when neither a corner nor an edge met this band.
    if (x1 < x0) continue;
    const CRect rect(static_cast<int32_t>(x0 - 1), top, static_cast<int32_t>(x1 + 2), bottom);
    if (!IsEmptyRect(rect)) parent_->Invalidate(rect, 0);
  }
}

// An early return on failure leaves dirty_ and moved_ as they stand, so the next layout tries
// again.
gResult CFrisketWidget::UpdateLayout(int32_t refresh) {
  const bool drawable = kind_ == kStencilRuler || kind_ == kStencilEllipse || (kind_ == kStencilImage && source_ && face_);
  if (!manager_ || !manager_->GetCanvas() || !drawable) {
    if (refresh) Refresh();
    return kResultSuccess;
  }
  CPointF body[4];
  BodyQuad(body);
  float x0 = body[0].x, x1 = body[0].x, y0 = body[0].y, y1 = body[0].y;
  for (const CPointF& p : body) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  CRect frame(static_cast<int32_t>(std::lround(x0)) - 2, static_cast<int32_t>(std::lround(y0)) - 2,
              static_cast<int32_t>(std::lround(x1)) + 2, static_cast<int32_t>(std::lround(y1)) + 2);
  const CRect view = manager_->CanvasWidgetFrame();
  const CRect allowed(view.left - kFrameSlack, view.top - kFrameSlack, view.right + kFrameSlack, view.bottom + kFrameSlack);
  if (frame.Intersect(allowed) != frame) {
    frame = frame.Intersect(allowed);
    // A clipped frame can keep its size while another part of the body comes into it, so the face
    // has to be drawn again.
    dirty_ = 1;
    // A body wholly outside the allowed area still gets a 2 x 2 frame, so that the image below
    // never has an empty size.
    if (IsEmptyRect(frame)) frame = CRect(allowed.left, allowed.top, allowed.left + 2, allowed.top + 2);
  }

  const CRect old_frame = frame_;
  const int32_t shown = visible_;
  // Hidden while size and position change, because the repaint is done further down with the
  // turned outlines. The flag is put back before an error can return.
  visible_ = 0;
  gResult result = kResultSuccess;
  if (frame.Width() != frame_.Width() || frame.Height() != frame_.Height()) {
    result = SetSize(frame.Width(), frame.Height(), 0);
    dirty_ = 1;
  }
  if (result == kResultSuccess && frame.TopLeft() != frame_.TopLeft()) result = SetPositionPoint(frame.TopLeft(), 0);
  visible_ = shown;
  if (result != kResultSuccess) return result;
  // OnResized does nothing in this class, so the image is replaced here whenever it no longer
  // matches the frame.
  if (!image_ || image_->GetWidth() != frame.Width() || image_->GetHeight() != frame.Height()) {
    DropImage();
    image_ = new CImage(frame.Width(), frame.Height());
    if (!image_->HasPixels()) return kResultOutOfMemory;
    dirty_ = 1;
  }

  // Where the centre falls in the frame: a face drawn for the same place, zoom and view turn is
  // only carried along by the frame.
  const CPointF canvas_centre = manager_->CanvasCentre();
  const CPointF centre = manager_->CanvasToView(CPointF(canvas_centre.x + position_.x, canvas_centre.y + position_.y));
  const CPointF origin(centre.x - static_cast<float>(frame.left), centre.y - static_cast<float>(frame.top));
  const float zoom = manager_->Zoom(), turns = manager_->ViewTurns();
  // The frame sits on whole pixels, so a move of 3 pixels leaves the centre at the same place in
  // it and the face is kept. A move of 3.4 pixels shifts the centre by 0.4 against the frame and
  // asks for a redraw.
  if (moved_ && (std::fabs(origin.x - face_origin_.x) > 1e-3f || std::fabs(origin.y - face_origin_.y) > 1e-3f ||
                 zoom != face_zoom_ || turns != face_turns_)) {
    dirty_ = 1;
  }
  if (dirty_) {
    if ((result = DrawFace()) != kResultSuccess) return result;
    face_origin_ = origin;
    face_zoom_ = zoom;
    face_turns_ = turns;
  }
  // Held back during a drag, so the core is not told of each step.
  if ((dirty_ || moved_) && !dragging_ && (result = SendToCore(MsgStencilLayoutChanged, this, 0)) != kResultSuccess) {
    return result;
  }
  // The outline: the body grown by the effect margins.
  const float margin = static_cast<float>(std::max({frame_.left - area_.left, area_.right - frame_.right,
                                                      frame_.top - area_.top, area_.bottom - frame_.bottom, 0}));
  CPointF outline[4];
  const CPointF mid((body[0].x + body[2].x) * 0.5f, (body[0].y + body[2].y) * 0.5f);
  for (int32_t k = 0; k < 4; ++k) {
    const float dx = body[k].x - mid.x, dy = body[k].y - mid.y;
    // The lower limit avoids dividing by zero when the body has shrunk to a point.
    const float d = std::max(std::sqrt(dx * dx + dy * dy), 0.001f);
    // 1.42 is about the square root of 2: on a square body a margin of 10 moves a corner 14.2
    // along its diagonal, which is about 10 in x and in y.
    outline[k] = CPointF(body[k].x + dx / d * margin * 1.42f, body[k].y + dy / d * margin * 1.42f);
  }
  if (frame_ != old_frame || !has_quad_) {
    // The outline of the last layout is repainted too, or the stencil would leave its picture
    // behind at the old place.
    if (has_quad_) InvalidateQuad(outline_quad_);
    InvalidateQuad(outline);
  }
  if (handle_) {
    const CPointF c = manager_->CanvasCentre();
    const CPointF tip = manager_->CanvasToView(CPointF(c.x + position_.x + pivot_.x, c.y + position_.y + pivot_.y));
    // Puts the grip's tip on the pivot: a tip at (100, 100) places the handle's corner at (96,
    // 56).
    handle_->SetPositionPoint(CPoint(static_cast<int32_t>(std::lround(tip.x)) - kPivotTipX,
                                     static_cast<int32_t>(std::lround(tip.y)) - kPivotTipY),
                              0);
  }
  if (refresh) Refresh();
  dirty_ = 0;
  moved_ = 0;
  std::copy(std::begin(outline), std::end(outline), std::begin(outline_quad_));
  has_quad_ = 1;
  return kResultSuccess;
}

void CFrisketWidget::StartAnimationClock() {
  // The step is -800 * 40 / 3500, about -9.1 each 40 ms. Calling this again starts the fade over
  // from full.
  handle_fade_ = CTimeStep(kHandleFadeStart, 0.0f, kFadeInterval, -kHandleFadeStart * kFadeInterval / kHandleFadeMs, 1);
  KeepTickingFor(kHandleFadeMs);
}

void CFrisketWidget::HidePivotHandle() {
  if (!handle_) return;
  // A fade resting at zero is needed as well as hiding, or the next heartbeat would show the
  // handle again.
  handle_fade_ = CTimeStep(0.0f, 0.0f, kFadeInterval, 0.0f, 1);
  handle_->SetVisible(0, 0);
}

void CFrisketWidget::SetAnimated(int32_t start_fade) {
  BringToFront(0);
  if (handle_) handle_->BringToFront(0);
  const float base = static_cast<float>(base_opacity_);
  if (start_fade) {
    StartAnimationClock();
    stencil_fade_ = CTimeStep(kStencilFadeStart, base, kFadeInterval, (base - kStencilFadeStart) * kFadeInterval / kStencilFadeMs, 1);
    KeepTickingFor(kStencilFadeMs);
  } else {
    // Start and end are both the base opacity, so a fade still running is replaced and the
    // heartbeat settles on that value.
    stencil_fade_ = CTimeStep(base, base, kFadeInterval, 0.0f, 1);
  }
}

gResult CFrisketWidget::SetShown(int32_t show, int32_t fade, int32_t refresh) {
  gResult result = kResultSuccess;
  if (show != visible_ && manager_) {
    SetVisible(show, 0);
    // Done after the visibility has changed, so the masks are rebuilt for the new state.
    result = manager_->RebuildForMode(mode_, GetOutlineRect(), CRect(), frame_, CRect());
  } else if (!manager_) {
    visible_ = show;
  }
  if (show) {
    SetAnimated(fade);
  } else {
    HidePivotHandle();
  }
  SendToBackdrop(MsgStencilShown, this, PointerToMessageData(this));
  if (refresh) Refresh();
  return result;
}

gResult CFrisketWidget::OnHeartbeat() {
  if (handle_) {
    CBackdrop* root = dynamic_cast<CBackdrop*>(GetRoot());
    // While the pointer rests on the handle its fade is restarted before the value is read, so it
    // stays opaque.
    if (root && root->GetRolloverWidget() == handle_) StartAnimationClock();
    const int32_t v = FadeOpacity(handle_fade_);
    if (v > 0 && !handle_->IsVisible()) handle_->SetVisible(1, 1);
    if (v == 0 && handle_->IsVisible()) handle_->SetVisible(0, 1);
    if (v != handle_->GetOpacity()) handle_->SetOpacity(v, 1);
  }
  const int32_t v = FadeOpacity(stencil_fade_);
  if (v != opacity_) SetOpacity(v, 1);
  return kResultSuccess;
}

void CFrisketWidget::DeleteFromParent() {
  CWidget* parent = parent_;
  if (!parent) {
    delete this;
    return;
  }
  if (handle_) {
    // The member is cleared before the handle is deleted, so nothing reached from that call can
    // find the old pointer here.
    CWidget* handle = handle_;
    handle_ = nullptr;
    parent->DeleteChild(handle, 0);
  }
  // Comes last because it deletes this stencil; no member may be touched afterwards.
  parent->DeleteChild(this, 1);
}

CWidgetEffectFrisketShadow* CFrisketWidget::GetShadow() const {
  return dynamic_cast<CWidgetEffectFrisketShadow*>(GetBehindEffect(0));
}

// Returns -100 when another sender asks, which makes HandleMessage leave the caller's value alone.
// A ruler's end gives -1 and is tested before the rules. Each match also restarts the handle's
// fade.
int32_t CFrisketWidget::CursorAt(gCCmdTarget* sender) {
  if (sender != this) return -100;
  int32_t tool = 0;
  QueryCore(MsgGetToolId, this, PointerToMessageData(&tool));
  CAppBase* app = CAppBase::GetApp();
  if (app && kind_ == kStencilRuler) {
    CPoint point = app->GetMousePosition();
    if (HitRulerEnd(ScreenToLocal(point)) >= 0) {
      StartAnimationClock();
      return -1;
    }
  }
  struct CCursorRule {
    uint32_t key;
    int32_t tool;
    int32_t cursor;
  };
  static constexpr CCursorRule kRules[] = {{0x20, 4910, 35}, {0x11, 4911, 40}, {0x12, 4912, 42}};
  // The first rule that matches wins, by its held key or by the current tool.
  for (const CCursorRule& rule : kRules) {
    if ((app && app->IsKeyDown(rule.key)) || tool == rule.tool) {
      StartAnimationClock();
      return rule.cursor;
    }
  }
  return 0;
}

gResult CFrisketWidget::HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
  switch (id) {
    case MsgMenuItem:
      if (sender && manager_) OnMenuItem(sender, static_cast<int32_t>(data));
      return kResultHandled;
    case MsgQueryCursor: {
      const int32_t cursor = CursorAt(sender);
      if (cursor != -100 && data) *MessageDataToPointer<int32_t>(data) = cursor;
      return kResultSuccess;
    }
    case MsgStringEntered: {
      const gCString* text = MessageDataToPointer<gCString>(data);
      if (!text) return kResultSuccess;
      CStencilValueRecord record;
      record.stencil = this;
      // Degrees become turns: 90 gives 0.25, and an entry of 400 is held at 360 and gives 1.0.
      record.value.f = static_cast<float>(std::clamp(text->ToInt(), 0, 360)) / 360.0f;
      return SendToCore(MsgStencilChanged, this, PointerToMessageData(&record));
    }
    case MsgResolution:
    case MsgUnit:
      if (!set) return kResultSuccess;
      if (id == MsgUnit) {
        const int64_t unit = data;
        // Units 2 and 3 are kept, 0 and 1 are both stored as 1, and other values leave the unit
        // unchanged.
        if (unit == 2 || unit == 3) main_unit_ = static_cast<int32_t>(unit);
        if (unit == 0 || unit == 1) main_unit_ = 1;
      }
      if (kind_ == kStencilRuler) {
        dirty_ = 1;
        return UpdateLayout(0);
      }
      return kResultSuccess;
    default:
      return kResultSuccess;
  }
}

gResult CFrisketWidget::DrawPreview(CImage* target) {
  if (!image_ || !image_->HasPixels() || !target || !target->HasPixels()) return kResultSuccess;
  CImNav out(target);
  if (!out.IsLocked()) return kResultOutOfMemory;
  // The fitted picture may not fill the target, so the strips beside it are cleared first.
  out.Fill(0);
  const int32_t sw = image_->GetWidth(), sh = image_->GetHeight();
  const int32_t tw = target->GetWidth(), th = target->GetHeight();
  int32_t w = tw, h = th;
  if (sw / tw < sh / th) {
    w = th * sw / sh;
  } else {
    h = tw * sh / sw;
  }
  // Centres the fitted size: 50 x 100 in a 100 x 100 target covers x from 25 to 75.
  const CRect fit(tw / 2 - w / 2, th / 2 - h / 2, tw / 2 - w / 2 + w, th / 2 - h / 2 + h);
  CImNav dst(target, &fit);
  CImNav src(image_);
  if (!dst.IsLocked() || !src.IsLocked()) return kResultOutOfMemory;
  return ResampleImNavAlphaWeighted(&dst, &src);
}
