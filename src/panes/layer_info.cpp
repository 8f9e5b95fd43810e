/*
 * Shows the name, opacity and blend mode of one layer or group in a popup, with rows of commands
 * under them. Build lays out fields and rows and gives them controls; PrepareShow then stores the
 * layer's index and fills the fields from the core. Clicks, presses, menu choices and typed
 * numbers arrive in OnMessage, which leads them to a prompt, a menu, a drag or RunCommand, and
 * changes go to the core as messages. Opacity and blend changes reported back update the bars only
 * while that layer is on show. An edited name is told by comparing it with layer_name_.
 */
#include "panes/layer_info.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "foundation/resources/resource_lists.h"
#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "imaging/image_nav.h"
#include "imaging/skin.h"
#include "paint/layers/layer_base.h"
#include "paint/layers/layer_messages.h"
#include "paint/layers/layer_undo.h"
#include "panes/button.h"
#include "panes/layer_commands.h"
#include "panes/layer_stack.h"
#include "panes/popup_manager.h"
#include "panes/popup_menu.h"
#include "panes/skinned_widget.h"
#include "panes/string_prompt_setup.h"
#include "panes/text_edit.h"
#include "platform/app_base.h"
#include "platform/key_codes.h"
#include "widgets/backdrop.h"
#include "widgets/colour_widget.h"
#include "widgets/effects/widget_effect_gradient.h"
#include "widgets/image_widget.h"
#include "widgets/text_edit_widget.h"
#include "widgets/text_widget.h"

