/*
 * Keeps a window's picture in an off-screen image and repaints what was invalidated: Invalidate
 * gathers clipped rectangles, Refresh renders and composes them, and PresentToWindow copies the
 * finished ones to the native window. SetSize has to make the image and EnableRefresh has to be
 * called before Refresh can draw. Input comes in through the Dispatch methods, which hand it to
 * the top of the modal stack if there is one and to the widget tree otherwise. Refresh locks chain
 * themselves onto the backdrop, and a refresh asked for under a lock is left to a later heartbeat.
 * The cursor, rollover and background are kept here too.
 */
#include "widgets/backdrop.h"

#include <cstring>

#include "foundation/command_messages.h"
#include "foundation/error_report.h"
#include "foundation/keep_ticking.h"
#include "host/clock.h"
#include "host/window_system.h"
#include "imaging/composite.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "platform/app_base.h"
#include "platform/win_window.h"
#include "platform/window_base.h"
#include "widgets/gradient.h"

namespace {

// How long the heartbeat is asked for when a lock ends with a refresh held back.
constexpr uint32_t kHeldRefreshTicksMs = 20;

// The pooled flag marks an object whose lifetime is managed elsewhere, so it is left alone. Null
// is accepted.
template <class T>
void DeleteUnlessPooled(T* object) {
  if (object && !object->IsPooled()) delete object;
}

// A window made without content shows a plain backdrop wherever the widget toolkit is linked.
CWindowContent* NewPlainBackdrop() { return new CBackdrop; }
// The comma expression makes the registration run during static initialisation; the constant
// exists for that side effect and its value is not read.
[[maybe_unused]] const bool gPlainBackdropRegistered = (SetDefaultWindowContentMaker(&NewPlainBackdrop), true);

}  // namespace

CBackdrop::CBackdrop() {
  type_tag_ = kTypeBackdrop;
  event_mask_ = eAllEvents;
}

CPoint CBackdrop::GetLayoutSize() {
  return CPoint(static_cast<int32_t>(GetLayout()->xsiz), static_cast<int32_t>(GetLayout()->ysiz));
}

CBackdrop::~CBackdrop() {
  // Locks may outlive the backdrop. With a null pointer their destructors return at once instead
  // of unlinking themselves from a deleted list.
  for (CRefreshLock* lock = refresh_locks_; lock; lock = lock->next_) lock->backdrop_ = nullptr;
  refresh_locks_ = nullptr;
  delete offscreen_image_;
  offscreen_image_ = nullptr;
  // Must come before the cursor list is emptied: a listed cursor is pooled, so it is skipped here
  // and deleted once by the loop below. In the other order this would read the flag of a deleted
  // widget.
  DeleteUnlessPooled(cursor_widget_);
  cursor_widget_ = nullptr;
  DeleteUnlessPooled(gradient_);
  DeleteUnlessPooled(background_image_);
  for (int32_t i = 0; i < cursors_.GetCount(); ++i) delete cursors_[i].widget;
  cursors_.Free();
  modal_stack_.Free();
  rollover_widget_ = nullptr;
}

// The caller owns the result. A failed load deletes the half-loaded backdrop, and its error code
// is not passed on.
CBackdrop* CBackdrop::NewFromResName(const gCString& name, gCStream* resource_file, CResourceIndex* index) {
  auto* backdrop = new CBackdrop;
  if (backdrop && backdrop->LoadFromResName(name, resource_file, index) != kResultSuccess) {
    delete backdrop;
    return nullptr;
  }
  return backdrop;
}

// The image is resized before the widget, so a failure returns with the widget's size and the
// dirty region as they were.
gResult CBackdrop::SetSize(int32_t width, int32_t height, int32_t refresh) {
  if (offscreen_image_) {
    const gResult result = offscreen_image_->SetSize(width, height);
    if (result != kResultSuccess) return result;
  } else {
    auto* image = new CImage(width, height, true);
    if (!image || !image->HasPixels()) {
      delete image;
      return kResultOutOfMemory;
    }
    // Stored only once its pixels are known to exist: a failed first creation leaves the member
    // null, and the next SetSize tries again.
    offscreen_image_ = image;
    SetVisible(1, 1);
  }
  // The whole new area is invalidated below; older rectangles may lie outside it.
  dirty_region_.Clear();
  return CWidget::SetSize(width, height, refresh);
}

