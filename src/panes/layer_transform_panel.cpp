/*
 * Runs the modal strip of tools for moving, rotating, scaling and flipping a layer. Build lays the
 * row out from left to right and sizes the strip to fit. PrepareShow then remembers the current
 * tool, points the tools at the layer and starts the history. Clicks, menu items, keys and canvas
 * presses all end up changing the renderer's view record, and RecordTransform copies the result
 * into history_. history_index_ marks the entry on show, while entry 0 stays the state at opening.
 * PrepareHide commits or restores the record before it clears that history.
 */
#include "panes/layer_transform_panel.h"

#include <algorithm>
#include <cmath>

#include "app/backbone.h"
#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "foundation/error_report.h"
#include "foundation/modal_guards.h"
#include "foundation/resources/resource_lists.h"
#include "foundation/timer.h"
#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "imaging/skin.h"
#include "paint/canvas/canvas.h"
#include "paint/layers/layer_messages.h"
#include "panes/button.h"
#include "panes/popup_manager.h"
#include "panes/popup_menu.h"
#include "panes/toolbox.h"
#include "platform/app_base.h"
#include "tools/tool_base.h"
#include "widgets/backdrop.h"
#include "widgets/colour_widget.h"
#include "widgets/effects/widget_effect_gradient.h"
#include "widgets/image_widget.h"
#include "widgets/text_widget.h"

namespace {

// Ids from 3000000000 up do not fit in int32_t, so the sum is made unsigned and then wraps
// negative. Row(0x180) is 3000000384, which becomes -1294966912, the form in which OnMenuItem
// compares its int32_t value.
constexpr int32_t Row(int32_t n) { return static_cast<int32_t>(3000000000u + static_cast<uint32_t>(n)); }

// The three tool buttons in row order and their tools.
constexpr int32_t kToolButtons[3][2] = {{51726, 4910}, {51727, 4912}, {51728, 4911}};
// A tool's label has an id 6 below its button's, so button 51726 goes with label 51720.
constexpr int32_t kLabelOffset = 6;
constexpr int32_t kFirstX = 16;
constexpr int32_t kLastRoom = 8;
constexpr int32_t kBottomRoom = 5;
constexpr int32_t kMinimumTextButton = 60;
constexpr int32_t kTextButtonRoom = 10;
constexpr int32_t kTextBlend = 5;
constexpr float kTextHover = 128.0f;
constexpr int32_t kAboveBottom = 20;
// Build stores the fade under this slot and GlowStep reads it back, so both must use the same
// number.
constexpr int32_t kOptionsSlot = 5;
constexpr int32_t kMenuOffset = 5;
constexpr uint32_t kOptionsColour = 0xFFDEFF00u;

// Keys: a character (either case) and what it does; `control` keys act only with Control held,
// `plain` ones only without.
enum class CKeyAction { kNone, kZoomIn, kZoomOut, kMove, kRotate, kScaleOrBack, kBack, kForwardWithControl, kForward, kFlipH, kFlipV };
struct CKeyRow {
  int32_t key;
  CKeyAction action;
};
// 26 and 25 are the control characters for Control+Z and Control+Y. They already imply Control, so
// they map straight to back and forward, while plain 'z' and 'y' need the key state tested in
// KeyDown.
constexpr CKeyRow kKeys[] = {
    {'+', CKeyAction::kZoomIn},  {'-', CKeyAction::kZoomOut},       {'m', CKeyAction::kMove},
    {'r', CKeyAction::kRotate},  {'z', CKeyAction::kScaleOrBack},   {26, CKeyAction::kBack},
    {'y', CKeyAction::kForwardWithControl}, {25, CKeyAction::kForward}, {'h', CKeyAction::kFlipH},
    {'v', CKeyAction::kFlipV},
};

// Only the letters A to Z are folded: 'Z' is 90, and 90 - 65 + 97 gives 122, which is 'z'. Other
// codes are compared as they come, and an unknown key gives kNone.
CKeyAction ActionFor(int32_t key) {
  const int32_t lower = key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key;
  for (const CKeyRow& row : kKeys) {
    if (row.key == lower) return row.action;
  }
  return CKeyAction::kNone;
}

// A widget's frame is relative to its parent, so the parent does the conversion to root
// coordinates. Without a parent the frame is returned unchanged.
CRect FrameInBackdrop(CWidget* widget) {
  CRect frame = widget->GetFrame();
  if (CWidget* parent = widget->GetParent()) parent->LocalToRootRect(frame);
  return frame;
}

// Null when the slot is empty or holds another kind of step, so callers test the result.
CTimeStep* GlowStep(CWidget* widget) { return dynamic_cast<CTimeStep*>(widget->GetTimeStep(kOptionsSlot)); }

}  // namespace

