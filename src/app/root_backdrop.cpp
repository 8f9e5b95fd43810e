/*
 * Brings the main window's root up, resizes it and does its heartbeat work. OnAttach starts the
 * core first, then sets up the canvas child, cursors, panes, notices and sounds, and ends with the
 * preferences and the start tool. Panes put off there become bits in waiting_panes_, which
 * OnHeartbeat works through while it keeps asking for further beats. Each notice carries a
 * CTimeStep in slot 0, and FadeWidgetByTimeStep turns its value into opacity on the widget's
 * heartbeat. SetSize settles the edge mask and the canvas position before the panes and stencils
 * hear of the new size.
 */
#include "app/root_backdrop.h"

#include <cmath>

#include "app/app_strings.h"
#include "app/backbone.h"
#include "foundation/command_messages.h"
#include "foundation/keep_ticking.h"
#include "foundation/resources/resource_lists_app.h"
#include "foundation/timer.h"
#include "host/clock.h"
#include "host/keys.h"
#include "imaging/image.h"
#include "platform/app_base.h"
#include "platform/window_base.h"
#include "tools/ruler_face.h"
#include "widgets/image_widget.h"
#include "widgets/text_widget.h"

namespace {

constexpr int32_t kMinimumSide = 30;
constexpr int32_t kFirstCursorId = 30;
constexpr int32_t kLastCursorId = 42;
// Must not be zero: OnHeartbeat takes a zero left by the stencils' answer as the sign to use the
// canvas child's cursor.
constexpr int32_t kCursorUnset = -100;
// How long the heartbeat is asked for while panes wait, from the attach and from each beat.
constexpr uint32_t kWaitingPaneTicksMs = 100;
// OnAttach shifts 1u by the pane's index into a 32-bit word; a 33rd pane would make that shift
// undefined.
static_assert(static_cast<int32_t>(CStartPane::kCount) <= 32, "one bit per start pane");

CTimeStep* NoticeStep(CWidget* widget) { return dynamic_cast<CTimeStep*>(widget->GetTimeStep(0)); }

}  // namespace

CGSBBackdrop::CGSBBackdrop() {
  sound_.SetSoundsOnFlag(&sounds_on_);
  // The buttons' hover looks, the pen gestures over the canvas and the inspector follow the
  // widget under the mouse.
  SetRolloverEnabled(1);
}

CGSBBackdrop::~CGSBBackdrop() {
  // Cleared only while it still points here, so a backdrop that has since taken the role keeps it.
  if (gCCmdTarget::GetBackdropTarget() == this) gCCmdTarget::SetBackdropTarget(nullptr);
  for (CBackdropPane*& pane : panes_) {
    delete pane;
    pane = nullptr;
  }
  for (CBackdropPane*& pane : later_panes_) {
    delete pane;
    pane = nullptr;
  }
  delete edge_mask_;
  FreeStencilGlyphCache();
}

CGSBBackdrop* CGSBBackdrop::GetMain() {
  CWindowBase* window = GetMainWindow();
  return window ? dynamic_cast<CGSBBackdrop*>(window->GetBackdrop()) : nullptr;
}

gResult CGSBBackdrop::OnAttach() {
  gResult result = SendToCore(MsgCoreStart, this, 0);
  if (result != kResultSuccess) return result;

  canvas_child_ = FindChildById(kCanvasChildId);
  if (!canvas_child_) return kResultResourceNotFound;
  CWidgetLayout* layout = canvas_child_->GetLayout();
  layout->xsiz = 1.0f;
  layout->ysiz = 1.0f;
  layout->relative_width = 1;
  layout->relative_height = 1;
  layout->xpos = 0.0f;
  layout->ypos = 0.0f;
  canvas_child_->SetPosition(0, 0, 0);
  // Drawn without alpha once the canvas attaches to it (the canvas draws every pixel and marks
  // it); until then the backdrop shows through.
  canvas_child_->Layout(0);
  // The stencils lie on child 7, over the canvas.
  stencils_.SetRoot(this);
  cursor_.SetRoot(this);
  stencils_.SetParentWidget(FindChildById(kStencilParentId));

  for (int32_t id = kFirstCursorId; id <= kLastCursorId; ++id) {
    CImWidget* cursor = CImWidget::NewFromResId(id, nullptr, nullptr);
    if (!cursor) continue;
    const CWidgetLayout* place = cursor->GetLayout();
    if (AddCursor(cursor, CPoint(static_cast<int32_t>(place->xpos), static_cast<int32_t>(place->ypos))) !=
        kResultSuccess) {
      // A cursor the manager did not take still belongs to this loop; one bad or missing record
      // does not stop the start-up.
      delete cursor;
    }
  }

  for (int32_t i = 0; i < static_cast<int32_t>(CStartPane::kCount); ++i) {
    const CPaneRow& row = GetPaneRow(static_cast<CStartPane>(i));
    // A row without a factory is not put off: CreatePane passes over it with success, so no bit
    // waits for a pane that cannot come. The row at index 5 would set bit 0x20.
    if (hidden_panes_late_ && row.late && GetPaneFactory(row.pane)) {
      waiting_panes_ |= 1u << i;
      continue;
    }
    result = CreatePane(row);
    if (result != kResultSuccess) return result;
    // The hidden-panes notice and the sounds are set up only when this row is reached without
    // being put off, so they depend on kNewCanvas not waiting.
    if (row.pane == CStartPane::kNewCanvas) {
      result = SetUpNotice(kHiddenPanesNoticeId, kHiddenNoticeStart, &hidden_notice_);
      if (result != kResultSuccess) return result;
      AddNoticeText(hidden_notice_, kHiddenPanesNoticeTextId, kHiddenPanesNoticeText);
      result = sound_.LoadSounds();
      if (result != kResultSuccess) return result;
    }
  }
  result = SetUpNotice(kTimedNoticeId, kTimedNoticeStart, &timed_notice_);
  if (result != kResultSuccess) return result;
  // The waiting panes are made on the heartbeat.
  if (waiting_panes_) KeepTickingUntil(host::GetClock().Milliseconds() + kWaitingPaneTicksMs);

  project_type_.id = kProjectTypeId;
  project_type_.code = kProjectTypeCode;
  project_type_.name = GetAppString(kProjectTypeNameText, 0);
  project_type_.pattern = GetAppString(kProjectExtensionText, 0);

  CAppBase* app = CAppBase::GetApp();
  // Space held at start-up starts from the defaults; a missing or damaged file is no failure.
  if (!(app && app->IsKeyDown(host::kVkSpace))) LoadPreferences();
  // A tool whose class is not built yet cannot be chosen: the hand stays empty until it is.
  if (!CoreHasTool(start_tool_)) return kResultSuccess;
  return SendToCore(MsgSelectTool, this, start_tool_);
}

