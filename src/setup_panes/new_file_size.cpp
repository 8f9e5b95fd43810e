// The size fields of the new-canvas dialog: width, height and resolution, shown in the unit and
// parsed back when a field loses the focus, the unit menu, and the screen- and picture-size
// buttons. The pixel size, the resolution and the unit are the truth; the texts only show them.
#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "foundation/resources/resource_lists_app.h"
#include "paint/canvas/canvas_units.h"
#include "panes/button.h"
#include "panes/free_button.h"
#include "panes/popup_manager.h"
#include "panes/popup_menu.h"
#include "panes/text_edit.h"
#include "platform/app_base.h"
#include "setup_panes/new_file.h"
#include "widgets/backdrop.h"
#include "widgets/text_edit_widget.h"
#include "widgets/text_widget.h"

namespace {

// Tab, Return and Escape are handled in FieldKeyDown before a field sees them; other keys go
// straight to the field.
constexpr int32_t kKeyTab = 9;
constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kWidthLabelId = 2110;
constexpr int32_t kHeightLabelId = 2111;
constexpr int32_t kResolutionLabelId = 51504;
constexpr int32_t kResolutionUnitLabelId = 51505;
constexpr int32_t kWidthUnitLabelId = 51521;
constexpr int32_t kHeightUnitLabelId = 51522;
constexpr int32_t kUnitMarkerId = 51523;
// A field's right edge lies this far left of the size panel's middle. The unit button later fills
// the strip between the two.
constexpr int32_t kFieldInset = 51;
constexpr int32_t kLabelGap = 10;
constexpr int32_t kUnitLabelGap = 5;
constexpr int32_t kButtonGap = 10;
constexpr float kFieldPoints = 12.0f;
// A length beyond this is no length a canvas can take, whatever the unit.
constexpr double kLongestLength = 1.0e9;

// The unit's string: its variants are the singular, the plural and the short name.
constexpr uint32_t kUnitStrings[] = {0xB2D05E17u, 0xB2D05F25u, 0xB2D05F27u, 0xB2D05F26u};

// Languages whose button texts need another size, and the one whose buttons sit further left.
struct CButtonLabelSize {
  int32_t button;
  uint32_t language;
  float points;
};
// A row counts only when both button and language match. A button without a row for the current
// language keeps the text size its label came with.
constexpr CButtonLabelSize kButtonLabelSizes[] = {
    {51506, 0xB2D05E2Du, 12.0f}, {51507, 0xB2D05E2Du, 12.0f},
    {51508, 0xB2D05E2Bu, 12.0f}, {51508, 0xB2D05E2Du, 11.0f},
};
constexpr uint32_t kNarrowLanguage = 0xB2D05E2Au;
constexpr int32_t kNarrowShift = 15;

// The answer is 0 when the application object is not a CGSBApp. No row of kButtonLabelSizes and no
// narrow shift matches 0, so the layout then stays the ordinary one.
uint32_t InterfaceLanguage() {
  auto* app = dynamic_cast<CGSBApp*>(CAppBase::GetApp());
  return app ? app->GetLanguageId() : 0;
}

// The position in kUnitStrings is the unit number; the ids do not run in order, so the unit can't
// be had by subtracting. A value that is no unit's string gives -1, which SetUnit ignores.
int32_t UnitOfString(int32_t value) {
  for (int32_t unit = 0; unit < 4; ++unit)
    if (static_cast<uint32_t>(value) == kUnitStrings[unit]) return unit;
  return -1;
}

// Under the default rounding mode a half goes to the even neighbour: 72.5 gives 72 and 73.5 gives
// 74.
int32_t Nearest(float value) { return static_cast<int32_t>(std::nearbyint(value)); }

// GetFrame is relative to the parent, while OpenMenu is given a point in root coordinates, so the
// frame is converted before its middle is taken.
CPoint CentreInBackdrop(CWidget* widget) {
  CRect frame = widget->GetFrame();
  if (CWidget* parent = widget->GetParent()) parent->LocalToRootRect(frame);
  return CPoint(frame.left + frame.Width() / 2, frame.top + frame.Height() / 2);
}

}  // namespace

// The clamp works on the double, before the value is narrowed to float and converted to pixels.
// The canvas limits are not applied here but by the commit methods.
float CNewFile::ParseLength(const gCString& text) {
  return static_cast<float>(std::clamp(text.ToFloat(), -kLongestLength, kLongestLength));
}