// With the client origin at (100, 50), local (10, 5) becomes screen (110, 55).
CPoint CBackdrop::LocalToScreen(CPoint point) {
  return window_ ? point.Add(window_->GetClientOrigin()) : point;
}

// The inverse of LocalToScreen, but it changes the caller's point in place and returns that same
// reference.
CPoint& CBackdrop::ScreenToLocal(CPoint& point) {
  if (window_) point = point.Subtract(window_->GetClientOrigin());
  return point;
}

// With a frame of 800 by 600, (790, 590, 900, 700) is stored as (790, 590, 800, 600), and a
// rectangle wholly outside adds nothing. A refresh that was asked for still runs in that case.
void CBackdrop::Invalidate(const CRect& rect, int32_t refresh) {
  const CRect clipped = rect.Intersect(frame_);
  // Out of memory the rectangle is lost from the repaint; the next full repaint brings it back.
  if (clipped.right > clipped.left && clipped.bottom > clipped.top) dirty_region_.AddRect(clipped);
  if (refresh) Refresh();
}

void CBackdrop::Refresh() {
  // A call made before refresh is enabled is not remembered as held; what it would have drawn
  // simply stays in the dirty region.
  if (!refresh_enabled_) return;
  // However many calls arrive while suspended, they collapse into one flag and so into one later
  // refresh.
  if (refresh_suspended_) {
    refresh_held_ = 1;
    return;
  }
  // Cleared before drawing starts, so that a request held back during the rendering below sets it
  // again and is not lost.
  refresh_held_ = 0;
  // Rectangles that fail to render stay dirty for the next refresh; the others are presented.
  CRegion failed;
  CArrayT<CRect> drawn;
  gResult reported = kResultSuccess;
  for (int32_t i = 0; i < dirty_region_.GetRectCount(); ++i) {
    const CRect rect = dirty_region_.GetRect(i);
    gResult result = RenderRect(rect, offscreen_image_, 255);
    if (result == kResultSuccess) result = ComposeRect(rect);
    if (result != kResultSuccess) {
      // One report per pass: if three rectangles fail, the first error is reported and all three
      // go into the failed region.
      if (reported == kResultSuccess) {
        ReportError(result, nullptr);
        reported = result;
      }
      failed.AddRect(rect);
      continue;
    }
    // The cursor widget is not one of the children, so rendering the tree does not draw it. Drawn
    // last, it lies over everything else in the rectangle.
    if (cursor_widget_) cursor_widget_->RenderSubtree(rect, offscreen_image_, 255);
    // Out of memory the rectangle stays dirty and is presented by the next refresh.
    if (drawn.Append(rect) != kResultSuccess) failed.AddRect(rect);
  }
  // Has to run before the queue of moves is freed, because it reads that queue. If the second of
  // three dirty rectangles fails, two are presented here and one becomes the new dirty region.
  PresentToWindow(drawn);
  scroll_blits_.Free();
  dirty_region_.Set(failed);
  ++draw_count_;
}

// Called after each heartbeat. While a lock still holds, calling Refresh would only set the flag
// again, so it waits.
void CBackdrop::RefreshIfHeld() {
  if (refresh_held_ && !refresh_suspended_) Refresh();
}

// Returning early without a live window loses nothing from the image, although Refresh then drops
// the queued moves: QueueScrollBlit has already moved the off-screen pixels.
void CBackdrop::PresentToWindow(const CArrayT<CRect>& drawn) {
  auto* window = dynamic_cast<CWinWindow*>(window_);
  host::WindowSystem& windows = host::GetWindowSystem();
  host::NativeWindow* native = window ? window->GetNative() : nullptr;
  if (!windows.IsWindow(native) || !offscreen_image_) return;
  // The queued moves first, so that what was drawn lands on the moved pixels.
  for (int32_t i = 0; i < scroll_blits_.GetCount(); ++i) {
    const CRect& rect = scroll_blits_[i].rect;
    // The host takes position and size, not edges: (0, 20, 200, 120) is passed as x 0, y 20, width
    // 200, height 100.
    windows.MoveClientPixels(native, {rect.left, rect.top, rect.Width(), rect.Height()},
                             {scroll_blits_[i].offset.x, scroll_blits_[i].offset.y});
  }
  PresentRects(drawn);
}

// Copies pixels as they stand: nothing is rendered, and the dirty region and queued moves are left
// untouched.
void CBackdrop::PresentRectNow(const CRect& rect) {
  CArrayT<CRect> drawn;
  if (drawn.Append(rect) == kResultSuccess) PresentRects(drawn);
}

