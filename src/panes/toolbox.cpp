/*
 * Runs a pane with three view tool buttons, a stencil button and a tracing button. Build places
 * them from left to right with a running x, fits the pane to that row, centres it and draws the
 * background at the final size. Clicks arrive in OnMessage: view tools are asked of the core, the
 * other two go to the root backdrop or open the tracing menu, whose choice returns as MsgMenuItem.
 * Dragging and resizing move the pane sideways and must store the new x in both its open and
 * closed positions.
 */
#include "panes/toolbox.h"

#include <algorithm>
#include <cmath>

#include "foundation/resources/resource_lists_app.h"
#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "foundation/timer.h"
#include "imaging/image.h"
#include "imaging/image_copy.h"
#include "imaging/image_loaders.h"
#include "imaging/image_nav.h"
#include "imaging/tile.h"
#include "panes/button.h"
#include "panes/popup_manager.h"
#include "panes/popup_menu.h"
#include "panes/skinned_widget.h"
#include "platform/app_base.h"
#include "widgets/backdrop.h"
#include "widgets/image_widget.h"
#include "widgets/text_widget.h"
#include "widgets/text_widget.h"

namespace {

// The sum is made unsigned because it exceeds the int32_t range; the cast keeps the same 32 bits,
// so Row(0x8B), 3000000139, becomes -1294967157. Menu values are cast to int32_t likewise before
// they are compared.
constexpr int32_t Row(int32_t n) { return static_cast<int32_t>(3000000000u + static_cast<uint32_t>(n)); }

// View tool buttons and their tools, in layout order.
struct CViewButton {
  int32_t button_id;
  int32_t tool_id;
};
constexpr CViewButton kViewButtons[] = {{CLM3Toolbox::kMoveButtonId, 4910},
                                        {CLM3Toolbox::kZoomButtonId, 4912},
                                        {CLM3Toolbox::kRotateButtonId, 4911}};

constexpr int32_t kLeftMargin = 5;
constexpr int32_t kLabelGap = 5;
constexpr int32_t kLabelBottom = 8;
// Room beside a view tool label text once it is wider than the record.
constexpr int32_t kLabelRoom = 8;
constexpr int32_t kSeparatorGap = 4;
// A group label this wide or wider sets the group's width (plus room); narrower ones keep 60.
constexpr int32_t kWideLabel = 50;
constexpr int32_t kGroupRoom = 10;
constexpr int32_t kNarrowGroup = 60;
constexpr uint32_t kTracingPaneFailedText = 0xB2D05E43;

// The rows of the tracing menu that need a tracing image.
constexpr int32_t kNeedsImage[] = {Row(0x8C), Row(0x8D), Row(0x8E), Row(0xFF), Row(0x101)};

// Slot 0 holds the step that BuildGroup installs; the result is null if there is none or it is of
// another type.
CTimeStep* RiseStep(CWidget* widget) { return dynamic_cast<CTimeStep*>(widget->GetTimeStep(0)); }

// GetFrame is relative to the parent, so the parent converts the rectangle to root coordinates, in
// which the menu is placed.
CRect FrameInBackdrop(CWidget* widget) {
  CRect frame = widget->GetFrame();
  if (CWidget* parent = widget->GetParent()) parent->LocalToRootRect(frame);
  return frame;
}

}  // namespace

// The x of 0 is provisional: Build replaces it through SetPaneX once the pane's width is known.
// The y values, first closed and then open, stay as given here.
CLM3Toolbox::CLM3Toolbox() : CLM2Pane(kResourceId, kTabId, kKindImage, 0) {
  SetPositions({0.0f, -3.0f}, {0.0f, -48.0f});
}

CLM3Toolbox::~CLM3Toolbox() {
  for (int32_t i = 0; i < toolbox_controls_.GetCount(); ++i) delete toolbox_controls_[i];
  toolbox_controls_.Free();
}

// Gives -1 for the stencil and tracing buttons, by which ButtonClick tells them from the view
// tools.
int32_t CLM3Toolbox::ToolForButton(int32_t button_id) {
  for (const CViewButton& view : kViewButtons) {
    if (view.button_id == button_id) return view.tool_id;
  }
  return -1;
}

// A label of 72 gives 82, while one of 49 gives 60; at 50 both rules give 60, so the width does
// not jump there.
int32_t CLM3Toolbox::GroupWidth(int32_t label_width) {
  return label_width >= kWideLabel ? label_width + kGroupRoom : kNarrowGroup;
}

