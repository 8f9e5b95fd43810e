/*
 * Keeps the list of stencils and answers the messages about them. A new stencil gets its kind,
 * mode and source first, then a place from PlacementPoint, and AddStencil joins it to the list and
 * the parent widget before its masks are drawn. Turns and mode changes follow one order: note the
 * old outline and frame, apply the change, then hand old and new rectangles to RebuildForMode.
 * Undo messages go out before the change they cover. The canvas pointer is shared by the view
 * mapping, the placing and the masks.
 */
#include "tools/stencil_manager.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/command_messages.h"
#include "host/clock.h"
#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "paint/canvas/canvas.h"
#include "platform/app_base.h"
#include "tools/frisket_shadow.h"
#include "tools/frisket_widget.h"
#include "tools/stencil_geometry.h"
#include "widgets/image_widget.h"
#include "widgets/region.h"

namespace {

// The pivot handle: the pin picture, pooled; none when the picture is missing.
CImWidget* NewPivotHandle() {
  CImage* pin = FindOrLoadImageRes(CLM3FrisketManager::kPivotHandleImage, nullptr, nullptr);
  if (!pin || !pin->HasPixels()) return nullptr;
  auto* handle = new CImWidget();
  // A handle that cannot take the picture is deleted here, and the caller carries on with no
  // handle.
  if (handle->SetImage(pin, 1, 0) != kResultSuccess) {
    delete handle;
    return nullptr;
  }
  return handle;
}

// A new stencil's drop shadow.
constexpr float kRestingRadius = 1.5f;
constexpr float kLiftedRadius = 4.0f;
constexpr int32_t kShadowOpacity = 148;
// The heartbeat event bit.
constexpr uint32_t kHeartbeatEvent = 0x4;

}  // namespace

CLM3FrisketManager::CLM3FrisketManager() {
  // Seeded from the injectable clock, so tests place stencils the same way every run.
  random_.Seed(0, 0);
  // The 32-bit count is split into two 16-bit seeds: 0x00012345 gives 0x2345 and 0x1.
  const uint32_t now = host::GetClock().Milliseconds();
  random_.Seed(now & 0xFFFF, now >> 16);
}

CLM3FrisketManager::~CLM3FrisketManager() {
  for (int32_t i = 0; i < stencils_.GetCount(); ++i) stencils_[i]->SetManager(nullptr);
}

CFrisketWidget* CLM3FrisketManager::GetStencil(int32_t index) const {
  return index >= 0 && index < stencils_.GetCount() ? stencils_[index] : nullptr;
}

// Gives -1 for null and for a stencil not in the list. The failure paths use that to tell whether
// a stencil ever got into the list.
int32_t CLM3FrisketManager::IndexOf(const CFrisketWidget* stencil) const {
  if (!stencil) return -1;
  for (int32_t i = 0; i < stencils_.GetCount(); ++i) {
    if (stencils_[i] == stencil) return i;
  }
  return -1;
}

// With duplicate ids the earliest stencil in the list wins.
CFrisketWidget* CLM3FrisketManager::FindStencilById(int32_t id) const {
  for (int32_t i = 0; i < stencils_.GetCount(); ++i) {
    if (stencils_[i]->GetStencilId() == id) return stencils_[i];
  }
  return nullptr;
}

// ---- View mapping.

float CLM3FrisketManager::Zoom() const { return canvas_ ? canvas_->GetZoom() : 1.0f; }

// Whole turns, not radians: 0.25 is a quarter turn, so the mapping multiplies by kStencilTwoPi.
float CLM3FrisketManager::ViewTurns() const { return canvas_ ? canvas_->GetRotation() : 0.0f; }

// Halves are kept, so a canvas 5 cells wide has its centre at 2.5.
CPointF CLM3FrisketManager::CanvasCentre() const {
  return canvas_ ? CPointF(static_cast<float>(canvas_->GetWidth()) / 2, static_cast<float>(canvas_->GetHeight()) / 2)
                 : CPointF();
}

CRect CLM3FrisketManager::CanvasWidgetFrame() const {
  CWidget* widget = canvas_ ? canvas_->GetWidget() : nullptr;
  return widget ? CRect(0, 0, widget->GetWidth(), widget->GetHeight()) : CRect();
}