// Repeats the window checks of PresentToWindow because PresentRectNow comes here directly.
void CBackdrop::PresentRects(const CArrayT<CRect>& drawn) {
  auto* window = dynamic_cast<CWinWindow*>(window_);
  host::WindowSystem& windows = host::GetWindowSystem();
  host::NativeWindow* native = window ? window->GetNative() : nullptr;
  if (!windows.IsWindow(native) || !offscreen_image_) return;
  // The origin is state kept in the image. It is zeroed so that window coordinates and image
  // coordinates agree, and put back after the navigator's block has ended.
  const CPoint saved = offscreen_image_->GetOrigin();
  offscreen_image_->SetOrigin(CPoint());
  {
    CImNav nav(offscreen_image_);
    if (nav.IsLocked()) {
      for (int32_t i = 0; i < drawn.GetCount(); ++i) {
        const CRect& rect = drawn[i];
        // Each call describes the whole image by its first pixel, size and stride; the rectangle
        // alone selects what is copied.
        windows.Present(native, reinterpret_cast<const uint32_t*>(nav.GetFirstPixel()), nav.GetWidth(),
                        nav.GetHeight(), nav.GetPixelStride(), {rect.left, rect.top, rect.Width(), rect.Height()});
      }
    }
  }
  offscreen_image_->SetOrigin(saved);
}

// Works even while refresh is suspended or not enabled. The dirty region is not emptied, so the
// next Refresh draws the same rectangles again and presents them.
void CBackdrop::RedrawDirtyRects() {
  for (int32_t i = 0; i < dirty_region_.GetRectCount(); ++i) {
    const CRect rect = dirty_region_.GetRect(i);
    gResult result = RenderRect(rect, offscreen_image_, 255);
    if (result == kResultSuccess) result = ComposeRect(rect);
    if (result != kResultSuccess) {
      ReportError(result, nullptr);
      return;
    }
  }
  ++draw_count_;
}

gResult CBackdrop::ComposeRect(const CRect& rect) { return ComposeInto(rect, this, offscreen_image_); }

// Three steps: queue the move for the window, shift the off-screen pixels now, then carry pending
// dirt along. Without an image the move is still queued and the call succeeds.
gResult CBackdrop::QueueScrollBlit(const CRect& rect, CPoint offset) {
  if (scroll_blits_.Append(CScrollBlit{rect, offset}) != kResultSuccess) return kResultOutOfMemory;
  if (!offscreen_image_ || !offscreen_image_->HasPixels()) return kResultSuccess;
  // The off-screen pixels move with the window's.
  const CRect bounds = offscreen_image_->GetBounds();
  // Keeps both the source and its destination inside the image, which the raw row copies below
  // rely on. With a height of 600 and an offset of 50 down, the source stops at row 550, which
  // lands at 600.
  const CRect source = rect.Intersect(bounds).Intersect(bounds.SubtractPoint(offset));
  if (!IsEmptyRect(source)) {
    const CPoint saved = offscreen_image_->GetOrigin();
    offscreen_image_->SetOrigin(CPoint());
    {
      CImNav nav(offscreen_image_);
      if (nav.IsLocked()) {
        const int32_t width = source.Width();
        // Rows in the order that reads each before it is written.
        const bool down = offset.y > 0;
        for (int32_t k = 0; k < source.Height(); ++k) {
          // Moving rows 0 to 99 down by 10 starts with row 99 going to 109, so rows 10 to 99 are
          // read before they are overwritten. Moving up starts at the top for the same reason.
          const int32_t y = down ? source.bottom - 1 - k : source.top + k;
          // In a purely sideways move, source and destination share a row and may overlap, which
          // memmove allows and memcpy does not.
          std::memmove(nav.Row(y + offset.y) + source.left + offset.x, nav.Row(y) + source.left,
                       static_cast<size_t>(width) * sizeof(CPixel));
        }
      }
    }
    offscreen_image_->SetOrigin(saved);
  }
  // What was still to be drawn in the source is still to be drawn where it went.
  CRegion moved_dirt;
  // A copy is walked because Invalidate adds to dirty_region_ inside the loop.
  if (moved_dirt.Set(dirty_region_) != kResultSuccess) return kResultOutOfMemory;
  if (moved_dirt.IntersectRect(rect)) {
    moved_dirt.Offset(offset);
    // Dirt at (10, 10, 20, 20) moved by (0, 30) is added at (10, 40, 20, 50), and Invalidate cuts
    // off what leaves the frame. Passing 0 avoids a refresh in the middle of the move.
    for (int32_t i = 0; i < moved_dirt.GetRectCount(); ++i) Invalidate(moved_dirt.GetRect(i), 0);
  }
  return kResultSuccess;
}

