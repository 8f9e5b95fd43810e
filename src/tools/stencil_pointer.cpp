// Moving, turning, scaling and lengthening a stencil by pointer, its pivot handle and its context
// menu. Each handler runs its own modal loop: the stencil (or handle) is pushed on the root's
// modal stack, ticks are pumped and the pointer and keys polled until the button comes up. The
// first change of a drag is recorded for undo; the masks are rebuilt after the release only.

#include <cmath>
#include <cstdio>

#include "foundation/command_messages.h"
#include "foundation/modal_guards.h"
#include "paint/canvas/canvas.h"
#include "paint/canvas/canvas_tool.h"
#include "platform/app_base.h"
#include "tools/frisket_shadow.h"
#include "tools/frisket_widget.h"
#include "tools/stencil_geometry.h"
#include "tools/stencil_manager.h"
#include "widgets/backdrop.h"

namespace {

// Turns pointer presses on a stencil, its ruler ends or its pivot handle into edits, and carries
// out the commands of its menu. A stencil drag copies its starting state into a CDragStart, and
// moving, turning and scaling work each new value out from that copy, so rounding does not build
// up. Keys and tool are read again on every tick, so one drag can change from moving to turning.
// After the release the old and new rectangles go to the manager for the mask rebuild. A secondary
// press that hardly moves opens the menu instead, whose choices come back through OnMenuItem.
constexpr uint32_t kVkSpace = 0x20;
// Scale added per pixel of sideways travel: 250 pixels to the right take a scale of 1 to 1.25.
constexpr float kScalePerPixel = 0.001f;
// The toggle items must stay consecutive: OnMenuItem takes 334 to 336 as a range and uses the
// distance from kMenuToggleA as an index into flags_ and kToggleMessages.
constexpr int32_t kMenuDelete = 330, kMenuMaskGuide = 331, kMenuMask = 332, kMenuGuide = 333, kMenuToggleA = 334,
                  kMenuToggleC = 336, kMenuExport = 337, kMenuHidden = 344, kMenuCentrePivot = 422,
                  kMenuSetAngle = 423, kAnglePromptTitle = 424;
// Too large for int32_t, so it is held as -1294967296. Item ids are formed by adding to it and
// taken apart by subtracting it in the same type, which gives the small numbers back.
constexpr int32_t kMenuBase = 0xB2D05E00;  // 3000000000
constexpr uint32_t kToggleMessages[3] = {MsgStencilToggle1, MsgStencilToggle2, MsgStencilToggle3};
// The mode each mode item sets, and the item of each mode.
constexpr int32_t kModeItems[3] = {kMenuMask, kMenuMaskGuide, kMenuGuide};

struct CKeys {
  bool space = false, shift = false, ctrl = false, alt = false;
  int32_t tool = 0;
};

CKeys ReadKeys(CAppBase* app, gCCmdTarget* asker) {
  CKeys keys;
  keys.space = app->IsKeyDown(kVkSpace) != 0;
  keys.shift = app->IsShiftDown() != 0;
  keys.ctrl = app->IsControlDown() != 0;
  keys.alt = app->IsAltDown() != 0;
  asker->QueryCore(MsgGetToolId, asker, PointerToMessageData(&keys.tool));
  return keys;
}

CPoint PointerInRoot(CAppBase* app, CWidget* widget) {
  CPoint point = app->GetMousePosition();
  if (CWidget* root = widget->GetRoot()) root->ScreenToLocal(point);
  return point;
}

// What a drag keeps from the press.
struct CDragStart {
  // Pointer and pivot are in view pixels, position is in canvas cells, and rotation and turns
  // count whole turns. Outline and frame are the area the stencil covered before the drag, needed
  // for the mask rebuild.
  CPoint pointer;
  CPointF position;
  float scale = 1, rotation = 0;
  CRect outline, frame;
  float zoom = 1, turns = 0;
  CPointF pivot;
  float angle = 0;
  // The ruler end under the press: 1 towards positive x along the ruler, 0 for the opposite end,
  // -1 for neither.
  int32_t end = -1;
  bool recorded = false;
};

// Call it before the first change to the stencil, since everything later in the drag is measured
// against these values.
CDragStart TakeStart(CLM3FrisketManager* m, CFrisketWidget* s, CPoint pointer) {
  CDragStart d;
  d.pointer = pointer;
  d.position = s->GetPosition();
  d.scale = s->GetScale();
  d.rotation = s->GetRotation();
  d.outline = s->GetOutlineRect();
  d.frame = s->GetFrame();
  d.zoom = m->Zoom();
  d.turns = m->ViewTurns();
  const CPointF c = m->CanvasCentre();
  // The pivot offset is relative to the stencil's position, which is itself relative to the canvas
  // centre, so all three are summed before mapping to the view, where the pointer is.
  d.pivot = m->CanvasToView(
      CPointF(c.x + d.position.x + s->GetPivotOffset().x, c.y + d.position.y + s->GetPivotOffset().y));
  d.angle = std::atan2(d.pivot.y - static_cast<float>(pointer.y), d.pivot.x - static_cast<float>(pointer.x));
  CPoint local = pointer;
  s->RootToLocal(local);
  d.end = s->HitRulerEnd(local);
  return d;
}

void Record(CDragStart& d, CFrisketWidget* s) {
  if (d.recorded) return;
  d.recorded = true;
  s->SendToCore(MsgUndoRecordStencil, s, PointerToMessageData(s));
}

float TurnFor(const CDragStart& d, CPoint p, bool shift) {
  const float a = std::atan2(d.pivot.y - static_cast<float>(p.y), d.pivot.x - static_cast<float>(p.x));
  float v = d.rotation + (a - d.angle) / kStencilTwoPi;
  // Snaps the resulting rotation, not the change, to steps of 1/24 turn (15 degrees): 0.26 becomes
  // 6.24 steps, rounds to 6 and gives 0.25.
  if (shift) v = std::round(v * 24.0f) / 24.0f;
  return v;
}

gResult Turn(CDragStart& d, CFrisketWidget* s, CPoint p, bool shift, int32_t lay_out) {
  const float v = TurnFor(d, p, shift);
  // atan2 jumps by a full circle on one side of the pivot, so v can be a whole turn off; it is
  // wrapped before being compared with the starting rotation.
  if (WrapTurns(v) != d.rotation) Record(d, s);
  return s->SetRotation(v, 1, lay_out);
}

gResult Scale(CDragStart& d, CFrisketWidget* s, CPoint p) {
  const float v = d.scale + static_cast<float>(p.x - d.pointer.x) * kScalePerPixel;
  if (v != d.scale) Record(d, s);
  return s->SetScale(v, 1, 1);
}

gResult Move(CDragStart& d, CFrisketWidget* s, CPoint p, bool shift) {
  // Pointer travel is divided by the zoom and turned back by the view's rotation to get canvas
  // cells: at zoom 2 in an unturned view, 30 pixels right are 15 cells.
  CPointF delta = Turned(CPointF(static_cast<float>(p.x - d.pointer.x) / d.zoom, static_cast<float>(p.y - d.pointer.y) / d.zoom),
                         -kStencilTwoPi * d.turns);
  // Shift keeps the larger part of the movement, along the canvas axes because the view's turn is
  // already removed. When both parts are equal, x is dropped.
  if (shift) (std::fabs(delta.y) < std::fabs(delta.x) ? delta.y : delta.x) = 0;
  const CPointF to(d.position.x + delta.x, d.position.y + delta.y);
  if (to.x != d.position.x || to.y != d.position.y) Record(d, s);
  s->SetPosition(to);
  return s->UpdateLayout(1);
}

// Drags a ruler's end so that the other end stays put.
gResult Lengthen(CLM3FrisketManager* m, CDragStart& d, CFrisketWidget* s, CPoint p) {
  // Points from the stencil's centre to the end that stays put, as a share of the length: dragging
  // end 1 fixes the end at -0.5.
  const float k = d.end == 1 ? -0.5f : 0.5f;
  // Reads the current rotation, not the one from the press, because Turn has already changed it in
  // this tick.
  const float a = kStencilTwoPi * s->GetRotation();
  const CPointF dir(std::cos(a), std::sin(a));
  const float old_length = s->GetScale() * s->GetLength();
  const CPointF c = m->CanvasCentre();
  const CPointF pos = s->GetPosition();
  const CPointF fixed = m->CanvasToView(CPointF(pos.x + dir.x * k * old_length + c.x, pos.y + dir.y * k * old_length + c.y));
  // The distance from the fixed end to the pointer, in canvas cells, is the new length with scale
  // included; the stored length is without scale, hence the division in the next step.
  const float n = std::hypot(static_cast<float>(p.x) - fixed.x, static_cast<float>(p.y) - fixed.y) / d.zoom;
  s->SetLength(n / s->GetScale());
  // The centre moves by half the change in length. From 100 to 140 with k -0.5, it moves 20
  // towards the dragged end, and the fixed end stays: -50 before, 20 - 70 = -50 after.
  const CPointF shift(dir.x * k * (old_length - n), dir.y * k * (old_length - n));
  if (pos.x + shift.x != d.position.x || pos.y + shift.y != d.position.y) Record(d, s);
  const CPointF pivot = s->GetPivotOffset();
  // Takes the centre's shift out of the offset, so the pivot keeps its place on the canvas and
  // d.pivot still holds for the next tick's turn.
  s->SetPivotOffset(CPointF(pivot.x - shift.x, pivot.y - shift.y));
  s->SetPosition(CPointF(pos.x + shift.x, pos.y + shift.y));
  return s->UpdateLayout(1);
}

void Lift(CFrisketWidget* s, int32_t lifted) {
  if (CWidgetEffectFrisketShadow* shadow = s->GetShadow()) {
    shadow->SetLifted(lifted);
    s->ApplyEffect(shadow, 0);
  }
  s->SetDragging(lifted);
}

// The stencil's look after a drag: a face last drawn while dragging is drawn again.
void Settle(CFrisketWidget* s) {
  // Dragging is switched off before the face is looked at, so that a redraw is made in the resting
  // state.
  Lift(s, 0);
  if (s->GetFaceDrawnDragging()) {
    s->MarkDirty();
    s->UpdateLayout(1);
  } else {
    s->Refresh();
  }
}

gResult RebuildAfterDrag(CLM3FrisketManager* m, CFrisketWidget* s, const CDragStart& d) {
  return m->RebuildForMode(s->GetMode(), s->GetOutlineRect(), d.outline, s->GetFrame(), d.frame);
}

// Null when the widget has no root or its root is not a CBackdrop; the handlers then return
// without taking the press.
CBackdrop* BackdropOf(CWidget* widget) { return dynamic_cast<CBackdrop*>(widget->GetRoot()); }

}  // namespace