// Widens a label to its text, never below its present width, and centres the button on it. A label
// 40 wide whose text measures 52 becomes 60, and a button 30 wide then starts 15 to the right of
// the label's left edge. A label that is no text widget keeps its width, and its button is not
// moved.
int32_t CLM3Toolbox::FitViewTool(CWidget* label, CWidget* button) {
  auto* text = dynamic_cast<CTxWidget*>(label);
  const int32_t width = label->GetWidth();
  const int32_t height = label->GetHeight();
  if (!text) return width;
  gCString words;
  text->GetTextString(words);
  const int32_t auto_size = text->GetAutoSize();
  // Auto size has to be on before the text is set again, so that the widget takes the text's width
  // and can be measured.
  text->SetAutoSize(1);
  text->SetTextString(words, 1, 0);
  const int32_t fitted = std::max(width, text->GetWidth() + kLabelRoom);
  text->SetAutoSize(auto_size);
  text->SetTextString(words, 0, 0);
  // Measuring may have changed both dimensions, so the width is set and the saved height put back
  // after auto size is restored.
  label->SetWidth(fitted, 0);
  label->SetHeight(height, 0);
  if (button) button->SetX(label->GetFrame().left + (fitted - button->GetWidth()) / 2, 0);
  return fitted;
}

// Gives 0 when the pane or its widget is absent, so that side's limit falls back to the parent's
// edge.
int32_t CLM3Toolbox::CornerWidth(CStartPane which) const {
  const auto* root = widget_ ? dynamic_cast<const CGSBBackdrop*>(widget_->GetRoot()) : nullptr;
  CBackdropPane* pane = root ? root->GetPane(which) : nullptr;
  return pane && pane->GetWidget() ? pane->GetWidget()->GetWidth() : 0;
}

// Once appended, the button belongs to toolbox_controls_. If attaching or appending fails, it is
// deleted and the widget stays without a control, which does not stop Build.
gResult CLM3Toolbox::AddControl(CWidget* widget) {
  auto* button = new CLM2Button();
  if (button->Attach(widget, this, widget->GetId(), nullptr) != kResultSuccess ||
      toolbox_controls_.Append(button) != kResultSuccess) {
    delete button;
  }
  return kResultSuccess;
}

// Both positions get the same x, so opening and closing differ only in y. Call it whenever the
// widget's x is changed, or the stored positions keep the old place.
void CLM3Toolbox::SetPaneX(int32_t x) {
  SetPositions({static_cast<float>(x), GetClosedPosition().y}, {static_cast<float>(x), GetOpenPosition().y});
}

gResult CLM3Toolbox::Build() {
  // The callback keeps `this` as its user pointer, and OnTabPress casts it back.
  tab_widget_->SetLButtonDownCallback(OnTabPress, this);
  const int32_t height = widget_->GetHeight();
  int32_t x = kLeftMargin;
  for (int32_t k = 0; k < 3; ++k) {
    CWidget* label = widget_->FindChildById(kFirstLabelId + k);
    if (!label) return kResultResourceNotFound;
    const int32_t y = height - label->GetHeight() - kLabelBottom;
    label->SetPosition(x, y, 0);
    // Button ids are counted on from kMoveButtonId in step with the label ids, so both runs must
    // keep the same order.
    CWidget* button = widget_->FindChildById(kMoveButtonId + k);
    if (button) {
      button->SetPosition(x, y, 0);
      AddControl(button);
    }
    // The label has to be fitted before its width is added to x. With fitted widths of 60, the
    // labels start at 5, 70 and 135.
    FitViewTool(label, button);
    x += label->GetWidth() + kLabelGap;
  }
  if (CWidget* separator = widget_->FindChildById(kSeparatorId)) {
    separator->SetX(x, 0);
    x += separator->GetWidth();
  }
  x += kSeparatorGap;
  x = BuildGroup(kStencilGroupId, kStencilButtonId, x);
  x = BuildGroup(kTracingGroupId, kTracingButtonId, x);
  // The final width is needed by the centring below and by DrawBackground, which therefore comes
  // last.
  widget_->SetWidth(x + kLeftMargin, 0);
  if (CWidget* parent = widget_->GetParent()) {
    const CRect frame = parent->GetFrame();
    // Relative to the parent's left edge: a parent from 0 to 1000 and a pane 400 wide give 500 -
    // 200 = 300.
    const int32_t left = (frame.left + frame.right) / 2 - frame.left - widget_->GetWidth() / 2;
    widget_->SetX(left, 0);
    SetPaneX(left);
  }
  return DrawBackground();
}