// The point is checked against the widget and the image separately, as their sizes are held apart.
// An image that cannot be locked also answers 0.
uint32_t CBackdrop::GetPixel(CPoint point) const {
  if (!offscreen_image_ || point.x < 0 || point.y < 0 || point.x >= GetWidth() || point.y >= GetHeight() ||
      point.x >= offscreen_image_->GetWidth() || point.y >= offscreen_image_->GetHeight()) {
    return 0;
  }
  const CRect one(point.x, point.y, point.x + 1, point.y + 1);
  const CPoint saved = offscreen_image_->GetOrigin();
  offscreen_image_->SetOrigin(CPoint());
  uint32_t pixel = 0;
  {
    // The navigator covers just this pixel, so its row 0, column 0 is the point asked for.
    CImNav nav(offscreen_image_, &one);
    if (nav.IsLocked() && !nav.IsEmpty()) pixel = nav.Row(0)[0];
  }
  offscreen_image_->SetOrigin(saved);
  return pixel;
}

// A mask that is missing, empty or compressed is skipped and counts as success; failing to lock a
// usable one is the error.
gResult CBackdrop::MarkOpaqueMask(CImage8* mask) {
  if (!mask || !mask->HasPixels() || mask->GetWidth() <= 0 || mask->GetHeight() <= 0 || mask->IsCompressed()) {
    return kResultSuccess;
  }
  const CRect frame(0, 0, GetWidth(), GetHeight());
  CImNav8 nav(mask, &frame);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  nav.Fill(255);
  return kResultSuccess;
}

// ---- Modal stack and routing.

gResult CBackdrop::PushModalWith(CWidget* widget, int32_t keep_heartbeat) {
  // The heartbeat flag is set only after the append, so a failed push leaves the widget unchanged.
  if (modal_stack_.Append(widget) != kResultSuccess) return kResultOutOfMemory;
  widget->SetModalHeartbeat(keep_heartbeat);
  return kResultSuccess;
}

gResult CBackdrop::PushModal(CWidget* widget) { return PushModalWith(widget, 0); }

gResult CBackdrop::PushModalKeepHeartbeat(CWidget* widget) { return PushModalWith(widget, 1); }

// Removes whichever widget is on top, so pushes and pops must nest. On an empty stack it does
// nothing and still succeeds.
gResult CBackdrop::PopModal() {
  if (modal_stack_.GetCount() > 0) modal_stack_.RemoveAt(modal_stack_.GetCount() - 1);
  return kResultSuccess;
}

void CBackdrop::ForgetWidget(CWidget* widget) {
  // Walks backwards so that a removal does not shift entries still to be visited; a widget pushed
  // twice loses both entries.
  for (int32_t i = modal_stack_.GetCount() - 1; i >= 0; --i) {
    if (modal_stack_[i] == widget) modal_stack_.RemoveAt(i);
  }
  if (rollover_widget_ == widget) rollover_widget_ = nullptr;
  if (focused_widget_ == widget) focused_widget_ = nullptr;
}

// If the modal's parent lies at (100, 40) in the backdrop, (130, 50) becomes (30, 10). A modal
// without a parent gets the point unchanged.
CPoint CBackdrop::ToModal(CWidget* modal, const CPoint& point) const {
  CPoint converted = point;
  if (CWidget* parent = modal->GetParent()) parent->RootToLocal(converted);
  return converted;
}

// Offers the press to the modal first and sends the outside notice only if it succeeded untaken.
// That is read from *taken, so the caller must pass it in as zero.
gResult CBackdrop::PressOnModal(CWidget* modal, intptr_t* taken, CPoint* point, int32_t button, uint32_t outside) {
  CPoint converted = ToModal(modal, *point);
  const gResult result = button == 0   ? modal->DispatchLButtonDown(taken, &converted)
                         : button == 1 ? modal->DispatchMButtonDown(taken, &converted)
                                       : modal->DispatchRButtonDown(taken, &converted);
  if (result != kResultSuccess || *taken) return result;
  // The message carries the address of a local point, valid only during this call; a receiver must
  // copy it to keep it.
  return modal->DispatchMessageEvent(outside, this, PointerToMessageData(&converted));
}