CLM3LayerTransformPanel::CLM3LayerTransformPanel() : CLM2Pane(kResourceId, kTabId, kKindImage, 0) {}

CLM3LayerTransformPanel::~CLM3LayerTransformPanel() {
  // The list owns its buttons. options_button_ points at one of these same entries and must not be
  // deleted separately.
  for (int32_t i = 0; i < buttons_.GetCount(); ++i) delete buttons_[i];
  buttons_.Free();
  history_.Free();
}

// Searches by control id and gives null when no button was made for it, which can happen because
// Build skips widgets it cannot create or find.
CLM2Button* CLM3LayerTransformPanel::ButtonOf(int32_t id) const {
  for (int32_t i = 0; i < buttons_.GetCount(); ++i) {
    if (buttons_[i]->GetControlId() == id) return buttons_[i];
  }
  return nullptr;
}

CLM2Button* CLM3LayerTransformPanel::AddButton(CWidget* widget, float hover_alpha) {
  auto* button = new CLM2Button();
  if (hover_alpha >= 0.0f) button->SetHoverAlpha(hover_alpha);
  // The button is deleted if either attaching or appending fails, so a null return means that
  // nothing was left in buttons_.
  if (button->Attach(widget, this, widget->GetId(), nullptr) != kResultSuccess || buttons_.Append(button) != kResultSuccess) {
    delete button;
    return nullptr;
  }
  return button;
}

// The running x places every item, and its final value becomes the strip's width. The skin can
// only be drawn after that, because the image must match the finished size. Tool buttons,
// separators and text buttons that cannot be made are left out, but a missing panel image or skin
// fails the build.
gResult CLM3LayerTransformPanel::Build() {
  widget_->SetKeyDownCallback(OnKeyDown, this);
  widget_->SetMessageCallback(OnWidgetMessage, this);
  widget_->SetHeartbeatCallback(OnHeartbeat, this);
  tab_widget_->SetLButtonDownCallback(OnTabPress, this);
  const int32_t height = widget_->GetHeight();
  int32_t x = kFirstX;
  for (const auto& tool : kToolButtons) {
    CWidget* label = widget_->FindChildById(tool[0] - kLabelOffset);
    CWidget* button = widget_->FindChildById(tool[0]);
    // A missing pair is skipped before x moves, so the next tool closes the gap.
    if (!label || !button) continue;
    // Label and button share one spot, 5 above the bottom edge. In a strip 60 high, a label 20
    // high gets y = 60 - 5 - 20 = 35.
    const int32_t y = height - kBottomRoom - label->GetHeight();
    label->SetPosition(x, y, 0);
    button->SetPosition(x, y, 0);
    CLM3Toolbox::FitViewTool(label, button);
    AddButton(button, -1.0f);
    // The label's width sets the step: from x = 16, a label 70 wide puts the next tool at 16 + 70
    // + 5 = 91.
    x += label->GetWidth() + kBottomRoom;
  }
  // Captures x by reference, so a separator that was added pushes the following items right. One
  // that fails leaves x as it was.
  auto add_separator = [this, &x]() {
    CWidget* separator = CCoWidget::NewFromResId(kSeparatorId, nullptr, nullptr);
    if (!separator) return;
    if (widget_->AddChild(separator, 0) != kResultSuccess) {
      delete separator;
      return;
    }
    separator->SetX(x, 0);
    x += separator->GetWidth();
  };
  add_separator();
  AddTextButtons(&x);
  add_separator();
  if (CWidget* options = widget_->FindChildById(kOptionsId)) {
    // The hover alpha passed is the widget's present opacity. The highlight for this button is the
    // glow that OnHeartbeat fades in, not a text button's hover.
    options_button_ = AddButton(options, static_cast<float>(options->GetOpacity()));
    // Without a button the widget could not answer a click, so it is hidden. OnHeartbeat also
    // tests options_button_ for null.
    if (!options_button_) options->SetVisible(0, 0);
    options->SetX(x, 0);
    x = options->GetFrame().right;
  }
  x += kLastRoom;
  // This step holds the glow's current and target opacity between heartbeats. It is deleted here
  // only when the widget does not take it.
  auto* step = new CTimeStep(0.0f, 0.0f, 0.5f, 1.0f, 1);
  if (!widget_->SetTimeStep(kOptionsSlot, step)) delete step;
  widget_->SetWidth(x, 0);
  // Keeps 20 free under the strip: in a parent 800 high, a strip 60 high gets y = 800 - 20 - 60 =
  // 720.
  if (CWidget* parent = widget_->GetParent()) widget_->SetY(parent->GetHeight() - kAboveBottom - widget_->GetHeight(), 0);

  auto* panel = dynamic_cast<CImWidget*>(widget_);
  CImage* skin = FindOrLoadImageRes(kSkinId, nullptr, nullptr);
  if (!panel || !skin) return kResultResourceNotFound;
  CImage* image = panel->GetImage();
  // An existing image is reused only if it has exactly the strip's new size. Otherwise a fresh one
  // is made, and it is deleted here if it has no pixels or the panel refuses it.
  if (!image || image->GetWidth() != widget_->GetWidth() || image->GetHeight() != widget_->GetHeight()) {
    auto* drawn = new CImage(widget_->GetWidth(), widget_->GetHeight());
    if (!drawn->HasPixels() || panel->SetImage(drawn, 0, 0) != kResultSuccess) {
      delete drawn;
      return kResultCreateObject;
    }
    image = drawn;
  }
  const gResult skinned = StretchNineSlice(image, skin, 1);
  if (skinned != kResultSuccess) return skinned;
  panel->RefreshEffects(0);
  // The options highlight: a uniform wash over the row left of the button, faded in on hover.
  auto* glow = new CWidgetEffectGradient();
  glow->GetGradient().AddPoint(kOptionsColour, 0.0f);
  glow->GetGradient().AddPoint(kOptionsColour, 1.0f);
  glow->SetBlend(1, 0);
  glow->SetOpacity(0, 0);
  if (widget_->SetOverEffect(glow, 1, 0) != kResultSuccess) delete glow;
  return kResultSuccess;
}