int32_t CFrisketWidget::HitRulerEnd(CPoint point) {
  if (kind_ != kStencilRuler || !manager_ || !HitTest(point)) return -1;
  // The point arrives relative to the stencil's frame; adding the frame's corner puts it in the
  // same space as the mapped centre.
  const CPointF p(static_cast<float>(point.x + frame_.left), static_cast<float>(point.y + frame_.top));
  const CPointF centre = manager_->CanvasCentre();
  const CPointF c = manager_->CanvasToView(CPointF(centre.x + position_.x, centre.y + position_.y));
  const CPointF uv = Turned(CPointF(p.x - c.x, p.y - c.y), -kStencilTwoPi * (rotation_ + manager_->ViewTurns()));
  const float lp = RulerLengthPixels(manager_->Zoom(), scale_, length_);
  // An end reaches 12 pixels inwards and 19 to either side of the axis. For a ruler 200 pixels
  // long, 95 along the axis is end 1, -95 is end 0 and 80 is neither. At 24 pixels or less the
  // whole length counts as an end.
  if (std::fabs(uv.y) <= 19 && std::fabs(uv.x) >= lp / 2 - 12) return uv.x > 0 ? 1 : 0;
  return -1;
}

gResult CLM3FrisketManager::OnStencilPointer(void* user, CWidget* widget, intptr_t* taken, CPoint*) {
  auto* m = static_cast<CLM3FrisketManager*>(user);
  auto* s = dynamic_cast<CFrisketWidget*>(widget);
  CAppBase* app = CAppBase::GetApp();
  CBackdrop* backdrop = s ? BackdropOf(s) : nullptr;
  if (!m || !s || !app || !backdrop || !m->GetCanvas()) return kResultSuccess;
  const CPoint press = PointerInRoot(app, s);
  CKeys keys = ReadKeys(app, m);
  CPoint local = press;
  s->RootToLocal(local);
  const bool on_end = s->HitRulerEnd(local) >= 0;
  const bool tool_drag = keys.tool == kToolMove || keys.tool == kToolRotate || keys.tool == kToolZoom;
  // Without a modifier, a matching tool, a placement under way or a ruler end below the pointer,
  // `taken` is left untouched and no drag begins.
  if (!(keys.space || keys.ctrl || keys.alt || tool_drag || m->placing_ || on_end)) return kResultSuccess;
  if (taken) *taken = reinterpret_cast<intptr_t>(s);
  if (backdrop->PushModalKeepHeartbeat(s) != kResultSuccess) return kResultSuccess;
  CDragStart d = TakeStart(m, s, press);
  s->SetAnimated(0);
  Lift(s, 1);
  // While placing, Record is silenced by this flag; the finished placement is recorded once as an
  // addition after the loop. The flag also makes the commit below run even if the stencil never
  // moved.
  d.recorded = m->placing_ != 0;
  while (app->IsPrimaryButtonHeld()) {
    app->TickOnce();
    const CPoint p = PointerInRoot(app, s);
    keys = ReadKeys(app, m);
    s->StartAnimationClock();
    if (d.end < 0) {
      // The order of the tests settles conflicts: Space with Ctrl moves, and Ctrl turns even under
      // the zoom tool. With no key or matching tool left, the stencil waits where it is.
      if (keys.space || keys.tool == kToolMove || m->placing_) {
        Move(d, s, p, keys.shift);
      } else if (keys.ctrl || keys.tool == kToolRotate) {
        Turn(d, s, p, keys.shift, 1);
      } else if (keys.alt || keys.tool == kToolZoom) {
        Scale(d, s, p);
      }
    } else if (!keys.alt) {
      // The turn skips its own layout because either branch below does one. Ctrl keeps the length
      // and only turns; Alt suspends the end drag for as long as it is held.
      Turn(d, s, p, keys.shift, 0);
      if (keys.ctrl) {
        s->UpdateLayout(1);
      } else {
        Lengthen(m, d, s, p);
      }
    }
  }
  if (d.recorded) m->CommitPaintMask();
  Settle(s);
  if (m->placing_) m->SendToCore(MsgUndoRecordStencilAdd, m, PointerToMessageData(s));
  const gResult result = RebuildAfterDrag(m, s, d);
  // The rebuild's result is kept until the modal entry is popped, so a failed rebuild cannot leave
  // the stencil on the modal stack.
  backdrop->PopModal();
  return result;
}