// The three field ids are consecutive, so 51503 gives index 2. Another id, or a field not yet
// built, gives null, and callers have to check for it.
CTxEdWidget* CNewFile::Field(int32_t id) const {
  const int32_t index = id - kWidthId;
  return index >= 0 && index < 3 && edits_[index] ? edits_[index]->GetEditWidget() : nullptr;
}

// Needs size_panel_ to be set. The order matters: the fields are placed first, because the labels
// and the unit button take their positions from the fields' frames. A missing field ends the build
// with an error, while a missing label or unit button is tolerated.
gResult CNewFile::BuildSizeFields() {
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t id = kWidthId + i;
    CWidget* widget = size_panel_->FindChildById(id);
    if (!widget) return kResultResourceNotFound;
    auto* edit = new CLM2TextEdit();
    const gResult attached = edit->Attach(widget, this, id, nullptr);
    // Until Attach succeeds nothing else holds the new object, so it is deleted here on failure
    // and never stored in edits_.
    if (attached != kResultSuccess) {
      delete edit;
      return attached;
    }
    edits_[i] = edit;
    CTxEdWidget* field = edit->GetEditWidget();
    if (!field) return kResultResourceNotFound;
    // Whole pixels; the resolution takes a decimal point (72.5).
    field->SetNumericInput(1, i == 2 ? 1 : 0);
    field->SetLButtonDownCallback(FieldClick, this);
    gCString initial;
    // Only the texts start from the pane's size; width_pixels_ and height_pixels_ are not changed
    // here.
    initial.SetInt(i == 0 ? widget_->GetWidth() : i == 1 ? widget_->GetHeight() : Nearest(resolution_));
    field->SetTextString(initial, 1, 0);
    field->SetCanGetFocus(0);
    field->SetKeyDownCallback(FieldKeyDown, this);
    field->SetPointSize(kFieldPoints, 1, 0);
    // This lines the fields up by their right edges: in a panel 600 wide, a field 80 wide goes to
    // 300 - 80 - 51 = 169 and ends at 249.
    widget->SetX(size_panel_->GetWidth() / 2 - widget->GetWidth() - kFieldInset, 0);
  }
  const struct {
    int32_t label;
    int32_t field;
  } labels[] = {{kWidthLabelId, kWidthId}, {kHeightLabelId, kHeightId}, {kResolutionLabelId, kResolutionId}};
  // The labels are right-aligned against their fields, so one with a longer text grows to the
  // left. All three edits_ are set by now, since the loop above returns on any failure.
  for (const auto& pair : labels) {
    CWidget* label = size_panel_->FindChildById(pair.label);
    if (label) label->SetX(edits_[pair.field - kWidthId]->GetWidget()->GetFrame().left - label->GetWidth() - kLabelGap, 0);
  }
  CWidget* resolution = edits_[2]->GetWidget();
  if (CWidget* label = size_panel_->FindChildById(kResolutionUnitLabelId))
    label->SetX(resolution->GetFrame().left + resolution->GetWidth() + kUnitLabelGap, 0);
  CLM2Control* buttons[3] = {};
  const int32_t ids[3] = {kScreenSizeId, kPictureSizeId, kSizePresetsId};
  const uint32_t language = InterfaceLanguage();
  for (int32_t i = 0; i < 3; ++i) {
    // The label gets its size before AddFreeButton is called, so the button is made with the label
    // already as it should look.
    for (const CButtonLabelSize& size : kButtonLabelSizes) {
      if (size.button != ids[i] || size.language != language) continue;
      CWidget* widget = size_panel_->FindChildById(ids[i]);
      auto* label = widget ? dynamic_cast<CTxWidget*>(widget->FindChildById(CLM2FreeButton::kLabelId)) : nullptr;
      if (!label) continue;
      label->SetPointSize(size.points, 1, 0);
      label->SetY(label->GetFrame().top + 1, 0);
    }
    AddFreeButton(size_panel_, ids[i], &buttons[i]);
  }
  picture_size_button_ = buttons[1];
  // The widths are evened out only when all three buttons exist. Widths of 90, 120 and 100 all
  // become 120, and a button that was widened has its states rendered again for the new width.
  if (buttons[0] && buttons[1] && buttons[2]) {
    int32_t widest = 0;
    for (CLM2Control* button : buttons) widest = std::max(widest, button->GetWidget()->GetWidth());
    for (CLM2Control* button : buttons) {
      CWidget* widget = button->GetWidget();
      if (widget->GetWidth() < widest) {
        widget->SetWidth(widest, 0);
        button->RenderStates(0);
      }
      // The left edge is 10 right of the parent's middle, or 5 left of it (10 - 15) in the narrow
      // language.
      widget->SetX(widget->GetParent()->GetWidth() / 2 + kButtonGap - (language == kNarrowLanguage ? kNarrowShift : 0), 0);
    }
  }
  // The unit button is optional: without its widget the build still succeeds. If attaching fails,
  // the widget is hidden so that no dead button stays on screen.
  CWidget* unit_widget = widget_->FindChildById(kUnitButtonId);
  if (!unit_widget) return kResultSuccess;
  auto* unit_button = new CLM2Button();
  if (unit_button->Attach(unit_widget, this, kUnitButtonId, nullptr) != kResultSuccess) {
    delete unit_button;
    unit_widget->SetVisible(0, 0);
    return kResultSuccess;
  }
  controls_.Append(unit_button);
  const CRect width_frame = edits_[0]->GetWidget()->GetFrame();
  const CRect height_frame = edits_[1]->GetWidget()->GetFrame();
  // The button spans both size fields in height and reaches from their right edge to the parent's
  // middle. When the parent is as wide as the size panel, that is kFieldInset, 51 pixels.
  unit_widget->SetPosition(width_frame.right, width_frame.top, 0);
  unit_widget->SetSize(unit_widget->GetParent()->GetWidth() / 2 - width_frame.right,
                       height_frame.bottom - width_frame.top, 0);
  return kResultSuccess;
}