// Makes one button per list row, starting at *x and leaving *x at the last one's right edge. Build
// ignores the result, so a missing list gives a strip without text buttons instead of a failed
// build.
gResult CLM3LayerTransformPanel::AddTextButtons(int32_t* x) {
  CTextList* list = CTextList::NewFromId(kTextButtonListId, nullptr, nullptr);
  if (!list) return kResultResourceNotFound;
  for (int32_t row = 0; row < list->GetRowCount(); ++row) {
    CCoWidget* button = CCoWidget::NewFromResId(kTextButtonId, nullptr, nullptr);
    if (!button) continue;
    if (widget_->AddChild(button, 0) != kResultSuccess) {
      delete button;
      continue;
    }
    // The id must be set before AddButton, which passes the widget's id to Attach. ButtonOf and
    // OnButtonClick later find the button by it.
    button->SetId(list->GetRowValue(row));
    button->SetBlendMode(kTextBlend, 1);
    auto* caption = dynamic_cast<CTxWidget*>(button->GetChild(0));
    int32_t width = kMinimumTextButton;
    if (caption) {
      gCString text;
      gCString rest;
      // Only the part of the row text before "~" becomes the caption; the rest is not used here.
      list->GetRowText(row).SplitFirst(text, rest, gCString(u"~"));
      caption->SetTextString(text, 1, 0);
      caption->Layout(0);
      // The caption is laid out first so that its width is current. A caption 45 wide gives 55,
      // raised to the minimum of 60, and one 80 wide gives 90.
      width = std::max(kMinimumTextButton, caption->GetWidth() + kTextButtonRoom);
    }
    button->SetWidth(width, 0);
    button->SetX(*x, 0);
    *x = button->GetFrame().right;
    AddButton(button, kTextHover);
  }
  // A pooled list is left in place; any other belongs to this method and is deleted.
  if (!list->IsPooled()) delete list;
  return kResultSuccess;
}

CLM3Renderer* CLM3LayerTransformPanel::Renderer() const {
  auto* core = dynamic_cast<CGSBBackbone*>(GetCoreTarget());
  return core ? core->GetRenderer() : nullptr;
}