gResult CBackdrop::DispatchMessageEvent(uint32_t id, gCCmdTarget* sender, int64_t data) {
  CWidget* modal = GetModalTop();
  // The qualified call reaches the base implementation directly; an unqualified one would come
  // back to this override and recurse.
  return modal ? modal->DispatchMessageEvent(id, sender, data) : CWidget::DispatchMessageEvent(id, sender, data);
}

gResult CBackdrop::DispatchKeyDown(intptr_t* taken, int32_t key) {
  CWidget* modal = GetModalTop();
  return modal ? modal->DispatchKeyDown(taken, key) : CWidget::DispatchKeyDown(taken, key);
}

gResult CBackdrop::DispatchKeyUp(intptr_t* taken, int32_t key) {
  CWidget* modal = GetModalTop();
  return modal ? modal->DispatchKeyUp(taken, key) : CWidget::DispatchKeyUp(taken, key);
}

gResult CBackdrop::DispatchTimer(intptr_t* taken, int32_t value) {
  CWidget* modal = GetModalTop();
  return modal ? modal->DispatchTimer(taken, value) : CWidget::DispatchTimer(taken, value);
}

// The tree gets the beat when nothing is modal or the top widget was pushed with
// PushModalKeepHeartbeat. The held refresh comes afterwards, so changes made during this beat are
// drawn with it.
gResult CBackdrop::DispatchHeartbeat() {
  CWidget* modal = GetModalTop();
  const gResult result =
      modal && !modal->GetModalHeartbeat() ? modal->DispatchHeartbeat() : CWidget::DispatchHeartbeat();
  RefreshIfHeld();
  return result;
}

// The modal works on a converted copy, so what it does to the point does not reach the caller;
// without a modal the caller's own point is passed through.
#define LM_MODAL_POINTER(Name)                                                                   \
  gResult CBackdrop::Name(intptr_t* taken, CPoint* point) {                                      \
    CWidget* modal = GetModalTop();                                                              \
    if (!modal) return CWidget::Name(taken, point);                                              \
    CPoint converted = ToModal(modal, *point);                                                   \
    return modal->Name(taken, &converted);                                                       \
  }
LM_MODAL_POINTER(DispatchMouseMove)
LM_MODAL_POINTER(DispatchLButtonUp)
LM_MODAL_POINTER(DispatchMButtonUp)
LM_MODAL_POINTER(DispatchRButtonUp)
#undef LM_MODAL_POINTER

gResult CBackdrop::DispatchWheel(intptr_t* taken, int32_t first, int32_t second, CPoint* point) {
  CWidget* modal = GetModalTop();
  if (!modal) return CWidget::DispatchWheel(taken, first, second, point);
  CPoint converted = ToModal(modal, *point);
  return modal->DispatchWheel(taken, first, second, &converted);
}

gResult CBackdrop::DispatchLButtonDown(intptr_t* taken, CPoint* point) {
  // The developer's gesture: Control, Shift and Alt at the press (Control with Shift alone turns
  // stencils in steps).
  CAppBase* app = CAppBase::GetApp();
  // Tested before the modal stack, so the gesture also works while a modal is up. Any answer but
  // kResultHandled lets the press continue as an ordinary one.
  if (app && app->IsControlDown() && app->IsShiftDown() && app->IsAltDown() && ShowDebugInfo() == kResultHandled) {
    *taken = reinterpret_cast<intptr_t>(this);
    return kResultSuccess;
  }
  CWidget* modal = GetModalTop();
  return modal ? PressOnModal(modal, taken, point, 0, MsgModalClickOutside) : CWidget::DispatchLButtonDown(taken, point);
}

gResult CBackdrop::DispatchMButtonDown(intptr_t* taken, CPoint* point) {
  CWidget* modal = GetModalTop();
  return modal ? PressOnModal(modal, taken, point, 1, MsgModalMClickOutside) : CWidget::DispatchMButtonDown(taken, point);
}

gResult CBackdrop::DispatchRButtonDown(intptr_t* taken, CPoint* point) {
  CWidget* modal = GetModalTop();
  return modal ? PressOnModal(modal, taken, point, 2, MsgModalRClickOutside) : CWidget::DispatchRButtonDown(taken, point);
}