bool CGSBBackdrop::CoreHasTool(int32_t id) {
  CToolList* tools = nullptr;
  // Without a list the answer is true, so OnAttach still sends the selection and returns the
  // core's own result.
  if (QueryCore(MsgGetToolList, this, PointerToMessageData(&tools)) != kResultSuccess || !tools) return true;
  for (int32_t i = 0; i < tools->GetCount(); ++i) {
    if ((*tools)[i] && (*tools)[i]->GetToolId() == id) return true;
  }
  return false;
}

gResult CGSBBackdrop::CreatePane(const CPaneRow& row) {
  CPaneFactory factory = GetPaneFactory(row.pane);
  if (!factory) return kResultSuccess;
  CBackdropPane* pane = factory(row);
  if (!pane) return kResultCreateObject;
  const gResult result = pane->Create(nullptr, this);
  if (result != kResultSuccess) {
    delete pane;
    return result;
  }
  // From here the destructor frees the pane through panes_, which is why the failures below do not
  // delete it, unlike a failed Create above.
  panes_[static_cast<int32_t>(row.pane)] = pane;
  if (row.registered) {
    // Both lists grow together, so that one index means the same pane in each.
    if (pane_widgets_.Append(pane->GetWidget()) != kResultSuccess) return kResultCreateObject;
    if (pane_list_.Append(pane) != kResultSuccess) return kResultCreateObject;
  }
  return kResultSuccess;
}

void CGSBBackdrop::AddNoticeText(CWidget* notice, int32_t record, uint32_t text) {
  // The text is its own record, so that the backdrop's loads without fonts or string tables.
  CTxWidget* label = CTxWidget::NewFromResId(record, nullptr, nullptr);
  if (!label) return;
  if (notice->AddChild(label, 0) != kResultSuccess) {
    delete label;
    return;
  }
  label->SetTextString(GetAppString(text, 0), 1, 0);
  // Centred only after the text is set, from the label's size at that point: a 120 wide label in a
  // 200 wide notice goes to x = 40.
  label->SetPosition((notice->GetWidth() - label->GetWidth()) / 2, (notice->GetHeight() - label->GetHeight()) / 2, 0);
}

gResult CGSBBackdrop::SetUpNotice(int32_t id, float value, CWidget** notice) {
  CWidget* widget = FindChildById(id);
  if (!widget) return kResultResourceNotFound;
  // Start and target are the same, so the value rests until ShowTimedOverlay or other code moves
  // it.
  auto* step = new CTimeStep(value, value, 1.0f, 1.0f, 1);
  if (!step) return kResultCreateObject;
  step->SetEasingMode(0);
  if (!widget->SetTimeStep(0, step)) {
    delete step;
    return kResultCreateObject;
  }
  widget->SetHeartbeatCallback(FadeWidgetByTimeStep, this);
  *notice = widget;
  return kResultSuccess;
}