CCanvas* CLM3LayerTransformPanel::Canvas() const {
  auto* core = dynamic_cast<CGSBBackbone*>(GetCoreTarget());
  return core ? core->GetCanvas() : nullptr;
}

void CLM3LayerTransformPanel::RedrawPicture() {
  if (CCanvas* canvas = Canvas()) canvas->ShowTransformRecord();
}

// A successful commit returns early. A failed one is reported and falls through to the same
// restore as a discard, so the renderer does not keep a transform that the cells never took.
void CLM3LayerTransformPanel::FinishTransform(bool keep) {
  CLM3Renderer* renderer = Renderer();
  CCanvas* canvas = Canvas();
  if (!renderer || !canvas) return;
  if (keep) {
    const gResult result = canvas->CommitTransform(layer_);
    if (result == kResultSuccess) return;
    // The record goes back to the opening's; the picture shows the cells as they are.
    ReportError(result, nullptr);
  }
  // Entry 0 is the record taken in PrepareShow. With an empty history a default record is used
  // instead.
  renderer->ViewRecord() = history_.GetCount() > 0 ? history_[0] : CViewRecord();
  RedrawPicture();
}

gResult CLM3LayerTransformPanel::RecordTransform(int32_t refresh) {
  CLM3Renderer* renderer = Renderer();
  if (!renderer) return kResultSuccess;
  // A new change after stepping back drops the entries ahead. With 4 entries and index 1, the
  // count is cut to 2, the new record makes it 3 and the index becomes 2.
  if (history_.GetCount() > 0 && history_index_ < history_.GetCount() - 1) history_.SetCount(history_index_ + 1);
  CViewRecord record;
  renderer->GetViewRecord(&record);
  history_.Append(record);
  history_index_ = history_.GetCount() - 1;
  return UpdateHistoryButtons(refresh);
}

gResult CLM3LayerTransformPanel::StepHistory(int32_t back) {
  CLM3Renderer* renderer = Renderer();
  if (!renderer || !Canvas()) return kResultSuccess;
  // Stepping back stops at entry 0 and stepping forward stops at the last entry. An empty history,
  // with index -1 and count 0, fails both tests and nothing moves.
  if (back ? history_index_ <= 0 : history_index_ + 1 >= history_.GetCount()) return kResultSuccess;
  history_index_ += back ? -1 : 1;
  UpdateHistoryButtons(0);
  // Copies the stored entry over the renderer's live record. Nothing is appended, so the entries
  // ahead stay available for stepping forward.
  renderer->ViewRecord() = history_[history_index_];
  RedrawPicture();
  return kResultSuccess;
}

gResult CLM3LayerTransformPanel::UpdateHistoryButtons(int32_t refresh) {
  // With 3 entries and index 0, only forward is usable; at index 2, only back is. An empty history
  // makes both unusable, since -1 is not less than 0 - 1.
  const struct {
    int32_t id;
    bool usable;
  } rows[] = {{kBackId, history_index_ > 0}, {kForwardId, history_index_ < history_.GetCount() - 1}};
  for (const auto& row : rows) {
    CLM2Button* button = ButtonOf(row.id);
    if (!button) continue;
    if (CWidget* caption = button->GetWidget()->GetChild(0)) caption->SetOpacity(row.usable ? kUsableOpacity : kUnusableOpacity, 0);
    if (row.usable) {
      button->StopAnimation();
    } else {
      button->Highlight(0, 1, 0);
    }
  }
  if (refresh) widget_->Refresh();
  return kResultSuccess;
}

gResult CLM3LayerTransformPanel::ToggleFlip(int32_t horizontal) {
  CLM3Renderer* renderer = Renderer();
  if (!renderer || !Canvas()) return kResultSuccess;
  // A reference into the live record, so the assignment below changes the renderer directly. It
  // must come before RecordTransform, which reads the record back for the history.
  int32_t& flip = horizontal ? renderer->ViewRecord().value1 : renderer->ViewRecord().value2;
  flip = flip == 0 ? 1 : 0;
  RecordTransform(0);
  RedrawPicture();
  return kResultSuccess;
}