// Scales by the zoom, turns about the middle of the view rectangle, then shifts by its corner.
// With the view (10, 20)-(210, 120), zoom 2 and a quarter turn, cell (60, 25) becomes (20, 0) from
// the middle, turns to (0, 20) and lands at (110, 90).
CPointF CLM3FrisketManager::CanvasToView(CPointF p) const {
  if (!canvas_) return p;
  const CRect& v = canvas_->GetViewRect();
  const float z = canvas_->GetZoom();
  const float cx = static_cast<float>(((v.left + v.right) >> 1) - v.left);
  const float cy = static_cast<float>(((v.top + v.bottom) >> 1) - v.top);
  const CPointF t = Turned(CPointF(p.x * z - cx, p.y * z - cy), kStencilTwoPi * canvas_->GetRotation());
  return CPointF(cx + t.x + static_cast<float>(v.left), cy + t.y + static_cast<float>(v.top));
}

// Undoes CanvasToView step by step in reverse, so (110, 90) in its example comes back to (60, 25).
// The middle must be rounded in the same way in both, or a round trip would drift. The zoom must
// not be zero.
CPointF CLM3FrisketManager::ViewToCanvas(CPointF p) const {
  if (!canvas_) return p;
  const CRect& v = canvas_->GetViewRect();
  const float z = canvas_->GetZoom();
  const float cx = static_cast<float>(((v.left + v.right) >> 1) - v.left);
  const float cy = static_cast<float>(((v.top + v.bottom) >> 1) - v.top);
  const CPointF t = Turned(CPointF(p.x - static_cast<float>(v.left) - cx, p.y - static_cast<float>(v.top) - cy),
                           -kStencilTwoPi * canvas_->GetRotation());
  return CPointF((cx + t.x) / z, (cy + t.y) / z);
}

void CLM3FrisketManager::Refresh() {
  if (canvas_ && canvas_->GetWidget()) canvas_->GetWidget()->Refresh();
}

// ---- Creating and removing.

CPointF CLM3FrisketManager::PlacementPoint(int32_t x, int32_t y) {
  // Callers have checked that the canvas and its widget exist, as neither is tested here.
  CWidget* widget = canvas_->GetWidget();
  CPointF p(static_cast<float>(x), static_cast<float>(y));
  // One coordinate of -1 is enough to make both random. The test for -1 comes first, so it also
  // wins over a -2.
  if (x == -1 || y == -1) {
    const float w = static_cast<float>(widget->GetWidth()), h = static_cast<float>(widget->GetHeight());
    p.x = w * (0.5f + 0.3f * random_.NextFloat());
    p.y = h * (0.5f + 0.3f * random_.NextFloat());
    CWidget* root = widget->GetRoot();
    CWidget* picker = root ? root->FindChildById(kStencilPickerPane) : nullptr;
    if (picker && picker->IsVisible()) {
      // The stencil goes to the side away from the visible picker. In a widget 800 wide with a
      // draw of 0.5, x is 640 when the picker's centre lies to the left or level, and 160 when it
      // lies to the right.
      const bool right = widget->GetFrame().Centre().x >= picker->GetFrame().Centre().x;
      p.x = w * ((right ? 0.7f : 0.1f) + 0.2f * random_.NextFloat());
    }
  } else if (x == -2 || y == -2) {
    CAppBase* app = CAppBase::GetApp();
    CPoint mouse = app ? app->GetMousePosition() : CPoint();
    // The mouse position comes in screen pixels and is changed in place to the parent's.
    if (parent_) parent_->ScreenToLocal(mouse);
    p = CPointF(static_cast<float>(mouse.x), static_cast<float>(mouse.y));
  }
  // The point goes from view pixels to cells, then is measured from the centre: on a canvas of 400
  // by 300, cell (250, 100) is stored as (50, -50).
  const CPointF cell = ViewToCanvas(p);
  const CPointF c = CanvasCentre();
  return CPointF(cell.x - c.x, cell.y - c.y);
}