gResult CLM3FrisketManager::OnStencilSecondaryPointer(void* user, CWidget* widget, intptr_t* taken, CPoint*) {
  auto* m = static_cast<CLM3FrisketManager*>(user);
  auto* s = dynamic_cast<CFrisketWidget*>(widget);
  CAppBase* app = CAppBase::GetApp();
  CBackdrop* backdrop = s ? BackdropOf(s) : nullptr;
  if (!m || !s || !app || !backdrop || !m->GetCanvas() || m->GetCanvas()->GetViewGesture() != 0) return kResultSuccess;
  if (taken) *taken = reinterpret_cast<intptr_t>(s);
  CCursorGuard cursors;
  CSystemCursorGuard system_cursor;
  if (backdrop->PushModal(s) != kResultSuccess) return kResultSuccess;
  CDragStart d = TakeStart(m, s, PointerInRoot(app, s));
  s->SetAnimated(0);
  Lift(s, 1);
  bool moved = false;
  CPoint last = d.pointer;
  while (app->IsSecondaryButtonHeld()) {
    app->TickOnce();
    const CPoint p = PointerInRoot(app, s);
    last = p;
    const CKeys keys = ReadKeys(app, m);
    s->StartAnimationClock();
    if (!moved) {
      // Up to 4 pixels on both axes still counts as a click: (4, 4) leads to the menu, (5, 0)
      // starts a drag.
      if (std::abs(p.x - d.pointer.x) <= 4 && std::abs(p.y - d.pointer.y) < 5) continue;
      moved = true;
      // Pointer and angle are taken again where the drag begins, so the stencil does not jump by
      // the distance spent crossing the threshold.
      d.pointer = p;
      d.angle = std::atan2(d.pivot.y - static_cast<float>(p.y), d.pivot.x - static_cast<float>(p.x));
      Record(d, s);
    }
    // Ctrl is tested first, so Ctrl with Alt and Shift turns the stencil and does not delete it.
    if (keys.ctrl) {
      Turn(d, s, p, keys.shift, 1);
    } else if (keys.alt && keys.shift) {
      // Deleted in its own loop: the press's capture must not outlive it, and the press must not
      // go on to the canvas below: the stencil place takes it over.
      if (taken) *taken = reinterpret_cast<intptr_t>(s->GetParent());
      // The stencil leaves the modal stack before it is deleted, and nothing after the message may
      // use `s`.
      backdrop->PopModal();
      m->SendToCore(MsgDeleteStencil, m, PointerToMessageData(s));
      return kResultSuccess;
    } else if (keys.alt) {
      Scale(d, s, p);
    } else {
      Move(d, s, p, keys.shift);
    }
  }
  if (moved) m->CommitPaintMask();
  backdrop->PopModal();
  Settle(s);
  if (moved) return RebuildAfterDrag(m, s, d);
  if (!m->GetRoot()) return kResultSuccess;
  const int32_t ruler_disabled[] = {kMenuBase + kMenuToggleC, kMenuBase + kMenuExport, 0};
  const int32_t none[] = {0};
  const int32_t checked[] = {s->IsVisible() ? 0 : kMenuBase + kMenuHidden,
                             s->GetMode() >= 0 && s->GetMode() <= 2 ? kMenuBase + kModeItems[s->GetMode()] : 0, 0};
  // The lists end at the first 0. For a visible stencil the first entry is 0 and would hide the
  // mode's check mark, so the list is started one entry later.
  const int32_t* checked_list = checked[0] ? checked : checked + 1;
  m->GetRoot()->OpenMenu(kStencilMenuList, last, s, s->GetKind() == kStencilRuler ? ruler_disabled : none, checked_list);
  return kResultSuccess;
}