void CBackdrop::SetFocus(CWidget* child, CWidget* originator, int32_t flag) {
  if (!visible_ || !active_) return;
  // Updated even when the focused widget stays the same, since the request may have come through a
  // different child.
  focus_child_ = child;
  if (originator == focused_widget_) return;
  CWidget* previous = focused_widget_;
  // Changed before the messages go out, so a handler that asks for the focused widget gets the new
  // one. The previous widget is null when nothing had the focus.
  focused_widget_ = originator;
  CAppBase* app = CAppBase::GetApp();
  if (!app) return;
  app->SendAppMessage(MsgFocusLost, previous, 0);
  if (flag) app->SendAppMessage(MsgFocusGained, originator, 0);
}

// ---- Cursors.

gResult CBackdrop::AddCursor(CWidget* widget, CPoint hot_spot) {
  // Marked pooled only after it is in the list: if the append fails, the widget is unchanged and
  // still the caller's to delete.
  if (cursors_.Append(CCursorEntry{widget, hot_spot}) != kResultSuccess) return kResultOutOfMemory;
  widget->SetPooled(1);
  return kResultSuccess;
}

gResult CBackdrop::SelectCursorAt(int32_t index) {
  if (index < 0 || index >= cursors_.GetCount()) return kResultBadParameter;
  SetCursor(cursors_[index].widget, cursors_[index].hot_spot);
  return kResultSuccess;
}

// When several cursors share an id, the first one added wins.
gResult CBackdrop::SelectCursorById(int32_t id) {
  for (int32_t i = 0; i < cursors_.GetCount(); ++i) {
    if (cursors_[i].widget->GetId() == id) return SelectCursorAt(i);
  }
  return kResultBadParameter;
}

gResult CBackdrop::SelectCursorByName(const gCString& name) {
  // An empty name would otherwise match a cursor that has no name.
  if (name.IsEmpty()) return kResultBadParameter;
  for (int32_t i = 0; i < cursors_.GetCount(); ++i) {
    if (cursors_[i].widget->GetName() == name) return SelectCursorAt(i);
  }
  return kResultBadParameter;
}

void CBackdrop::SetCursor(CWidget* widget, CPoint hot_spot) {
  CAppBase* app = CAppBase::GetApp();
  if (cursor_widget_) {
    // The old cursor's area is made dirty so that it gets painted over. One that was hidden is
    // made visible again, so a listed cursor is not still hidden when selected later.
    if (cursor_widget_->IsVisible()) {
      cursor_widget_->InvalidateArea(0);
    } else {
      cursor_widget_->SetVisible(1, 0);
    }
    // Selecting the current widget again must not delete it, as it is used further down.
    if (!cursor_widget_->IsPooled() && cursor_widget_ != widget) {
      delete cursor_widget_;
      cursor_widget_ = nullptr;
    }
  }
  if (!widget) {
    if (app) app->ShowSystemCursor();
    cursor_widget_ = nullptr;
    return;
  }
  if (app) app->HideSystemCursor();
  cursor_widget_ = widget;
  widget->SetParent(this);
  // Must be set before UpdateCursorPosition, which subtracts it.
  cursor_hot_spot_ = hot_spot;
  widget->InvalidateArea(0);
  UpdateCursorPosition();
}

// With the mouse at screen (500, 300), the client origin at (100, 50) and a hot spot of (4, 4),
// the widget is placed at (396, 246).
void CBackdrop::UpdateCursorPosition() {
  CAppBase* app = CAppBase::GetApp();
  if (!window_ || !cursor_widget_ || !app) return;
  CPoint point = app->GetMousePosition();
  ScreenToLocal(point);
  cursor_widget_->SetPositionPoint(point.Subtract(cursor_hot_spot_), 1);
}

void CBackdrop::HideCursor() {
  // With a cursor widget the system cursor is left alone, since SetCursor has already dealt with
  // it.
  if (cursor_widget_) {
    cursor_widget_->SetVisible(0, 1);
  } else if (CAppBase* app = CAppBase::GetApp()) {
    app->HideSystemCursor();
  }
}

void CBackdrop::ShowCursor() {
  if (cursor_widget_) {
    cursor_widget_->SetVisible(1, 1);
  } else if (CAppBase* app = CAppBase::GetApp()) {
    app->ShowSystemCursor();
  }
}