// Places one group at x and returns the x after it. A missing group returns x unchanged, so the
// next one closes up.
int32_t CLM3Toolbox::BuildGroup(int32_t group_id, int32_t button_id, int32_t x) {
  CWidget* group = widget_->FindChildById(group_id);
  if (!group) return x;
  group->SetX(x, 0);
  if (auto* label = dynamic_cast<CTxWidget*>(group->FindChildById(kGroupLabelId))) {
    gCString text = GetAppString(static_cast<uint32_t>(group_id), 0);
    // A text starting with '%' hides the label, and the group then keeps the width it had.
    if (text.GetChar(0) == u'%') {
      label->SetVisible(0, 1);
    } else {
      label->SetTextString(text, 1, 0);
      label->Layout(0);
      const int32_t width = GroupWidth(label->GetWidth());
      if (width != group->GetWidth()) group->SetWidth(width, 0);
    }
  }
  if (CWidget* button = group->FindChildById(button_id)) {
    CWidgetLayout* layout = button->GetLayout();
    const int32_t rest = button->GetFrame().top;
    layout->ypsd = 0;
    layout->ygrd = 0;
    layout->ypos = static_cast<float>(rest);
    button->Layout(0);
    AddControl(button);
    // Start and target are both the resting top, so the button stands still until SlideHeartbeat
    // gives the step another target.
    auto* step = new CTimeStep(static_cast<float>(rest), static_cast<float>(rest), kRiseInterval, 1.0f, 1);
    step->SetEasingMode(CTimeStep::kEaseBias);
    step->SetEasingParameter(0.75f);
    // On success the widget keeps the step; otherwise it is deleted here. The heartbeat is set
    // only with a step, and the resting top is stored in user data 0 first because the heartbeat
    // reads it there.
    if (!button->SetTimeStep(0, step)) {
      delete step;
    } else {
      button->SetUserData(0, rest);
      button->SetHeartbeatCallback(SlideHeartbeat, this);
    }
  }
  return x + group->GetWidth();
}

// All three pieces stand on the pane's bottom edge. With ends 20 wide on a pane of 500, the fill
// covers x 20 to 480. If any piece is missing, nothing is drawn.
gResult CLM3Toolbox::DrawBackground() {
  auto* pane = dynamic_cast<CImWidget*>(widget_);
  CImage* left = FindOrLoadImageRes(kLeftEndId, nullptr, nullptr);
  CImage* right = FindOrLoadImageRes(kRightEndId, nullptr, nullptr);
  CImage* fill = FindOrLoadImageRes(kFillId, nullptr, nullptr);
  if (!pane || !left || !right || !fill) return kResultResourceNotFound;
  const int32_t w = pane->GetWidth();
  const int32_t h = pane->GetHeight();
  auto whole = [](CImage* image) { return CRect(0, 0, image->GetWidth(), image->GetHeight()); };
  return DrawSkinPieces(pane, {
      {left, whole(left), {0, h - left->GetHeight(), left->GetWidth(), h}, false},
      {right, whole(right), {w - right->GetWidth(), h - right->GetHeight(), w, h}, false},
      {fill, whole(fill), {left->GetWidth(), h - fill->GetHeight(), w - right->GetWidth(), h}, true},
  });
}

// Moves a button up by kRise while it is the backdrop's rollover widget and back to rest
// afterwards. The hover state is asked on each beat, so no enter or leave message is needed.
gResult CLM3Toolbox::SlideHeartbeat(void* user, CWidget* widget) {
  auto* toolbox = static_cast<CLM3Toolbox*>(user);
  CTimeStep* step = RiseStep(widget);
  if (!step) return kResultSuccess;
  CBackdrop* backdrop = toolbox->Backdrop();
  const int32_t rest = widget->GetUserData(0);
  const float target = static_cast<float>(backdrop && backdrop->GetRolloverWidget() == widget ? rest - kRise : rest);
  // The target is set only when it differs, so a slide under way is not given the same one on each
  // beat.
  if (target != step->GetTarget()) step->SetTarget(target);
  const float value = step->GetValueNow();
  const int32_t y = static_cast<int32_t>(std::lround(value));
  // Moves the widget only when the rounded value reaches another pixel, which spares needless
  // redraws.
  if (y != widget->GetFrame().top) widget->SetY(y, 1);
  return kResultSuccess;
}

// Stencil and tracing buttons map to -1, so a real tool id releases them along with the other view
// tools. A tool without a button here releases them all.
gResult CLM3Toolbox::ShowTool(const CArrayT<CLM2Button*>& controls, int32_t tool_id, CWidget* refresh) {
  for (int32_t i = 0; i < controls.GetCount(); ++i) {
    CLM2Button* control = controls[i];
    if (ToolForButton(control->GetControlId()) == tool_id) {
      control->Highlight(1, 1, 0);
    } else {
      control->StopAnimation();
    }
  }
  if (refresh) refresh->Refresh();
  return kResultSuccess;
}