// Any non-zero image flag gives an image stencil, but no source picture is set here;
// CreateImageStencil does that.
CFrisketWidget* CLM3FrisketManager::CreateStencil(int32_t image_flag, int32_t constant, int32_t mode, int32_t x, int32_t y) {
  if (constant != 1 || !canvas_ || !canvas_->GetWidget()) return nullptr;
  auto* stencil = new CFrisketWidget();
  if (!stencil) return nullptr;
  stencil->SetManager(this);
  stencil->SetKind(image_flag == 0 ? kStencilRuler : kStencilImage);
  stencil->SetMode(mode);
  CWidget* widget = canvas_->GetWidget();
  const float z = canvas_->GetZoom();
  // The length follows the widget's size and shrinks as the zoom grows. A widget of 1200 by 900
  // gives 426 at zoom 1 and 106 at zoom 4, while zoom 0.25 would give 1706 and is held to 1000.
  const float n = std::trunc(static_cast<float>(widget->GetWidth() + widget->GetHeight()) / 6.0f / z * 1.219f);
  stencil->SetLength(std::clamp(n, 100.0f, 1000.0f));
  // Unit 1 is the fallback: it stays when the query fails, and an answer of 0 is turned into it as
  // well.
  int32_t unit = 1;
  if (QueryCore(MsgUnit, this, PointerToMessageData(&unit)) == kResultSuccess) {
    stencil->SetMainUnit(unit == 0 ? 1 : unit);
  }
  // On failure FinishNewStencil has already disposed of the stencil, so the pointer must not be
  // used again.
  return FinishNewStencil(stencil, x, y) == kResultSuccess ? stencil : nullptr;
}

CFrisketWidget* CLM3FrisketManager::CreateImageStencil(CImage8* source, int32_t mode, int32_t x, int32_t y) {
  // Ownership is taken before the first test, so the source is freed on the early returns too.
  std::unique_ptr<CImage8> owned(source);
  if (!canvas_ || !canvas_->GetWidget() || !owned || !owned->HasPixels()) return nullptr;
  auto* stencil = new CFrisketWidget();
  if (!stencil) return nullptr;
  stencil->SetManager(this);
  stencil->SetMode(mode);
  if (stencil->SetSourceImage(std::move(owned)) != kResultSuccess) {
    // The stencil is in neither the list nor the parent yet, so it is deleted directly, with its
    // link to the manager cut first.
    stencil->SetManager(nullptr);
    delete stencil;
    return nullptr;
  }
  return FinishNewStencil(stencil, x, y) == kResultSuccess ? stencil : nullptr;
}

gResult CLM3FrisketManager::FinishNewStencil(CFrisketWidget* stencil, int32_t x, int32_t y) {
  const CPointF position = PlacementPoint(x, y);
  // A scale of 1 / zoom cancels the zoom in RulerLengthPixels, so a new ruler shows at its own
  // length in pixels unless the minimum scale is larger.
  const gResult result = AddStencil(1.0f / canvas_->GetZoom(), 0.0f, position, stencil);
  if (result != kResultSuccess) {
    // AddStencil can fail before or after the stencil has joined the list and the parent. One that
    // joined neither is still owned here and is deleted; one that joined has to leave by way of
    // its parent.
    if (IndexOf(stencil) < 0 && !stencil->GetParent()) {
      stencil->SetManager(nullptr);
      delete stencil;
    } else {
      stencil->DeleteFromParent();
    }
    return result;
  }
  CStencilQueryRecord added;
  // AddStencil appends, so the new stencil is the last entry.
  added.index = GetCount() - 1;
  added.stencil = stencil;
  SendToCore(MsgStencilAdded, this, PointerToMessageData(&added));
  SendToCore(MsgSetModified, this, 1);
  return kResultSuccess;
}

// Takes scale, turn and position from the record instead of working out a place. Unlike
// FinishNewStencil it announces no added stencil and does not mark the document modified.
CFrisketWidget* CLM3FrisketManager::ReadStencil(gCStream* stream, int64_t length) {
  if (!canvas_ || !canvas_->GetWidget() || !stream) return nullptr;
  auto* stencil = new CFrisketWidget();
  if (!stencil) return nullptr;
  stencil->SetManager(this);
  const int64_t start = stream->GetPosition();
  const gResult read = stencil->ReadRecord(stream, length);
  // The stream moves to the record's end however much was read, even after a failure, so the next
  // record starts at the right byte.
  stream->Seek(start + length);
  // An image stencil with no source has nothing to draw and is dropped; a ruler needs none.
  const bool drawable = read == kResultSuccess && (stencil->GetKind() != kStencilImage || stencil->GetSourceImage());
  if (!drawable) {
    stencil->SetManager(nullptr);
    delete stencil;
    return nullptr;
  }
  // Must be read before AddStencil, which sets the flag to 1; a stencil stored as hidden is hidden
  // again below.
  const int32_t shown = stencil->GetShownFlag();
  if (AddStencil(stencil->GetScale(), stencil->GetRotation(), stencil->GetPosition(), stencil) != kResultSuccess) {
    if (IndexOf(stencil) < 0 && !stencil->GetParent()) {
      stencil->SetManager(nullptr);
      delete stencil;
    } else {
      stencil->DeleteFromParent();
    }
    return nullptr;
  }
  if (!shown) stencil->SetShown(0, 0, 0);
  return stencil;
}