namespace {

constexpr int32_t kKeyReturn = 13;
constexpr int32_t kSeparatorRow = 6030;
constexpr int32_t kCommandRow = 6010;
constexpr int32_t kCommandLabel = 6011;
constexpr uint32_t kSeparatorText = 3000000077u;
constexpr uint32_t kDefaultNameText = 3000000390u;
constexpr uint32_t kUnitText = 3000000021u;
constexpr uint32_t kPanelSkin = 4151;
constexpr int32_t kLabelRoom = 30;
constexpr int32_t kSectionGap = 10;
constexpr int32_t kBottomRoom = 10;
constexpr int32_t kEnabledOpacity = 180;
constexpr int32_t kDisabledOpacity = 80;
constexpr int32_t kBlendOffOpacity = 90;
constexpr float kRowHoverAlpha = 90.0f;
constexpr float kNamePointSize = 12.0f;
constexpr float kNameWidthFactor = 1.15f;
// The languages whose mode names take the smaller size, and the rows the pane leaves out.
constexpr uint32_t kSmallModeLanguages[] = {3000000039u, 3000000040u};
const int32_t kSkippedRows[] = {LayerRowValue(198), kLayerCommandNew};
// Commands sent in the layer stack's name, so that its rows follow as if it had sent them.
const int32_t kStackSent[] = {kLayerCommandDelete, kLayerCommandDuplicate, kLayerCommandMergeDown, kLayerCommandClear,
                              kLayerCommandDeleteGroup, kLayerCommandDuplicateGroup, kLayerCommandMergeGroup};

// The blend menus whose rows set the layer's blend mode.
const int32_t kBlendLists[] = {CLM2LayerStack::kBlendMenuList, CLM2LayerStack::kBlendModesList, 54053, 54054};

// T is deduced from both arguments, so the value must have exactly the list's element type.
template <class T, size_t N>
bool Holds(const T (&list)[N], T value) {
  return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

gCString AppText(uint32_t id) {
  gCString text;
  if (CAppBase* app = CAppBase::GetApp()) app->GetString(text, id, 0);
  return text;
}

// A search that answers with the parent itself counts as not found, so that a missing child never
// makes the code work on its own container.
CWidget* Child(CWidget* parent, int32_t id) {
  CWidget* child = parent ? parent->FindChildById(id) : nullptr;
  return child == parent ? nullptr : child;
}

CRect FrameInBackdrop(CWidget* widget) {
  CRect frame = widget->GetFrame();
  if (CWidget* parent = widget->GetParent()) parent->LocalToRootRect(frame);
  return frame;
}

// The row text up to a sub-menu mark or a shortcut, unless the text starts with it.
gCString RowCaption(gCString text) {
  for (char16_t mark : {u'>', u'~'}) {
    // Starting at 1 keeps a mark in first place: Mode>Size becomes Mode, while a lone > stays.
    for (int32_t i = 1; i < text.GetLength(); ++i) {
      if (text.GetChar(i) != mark) continue;
      text = text.Left(i);
      break;
    }
  }
  return text;
}

}  // namespace

CLM3LayerInfo::CLM3LayerInfo(int32_t mode) : CLM2Pane(kResourceId, -1, kKindImage, 1), mode_(mode) {}

CLM3LayerInfo::~CLM3LayerInfo() {
  // The pane owns its controls through this list; name_edit_ points into it and is not deleted
  // apart.
  for (int32_t i = 0; i < controls_.GetCount(); ++i) delete controls_[i];
  controls_.Free();
  if (widget_) {
    // Both callbacks carry this object as their user pointer, so they are taken off before it is
    // gone.
    widget_->SetKeyDownCallback(nullptr, nullptr);
    widget_->SetMessageCallback(nullptr, nullptr);
  }
}

CTxEdWidget* CLM3LayerInfo::GetNameField() const { return name_edit_ ? name_edit_->GetEditWidget() : nullptr; }

// Never null: without a layer stack the pane itself stands in as sender.
gCCmdTarget* CLM3LayerInfo::LayerStack() const {
  CGSBBackdrop* root = CGSBBackdrop::GetMain();
  gCCmdTarget* stack = root ? root->GetPane(CStartPane::kLayerStack) : nullptr;
  return stack ? stack : const_cast<CLM3LayerInfo*>(this);
}

gCString CLM3LayerInfo::DefaultName() const { return AppText(kDefaultNameText); }

// ---- Build.

gResult CLM3LayerInfo::BuildBar(int32_t section, int32_t bar_id, int32_t* width, int32_t* y) {
  // A section the resource lacks is passed over, with width and y untouched. Otherwise width grows
  // to the widest row so far and y moves to the section's bottom.
  CWidget* holder = Child(widget_, section);
  if (!holder) return kResultSuccess;
  auto* bar = dynamic_cast<CImWidget*>(Child(holder, bar_id));
  CImage* skin = FindOrLoadImageRes(kBarSkinId, nullptr, nullptr);
  if (bar && skin) {
    SkinWidget(bar, skin, CSkinStretch::kAcross);
    CWidget* button = bar->GetChild(0);
    auto* control = button ? new CLM2Button() : nullptr;
    if (!control) return kResultCreateObject;
    // The list owns the control once Append succeeds; on either failure it still belongs to this
    // function.
    if (control->Attach(button, this, button->GetId(), nullptr) != kResultSuccess || controls_.Append(control) != kResultSuccess) {
      delete control;
      return kResultCreateObject;
    }
    if (auto* shade = dynamic_cast<CWidgetEffectGradient*>(bar->GetFrontEffect(0))) shade->SetBlend(1, 0);
  }
  CWidget* label = Child(holder, section == kOpacitySection ? static_cast<int32_t>(kOpacityLabel) : static_cast<int32_t>(kBlendLabel));
  *width = std::max(*width, (label ? label->GetWidth() : 0) + (bar ? bar->GetWidth() : 0) + kLabelRoom);
  *y = holder->GetFrame().bottom;
  return kResultSuccess;
}

gResult CLM3LayerInfo::AddSeparator(int32_t* y) {
  CCoWidget* separator = CCoWidget::NewFromResId(kSeparatorRow, nullptr, nullptr);
  if (!separator) return kResultCreateObject;
  // The width is a share of the parent's, because the pane's final width is set only after all
  // rows are measured.
  separator->GetLayout()->relative_width = 1;
  separator->GetLayout()->xsiz = 1.0f;
  if (widget_->AddChild(separator, 0) != kResultSuccess) {
    delete separator;
    return kResultCreateObject;
  }
  separator->SetPosition(0, *y, 0);
  *y = separator->GetFrame().bottom;
  return kResultSuccess;
}

// Adds one clickable row at y and moves y to its bottom. The command value doubles as the
// control's id, which is how PrepareShow matches rows with refused commands and OnControlClick
// knows what to run.
gResult CLM3LayerInfo::AddCommandRow(const gCString& text, int32_t value, int32_t* width, int32_t* y) {
  CCoWidget* row = CCoWidget::NewFromResId(kCommandRow, nullptr, nullptr);
  if (!row) return kResultCreateObject;
  row->GetLayout()->relative_width = 1;
  row->GetLayout()->xsiz = 1.0f;
  if (widget_->AddChild(row, 0) != kResultSuccess) {
    delete row;
    return kResultCreateObject;
  }
  row->SetUserData(0, value);
  auto* control = new CLM2Button();
  // The row already belongs to the pane's widget here, so a failure deletes only the control.
  if (control->Attach(row, this, value, nullptr) != kResultSuccess || controls_.Append(control) != kResultSuccess) {
    delete control;
    return kResultCreateObject;
  }
  control->SetHoverAlpha(kRowHoverAlpha);
  auto* label = dynamic_cast<CTxWidget*>(Child(row, kCommandLabel));
  if (!label) return kResultResourceNotFound;
  // Read before the layout is changed: the left margin is used again as the right one.
  const float margin = label->GetLayout()->xpos;
  label->SetTextString(RowCaption(text), 1, 0);
  // Measured from the row's right edge, the label's right side on it.
  CWidgetLayout* layout = label->GetLayout();
  layout->xpsd = 1;
  layout->xgrd = 1;
  layout->xpos = margin;
  label->Layout(0);
  *width = std::max(*width, label->GetWidth() + kLabelRoom);
  row->SetPosition(0, *y, 0);
  *y = row->GetFrame().bottom;
  return kResultSuccess;
}

// Lays the pane out from top to bottom, with y running from section to row and width growing to
// the widest. The pane is sized and skinned last, when both are final.
gResult CLM3LayerInfo::Build() {
  // BuildBar quietly passes over a bar when the skin is missing, so the skin is checked here
  // first.
  if (!FindOrLoadImageRes(kBarSkinId, nullptr, nullptr)) return kResultCreateObject;
  widget_->SetKeyDownCallback(PaneCloseKeyCallback, this);
  widget_->SetMessageCallback(OnWidgetMessage, this);
  int32_t width = kMinWidth;
  int32_t y = 0;
  if (CWidget* section = Child(widget_, kNameSection)) {
    CWidget* field_widget = Child(section, kNameField);
    auto* edit = field_widget ? new CLM2TextEdit() : nullptr;
    // The name section may be absent, but one without its field is an error.
    if (!edit) return kResultCreateObject;
    if (edit->Attach(field_widget, this, kNameField, nullptr) != kResultSuccess || controls_.Append(edit) != kResultSuccess) {
      delete edit;
      return kResultCreateObject;
    }
    name_edit_ = edit;
    // The field wears the bars' skin, so that the three values read as one column.
    if (auto* holder = dynamic_cast<CImWidget*>(field_widget))
      if (CImage* skin = FindOrLoadImageRes(kBarSkinId, nullptr, nullptr)) SkinWidget(holder, skin, CSkinStretch::kAcross);
    if (CTxEdWidget* field = GetNameField()) {
      // The edit field's own picture would cover the skin in black: it is made clear.
      field->DecompressImage();
      if (CImage* picture = field->GetImage()) {
        CImNav nav(picture);
        if (nav.IsLocked()) nav.Fill(0);
      }
      field->SetPointSize(kNamePointSize, 1, 0);
      field->SetKeyDownCallback(NameKeyCallback, this);
      field->GetTextRenderer()->advance_factor = kNameWidthFactor;
    }
    CWidget* label = Child(section, kNameLabel);
    width = std::max(width, (label ? label->GetWidth() : 0) + field_widget->GetWidth() + kLabelRoom);
    y = section->GetFrame().bottom;
  }
  gResult result = BuildBar(kOpacitySection, kOpacityBar, &width, &y);
  if (result == kResultSuccess) result = BuildBar(kBlendSection, kBlendBar, &width, &y);
  if (result != kResultSuccess) return result;
  const auto* app = dynamic_cast<const CGSBApp*>(CAppBase::GetApp());
  if (app && Holds(kSmallModeLanguages, app->GetLanguageId())) {
    if (auto* label = dynamic_cast<CTxWidget*>(Child(Child(widget_, kBlendBar), kBarValueId))) label->SetPointSize(12.0f, 1, 0);
  }
  y += kSectionGap;
  if ((result = AddSeparator(&y)) != kResultSuccess) return result;
  // Groups have their own list; layers share the one of the layer menu.
  CTextList* list = CTextList::NewFromId(mode_ == 1 ? kGroupList : kLayerMenuList, nullptr, nullptr);
  if (!list) return kResultResourceNotFound;
  const gCString separator = AppText(kSeparatorText);
  // The loop stops on the first failure instead of returning, so that the list is deleted below.
  for (int32_t i = 0; i < list->GetRowCount() && result == kResultSuccess; ++i) {
    const gCString text = list->GetRowText(i);
    const int32_t value = list->GetRowValue(i);
    if (text.GetLength() == 0 || text.GetChar(0) == u'%' || Holds(kSkippedRows, value)) continue;
    // A separator row is known only by its text, compared with the application's string for it.
    result = text == separator ? AddSeparator(&y) : AddCommandRow(text, value, &width, &y);
  }
  delete list;
  if (result != kResultSuccess) return result;
  widget_->SetSize(width, y + kBottomRoom, 0);
  auto* pane = dynamic_cast<CImWidget*>(widget_);
  CImage* skin = FindOrLoadImageRes(kPanelSkin, nullptr, nullptr);
  if (!pane || !skin) return kResultCreateObject;
  result = SkinWidget(pane, skin, CSkinStretch::kNine);
  if (result != kResultSuccess) return result;
  pane->CompressImage();
  return kResultSuccess;
}

// The point given is where the pane's right edge meets the middle of its opacity section: for a
// pane 200 wide with the section from 40 to 60, the point 500, 300 puts the corner at 300, 250.
// Without the section the pane's own middle is used.
gResult CLM3LayerInfo::PlaceAt(int32_t refresh, int32_t x, int32_t y) {
  if (!widget_) return kResultSuccess;
  CWidget* section = Child(widget_, kOpacitySection);
  const int32_t centre = section ? (section->GetFrame().top + section->GetFrame().bottom) / 2 : widget_->GetHeight() / 2;
  return widget_->SetPosition(x - widget_->GetWidth(), y - centre, refresh);
}

// ---- Show and hide.

void CLM3LayerInfo::EnableControl(CLM2Control* control, int32_t enable) {
  CWidget* widget = control->GetWidget();
  widget->SetActive(enable);
  // Only the children are dimmed, to 80 from 180; the row widget keeps its own opacity.
  for (int32_t i = 0; i < widget->GetChildCount(); ++i)
    widget->GetChild(i)->SetOpacity(enable ? kEnabledOpacity : kDisabledOpacity, 0);
}

gResult CLM3LayerInfo::PrepareShow(int32_t, int32_t, int64_t data) {
  ResetControls();
  // Set before anything below, since DisabledLayerCommands and the field queries ask about this
  // index.
  layer_index_ = static_cast<int32_t>(data);
  CArrayT<int32_t> disabled;
  DisabledLayerCommands(this, layer_index_, mode_, &disabled);
  for (int32_t i = 0; i < controls_.GetCount(); ++i) {
    CLM2Control* control = controls_[i];
    const int32_t id = control->GetControlId();
    if (id == kNameField || id == kOpacityButton) continue;
    if (id == kBlendButton) {
      if (mode_ != 1) continue;
      CLayerGroupRecord bottom;
      // If layer 0 is this group's end marker, nothing lies under the group, and its blend button
      // is switched off.
      bottom.word = 0;
      QueryCore(MsgGetLayerInfo, this, PointerToMessageData(&bottom));
      const bool off = bottom.kind == kLayerKindGroupEnd && bottom.head == layer_index_;
      control->GetWidget()->SetActive(off ? 0 : 1);
      control->GetWidget()->SetOpacity(off ? kBlendOffOpacity : kEnabledOpacity, 0);
      continue;
    }
    bool off = false;
    // Rows carry their command value as id, so the refused values compare directly with it.
    for (int32_t k = 0; k < disabled.GetCount(); ++k) off = off || disabled[k] == id;
    EnableControl(control, off ? 0 : 1);
  }
  gCString name;
  CLayerIndexRecord record;
  record.index = layer_index_;
  record.text = &name;
  if (QueryCore(MsgLayerName, this, PointerToMessageData(&record)) == kResultSuccess) {
    ShowName(name, 0);
    // Holds what the field shows, the default name included, so that an untouched field is not
    // sent as a change.
    layer_name_ = name.GetLength() > 0 ? name : DefaultName();
  }
  CLayerIndexRecord opacity;
  opacity.index = layer_index_;
  // The core holds a fraction and the pane shows percent: 0.45 becomes 45.
  if (QueryCore(MsgLayerOpacity, this, PointerToMessageData(&opacity)) == kResultSuccess)
    ShowOpacity(static_cast<int32_t>(std::lround(opacity.number * 100.0f)), 0);
  CLayerIndexRecord blend;
  blend.index = layer_index_;
  if (QueryCore(MsgLayerBlendModeName, this, PointerToMessageData(&blend)) == kResultSuccess) ShowBlendMode(blend.value, 0);
  return kResultSuccess;
}

gResult CLM3LayerInfo::OnShown() {
  if (CTxEdWidget* field = GetNameField()) {
    field->TakeFocus(1);
    field->SelectAll(1);
  }
  return kResultSuccess;
}

gResult CLM3LayerInfo::PrepareHide(int32_t, int32_t, int64_t) {
  CTxEdWidget* field = GetNameField();
  if (!field) return kResultSuccess;
  gCString text;
  field->GetTextString(text);
  // Sends the name only if it was edited; after Return, CommitName has already stored the text and
  // the two are equal.
  if (!(text == layer_name_)) CommitName(text);
  return kResultSuccess;
}

// ---- The fields.

gResult CLM3LayerInfo::ShowName(const gCString& name, int32_t refresh) {
  CTxEdWidget* field = GetNameField();
  if (!field) return kResultSuccess;
  return field->SetTextString(name.GetLength() > 0 ? name : DefaultName(), 1, refresh);
}

gResult CLM3LayerInfo::CommitName(const gCString& text) {
  // The default name is a display text: it goes out as an empty name, which ShowName turns back
  // into the default.
  gCString name = text == DefaultName() ? gCString() : text;
  // What is sent is what the field now shows: a later hide has nothing more to commit.
  layer_name_ = text;
  CLayerIndexRecord record;
  record.index = layer_index_;
  record.text = &name;
  return SendToCore(MsgLayerName, this, PointerToMessageData(&record));
}

gResult CLM3LayerInfo::ShowOpacity(int32_t percent, int32_t refresh) {
  CWidget* bar = Child(widget_, kOpacityBar);
  if (!bar) return kResultSuccess;
  if (auto* label = dynamic_cast<CTxWidget*>(Child(bar, kBarValueId))) {
    // Digits and a minus sign are plain ASCII, so each char can be widened to UTF-16 on its own.
    const std::string digits = std::to_string(percent);
    gCString text(std::u16string(digits.begin(), digits.end()).c_str());
    text.Append(AppText(kUnitText));
    label->SetTextString(text, 1, 0);
  }
  if (CWidgetEffectBase* shade = bar->GetFrontEffect(0)) {
    // The shade covers the bar beyond the opacity: the part before it is taken out.
    const int32_t x = static_cast<int32_t>(std::lround(bar->GetWidth() * percent / 100.0));
    // Drops the gap of the previous value first. A bar 200 wide at 25 percent then has 0 to 50
    // taken out; at 0 the shade covers it all.
    shade->ResetRegion(0);
    if (x > 0) shade->Invalidate(CRect(0, 0, std::min(x, bar->GetWidth()), bar->GetHeight()), 0);
  }
  bar->InvalidateArea(0);
  if (refresh) bar->Refresh();
  return kResultSuccess;
}

gResult CLM3LayerInfo::ShowBlendMode(int32_t string_id, int32_t refresh) {
  CWidget* bar = Child(widget_, kBlendBar);
  auto* label = dynamic_cast<CTxWidget*>(Child(bar, kBarValueId));
  // Also covers a missing bar, since Child answers null for a null parent.
  if (!label) return kResultSuccess;
  label->SetTextString(AppText(static_cast<uint32_t>(string_id)), 1, 0);
  if (refresh) bar->Refresh();
  return kResultSuccess;
}

// Follows the pointer over the opacity bar until the button is released. A press that stays within
// the slop changes nothing and returns kResultSuccess; a drag returns kResultHandled.
gResult CLM3LayerInfo::DragOpacity() {
  CWidget* bar = Child(widget_, kOpacityBar);
  CWidget* button = bar ? bar->GetChild(0) : nullptr;
  auto* backdrop = widget_ ? dynamic_cast<CBackdrop*>(widget_->GetRoot()) : nullptr;
  CAppBase* app = CAppBase::GetApp();
  if (!button || !backdrop || !app || backdrop->PushModal(button) != kResultSuccess) return kResultSuccess;
  const int32_t start = CLM2Button::PointerIn(button).x;
  bool dragging = false;
  // The picture follows every move; the first change makes the drag's undo step and the later
  // ones join it.
  bool changed = false;
  while (app->IsPrimaryButtonHeld()) {
    app->TickOnce();
    const int32_t x = CLM2Button::PointerIn(button).x;
    // The slop counts only until the drag has begun; after that, the pointer may come back to its
    // start.
    if (!dragging && std::abs(x - start) < kDragSlop) continue;
    dragging = true;
    // Pointer 50 on a button 200 wide gives 0.25. Beyond either end the value stays 0 or 1, and
    // the max keeps a zero width from dividing.
    const float fraction = std::clamp(static_cast<float>(x) / static_cast<float>(std::max(1, button->GetWidth())), 0.0f, 1.0f);
    ShowOpacity(static_cast<int32_t>(std::lround(fraction * 100.0f)), 1);
    CLayerIndexRecord opacity;
    opacity.index = layer_index_;
    QueryCore(MsgLayerOpacity, this, PointerToMessageData(&opacity));
    // A resting pointer gives the value the layer already has, and nothing is sent.
    if (opacity.number == fraction) continue;
    opacity.number = fraction;
    opacity.value = changed ? kLayerChangeContinues : 0;
    SendToCore(MsgLayerOpacity, this, PointerToMessageData(&opacity));
    // The first set the layer took holds the drag's step, whatever a later listener answered.
    if (!changed && QueryCore(MsgLayerOpacity, this, PointerToMessageData(&opacity)) == kResultSuccess) {
      // Compared exactly: only a layer that gives back the very fraction sent counts as changed,
      // and until then each send asks for a new step.
      changed = opacity.number == fraction;
    }
  }
  backdrop->PopModal();
  return dragging ? kResultHandled : kResultSuccess;
}

// Opens the text prompt over the middle of the bar's button, filled with the present percentage.
// The answer comes back later as MsgStringEntered in OnMessage.
gResult CLM3LayerInfo::OpenOpacityPrompt() {
  CGSBBackdrop* root = CGSBBackdrop::GetMain();
  CBackdropPane* prompt = root ? root->GetPane(CStartPane::kTextPrompt) : nullptr;
  CWidget* bar = Child(widget_, kOpacityBar);
  CWidget* button = bar ? bar->GetChild(0) : nullptr;
  if (!prompt || !button) return kResultSuccess;
  CLayerIndexRecord opacity;
  opacity.index = layer_index_;
  QueryCore(MsgLayerOpacity, this, PointerToMessageData(&opacity));
  const std::string digits = std::to_string(std::lround(opacity.number * 100.0f));
  gCString label = AppText(kOpacityLabel);
  if (label.GetLength() > 0) label = label.Left(label.GetLength() - 1);
  label.AppendChar(u' ');
  label.Append(AppText(kUnitText));
  const CRect frame = FrameInBackdrop(button);
  CStringPromptSetup setup(0, (frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2,
                           gCString(std::u16string(digits.begin(), digits.end()).c_str()), 1, label);
  return prompt->ShowPopup(1, 1, PointerToMessageData(&setup), this);
}

gResult CLM3LayerInfo::OpenBlendMenu(CWidget* bar) {
  CGSBBackdrop* root = CGSBBackdrop::GetMain();
  auto* manager = root ? dynamic_cast<CLM2PopupManager*>(root->GetPane(CStartPane::kPopupManager)) : nullptr;
  if (!manager) return kResultSuccess;
  CLayerIndexRecord blend;
  blend.index = layer_index_;
  CLayerIndexRecord relief;
  relief.index = layer_index_;
  QueryCore(MsgLayerBlendModeName, this, PointerToMessageData(&blend));
  QueryCore(MsgLayerHeightModeName, this, PointerToMessageData(&relief));
  // The layer's blend mode and its relief mode are both ticked. The choice made comes back through
  // OnMenuItem.
  int32_t ticked[2] = {blend.value, relief.value};
  const CIdList none{};
  const CIdList checked{ticked, 2};
  const CRect frame = FrameInBackdrop(bar);
  return manager->OpenMenu(CLM2LayerStack::kBlendMenuList, layer_index_, CLM2PopupManager::kTopRight, &none, &checked, frame.left,
                           frame.top, this);
}

// ---- Commands.

gResult CLM3LayerInfo::RunCommand(int32_t value) {
  const int32_t i = layer_index_;
  gCCmdTarget* sender = Holds(kStackSent, value) ? LayerStack() : this;
  // Group commands are handled here, because RunLayerCommand does not know them; the others either
  // need their own way of closing or fall through to the end.
  switch (value) {
    case kLayerCommandMergeDown:
      // Layer 0 has nothing beneath it: the pane stays open and nothing is sent.
      if (i <= 0) return kResultSuccess;
      break;
    case kLayerCommandPaper:
      HidePopup(0, 0, 0);
      RunLayerCommand(LayerStack(), value, i);
      return kResultSuccess;
    case kLayerCommandNewBelow:
      // A failed add leaves the pane open, RunLayerCommand having reported it.
      if (RunLayerCommand(this, value, i) != kResultSuccess) return kResultSuccess;
      return HidePopup(0, 1, 0);
    case kLayerCommandHideGroup:
    case kLayerCommandShowGroup: {
      CLayerIndexRecord visible;
      visible.index = i;
      visible.number = value == kLayerCommandShowGroup ? 1.0f : 0.0f;
      SendToCore(MsgLayerVisible, this, PointerToMessageData(&visible));
      return HidePopup(0, 1, 0);
    }
    case kLayerCommandDeleteGroup:
      SendToCore(MsgDeleteLayer, sender, i);
      return HidePopup(0, 1, 0);
    case kLayerCommandDuplicateGroup: {
      int32_t end = -1;
      // Looks for the end marker downwards from the head, as the group drag does; matching the
      // head skips nested groups' markers.
      for (int32_t j = i - 1; j >= 0 && end < 0; --j) {
        CLayerGroupRecord info;
        info.word = j;
        const gResult asked = QueryCore(MsgGetLayerInfo, this, PointerToMessageData(&info));
        if (asked != kResultSuccess) return asked;
        if (info.kind == kLayerKindGroupEnd && info.head == i) end = j;
      }
      // The copy goes right above the original: head 5 with its end at 3 is three layers, so the
      // copied head lands at 5 + 2 + 1 = 8. Without an end marker the pair is the head twice.
      CLayerPairRecord pair{i, end >= 0 ? i + (i - end) + 1 : i};
      {
        auto* backdrop = widget_ ? dynamic_cast<CBackdrop*>(widget_->GetRoot()) : nullptr;
        CRefreshLock hold(backdrop);
        SendToCore(MsgDuplicateLayer, sender, PointerToMessageData(&pair));
      }
      return HidePopup(0, 1, 0);
    }
    case kLayerCommandMergeGroup:
      SendToCore(MsgMergeGroup, sender, i);
      return HidePopup(0, 1, 0);
    case kLayerCommandTransformGroup:
      HidePopup(0, 0, 0);
      if (CGSBBackdrop* root = CGSBBackdrop::GetMain()) root->ShowViewTransformPanel(i);
      return kResultSuccess;
    default:
      break;
  }
  // Values neither handled above nor run by RunLayerCommand just close the pane.
  if (IsLayerCommand(value)) RunLayerCommand(sender, value, i);
  return HidePopup(0, 1, 0);
}

gResult CLM3LayerInfo::OnControlClick(CLM2Control* control) {
  if (!control) return kResultSuccess;
  const int32_t id = control->GetControlId();
  if (id == kOpacityButton) return OpenOpacityPrompt();
  if (id == kBlendButton) return OpenBlendMenu(control->GetWidget()->GetParent());
  if (id == kNameField) return kResultSuccess;
  // What remains are the command rows, whose ids are their values.
  return RunCommand(id);
}

gResult CLM3LayerInfo::OnMenuItem(CLM2PopupMenu* menu, int32_t value) {
  if (!menu) return kResultSuccess;
  CLayerIndexRecord mode;
  mode.index = layer_index_;
  mode.value = value;
  const int32_t list = menu->GetListId();
  // The list the item came from decides which mode it sets, as the value alone does not tell.
  if (Holds(kBlendLists, list))
    return SendToCore(MsgLayerBlendModeName, this, PointerToMessageData(&mode));
  if (list == CLM2LayerStack::kReliefList) {
    SendToCore(MsgLayerHeightModeName, this, PointerToMessageData(&mode));
    if (CGSBBackdrop* root = CGSBBackdrop::GetMain()) root->Refresh();
  }
  return kResultSuccess;
}

gResult CLM3LayerInfo::OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
  // Converted before the id is known, so it may be read only in cases whose data really is such a
  // record.
  const auto* record = MessageDataToPointer<CLayerIndexRecord>(data);
  switch (id) {
    case MsgLayerOpacity:
      // Only a set, not a query, for the layer on show redraws the bar.
      if (set && record && IsShown() && record->index == layer_index_)
        ShowOpacity(static_cast<int32_t>(std::lround(record->number * 100.0f)), 1);
      return kResultSuccess;
    case MsgLayerBlendModeName:
      if (set && record && IsShown() && record->index == layer_index_) ShowBlendMode(record->value, 1);
      return kResultSuccess;
    case MsgControlPress: {
      auto* control = dynamic_cast<CLM2Control*>(sender);
      return control && control->GetOwner() == this && control->GetControlId() == kOpacityButton ? DragOpacity()
                                                                                                  : kResultSuccess;
    }
    case MsgControlClick: {
      auto* control = dynamic_cast<CLM2Control*>(sender);
      return control && control->GetOwner() == this ? OnControlClick(control) : kResultSuccess;
    }
    case MsgMenuItem:
      return sender ? OnMenuItem(dynamic_cast<CLM2PopupMenu*>(sender), static_cast<int32_t>(data)) : kResultSuccess;
    case MsgStringEntered: {
      const auto* text = MessageDataToPointer<gCString>(data);
      if (!text) return kResultSuccess;
      // The text is cut to single bytes for strtod, which reads the leading number and stops: 45%
      // gives 45.
      const std::u16string wide(text->GetText(), static_cast<size_t>(text->GetLength()));
      const std::string narrow(wide.begin(), wide.end());
      // A text that is no number sets 0.
      const double typed = std::strtod(narrow.c_str(), nullptr);
      CLayerIndexRecord opacity;
      opacity.index = layer_index_;
      // 45 becomes 0.45; 250 is held at 1 and -5 at 0.
      opacity.number = static_cast<float>(std::clamp(typed, 0.0, 100.0) / 100.0);
      return SendToCore(MsgLayerOpacity, this, PointerToMessageData(&opacity));
    }
    default:
      return kResultSuccess;
  }
}

// ---- Keys and the pane widget's messages.

gResult CLM3LayerInfo::NameKeyCallback(void* user, CWidget* widget, intptr_t* taken, int32_t key) {
  auto* pane = static_cast<CLM3LayerInfo*>(user);
  if (key == kKeyReturn) {
    *taken = reinterpret_cast<intptr_t>(widget);
    gCString text;
    static_cast<CTxEdWidget*>(widget)->GetTextString(text);
    // Committed before the hide, so that PrepareHide finds the text already stored.
    pane->CommitName(text);
    return pane->HidePopup(1, 1, 0);
  }
  if (key == kKeyCodeEscape) {
    *taken = reinterpret_cast<intptr_t>(widget);
    return pane->HidePopup(1, 1, 0);
  }
  // This callback stands in front of the field's own key handling, so other keys have to be passed
  // on or nothing could be typed.
  return static_cast<CTxEdWidget*>(widget)->OnKeyDown(taken, key);
}

gResult CLM3LayerInfo::OnWidgetMessage(void* user, CWidget* widget, uint32_t id, gCCmdTarget*, int64_t) {
  auto* pane = static_cast<CLM3LayerInfo*>(user);
  if (id == MsgFocusLost) {
    // Leaving the field counts as finishing the name, but only while the pane is on show.
    if (CTxEdWidget* field = pane->GetNameField(); field && pane->IsShown()) {
      gCString text;
      field->GetTextString(text);
      if (!(text == pane->layer_name_)) pane->CommitName(text);
    }
    return kResultSuccess;
  }
  // A click outside with any of the three buttons closes the pane.
  if ((id == MsgModalClickOutside || id == MsgModalMClickOutside || id == MsgModalRClickOutside) && widget)
    return pane->HidePopup(0, 1, 0);
  return kResultSuccess;
}