gResult CFrisketWidget::OnPivotHandlePointer(void* user, CWidget* handle, intptr_t* taken, CPoint*) {
  auto* s = static_cast<CFrisketWidget*>(user);
  CAppBase* app = CAppBase::GetApp();
  CBackdrop* backdrop = handle ? BackdropOf(handle) : nullptr;
  if (!s || !s->manager_ || !app || !backdrop) return kResultSuccess;
  if (taken) *taken = reinterpret_cast<intptr_t>(handle);
  CCursorGuard cursors;
  if (backdrop->PushModal(handle) != kResultSuccess) return kResultSuccess;
  const CPoint mouse = PointerInRoot(app, handle);
  const CPoint start = handle->GetPosition();
  s->BringToFront(0);
  // Raised after the stencil, so the handle ends up on top of it.
  handle->BringToFront(0);
  handle->SetOpacity(255, 0);
  s->StartAnimationClock();
  s->handle_fade_ = CTimeStep(255.0f, 255.0f, 40.0f, 0.0f, 0);
  bool recorded = false;
  while (app->IsPrimaryButtonHeld()) {
    app->TickOnce();
    const CPoint now = PointerInRoot(app, handle);
    CPoint d(now.x - mouse.x, now.y - mouse.y);
    // Unlike in Move, Shift holds the handle to the view's axes, since this difference is never
    // turned.
    if (app->IsShiftDown()) (std::abs(d.y) < std::abs(d.x) ? d.y : d.x) = 0;
    const CPoint to(start.x + d.x, start.y + d.y);
    if (to != start && !recorded) {
      recorded = true;
      s->SendToCore(MsgUndoRecordStencil, s, PointerToMessageData(s));
    }
    handle->SetPositionPoint(to, 1);
  }
  backdrop->PopModal();
  s->StartAnimationClock();
  const CPoint tip = handle->GetPosition();
  // The pivot is marked by the handle's tip, not its corner. Subtracting centre and position
  // reverses the sum in TakeStart: cell (530, 410), centre (500, 400) and position (20, 0) give an
  // offset of (10, 10).
  const CPointF cell = s->manager_->ViewToCanvas(CPointF(static_cast<float>(tip.x + kPivotTipX), static_cast<float>(tip.y + kPivotTipY)));
  const CPointF c = s->manager_->CanvasCentre();
  s->SetPivotOffset(CPointF(cell.x - c.x - s->position_.x, cell.y - c.y - s->position_.y));
  return kResultSuccess;
}