gResult CLM3FrisketManager::AddStencil(float min_scale, float rotation, CPointF position, CFrisketWidget* stencil) {
  if (!stencil) return kResultBadParameter;
  // Paint still in the scratch layer is settled under the mask as it was before this stencil
  // changes it. On failure the stencil is untouched.
  gResult result = CommitPaintMask();
  if (result != kResultSuccess) return result;
  // The scale asked for is only a wish: the stencil's own minimum wins when it is larger.
  stencil->SetScaleValue(std::max(stencil->MinimumScale(), min_scale));
  stencil->SetRotation(rotation, 0, 0);
  stencil->SetPosition(position);
  stencil->SetOpaqueThreshold(CFrisketWidget::kOpaqueThreshold);
  // The flag decides the first visibility and is then reset to 1, so the order of these two calls
  // matters.
  stencil->SetVisible(stencil->GetShownFlag(), 0);
  stencil->SetShownFlag(1);

  auto* shadow = new CWidgetEffectFrisketShadow();
  if (!shadow) return kResultCreateObject;
  shadow->SetRestingRadius(kRestingRadius);
  shadow->SetRestingOffset(1, 1);
  shadow->SetLiftedRadius(kLiftedRadius);
  shadow->SetLiftedOffset(3, 3);
  shadow->SetOpacity(kShadowOpacity, 0);
  stencil->SetBehindEffect(shadow, 0, 0);

  stencil->SetLButtonDownCallback(OnStencilPointer, this);
  stencil->SetRButtonDownCallback(OnStencilSecondaryPointer, this);
  stencil->SetCanGetFocus(0);
  stencil->EnableEvents(kHeartbeatEvent, 0);

  // The list comes first and the parent second. If the parent refuses, the entry just appended is
  // the last one, and removing it undoes the step.
  if ((result = stencils_.Append(stencil)) != kResultSuccess) return kResultOutOfMemory;
  if (parent_ && (result = parent_->AddChild(stencil, 0)) != kResultSuccess) {
    stencils_.RemoveAt(stencils_.GetCount() - 1);
    return result;
  }
  // The presses must reach the stencil through the stencil place and the root.
  stencil->EnableEvents(eLButtonEvent | eRButtonEvent, 1);
  if (parent_) {
    // The handle is optional: without its picture, or when the parent refuses it, the stencil is
    // still added and only lacks a handle.
    if (CImWidget* handle = NewPivotHandle()) {
      handle->SetVisible(stencil->IsVisible(), 0);
      if (parent_->AddChild(handle, 0) == kResultSuccess) {
        stencil->SetPivotHandle(handle);
        handle->SetLButtonDownCallback(CFrisketWidget::OnPivotHandlePointer, stencil);
        handle->EnableEvents(eLButtonEvent, 1);
        stencil->StartAnimationClock();
      } else {
        delete handle;
      }
    }
  }
  stencil->MarkDirty();
  // The outline and frame passed to the masks are read after this, so the layout has to be
  // current. A failure from here on leaves the stencil in the list, which is why callers check
  // where it is before disposing of it.
  if ((result = stencil->UpdateLayout(1)) != kResultSuccess) return result;
  if ((result = RebuildForMode(stencil->GetMode(), stencil->GetOutlineRect(), CRect(), stencil->GetFrame(), CRect())) !=
      kResultSuccess) {
    return result;
  }
  stencil->SetAnimated(0);
  return kResultSuccess;
}

gResult CLM3FrisketManager::RemoveStencil(CFrisketWidget* stencil) {
  const int32_t index = IndexOf(stencil);
  // Removing a stencil that is not listed counts as success, so a second call changes nothing.
  if (index < 0) return kResultSuccess;
  // Hiding comes before the rebuild because both masks skip invisible stencils: its area is
  // cleared and only the others are drawn back. The widget itself is not deleted here.
  stencil->SetVisible(0, 0);
  RefreshStencilMasks(stencil);
  stencils_.RemoveAt(index);
  return kResultSuccess;
}