// Sets both the target and the present value to zero. Clearing only the effect's opacity would let
// the next heartbeat bring the old glow back from the step.
gResult CLM3LayerTransformPanel::ResetHighlight() {
  if (CTimeStep* step = GlowStep(widget_)) {
    step->SetTarget(0.0f);
    step->JumpTo(0.0f);
  }
  if (CWidgetEffectBase* glow = widget_->GetOverEffect(1)) glow->SetOpacity(0, 0);
  for (int32_t i = 0; i < buttons_.GetCount(); ++i) buttons_[i]->ResetNormal();
  return kResultSuccess;
}

gResult CLM3LayerTransformPanel::SelectTool(int32_t tool) { return SendToCore(MsgSelectTool, this, tool); }

gResult CLM3LayerTransformPanel::PrepareShow(int32_t, int32_t, int64_t data) {
  ResetHighlight();
  // Zero is the value PrepareHide will select if the query fills nothing in. The query has to come
  // before SelectTool below, or the strip's own tool would be remembered.
  saved_tool_ = 0;
  QueryCore(MsgGetToolId, this, PointerToMessageData(&saved_tool_));
  layer_ = static_cast<int32_t>(data);
  // Every layer (-1) has no one layer to show.
  if (layer_ >= 0) {
    CLayerIndexRecord visible{layer_, 0, 0.0f, nullptr};
    // The layer is shown only when the query succeeds and reports zero. PrepareHide does not hide
    // it again.
    if (QueryCore(MsgLayerVisible, this, PointerToMessageData(&visible)) == kResultSuccess && visible.number == 0.0f) {
      CLayerIndexRecord show{layer_, 0, 1.0f, nullptr};
      SendToCore(MsgLayerVisible, this, PointerToMessageData(&show));
    }
  }
  SelectTool(4910);
  CToolSettingRecord target{kTargetSetting, static_cast<float>(layer_)};
  SendToCore(MsgToolSetting, this, PointerToMessageData(&target));
  // The history starts empty at index -1, so RecordTransform makes the opening record entry 0, the
  // one FinishTransform restores.
  history_.Free();
  history_index_ = -1;
  RecordTransform(0);
  int64_t hidden = 0;
  // A failure here returns before the strip becomes modal, which is one reason PrepareHide checks
  // the modal top before popping.
  const gResult result = SendToBackdrop(MsgPanesShown, this, PointerToMessageData(&hidden));
  if (result != kResultSuccess) return result;
  if (CBackdrop* backdrop = Backdrop()) backdrop->PushModalKeepHeartbeat(widget_);
  return kResultSuccess;
}

gResult CLM3LayerTransformPanel::PrepareHide(int32_t, int32_t, int64_t result) {
  // Must run before the history is freed, because a discard reads entry 0. Any nonzero result
  // keeps the transform.
  FinishTransform(result != 0);
  history_.Free();
  history_index_ = -1;
  // Pops only when this strip is on top, so another widget's modal state is not removed by
  // mistake.
  if (CBackdrop* backdrop = Backdrop(); backdrop && backdrop->GetModalTop() == widget_) backdrop->PopModal();
  // -1 already stands for every layer, so -2 is sent to mean no target.
  CToolSettingRecord none{kTargetSetting, -2.0f};
  SendToCore(MsgToolSetting, this, PointerToMessageData(&none));
  SelectTool(saved_tool_);
  int64_t shown = 1;
  return SendToBackdrop(MsgPanesShown, this, PointerToMessageData(&shown));
}

// Tool buttons are looked up in kToolButtons, so a new tool needs only a row there and its
// widgets. Ids that match nothing count as success.
gResult CLM3LayerTransformPanel::OnButtonClick(CLM2Control* control) {
  const int32_t id = control->GetControlId();
  for (const auto& tool : kToolButtons) {
    if (tool[0] == id) return SelectTool(tool[1]);
  }
  if (id == kOptionsId) {
    auto* root = dynamic_cast<CGSBBackdrop*>(Backdrop());
    auto* manager = root ? dynamic_cast<CLM2PopupManager*>(root->GetPane(CStartPane::kPopupManager)) : nullptr;
    if (!manager) return kResultSuccess;
    // The menu needs root coordinates. It opens 5 to the right of the button, level with its
    // bottom: a right edge at 340 gives x = 345.
    const CRect frame = FrameInBackdrop(control->GetWidget());
    manager->OpenMenu(kOptionsListId, kOptionsId, 2, nullptr, nullptr, frame.right + kMenuOffset, frame.bottom, this);
    return kResultSuccess;
  }
  if (id == kCloseId || id == kDoneId) {
    // The button's own id is the result. It is nonzero for both, which PrepareHide reads as
    // keeping the transform.
    HidePopup(1, 1, id);
    return kResultSuccess;
  }
  if (id == kBackId || id == kForwardId) StepHistory(id == kBackId ? 1 : 0);
  return kResultSuccess;
}