// The fraction of a pixel is cut off before the conversion, so the text always stands for a whole
// number of pixels. In inches, 600 pixels at a resolution of 72 read 8.33.
gCString CNewFile::LengthText(float pixels) const {
  const int32_t whole = static_cast<int32_t>(pixels);
  gCString text;
  if (unit_ == kUnitPixels) {
    text.SetInt(whole);
  } else {
    text.SetFloat(PixelsToUnits(unit_, whole, resolution_), 2);
  }
  return text;
}

void CNewFile::SetFieldText(int32_t id, const gCString& text) {
  if (CTxEdWidget* field = Field(id)) field->SetTextString(text, 1, 0);
}

// The text is rounded to a whole number, while resolution_ keeps its fraction.
void CNewFile::ShowResolution() {
  gCString text;
  text.SetInt(Nearest(resolution_));
  SetFieldText(kResolutionId, text);
}

// A value of exactly 1 tries the singular and then the short name; any other value tries the
// plural and then the short name. The first text that fits between the label's left edge and its
// parent's right edge is taken, and if none fits the label keeps its old text. The check on unit_
// also guards the index into kUnitStrings.
void CNewFile::ShowUnitLabel(int32_t label_id, float pixels) {
  auto* label = dynamic_cast<CTxWidget*>(size_panel_->FindChildById(label_id));
  if (!label || unit_ < 0 || unit_ > 3) return;
  const float value = PixelsToUnits(unit_, static_cast<int32_t>(pixels), resolution_);
  const int32_t room = label->GetParent()->GetWidth() - label->GetFrame().left;
  for (int32_t variant = 0; variant < 3; ++variant) {
    if ((variant == 0 && value != 1.0f) || (variant == 1 && value == 1.0f)) continue;
    const gCString text = GetAppString(kUnitStrings[unit_], variant);
    if (label->GetTextRenderer()->GetTextWidth(text) > room) continue;
    label->SetTextString(text, 1, 0);
    return;
  }
}

// Rewrites both lengths and their unit names from the stored pixel size. The resolution text is
// not touched, so a caller that changes resolution_ has to call ShowResolution as well.
gResult CNewFile::UpdateSizeFields(int32_t refresh) {
  for (int32_t id : {kWidthId, kHeightId}) {
    // The field is switched to the unit's number format before its new text goes in.
    if (CTxEdWidget* field = Field(id)) field->SetNumericInput(1, unit_ == kUnitPixels ? 0 : 2);
    SetFieldText(id, LengthText(id == kWidthId ? width_pixels_ : height_pixels_));
  }
  ShowUnitLabel(kWidthUnitLabelId, width_pixels_);
  ShowUnitLabel(kHeightUnitLabelId, height_pixels_);
  CWidget* marker = size_panel_->FindChildById(kUnitMarkerId);
  CWidget* height_label = size_panel_->FindChildById(kHeightUnitLabelId);
  if (marker && height_label)
    marker->SetX(height_label->GetFrame().left + height_label->GetWidth() / 2 - marker->GetWidth() / 2, 0);
  if (refresh) widget_->Refresh();
  return kResultSuccess;
}