// Mode 0 touches the paint mask, 2 the edge mask and 1 both. The paint mask takes outlines in
// canvas cells and the edge mask takes frames in view pixels, so the pairs must not be swapped. If
// the edge mask fails, the paint mask is not tried.
gResult CLM3FrisketManager::RebuildForMode(int32_t mode, const CRect& outline, const CRect& old_outline, const CRect& frame,
                                           const CRect& old_frame) {
  gResult result = kResultSuccess;
  if (mode == 1 || mode == 2) result = RebuildEdgeMask(frame, old_frame);
  if (result == kResultSuccess && (mode == 0 || mode == 1)) result = RebuildPaintMask(outline, old_outline);
  return result;
}

gResult CLM3FrisketManager::RefreshStencilMasks(CFrisketWidget* stencil) {
  if (!stencil) return kResultBadParameter;
  return RebuildForMode(stencil->GetMode(), stencil->GetOutlineRect(), CRect(), stencil->GetFrame(), CRect());
}

void CLM3FrisketManager::DeleteAll() {
  for (int32_t i = stencils_.GetCount() - 1; i >= 0; --i) {
    // The count is read again on each pass, so the index stays valid even if one deletion shrinks
    // the list by more than one.
    if (i < stencils_.GetCount()) stencils_[i]->DeleteFromParent();
  }
}

void CLM3FrisketManager::OnCanvasResized(const CStencilResizeRecord& record) {
  if (!canvas_ || canvas_->GetWidth() <= 0 || canvas_->GetHeight() <= 0) return;
  const float w = static_cast<float>(canvas_->GetWidth()), h = static_cast<float>(canvas_->GetHeight());
  // The canvas must still have its old size here, as the factors are new over old: going from 400
  // by 300 to 800 by 450 gives 2 and 1.5, and a position of (50, -20) becomes (100, -30).
  const float fx = static_cast<float>(record.width) / w, fy = static_cast<float>(record.height) / h;
  for (int32_t i = 0; i < stencils_.GetCount(); ++i) {
    CFrisketWidget* s = stencils_[i];
    const CPointF p = s->GetPosition();
    if (record.scale) {
      s->SetScaleValue(std::max(s->MinimumScale(), fx * s->GetScale()));
      const CPointF pivot = s->GetPivotOffset();
      // A stencil has a single scale, which follows the width, so the pivot offset uses fx on both
      // axes to stay at the same spot on the stencil.
      s->SetPivotOffset(CPointF(pivot.x * fx, pivot.y * fx));
      s->SetPosition(CPointF(p.x * fx, p.y * fy));
    } else {
      // Keeps the stencil over the same cells while the centre moves. Growing from 400 to 500 wide
      // moves the centre by 50, so with offset 0 x drops by 50, and with offset 100 it rises by
      // 50.
      s->SetPosition(CPointF(p.x - ((static_cast<float>(record.width) - w) / 2 - static_cast<float>(record.offset_x)),
                             p.y - ((static_cast<float>(record.height) - h) / 2 - static_cast<float>(record.offset_y))));
    }
  }
}

// ---- Messages.

gResult CLM3FrisketManager::SetModeOf(CFrisketWidget* stencil, int32_t mode) {
  // Taken before SetMode, so the area covered until now can still be cleared if the change alters
  // it.
  const CRect outline = stencil->GetOutlineRect();
  const CRect frame = stencil->GetFrame();
  const int32_t old_mode = stencil->GetMode();
  gResult result = stencil->SetMode(mode);
  if (result != kResultSuccess) return result;
  // Both the old mode's masks and the new one's change over the stencil's area.
  if ((result = RebuildForMode(old_mode, outline, CRect(), frame, CRect())) != kResultSuccess) return result;
  // Going from mode 0 to 2, the call above takes the stencil out of the paint mask and this one
  // draws it into the edge mask.
  return RebuildForMode(mode, stencil->GetOutlineRect(), outline, stencil->GetFrame(), frame);
}