// The value starts at 0, so a setting the core does not answer reads as off.
int32_t CLM3Toolbox::AskTracing(uint32_t id) {
  int32_t value = 0;
  QueryCore(id, this, PointerToMessageData(&value));
  return value;
}

gResult CLM3Toolbox::ButtonClick(CLM2Control* control) {
  const int32_t id = control->GetControlId();
  const int32_t tool = ToolForButton(id);
  // View tools are sent before the backdrop is looked up, as they do not need it. The highlight
  // follows when MsgSelectTool reaches OnMessage.
  if (tool >= 0) return SendToCore(MsgSelectTool, this, tool);
  auto* root = dynamic_cast<CGSBBackdrop*>(Backdrop());
  if (!root) return kResultSuccess;
  if (id == kStencilButtonId) return root->ToggleStencilPicker();
  if (id != kTracingButtonId) return kResultSuccess;
  CImage* tracing = nullptr;
  QueryCore(MsgGetTracingImage, this, PointerToMessageData(&tracing));
  // With a tracing image the button opens the menu; without one it goes straight to loading an
  // image.
  return tracing ? TracingMenu(control->GetWidget()) : root->LoadTracingImage();
}

gResult CLM3Toolbox::TracingMenu(CWidget* button) {
  auto* root = dynamic_cast<CGSBBackdrop*>(Backdrop());
  auto* manager = root ? dynamic_cast<CLM2PopupManager*>(root->GetPane(CStartPane::kPopupManager)) : nullptr;
  if (!manager) return kResultSuccess;
  CImage* tracing = nullptr;
  QueryCore(MsgGetTracingImage, this, PointerToMessageData(&tracing));
  int32_t disabled_items[std::size(kNeedsImage)];
  CIdList disabled;
  // With an image the disabled list stays as constructed and disabled_items is not filled, so its
  // contents must not be read then.
  if (!tracing) {
    std::copy(std::begin(kNeedsImage), std::end(kNeedsImage), disabled_items);
    disabled = {disabled_items, static_cast<int32_t>(std::size(kNeedsImage))};
  }
  int32_t checked_items[2];
  CIdList checked{checked_items, 0};
  // Each setting that is on appends its row and raises the count; two slots are enough for the two
  // questions.
  if (AskTracing(MsgTracingSetting)) checked_items[checked.count++] = Row(0x8E);
  if (AskTracing(MsgTracingVisible)) checked_items[checked.count++] = Row(0x8D);
  const CRect frame = FrameInBackdrop(button);
  return manager->OpenMenu(kTracingListId, 0, 2, &disabled, &checked, (frame.left + frame.right) / 2,
                           (frame.top + frame.bottom) / 2, this);
}

// A sender that is no popup menu gives null and is left unhandled, while a menu of another list
// counts as handled without any action.
gResult CLM3Toolbox::TracingCommand(CLM2PopupMenu* menu, int32_t value) {
  if (!menu) return kResultSuccess;
  if (menu->GetListId() != kTracingListId) return kResultHandled;
  auto* root = dynamic_cast<CGSBBackdrop*>(Backdrop());
  gResult result = kResultSuccess;
  if (value == Row(0x8B)) {
    if (root) root->LoadTracingImage();
  } else if (value == Row(0x8C)) {
    result = SendToCore(MsgRemoveTracingImage, this, 0);
  } else if (value == Row(0x8D)) {
    result = SendToCore(MsgTracingVisible, this, 2);
  } else if (value == Row(0x8E)) {
    // Asks for the present setting and sends its opposite, by address: 0 becomes 1, and anything
    // else becomes 0.
    int32_t on = AskTracing(MsgTracingSetting) == 0 ? 1 : 0;
    result = SendToCore(MsgTracingSetting, this, PointerToMessageData(&on));
  } else if (value == Row(0xFF)) {
    CBackdropPane* pane = root ? root->GetPane(CStartPane::kTracingControls) : nullptr;
    const gResult shown = pane ? pane->ShowPopup(1, 1, 0, nullptr) : kResultCreateObject;
    // A failure to open the pane is reported here in a message box and not returned, so the
    // command still counts as handled.
    if (shown != kResultSuccess) {
      if (CAppBase* app = CAppBase::GetApp()) app->ShowMessageBox(shown, GetAppString(kTracingPaneFailedText, 0));
    }
  } else if (value == Row(0x101)) {
    result = SendToCore(MsgTracingToLayer, this, 0);
  }
  return result != kResultSuccess ? result : kResultHandled;
}