// Values of 255 and more leave the opacity alone. Falling from 1755, the notice stays opaque until
// the value drops below 255, has opacity 128 at 128, and is hidden once the value rounds to 0.
gResult CGSBBackdrop::FadeWidgetByTimeStep(void*, CWidget* widget) {
  CTimeStep* step = NoticeStep(widget);
  if (!step) return kResultSuccess;
  const float value = step->IsRunning() ? step->GetValue() : step->GetTarget();
  const int32_t a = static_cast<int32_t>(std::nearbyint(value));
  if (a <= 0) {
    if (widget->IsVisible()) widget->SetVisible(0, 1);
  } else if (a < 255 && a != widget->GetOpacity()) {
    widget->SetOpacity(a, 1);
  }
  return kResultSuccess;
}

void CGSBBackdrop::ShowTimedOverlay() {
  if (!timed_notice_ || timed_notice_->IsVisible()) return;
  CTimeStep* step = NoticeStep(timed_notice_);
  if (!step) return;
  timed_notice_->BringToFront(0);
  // The last fade left the opacity near zero, and the fade callback does not raise it at values of
  // 255 or more, so it is restored here.
  timed_notice_->SetOpacity(255, 0);
  timed_notice_->SetVisible(1, 1);
  // The value runs from 1755 down to 0; the beats are asked for 1805 ms, 50 beyond the run, so
  // that one still comes to hide the notice.
  step->SetTarget(0.0f);
  step->JumpTo(kTimedNoticeStart);
  // The fade is timed work: the heartbeat must come until the notice is gone.
  KeepTickingUntil(host::GetClock().Milliseconds() + static_cast<uint32_t>(kTimedNoticeStart) + 50);
}

gResult CGSBBackdrop::SetSize(int32_t width, int32_t height, int32_t refresh) {
  // Taken before the base class changes the size; the panes and stencils get a pointer to this
  // local array, valid only during the call.
  const int32_t old_size[2] = {GetWidth(), GetHeight()};
  CPoint offset;
  CPoint centre;
  const bool keep_centre = canvas_child_ && canvas_child_->GetParent();
  if (keep_centre) {
    const CWidget* holder = canvas_child_->GetParent();
    centre = CPoint(holder->GetWidth() / 2, holder->GetHeight() / 2);
    CPoint position;
    // The offset is the old centre minus the canvas position, and is taken off the new centre
    // below. With an 800 by 600 holder and position (100, 50) it is (300, 250); at 1000 by 700 the
    // position becomes (200, 100).
    if (QueryCore(MsgCanvasOffset, this, PointerToMessageData(&position)) == kResultSuccess)
      offset = centre.Subtract(position);
  }
  gResult result = CBackdrop::SetSize(width < kMinimumSide ? kMinimumSide : width,
                                      height < kMinimumSide ? kMinimumSide : height, 0);
  if (result != kResultSuccess) return result;

  // Built from the size after clamping, and swapped in only once it has pixels, so a failure
  // leaves edge_mask_ on the old, still valid image.
  auto* mask = new CImage8(GetWidth(), GetHeight());
  if (!mask || !mask->HasPixels()) {
    delete mask;
    return kResultOutOfMemory;
  }
  delete edge_mask_;
  edge_mask_ = mask;

  if (keep_centre) {
    const CWidget* holder = canvas_child_->GetParent();
    CPoint position = CPoint(holder->GetWidth() / 2, holder->GetHeight() / 2).Subtract(offset);
    SendToCore(MsgCanvasOffset, this, PointerToMessageData(&position));
  }
  for (int32_t i = 0; i < pane_list_.GetCount(); ++i)
    pane_list_[i]->HandleMessage(MsgBackdropResized, this, PointerToMessageData(old_size), 1);
  // The fresh edge mask is empty: the stencils draw themselves into it again.
  stencils_.HandleMessage(MsgBackdropResized, this, PointerToMessageData(old_size), 1);
  // The base class was called with refresh 0, so the redraw comes once, after everything has
  // moved.
  if (refresh) Refresh();
  return kResultSuccess;
}

gResult CGSBBackdrop::OnHeartbeat() {
  if (animation_mode_ != 0) {
    StepTrailAnimation();
    // Checked again because the step may itself have ended the trail; otherwise the next beats are
    // asked for.
    if (animation_mode_ != 0) KeepTickingUntil(host::GetClock().Milliseconds() + 400);
  }
  CWidget* under = GetRolloverWidget();
  int32_t cursor = kCursorUnset;
  stencils_.HandleMessage(MsgQueryCursor, under, PointerToMessageData(&cursor), 0);
  if (cursor == 0) under = canvas_child_;
  cursor_.UpdateCursor(under);
  if (waiting_panes_) {
    // Asked for before the attempt, so the beats go on even when this one makes no pane.
    KeepTickingUntil(host::GetClock().Milliseconds() + kWaitingPaneTicksMs);
    MakeWaitingPaneOnHeartbeat();
  }
  return kResultSuccess;
}

int32_t CGSBBackdrop::DisablesPenGestures() {
  // The null test keeps a missing canvas child from matching a null rollover widget.
  return canvas_child_ && GetRolloverWidget() == canvas_child_ ? 1 : 0;
}