gResult CLM3FrisketManager::TurnStencil(CFrisketWidget* stencil, float turns) {
  const float v = WrapTurns(turns);
  // An unchanged turn leaves before the undo message, so no empty step is recorded. Wrapping comes
  // first: 1.25 counts as equal to 0.25, and -0.25 as 0.75.
  if (v == stencil->GetRotation()) return kResultSuccess;
  SendToCore(MsgUndoRecordStencil, this, PointerToMessageData(stencil));
  const CRect outline = stencil->GetOutlineRect();
  const CRect frame = stencil->GetFrame();
  gResult result = stencil->SetRotation(v, 1, 1);
  if (result != kResultSuccess) return result;
  return RebuildForMode(stencil->GetMode(), stencil->GetOutlineRect(), outline, stencil->GetFrame(), frame);
}

gResult CLM3FrisketManager::DeleteStencilCommand(CFrisketWidget* stencil) {
  // Sent while the stencils still exist, so the receiver can read them. A null stencil stands for
  // all of them.
  if (GetCount() > 0) SendToCore(MsgUndoRecordStencilDelete, this, PointerToMessageData(stencil));
  bool deleted = false;
  if (!stencil) {
    deleted = GetCount() > 0;
    DeleteAll();
  } else if (IndexOf(stencil) >= 0) {
    stencil->DeleteFromParent();
    deleted = true;
  }
  if (deleted) SendToCore(MsgSetModified, this, 1);
  Refresh();
  return kResultSuccess;
}

// Works as a pair of calls around a view change: any value but 1 stores each stencil's visibility
// in its shown flag and hides it, and 1 lays it out for the new view and shows the flagged ones.
// The hiding call must not be repeated in between, or the flag would store the hidden state.
gResult CLM3FrisketManager::OnViewChanging(int64_t data) {
  for (int32_t i = 0; i < stencils_.GetCount(); ++i) {
    CFrisketWidget* s = stencils_[i];
    if (data == 1) {
      s->UpdateLayout(0);
      if (s->GetShownFlag()) s->SetVisible(1, 0);
    } else {
      s->SetShownFlag(s->IsVisible());
      s->SetVisible(0, 0);
      if (s->GetParent() && s->GetPivotHandle()) s->GetPivotHandle()->SetVisible(0, 0);
    }
  }
  gResult first = kResultSuccess;
  // Runs after all visibilities are set, because each rebuild draws every stencil that meets the
  // rectangle. A failure does not stop the loop; the first one is returned.
  for (int32_t i = 0; i < stencils_.GetCount(); ++i) {
    CFrisketWidget* s = stencils_[i];
    const gResult r = s->GetMode() == 0 ? kResultSuccess : RebuildEdgeMask(s->GetFrame(), CRect());
    if (first == kResultSuccess) first = r;
  }
  // The paint mask follows a zoom or turn too (it is in cells, but a plain view copies the faces).
  for (int32_t i = 0; i < stencils_.GetCount(); ++i) {
    CFrisketWidget* s = stencils_[i];
    const gResult r = s->GetMode() == 2 ? kResultSuccess : RebuildPaintMask(s->GetOutlineRect(), CRect());
    if (first == kResultSuccess) first = r;
  }
  Refresh();
  return first;
}

void CLM3FrisketManager::OnBackdropResized() {
  if (!canvas_ || !canvas_->GetStencilMask()) return;
  if (canvas_->GetStencilsOn()) {
    CImNav8 mask(canvas_->GetStencilMask());
    if (mask.IsLocked()) mask.Fill(0);
  }
  // Areas are gathered while every layout is updated, and only then redrawn, so no rebuild draws a
  // neighbour from its old layout.
  CRegion outlines, frames;
  for (int32_t i = 0; i < stencils_.GetCount(); ++i) {
    CFrisketWidget* s = stencils_[i];
    s->UpdateLayout(0);
    if (s->GetMode() != 2) outlines.AddRect(s->GetOutlineRect());
    if (s->GetMode() != 0) frames.AddRect(s->GetFrame());
  }
  for (int32_t i = 0; i < frames.GetRectCount(); ++i) RebuildEdgeMask(frames.GetRect(i), CRect());
  for (int32_t i = 0; i < outlines.GetRectCount(); ++i) RebuildPaintMask(outlines.GetRect(i), CRect());
}

