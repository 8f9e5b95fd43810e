/*
 * Builds and runs the pane of controls for the current tool's settings. A tool change or reset
 * leads to Rebuild, which asks the core for setting records, makes a widget and control for each,
 * evens their widths, then sizes the pane and draws its background. Values travel both ways: a
 * control's change goes to the core as MsgToolSetting, and the same message from elsewhere updates
 * the matching controls. While a control's message is being handled, delivering_ holds rebuilds
 * back. The tab's press handler drags the pane vertically or toggles it.
 */
#include "panes/tool_controls.h"

#include <algorithm>
#include <cmath>

#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "foundation/timer.h"
#include "imaging/image.h"
#include "imaging/image_copy.h"
#include "imaging/image_loaders.h"
#include "imaging/image_nav.h"
#include "imaging/tile.h"
#include "panes/free_button.h"
#include "panes/rad_selector_control.h"
#include "panes/radial_control.h"
#include "panes/skinned_widget.h"
#include "panes/toggle_control.h"
#include "platform/app_base.h"
#include "tools/tool_base.h"
#include "widgets/backdrop.h"
#include "widgets/image_widget.h"

namespace {

// How each kind of setting record becomes a control: the template its widget loads from, whether
// that is an image widget, the distance of the widget's right edge from the pane's, the control.
struct CKindRow {
  int32_t kind;
  int32_t template_id;
  bool image_widget;
  float right_margin;
  CLM2Control* (*make)();
};

const CKindRow kKinds[] = {
    {CToolProperty::kDial, 4140, false, 19.0f, []() -> CLM2Control* { return new CLM2RadialControl(); }},
    {CToolProperty::kToggle, 4160, false, 19.0f, []() -> CLM2Control* { return new CLM2ToggleControl(); }},
    {CToolProperty::kButton, 4120, true, 24.0f, []() -> CLM2Control* { return new CLM2FreeButton(); }},
    {CToolProperty::kImageSelector, 4140, false, 19.0f, []() -> CLM2Control* { return new CLM3RadSelectorControl(); }},
};

// Null for a kind the table lacks; CreateControl then makes nothing and Rebuild passes over the
// record.
const CKindRow* KindRow(int32_t kind) {
  for (const CKindRow& row : kKinds) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

// Relies on CreateControl storing the record's kind in user data 0 of each widget it makes.
bool IsTextButton(const CWidget* widget) { return widget->GetUserData(0) == CToolProperty::kButton; }

CTimeStep* SlideStepX(CWidget* widget) { return dynamic_cast<CTimeStep*>(widget->GetTimeStep(0)); }

}  // namespace

CLM2ToolControls::CLM2ToolControls() : CLM2Pane(kResourceId, kTabId, kKindImage, 0) {
  SetPositions({-6.0f, 0.0f}, {-29.0f, 0.0f});
}

// Only the controls are deleted here; their widgets are children of the pane's widget, and
// ClearControls is the place that removes those too.
CLM2ToolControls::~CLM2ToolControls() {
  for (int32_t i = 0; i < controls_.GetCount(); ++i) delete controls_[i];
  controls_.Free();
}

int32_t CLM2ToolControls::ToolPickerHeight() const {
  const auto* root = widget_ ? dynamic_cast<const CGSBBackdrop*>(widget_->GetRoot()) : nullptr;
  CBackdropPane* picker = root ? root->GetPane(CStartPane::kToolPicker) : nullptr;
  return picker && picker->GetWidget() ? picker->GetWidget()->GetHeight() : 0;
}

// The greatest top that keeps the pane above the tool picker: a parent 700 high, a picker of 100
// and a pane of 250 give 350. It is 0 when the pane does not fit, so it can serve as an upper
// bound beside 0.
int32_t CLM2ToolControls::LowestTop() const {
  CWidget* parent = widget_->GetParent();
  if (!parent) return 0;
  return std::max(0, parent->GetHeight() - ToolPickerHeight() - widget_->GetHeight());
}

void CLM2ToolControls::ShowError(gResult code) const {
  CAppBase* app = CAppBase::GetApp();
  if (!app) return;
  gCString text;
  app->ShowMessageBox(code, app->GetString(text, static_cast<uint32_t>(kErrorTextId), 0));
}

gResult CLM2ToolControls::Build() {
  top_piece_ = FindOrLoadImageRes(kTopPieceId, nullptr, nullptr);
  bottom_piece_ = FindOrLoadImageRes(kBottomPieceId, nullptr, nullptr);
  if (!top_piece_ || !bottom_piece_) return kResultCreateObject;
  // The tab drags the pane up and down; a press without a drag toggles it.
  tab_widget_->SetLButtonDownCallback(OnTabPress, this);
  if (CWidget* parent = widget_->GetParent()) {
    // Centred in the parent: 600 high with a pane of 200 gives 300 - 100 = 200. A pane taller than
    // its parent starts at 0.
    const int32_t y = parent->GetHeight() / 2 - widget_->GetHeight() / 2;
    widget_->SetY(parent->GetHeight() < widget_->GetHeight() ? 0 : y, 0);
  }
  // Nothing to show until the first tool arrives.
  widget_->SetVisible(0, 0);
  return kResultSuccess;
}

gResult CLM2ToolControls::ClearControls() {
  gResult first = kResultSuccess;
  for (int32_t i = 0; i < controls_.GetCount(); ++i) {
    CLM2Control* control = controls_[i];
    // The widget and its parent are fetched now because the control that knows them is deleted
    // first.
    CWidget* widget = control->GetWidget();
    CWidget* parent = widget ? widget->GetParent() : nullptr;
    // The control takes its callbacks back from the widget before the widget goes.
    delete control;
    if (parent) {
      const gResult removed = parent->DeleteChild(widget, 0);
      // Clearing goes on after a failure so that no control stays behind; the first error is the
      // one returned.
      if (first == kResultSuccess) first = removed;
    }
  }
  controls_.Free();
  return first;
}

gResult CLM2ToolControls::Rebuild() {
  // Rebuilding deletes the controls, one of which may be the sender whose message is still being
  // handled. The request is only noted here, and OnMessage carries it out when the count is back
  // at 0; several requests in that time end in one rebuild.
  if (delivering_ > 0) {
    rebuild_pending_ = true;
    return kResultSuccess;
  }
  rebuild_pending_ = false;
  gResult result = ClearControls();
  if (result != kResultSuccess) ShowError(result);
  CToolPropertyList records;
  // An error is shown but does not stop the rebuild: whatever records arrived are used, and with
  // none the pane is hidden.
  result = QueryCore(MsgGetToolControls, this, PointerToMessageData(&records));
  if (result != kResultSuccess) ShowError(result);
  if (records.GetCount() == 0) {
    widget_->SetVisible(0, 0);
    records.Free();
    return kResultSuccess;
  }
  auto* root = dynamic_cast<CGSBBackdrop*>(widget_->GetRoot());
  // While the backdrop hides everything the pane must not appear, so it is put on the backdrop's
  // list of hidden panes instead of being made visible.
  if (root && root->GetHideAll()) {
    root->AddHiddenPane(this);
  } else {
    widget_->SetVisible(1, 0);
  }
  int32_t y = kFirstTop;
  int32_t widest = 0;
  for (int32_t i = 0; i < records.GetCount(); ++i) {
    CWidget* widget = records[i] ? CreateControl(*records[i]) : nullptr;
    if (!widget) continue;
    const bool text_button = IsTextButton(widget);
    // A text button gets a second gap above it, so it stands 2 * kGap below the control before it.
    if (text_button) y += kGap;
    widget->SetY(y, 0);
    y += widget->GetHeight() + kGap;
    // Text buttons are kept kTextButtonNarrower less wide than the other controls, so that amount
    // is added before comparing. With a dial of 100 and a button of 120, widest is 120 +
    // kTextButtonNarrower: the dial grows to that and the button stays at 120.
    widest = std::max(widest, widget->GetWidth() + (text_button ? kTextButtonNarrower : 0));
  }
  for (int32_t i = 0; i < controls_.GetCount(); ++i) {
    CWidget* widget = controls_[i]->GetWidget();
    const int32_t width = widest - (IsTextButton(widget) ? kTextButtonNarrower : 0);
    if (widget->GetWidth() >= width) continue;
    widget->SetWidth(width, 0);
    // Setting the width changes only the outer widget; Refit lets the control adjust what is
    // inside it.
    controls_[i]->Refit(0);
  }
  for (int32_t i = 0; i < records.GetCount(); ++i) delete records[i];
  records.Free();
  SizePane();
  return DrawBackground();
}

CWidget* CLM2ToolControls::CreateControl(const CToolProperty& record) {
  int32_t tool_id = 0;
  QueryCore(MsgGetToolId, this, PointerToMessageData(&tool_id));
  const CKindRow* row = KindRow(record.kind_);
  if (!row) return nullptr;
  CWidget* widget = row->image_widget ? CImWidget::NewFromResId(row->template_id, nullptr, nullptr)
                                      : CWidget::NewFromResId(row->template_id, nullptr, nullptr);
  if (!widget) return nullptr;
  CWidgetLayout* layout = widget->GetLayout();
  layout->xpos = row->right_margin;
  layout->xpsd = 1;
  layout->xgrd = 1;
  layout->xcnt = 0;
  widget->SetUserData(0, record.kind_);
  if (row->kind == CToolProperty::kButton) {
    widget->SetWidth(10, 0);
    widget->SetId(record.name_id_);
  }
  CLM2Control* control = row->make();
  // Both the pair and the record are passed by address. The toggle reads only the first number,
  // the id of its label text; the pair itself is gone when this method returns.
  const int32_t pair[2] = {record.name_id_, tool_id};
  const void* argument = row->kind == CToolProperty::kButton          ? nullptr
                         : row->kind == CToolProperty::kImageSelector ? static_cast<const void*>(&record)
                                                                      : static_cast<const void*>(pair);
  // The widget joins the pane first: a control lays itself out against its parent.
  if (widget_->AddChild(widget, 0) != kResultSuccess) {
    // The widget did not join the pane, so it is deleted directly. From here on it is a child and
    // has to leave through DeleteChild.
    delete control;
    delete widget;
    return nullptr;
  }
  // A control is appended only once it is attached, so the list holds no half-made ones. On
  // failure the control goes before its widget, the same order as in ClearControls.
  if (control->Attach(widget, this, record.name_id_, argument) != kResultSuccess || controls_.Append(control) != kResultSuccess) {
    delete control;
    widget_->DeleteChild(widget, 0);
    return nullptr;
  }
  if (row->kind != CToolProperty::kButton) {
    // Starts the control at the tool's current value. If the core does not answer, the control
    // keeps the state its own Build gave it.
    CToolSettingRecord setting{record.name_id_, 0.0f};
    if (QueryCore(MsgToolSetting, this, PointerToMessageData(&setting)) == kResultSuccess)
      control->HandleMessage(MsgSetControlValue, this, PointerToMessageData(&setting.value), 1);
  }
  widget->Layout(0);
  return widget;
}

gResult CLM2ToolControls::SizePane() {
  int32_t width = kMinimumWidth;
  int32_t height = kMinimumHeight;
  // The last control with a widget decides both sizes: controls are stacked downwards, so it
  // reaches lowest, and Rebuild has evened the widths. A text button has its kTextButtonNarrower
  // added back.
  for (int32_t i = controls_.GetCount() - 1; i >= 0; --i) {
    CWidget* last = controls_[i]->GetWidget();
    if (!last) continue;
    height = std::max(kMinimumHeight, last->GetFrame().bottom + kBottomRoom);
    width = std::max(kMinimumWidth, last->GetWidth() + kRightRoom + (IsTextButton(last) ? kTextButtonNarrower : 0));
    break;
  }
  widget_->SetSize(width, height, 0);
  // The open position depends on the width: a pane 152 wide opens at -140. The closed position is
  // passed through unchanged.
  const float open_x = -static_cast<float>(width - 12);
  SetPositions(GetClosedPosition(), {open_x, GetOpenPosition().y});
  if (is_open_) {
    // An open pane has to move at once when its width changes. The slide's target, its current
    // value, the layout and the widget all get the new x; one left at the old value could pull the
    // pane back.
    if (CTimeStep* step = SlideStepX(widget_)) {
      step->SetTarget(open_x);
      step->JumpTo(open_x);
    }
    widget_->GetLayout()->xpos = open_x;
    widget_->SetX(static_cast<int32_t>(std::lround(open_x)), 0);
  }
  // A pane that has grown into the tool picker's space is moved up, as far as 0 at most.
  if (widget_->GetFrame().bottom > (widget_->GetParent() ? widget_->GetParent()->GetHeight() : 0) - ToolPickerHeight())
    widget_->SetY(LowestTop(), 0);
  return kResultSuccess;
}

// The order of the pieces matters: the last one repeats the single column at w - tw over
// everything to its left, so the corners and the right side must be laid first. When the two
// corners fill the height, the strip between them is empty and is skipped.
gResult CLM2ToolControls::DrawBackground() {
  auto* pane = dynamic_cast<CImWidget*>(widget_);
  if (!pane || !top_piece_ || !bottom_piece_) return kResultResourceNotFound;
  const int32_t w = pane->GetWidth();
  const int32_t h = pane->GetHeight();
  const int32_t tw = top_piece_->GetWidth();
  const int32_t th = top_piece_->GetHeight();
  const int32_t bw = bottom_piece_->GetWidth();
  const int32_t bh = bottom_piece_->GetHeight();
  // The corners, the right side from the bottom piece's first row, then everything left of them
  // from the one column where they begin.
  return DrawSkinPieces(pane, {
      {top_piece_, {0, 0, tw, th}, {w - tw, 0, w, th}, false},
      {bottom_piece_, {0, 0, bw, bh}, {w - bw, h - bh, w, h}, false},
      {bottom_piece_, {0, 0, bw, 1}, {w - bw, th, w, h - bh}, true},
      {nullptr, {w - tw, 0, w - tw + 1, h}, {0, 0, w - tw, h}, true},
  });
}

// Controls that share the id all get the value. It is sent as a set, which updates a control
// without reporting a change back, as in the toggle's OnMessage.
gResult CLM2ToolControls::SetControlValue(const CToolSettingRecord& setting) {
  float value = setting.value;
  for (int32_t i = 0; i < controls_.GetCount(); ++i) {
    if (controls_[i]->GetControlId() == setting.string_id)
      controls_[i]->HandleMessage(MsgSetControlValue, this, PointerToMessageData(&value), 1);
  }
  return kResultSuccess;
}

gResult CLM2ToolControls::OnControlMessage(uint32_t id, CLM2Control* control, int64_t data) {
  if (id == MsgControlClick) {
    // The reset may come back to this pane as MsgResetTool and ask for a rebuild, which
    // delivering_ postpones until this method has returned.
    if (control->GetControlId() == kResetSettingId) SendToCore(MsgResetTool, this, 0);
    SendToCore(MsgToolSettingsChanged, nullptr, 0);
    return kResultSuccess;
  }
  if (id == MsgControlChanged && data) {
    const float value = *MessageDataToPointer<float>(data);
    // A value that is no number changes nothing.
    if (!std::isfinite(value)) return kResultSuccess;
    CToolSettingRecord setting{control->GetControlId(), value};
    const gResult sent = SendToCore(MsgToolSetting, this, PointerToMessageData(&setting));
    if (sent != kResultSuccess) return sent;
    return SendToCore(MsgToolSettingsChanged, nullptr, 0);
  }
  return kResultSuccess;
}

gResult CLM2ToolControls::OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t) {
  switch (id) {
    case MsgSelectTool:
    case MsgResetTool:
      return Rebuild();
    case MsgToolSetting:
      // Values this pane sent itself are ignored, since the control they came from already shows
      // them.
      if (sender != this && data) SetControlValue(*MessageDataToPointer<CToolSettingRecord>(data));
      return kResultSuccess;
    case MsgControlClick:
    case MsgControlChanged: {
      auto* control = dynamic_cast<CLM2Control*>(sender);
      // Only controls attached with this pane as owner count; a click from elsewhere must not
      // change the tool.
      if (!control || control->GetOwner() != this) return kResultSuccess;
      // A count and not a flag, because handling one message can bring in another; only the
      // outermost one runs the postponed rebuild.
      ++delivering_;
      const gResult result = OnControlMessage(id, control, data);
      --delivering_;
      if (delivering_ == 0 && rebuild_pending_) Rebuild();
      return result;
    }
    default:
      return kResultSuccess;
  }
}