gResult CLM3LayerTransformPanel::OnMenuItem(CLM2PopupMenu*, int32_t value) {
  if (value == Row(0x180)) {
    SendToCore(MsgZoomIn, this, 0);
  } else if (value == Row(0x181)) {
    SendToCore(MsgZoomOut, this, 0);
  } else if (value == Row(0x182)) {
    float zoom = 1.0f;
    // The zoom is set back to 1 between two MsgViewChanging messages, 0 before and 1 after. Keep
    // the pair around any change of view made here.
    SendToCore(MsgViewChanging, this, 0);
    SendToCore(MsgCanvasZoom, this, PointerToMessageData(&zoom));
    SendToCore(MsgViewChanging, this, 1);
  } else if (value == Row(0x183) || value == Row(0x184)) {
    ToggleFlip(value == Row(0x183) ? 1 : 0);
  }
  return kResultSuccess;
}

gResult CLM3LayerTransformPanel::OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t) {
  switch (id) {
    case MsgSelectTool:
      return CLM3Toolbox::ShowTool(buttons_, static_cast<int32_t>(data), widget_);
    case MsgControlClick: {
      auto* control = dynamic_cast<CLM2Control*>(sender);
      // Clicks from controls owned by another pane are ignored, as is a sender that is not a
      // control.
      return control && control->GetOwner() == this ? OnButtonClick(control) : kResultSuccess;
    }
    case MsgMenuItem: {
      auto* menu = dynamic_cast<CLM2PopupMenu*>(sender);
      if (!menu) return kResultSuccess;
      return OnMenuItem(menu, static_cast<int32_t>(data)) == kResultSuccess ? kResultHandled : kResultSuccess;
    }
    default:
      return kResultSuccess;
  }
}

// Return closes with kDoneId, a nonzero result that keeps the transform, and Escape closes with 0,
// which discards it. Both are handled before the key table, and Control is read at the moment of
// the press.
gResult CLM3LayerTransformPanel::KeyDown(int32_t key) {
  if (key == 13) return HidePopup(1, 1, kDoneId);
  if (key == 27) return HidePopup(1, 1, 0);
  CAppBase* app = CAppBase::GetApp();
  const bool control = app && app->IsControlDown();
  switch (ActionFor(key)) {
    case CKeyAction::kZoomIn:
      return SendToCore(MsgZoomIn, this, 0);
    case CKeyAction::kZoomOut:
      return SendToCore(MsgZoomOut, this, 0);
    case CKeyAction::kMove:
      return SelectTool(4910);
    case CKeyAction::kRotate:
      return SelectTool(4911);
    case CKeyAction::kScaleOrBack:
      return control ? StepHistory(1) : SelectTool(4912);
    case CKeyAction::kBack:
      return StepHistory(1);
    case CKeyAction::kForwardWithControl:
      return control ? StepHistory(0) : kResultSuccess;
    case CKeyAction::kForward:
      return StepHistory(0);
    case CKeyAction::kFlipH:
      return ToggleFlip(1);
    case CKeyAction::kFlipV:
      return ToggleFlip(0);
    case CKeyAction::kNone:
      return kResultSuccess;
  }
  return kResultSuccess;
}

gResult CLM3LayerTransformPanel::OnKeyDown(void* user, CWidget* widget, intptr_t* taken, int32_t key) {
  *taken = reinterpret_cast<intptr_t>(widget);
  static_cast<CLM3LayerTransformPanel*>(user)->KeyDown(key);
  return kResultSuccess;
}