gResult CLM3FrisketManager::HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
  switch (id) {
    case MsgSetCanvas:
      canvas_ = MessageDataToPointer<CCanvas>(data);
      return kResultSuccess;
    case MsgMenuItem:
      return sender ? kResultHandled : kResultSuccess;
    case MsgBackdropResized:
      OnBackdropResized();
      return kResultSuccess;
    case MsgQueryCursor:
      for (int32_t i = 0; i < stencils_.GetCount(); ++i) stencils_[i]->HandleMessage(id, sender, data, set);
      return kResultSuccess;
    case MsgResolution:
    case MsgUnit:
      // Only a new value is passed on to the stencils. A query is left unanswered here, and
      // CreateStencil puts its own unit query to the core.
      if (set) {
        for (int32_t i = 0; i < stencils_.GetCount(); ++i) stencils_[i]->HandleMessage(id, sender, data, set);
      }
      return kResultSuccess;
    case MsgStencilsCommit:
    case MsgLayersChanged:
      return CommitPaintMask();
    case MsgEnsureStencil:
      // Makes a ruler of mode 1 at a random place, and only when the list is empty.
      if (stencils_.GetCount() == 0) CreateStencil(0, 1, 1, -1, -1);
      return kResultSuccess;
    case MsgViewChanging:
      return OnViewChanging(data);
    case MsgStencilMode: {
      auto* record = MessageDataToPointer<CStencilValueRecord>(data);
      if (!record) return kResultSuccess;
      gResult result = kResultSuccess;
      if (set) {
        SendToCore(MsgUndoRecordStencil, this, PointerToMessageData(record->stencil));
        for (int32_t i = 0; i < stencils_.GetCount() && result == kResultSuccess; ++i) {
          CFrisketWidget* s = stencils_[i];
          // A null stencil in the record means all of them. Those already in the mode are skipped,
          // which saves redrawing their masks.
          if ((!record->stencil || s == record->stencil) && s->GetMode() != record->value.i) result = SetModeOf(s, record->value.i);
        }
      } else if (record->stencil) {
        record->value.i = record->stencil->GetMode();
      }
      Refresh();
      return result;
    }
    case MsgDeleteStencil:
      return DeleteStencilCommand(MessageDataToPointer<CFrisketWidget>(data));
    case MsgClearStencils:
      DeleteAll();
      return kResultSuccess;
    case MsgStencilsCanvasResized:
      if (auto* record = MessageDataToPointer<CStencilResizeRecord>(data)) OnCanvasResized(*record);
      return kResultSuccess;
    case MsgGetStencilCount:
      if (!set && data) *MessageDataToPointer<int32_t>(data) = stencils_.GetCount();
      return kResultSuccess;
    case MsgGetStencil:
      if (auto* record = MessageDataToPointer<CStencilQueryRecord>(data); record && !set) {
        record->stencil = GetStencil(record->index);
      }
      return kResultSuccess;
    case MsgFindStencil:
      if (auto* record = MessageDataToPointer<CStencilQueryRecord>(data); record && !set) {
        // For this message the record's index field carries the stencil's id, not its place in the
        // list.
        record->stencil = FindStencilById(record->index);
      }
      return kResultSuccess;
    case MsgRefreshStencils:
      if (data == 0) {
        for (int32_t i = 0; i < stencils_.GetCount(); ++i) RefreshStencilMasks(stencils_[i]);
        return kResultSuccess;
      }
      return RefreshStencilMasks(MessageDataToPointer<CFrisketWidget>(data));
    case MsgReadStencils:
      if (auto* read = MessageDataToPointer<CStencilReadRecord>(data)) ReadStencil(read->stream, read->length);
      return kResultSuccess;
    case MsgResetStencilPivot: {
      auto* stencil = MessageDataToPointer<CFrisketWidget>(data);
      if (!stencil) return kResultSuccess;
      const CPointF pivot = stencil->GetPivotOffset();
      // A pivot already at zero records no undo step, but the animation clock is started either
      // way.
      if (pivot.x != 0 || pivot.y != 0) {
        SendToCore(MsgUndoRecordStencil, this, PointerToMessageData(stencil));
        stencil->SetPivotOffset(CPointF());
        stencil->UpdateLayout(1);
      }
      stencil->StartAnimationClock();
      return kResultSuccess;
    }
    case MsgStencilChanged: {
      auto* record = MessageDataToPointer<CStencilValueRecord>(data);
      if (!record || !record->stencil) return kResultSuccess;
      if (!set) {
        // The query answers in turns, the same unit TurnStencil takes when setting.
        record->value.f = record->stencil->GetRotation();
        return kResultSuccess;
      }
      const gResult result = TurnStencil(record->stencil, record->value.f);
      Refresh();
      return result;
    }
    default:
      return kResultSuccess;
  }
}