int32_t CBackdrop::IsCursorShown() {
  if (cursor_widget_) return cursor_widget_->IsVisible();
  CAppBase* app = CAppBase::GetApp();
  return app ? app->IsSystemCursorShown() : 1;
}

// ---- Rollover and background.

void CBackdrop::SetRolloverEnabled(int32_t enabled) {
  rollover_enabled_ = enabled;
  // Cleared whether tracking goes on or off, so no widget from an earlier spell is reported.
  rollover_widget_ = nullptr;
}

// The stored widget is withheld, not cleared, so it can be answered again once the application is
// active.
CWidget* CBackdrop::GetLiveRolloverWidget() const {
  CAppBase* app = CAppBase::GetApp();
  return GetMainWindow() && app && app->IsActive() ? rollover_widget_ : nullptr;
}

void CBackdrop::UpdateRollover() {
  CAppBase* app = CAppBase::GetApp();
  if (!rollover_enabled_ || !app) return;
  // Cleared first, so a search that stores nothing leaves no old widget behind. With a modal up
  // only that widget is searched.
  rollover_widget_ = nullptr;
  CPoint point = app->GetMousePosition();
  ScreenToLocal(point);
  if (CWidget* modal = GetModalTop()) {
    modal->FindWidgetAt(&rollover_widget_, ToModal(modal, point));
  } else {
    FindWidgetAt(&rollover_widget_, point);
  }
}

gResult CBackdrop::SetBackgroundImage(CImage* image, int32_t refresh) {
  // Setting the same image again must not delete it, or the member would point at freed memory.
  // Null removes the background image.
  if (background_image_ != image) DeleteUnlessPooled(background_image_);
  background_image_ = image;
  return InvalidateFrame(refresh);
}

void CBackdrop::SetBackgroundColour(uint32_t colour, int32_t refresh) {
  background_colour_ = colour;
  InvalidateFrame(refresh);
}

void CBackdrop::SetBackgroundGradient(CGradient* gradient, int32_t refresh) {
  // The same guard as for the background image: the current gradient may be passed in again.
  if (gradient_ != gradient) DeleteUnlessPooled(gradient_);
  gradient_ = gradient;
  InvalidateFrame(refresh);
}

// ---- Scope guards.

CRefreshLock::CRefreshLock(CBackdrop* backdrop) : backdrop_(backdrop) {
  if (!backdrop_) return;
  // Read before suspending. For nested locks the outer saves 0 and the inner 1, so the inner one's
  // end leaves refresh suspended and the outer one's end releases it.
  saved_ = backdrop_->IsRefreshSuspended();
  backdrop_->SetRefreshSuspended(1);
  next_ = backdrop_->refresh_locks_;
  backdrop_->refresh_locks_ = this;
}

// Restored whenever the backdrop is still there, main window or not: a lock that outlives the
// window's teardown order must not leave the backdrop suspended for good, and one that outlives
// its backdrop must not touch it.
CRefreshLock::~CRefreshLock() {
  if (!backdrop_) return;
  // Walking the addresses of the links lets the first lock be unlinked like any other, and lets
  // locks end in any order.
  for (CRefreshLock** link = &backdrop_->refresh_locks_; *link; link = &(*link)->next_) {
    if (*link == this) {
      *link = next_;
      break;
    }
  }
  backdrop_->SetRefreshSuspended(saved_);
  // A refresh held back waits for the next heartbeat: by then the work that took the lock, and
  // whatever its caller does after, is done, so no half-made frame is presented.
  if (!saved_ && !backdrop_->refresh_locks_ && backdrop_->refresh_held_) {
    KeepTickingUntil(host::GetClock().Milliseconds() + kHeldRefreshTicksMs);
  }
  backdrop_ = nullptr;
}

// The blend functions are global pointers, so the switch affects all drawing through them, not one
// image. Nested scopes must end in reverse order for the first pair to come back.
CBlendOverScope::CBlendOverScope() : saved_pixel_(gBlendPixel), saved_pixel_alpha_(gBlendPixelAlpha) {
  gBlendPixel = BlendPixelOver;
  gBlendPixelAlpha = BlendPixelOverAlpha;
  armed_ = 1;
}

CBlendOverScope::~CBlendOverScope() {
  if (armed_) {
    gBlendPixel = saved_pixel_;
    gBlendPixelAlpha = saved_pixel_alpha_;
  }
  armed_ = 0;
}