gResult CFrisketWidget::ChangeMode(int32_t mode) {
  if (mode == mode_) return kResultSuccess;
  // Both rectangles are copied before the message is sent, so the rebuilds cover the area as it
  // was under the old mode.
  const CRect outline = GetOutlineRect();
  const CRect frame = frame_;
  const int32_t old = mode_;
  CStencilValueRecord record;
  record.stencil = this;
  record.value.i = mode;
  SendToCore(MsgStencilMode, this, PointerToMessageData(&record));
  // Going to mode 2 rebuilds the paint mask and going to mode 0 the edge mask; going to mode 1
  // rebuilds neither here.
  if (manager_ && mode == 2 && old != 2) manager_->RebuildPaintMask(outline, CRect());
  if (manager_ && mode == 0 && old != 0) manager_->RebuildEdgeMask(frame, CRect());
  return InvalidateFrame(1);
}

gResult CFrisketWidget::OpenAnglePrompt() {
  // Needs manager_ to be set; OnMenuItem checks it before calling.
  CStencilRoot* root = manager_->GetRoot();
  if (!root) return kResultSuccess;
  char text[16];
  // Turns become whole degrees: 0.124 is 44.64 and shows as 45.
  std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(std::lround(rotation_ * 360.0f)));
  CPoint centre = frame_.Centre();
  if (parent_) parent_->LocalToRoot(centre);
  gCString angle;
  angle.SetAscii(text);
  return root->OpenStringPrompt(centre, static_cast<uint32_t>(kMenuBase + kAnglePromptTitle), angle, this);
}