gResult CLM2ToolControls::OnBackdropResized(int32_t, int32_t old_height, int32_t refresh) {
  CWidget* parent = widget_ ? widget_->GetParent() : nullptr;
  if (!parent || old_height <= 0) return kResultSuccess;
  const CRect frame = widget_->GetFrame();
  // The pane's centre keeps its relative height. With a frame from 100 to 300 and a backdrop going
  // from 800 to 600, the centre moves from 200 to 150 and the top becomes 150 - 100 = 50, before
  // it is limited to the allowed range.
  const float centre = static_cast<float>(frame.top + frame.bottom) / 2.0f;
  const int32_t top = static_cast<int32_t>(std::lround(centre / static_cast<float>(old_height) *
                                                       static_cast<float>(parent->GetHeight()))) -
                      widget_->GetHeight() / 2;
  return widget_->SetY(std::clamp(top, 0, LowestTop()), refresh);
}

gResult CLM2ToolControls::OnTabPress(void* user, CWidget* widget, intptr_t* taken, CPoint*) {
  *taken = reinterpret_cast<intptr_t>(widget);
  return static_cast<CLM2ToolControls*>(user)->DragTab(widget);
}

// Follows the mouse in its own loop until the button is released, with TickOnce keeping the
// application running. The tab is modal for that time, so each way out of the loop must reach
// PopModal.
gResult CLM2ToolControls::DragTab(CWidget* tab) {
  CAppBase* app = CAppBase::GetApp();
  CBackdrop* backdrop = Backdrop();
  if (!app || !backdrop) return kResultSuccess;
  Nudge();
  backdrop->PushModal(tab);
  int32_t y0 = app->GetMousePosition().y;
  bool dragging = false;
  while (app->IsPrimaryButtonHeld()) {
    app->TickOnce();
    const int32_t y = app->GetMousePosition().y;
    if (!dragging) {
      if (y >= y0 - kDragSlop && y <= y0 + kDragSlop) continue;
      // Leaving the slop only starts the drag. Taking y0 from here keeps the pane from jumping by
      // the distance already covered.
      dragging = true;
      y0 = y;
      continue;
    }
    if (y == y0) continue;
    // Moves by the step since the last position: with the top at 40, a mouse going from 120 to 115
    // gives 35. Each direction is checked only against the limit it is heading for.
    const int32_t top = widget_->GetFrame().top + (y - y0);
    widget_->SetY(y < y0 ? std::max(0, top) : std::min(top, LowestTop()), 1);
    y0 = y;
  }
  backdrop->PopModal();
  CPoint release = app->GetMousePosition();
  CRect frame = tab->GetFrame();
  // The tab's frame is in its parent's coordinates, so the release point is converted before the
  // comparison.
  if (CWidget* parent = tab->GetParent()) parent->ScreenToLocal(release);
  const bool inside = release.x >= frame.left - kTabSlop && release.x <= frame.right + kTabSlop &&
                      release.y >= frame.top - kTabSlop && release.y <= frame.bottom + kTabSlop;
  // Only vertical movement makes a drag, so a press that slides off sideways is no drag either;
  // the inside test keeps it from toggling the pane.
  if (!dragging && inside) return SetOpen(is_open_ ? 0 : 1, 1);
  return Snap();
}