// The id must be that of the width or the height: anything else that names a field would be stored
// as the height. The text is rewritten from the limited value, so in pixels an empty field or a
// typed 20 comes back as 50.
gResult CNewFile::CommitSizeField(int32_t id) {
  CTxEdWidget* field = Field(id);
  if (!field) return kResultSuccess;
  gCString text;
  field->GetTextString(text);
  const int32_t pixels = std::clamp(UnitsToPixels(unit_, ParseLength(text), resolution_), kMinSide, kMaxSide);
  (id == kWidthId ? width_pixels_ : height_pixels_) = static_cast<float>(pixels);
  SetFieldText(id, LengthText(static_cast<float>(pixels)));
  // The unit's name follows the value (one inch, two inches).
  ShowUnitLabel(id == kWidthId ? kWidthUnitLabelId : kHeightUnitLabelId, static_cast<float>(pixels));
  widget_->Refresh();
  return kResultSuccess;
}

gResult CNewFile::CommitResolutionField() {
  CTxEdWidget* field = Field(kResolutionId);
  if (!field) return kResultSuccess;
  gCString text;
  field->GetTextString(text);
  // The integer part of the leading number: letters read as 0, a run of digits as a large value.
  const double typed = std::trunc(std::clamp(text.ToFloat(), -kLongestLength, kLongestLength));
  // A typed 5 becomes 10 and 9000 becomes 6000. Only then does the text need rewriting; a value
  // within the limits is left as typed.
  const double clamped = std::clamp(typed, static_cast<double>(kMinResolution), static_cast<double>(kMaxResolution));
  resolution_ = static_cast<float>(clamped);
  if (typed != clamped) {
    gCString shown;
    shown.SetFloat(resolution_, -1);
    SetFieldText(kResolutionId, shown);
  }
  // In a real unit the lengths on screen are kept and the pixels follow the new resolution: 8
  // inches go from 576 pixels at 72 to 1200 at 150. In pixels the size does not depend on the
  // resolution and stays.
  if (unit_ != kUnitPixels) {
    for (int32_t id : {kWidthId, kHeightId}) {
      gCString length;
      if (CTxEdWidget* size = Field(id)) size->GetTextString(length);
      // The limits apply to the pixels, so they can change the length: 1 inch at a resolution of
      // 10 is 10 pixels, is raised to 50 and then shows as 5 inches.
      const int32_t pixels =
          std::clamp(UnitsToPixels(unit_, ParseLength(length), resolution_), kMinSide, kMaxSide);
      (id == kWidthId ? width_pixels_ : height_pixels_) = static_cast<float>(pixels);
      SetFieldText(id, LengthText(static_cast<float>(pixels)));
    }
  }
  widget_->Refresh();
  return kResultSuccess;
}

// The pixel size stays; only its display changes. The backdrop is told the unit here, whereas the
// size presets set unit_ directly and do not tell it.
gResult CNewFile::SetUnit(int32_t unit) {
  if (unit < 0 || unit > 3) return kResultSuccess;
  unit_ = unit;
  if (CGSBBackdrop* root = CGSBBackdrop::GetMain()) root->SetNewCanvasUnit(unit_);
  return UpdateSizeFields(1);
}

gResult CNewFile::OpenUnitMenu() {
  CGSBBackdrop* root = CGSBBackdrop::GetMain();
  auto* manager = root ? dynamic_cast<CLM2PopupManager*>(root->GetPane(CStartPane::kPopupManager)) : nullptr;
  CWidget* button = widget_->FindChildById(kUnitButtonId);
  if (!manager || !button || unit_ < 0 || unit_ > 3) return kResultSuccess;
  // The row values of the unit menu are the string ids of the units, so the current unit's id
  // marks the checked row. The chosen id comes back through OnMenuItem and UnitOfString.
  int32_t current = static_cast<int32_t>(kUnitStrings[unit_]);
  CIdList checked{&current, 1};
  const CPoint at = CentreInBackdrop(button);
  return manager->OpenMenu(kUnitListId, 0, CLM2PopupManager::kTopLeft, nullptr, &checked, at.x, at.y, this);
}