gResult CFrisketWidget::OnMenuItem(gCCmdTarget*, int32_t item) {
  if (!manager_) return kResultSuccess;
  const int32_t n = item - kMenuBase;
  for (int32_t mode = 0; mode < 3; ++mode) {
    if (n == kModeItems[mode]) return ChangeMode(mode);
  }
  if (n >= kMenuToggleA && n <= kMenuToggleC) {
    const int32_t which = n - kMenuToggleA;
    CStencilValueRecord record;
    record.stencil = this;
    // Sends the opposite of the current flag and leaves flags_ itself unwritten here.
    record.value.i = flags_[which] ? 0 : 1;
    SendToCore(kToggleMessages[which], this, PointerToMessageData(&record));
    return InvalidateFrame(0);
  }
  switch (n) {
    case kMenuDelete:
      return SendToCore(MsgDeleteStencil, this, PointerToMessageData(this));
    case kMenuExport:
      return source_ ? ExportSource() : kResultSuccess;
    case kMenuHidden:
      SendToCore(MsgUndoRecordStencil, this, PointerToMessageData(this));
      return SetShown(IsVisible() ? 0 : 1, 1, 1);
    case kMenuCentrePivot:
      return SendToCore(MsgResetStencilPivot, this, PointerToMessageData(this));
    case kMenuSetAngle:
      return OpenAnglePrompt();
    default:
      return kResultSuccess;
  }
}