gResult CLM3Toolbox::OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t) {
  switch (id) {
    case MsgSelectTool:
      ShowTool(toolbox_controls_, static_cast<int32_t>(data), widget_);
      return kResultSuccess;
    case MsgControlClick: {
      auto* control = dynamic_cast<CLM2Control*>(sender);
      return control && control->GetOwner() == this ? ButtonClick(control) : kResultSuccess;
    }
    case MsgMenuItem:
      return TracingCommand(dynamic_cast<CLM2PopupMenu*>(sender), static_cast<int32_t>(data));
    default:
      return kResultSuccess;
  }
}

gResult CLM3Toolbox::OnBackdropResized(int32_t old_width, int32_t, int32_t refresh) {
  CWidget* parent = widget_ ? widget_->GetParent() : nullptr;
  // An old width of 0 or less would spoil the division below, so the pane then stays where it is.
  if (!parent || old_width <= 0) return kResultSuccess;
  const CRect frame = widget_->GetFrame();
  const float centre = static_cast<float>(frame.left + frame.right) / 2.0f;
  // Keeps the centre at the same fraction of the width: a pane from 300 to 700 in 1000 has its
  // centre at 500, which moves to 600 in 1200 and gives a left edge of 400.
  int32_t x = static_cast<int32_t>(std::lround(static_cast<float>(parent->GetWidth()) * (centre / static_cast<float>(old_width)))) -
              widget_->GetWidth() / 2;
  // The lower limit wins when the two cross.
  x = std::min(x, parent->GetWidth() - CornerWidth(CStartPane::kColourPicker) - widget_->GetWidth());
  x = std::max(x, CornerWidth(CStartPane::kToolPicker));
  widget_->SetX(x, refresh);
  SetPaneX(x);
  return kResultSuccess;
}

gResult CLM3Toolbox::OnTabPress(void* user, CWidget* widget, intptr_t* taken, CPoint*) {
  *taken = reinterpret_cast<intptr_t>(widget);
  return static_cast<CLM3Toolbox*>(user)->DragSideways(widget);
}

// Follows the pointer until release, then snaps the pane, or toggles it if the press was a click
// on the tab. Only sideways movement counts as dragging.
gResult CLM3Toolbox::DragSideways(CWidget* tab) {
  CAppBase* app = CAppBase::GetApp();
  CBackdrop* backdrop = Backdrop();
  CWidget* parent = widget_->GetParent();
  if (!app || !backdrop || !parent) return kResultSuccess;
  Nudge();
  backdrop->PushModal(tab);
  const int32_t x0 = app->GetMousePosition().x;
  int32_t last = x0;
  bool dragging = false;
  // A drag may reach kDragOverlap pixels over either corner pane, further than OnBackdropResized
  // allows.
  const int32_t lowest = CornerWidth(CStartPane::kToolPicker) - kDragOverlap;
  const int32_t highest = parent->GetWidth() - CornerWidth(CStartPane::kColourPicker) - widget_->GetWidth() + kDragOverlap;
  while (app->IsPrimaryButtonHeld()) {
    app->TickOnce();
    const int32_t x = app->GetMousePosition().x;
    if (!dragging && std::abs(x - x0) <= kTabSlop) continue;
    dragging = true;
    if (x == last) continue;
    // std::clamp needs ordered bounds, so `highest` is raised to `lowest` if the room is too
    // narrow. As `last` still holds x0 on the first move, that move includes the slop. `last` also
    // advances at a limit, so turning back moves the pane at once.
    const int32_t left = std::clamp(widget_->GetFrame().left + (x - last), lowest, std::max(lowest, highest));
    widget_->SetX(left, 1);
    SetPaneX(left);
    last = x;
  }
  backdrop->PopModal();
  if (!dragging) {
    CPoint release = app->GetMousePosition();
    // The tab's frame is in its parent's coordinates, so the release point is converted to them
    // before the two are compared.
    if (CWidget* tab_parent = tab->GetParent()) tab_parent->ScreenToLocal(release);
    const CRect frame = tab->GetFrame();
    if (release.x >= frame.left - kTabSlop && release.x <= frame.right + kTabSlop &&
        release.y >= frame.top - kTabSlop && release.y <= frame.bottom + kTabSlop)
      return SetOpen(is_open_ ? 0 : 1, 1);
  }
  // Reached after a drag, and also when the button was released too far from the tab to count as a
  // click.
  return Snap();
}