// Unit and resolution are kept, unlike the screen row of the size menu, which puts both back to
// their defaults.
gResult CNewFile::UseScreenSize() {
  width_pixels_ = static_cast<float>(widget_->GetWidth());
  height_pixels_ = static_cast<float>(widget_->GetHeight());
  return UpdateSizeFields(1);
}

gResult CNewFile::UsePictureSize() {
  // Both sides are -1 until a picture's size is known, and the button then does nothing.
  if (picture_width_ < 0 && picture_height_ < 0) return kResultSuccess;
  width_pixels_ = static_cast<float>(picture_width_);
  height_pixels_ = static_cast<float>(picture_height_);
  return UpdateSizeFields(1);
}

gResult CNewFile::FieldKeyDown(void* user, CWidget* widget, intptr_t* taken, int32_t key) {
  auto* dialog = static_cast<CNewFile*>(user);
  auto* field = dynamic_cast<CTxEdWidget*>(widget);
  if (!field) return kResultSuccess;
  if (key == kKeyTab) {
    *taken = reinterpret_cast<intptr_t>(widget);
    // The field ids belong to the parent widget that the edit was attached to, not to the inner
    // text widget that gets the key.
    CWidget* edit = field->GetParent();
    CAppBase* app = CAppBase::GetApp();
    if (edit) dialog->FocusNextField(edit->GetId(), app && app->IsShiftDown());
    return kResultSuccess;
  }
  if (key == kKeyReturn || key == kKeyEscape) {
    *taken = reinterpret_cast<intptr_t>(widget);
    // Taking the focus away makes the field's text be read back, so the typed value is already
    // stored when a second Return reaches the dialog.
    dialog->widget_->TakeFocus(1);
    const gResult answer = field->OnKeyDown(taken, key);
    // The key stays with the field: only a second one closes the dialog.
    *taken = reinterpret_cast<intptr_t>(widget);
    return answer;
  }
  return field->OnKeyDown(taken, key);
}

void CNewFile::FocusNextField(int32_t from_id, bool backwards) {
  const int32_t index = from_id - kWidthId;
  if (index < 0 || index > 2) return;
  // Adding 2 modulo 3 is one step back without a negative index: from width (0) it gives
  // resolution (2). Forwards, resolution leads round to width.
  if (CTxEdWidget* next = Field(kWidthId + (index + (backwards ? 2 : 1)) % 3)) {
    next->TakeFocus(1);
    next->SelectAll(1);
  }
}

gResult CNewFile::FieldClick(void*, CWidget* widget, intptr_t* taken, CPoint* point) {
  auto* field = dynamic_cast<CTxEdWidget*>(widget);
  auto* backdrop = dynamic_cast<CBackdrop*>(widget->GetRoot());
  if (!field) return kResultSuccess;
  // A click into the field that already has the focus is an ordinary text click, for instance to
  // place the caret. The first click only takes the focus and selects the whole text, so typing
  // replaces it.
  if (backdrop && backdrop->GetFocusedWidget() == widget) return field->OnLButtonDown(taken, point);
  *taken = reinterpret_cast<intptr_t>(widget);
  field->TakeFocus(1);
  field->SelectAll(1);
  return kResultSuccess;
}

gResult CNewFile::OnMenuItem(int32_t value, gCCmdTarget* menu) {
  if (!menu) return kResultSuccess;
  auto* popup = dynamic_cast<CLM2PopupMenu*>(menu);
  const int32_t list = popup ? popup->GetListId() : 0;
  if (list == kUnitListId) return SetUnit(UnitOfString(value));
  if (list == kSizeMenuId) {
    const int32_t first_built_in = static_cast<int32_t>(0xB2D05F74u);
    const int32_t last_built_in = static_cast<int32_t>(0xB2D05F77u);
    const int32_t save = static_cast<int32_t>(0xB2D05F78u);
    // Cast to signed, the string ids are negative but keep their order, so the range test holds.
    // Preset rows carry indexes from 0 up and can't collide with them. The separator's value falls
    // through to ApplySizePreset, which ignores it as a negative index.
    if (value >= first_built_in && value <= last_built_in) {
      ApplyBuiltInSize(value);
    } else if (value == save) {
      SaveSizePreset();
    } else {
      ApplySizePreset(value);
    }
    // Freed only after the choice was applied, since ApplySizePreset reads the list. The next
    // opening of the menu loads it again.
    FreeSizePresets();
  }
  return kResultSuccess;
}