// The strip is modal, so presses on the canvas arrive here as clicks outside it. The pointer is
// read again and converted to the view's coordinates. A right press drags the view and records
// nothing; a left press is passed to the canvas, and the record it leaves is stored as a history
// entry.
gResult CLM3LayerTransformPanel::OnWidgetMessage(void* user, CWidget*, uint32_t id, gCCmdTarget*, int64_t data) {
  auto* panel = static_cast<CLM3LayerTransformPanel*>(user);
  if ((id != MsgModalClickOutside && id != MsgModalRClickOutside) || !data) return kResultSuccess;
  CCanvas* canvas = panel->Canvas();
  CWidget* view = canvas ? canvas->GetWidget() : nullptr;
  CAppBase* app = CAppBase::GetApp();
  if (!view || !app) return kResultSuccess;
  CPoint point = app->GetMousePosition();
  view->ScreenToLocal(point);
  intptr_t taken = 0;
  if (id == MsgModalRClickOutside) return CCanvas::DragView(canvas, view, &taken, &point);
  CCanvas::OnPointerDown(canvas, view, &taken, &point);
  return panel->RecordTransform(1);
}

// Fades the glow towards 128 while the pointer is over the options button and towards 0 otherwise.
// The target and opacity are set only when they differ, so a settled glow changes nothing on later
// beats.
gResult CLM3LayerTransformPanel::OnHeartbeat(void* user, CWidget* widget) {
  ModalHeartbeat(user, widget);
  auto* panel = static_cast<CLM3LayerTransformPanel*>(user);
  CTimeStep* step = GlowStep(widget);
  CWidgetEffectBase* glow = widget->GetOverEffect(1);
  CBackdrop* backdrop = panel->Backdrop();
  if (!step || !glow || !backdrop || !panel->options_button_) return kResultSuccess;
  const float target = backdrop->GetRolloverWidget() == panel->options_button_->GetWidget() ? kOptionsGlow : 0.0f;
  if (step->GetTarget() != target) step->SetTarget(target);
  const int32_t opacity = static_cast<int32_t>(std::lround(step->GetValueNow()));
  if (opacity != glow->GetOpacity()) glow->SetOpacity(opacity, 1);
  return kResultSuccess;
}

CPoint CLM3LayerTransformPanel::ClampedPosition(CPoint point) const {
  CWidget* parent = widget_->GetParent();
  if (!parent) return point;
  const int32_t tab = tab_widget_ ? tab_widget_->GetWidth() : 0;
  // The right limit counts the tab's width plus 3, not the strip's, so a long strip may run past
  // the edge. With a parent 1000 wide and a tab 20 wide, x goes up to 977. The inner max keeps the
  // upper bound from falling below 0, which std::clamp requires.
  return CPoint(std::clamp(point.x, 0, std::max(0, parent->GetWidth() - tab - 3)),
                std::clamp(point.y, 0, std::max(0, parent->GetHeight() - widget_->GetHeight())));
}

gResult CLM3LayerTransformPanel::OnBackdropResized(int32_t, int32_t, int32_t refresh) {
  const CPoint now = widget_->GetFrame().TopLeft();
  const CPoint kept = ClampedPosition(now);
  return kept == now ? kResultSuccess : widget_->SetPositionPoint(kept, refresh);
}

gResult CLM3LayerTransformPanel::OnTabPress(void* user, CWidget* widget, intptr_t* taken, CPoint*) {
  *taken = reinterpret_cast<intptr_t>(widget);
  return static_cast<CLM3LayerTransformPanel*>(user)->DragPanel(widget);
}

// Runs its own loop until the button is released, calling TickOnce so the application keeps
// working meanwhile. The early return comes before PushModal, so each push here is matched by the
// pop after the loop.
gResult CLM3LayerTransformPanel::DragPanel(CWidget* tab) {
  CAppBase* app = CAppBase::GetApp();
  CBackdrop* backdrop = Backdrop();
  if (!app || !backdrop) return kResultSuccess;
  CCursorGuard hidden;
  widget_->BringToFront(0);
  backdrop->PushModal(tab);
  CPoint last = app->GetMousePosition();
  while (app->IsPrimaryButtonHeld()) {
    app->TickOnce();
    const CPoint now = app->GetMousePosition();
    if (now == last) continue;
    const CPoint top_left = widget_->GetFrame().TopLeft();
    widget_->SetPositionPoint(ClampedPosition(CPoint(top_left.x + now.x - last.x, top_left.y + now.y - last.y)), 1);
    // Moves are measured from the previous pointer position, even when the strip was held at an
    // edge. With x held at 977 and the pointer beyond it, moving back by 10 takes the strip to 967
    // at once.
    last = now;
  }
  backdrop->PopModal();
  widget_->InvalidateArea(1);
  return kResultSuccess;
}
