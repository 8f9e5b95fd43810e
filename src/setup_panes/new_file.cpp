/*
 * Runs the full-window dialog that asks for a new canvas's size, resolution, paper and picture to
 * trace. PrepareShow copies the current settings into the dialog, notes the document's modified
 * flag, lays the panels out and goes modal. Clicks and menu choices are offered to paper_panel_
 * first and handled here when it declines them; typed sizes are committed when their field loses
 * the focus. Create turns the fields into a CProjectInfo for the core, while Cancel gives the core
 * its old modified flag back. Whether picture_file_ is set or null is what marks a picture as
 * chosen.
 */
#include "setup_panes/new_file.h"

#include <algorithm>

#include "app/app.h"
#include "app/app_strings.h"
#include "app/project_info.h"
#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "foundation/files/file_dialogs.h"
#include "foundation/files/file_type_list.h"
#include "foundation/files/file_types.h"
#include "foundation/resources/resource_lists.h"
#include "foundation/resources/resource_lists_app.h"
#include "imaging/codecs/codecs.h"
#include "imaging/image.h"
#include "paint/canvas/canvas_info.h"
#include "paint/canvas/canvas_units.h"
#include "paint/size_preset.h"
#include "panes/free_button.h"
#include "panes/frosted_background.h"
#include "panes/text_edit.h"
#include "platform/app_base.h"
#include "setup_panes/paper_panel.h"
#include "widgets/backdrop.h"
#include "widgets/image_widget.h"
#include "widgets/text_edit_widget.h"
#include "widgets/text_widget.h"

namespace {

constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;
constexpr int64_t kSoundAnswer = 3;
constexpr uint32_t kPictureFailedText = 0xB2D05E13u;
constexpr uint32_t kRemovePictureText = 0xB2D05E1Eu;
constexpr uint32_t kNoPictureText = 0xB2D05E1Fu;
constexpr uint32_t kPictureRefText = 0xB2D05F2Cu;
constexpr uint32_t kCreateFailedText = 0xB2D05F31u;
constexpr uint32_t kChoosePictureText = 2205;
constexpr int32_t kPictureOpacity = 160;
constexpr int32_t kNoPictureOpacity = 80;
constexpr int32_t kPreselectedType = 5;
constexpr int32_t kPictureGap = 5;
constexpr uint32_t kLargePictureLabelLanguage = 0xB2D05E2Au;
constexpr float kLargePictureLabelPoints = 12.0f;

}  // namespace

CNewFile::CNewFile() : CLM2Pane(kPaneId, -1, kKindImage, 1) {}

CNewFile::~CNewFile() {
  confirm_bar_.Release();
  FreeSizePresets();
  // Taken by reference, so that the slot itself is nulled. The field's callbacks are cleared
  // first, while its edit still exists to reach it.
  for (CLM2TextEdit*& edit : edits_) {
    if (CTxEdWidget* field = edit ? edit->GetEditWidget() : nullptr) {
      field->SetKeyDownCallback(nullptr, nullptr);
      field->SetLButtonDownCallback(nullptr, nullptr);
    }
    delete edit;
    edit = nullptr;
  }
  for (int32_t i = 0; i < controls_.GetCount(); ++i) delete controls_[i];
  controls_.Free();
  paper_panel_.reset();
  // These callbacks carry this dialog as their user pointer and would be called with a dead one if
  // the widget outlived it.
  if (widget_) {
    widget_->SetKeyDownCallback(nullptr, nullptr);
    widget_->SetMessageCallback(nullptr, nullptr);
  }
}

CCanvasInfo* CNewFile::GetPaper() const { return paper_panel_ ? paper_panel_->GetPaper() : nullptr; }

gResult CNewFile::Build() {
  widget_->SetKeyDownCallback(KeyDown, this);
  widget_->SetMessageCallback(MessageCallback, this);
  // The paper panel is created here but built further down, once the other panels are found and
  // skinned and the preset panel has its height.
  paper_panel_ = std::make_unique<CPaperPanel>(this, CPaperPanel::CSettings{});
  gResult result = confirm_bar_.Build(widget_, this, ConfirmBarPress);
  if (result != kResultSuccess) return result;
  CWidget* presets = widget_->FindChildById(CPaperPanel::kPresetPanelId);
  if (!presets) return kResultResourceNotFound;
  presets->SetHeight(kPresetPanelHeight, 0);
  size_panel_ = widget_->FindChildById(kSizePanelId);
  picture_panel_ = widget_->FindChildById(kPicturePanelId);
  if (!size_panel_ || !picture_panel_) return kResultResourceNotFound;
  for (CWidget* panel : {size_panel_, picture_panel_}) {
    result = SkinPanel(panel);
    if (result != kResultSuccess) return result;
  }
  result = paper_panel_->Build(widget_);
  if (result != kResultSuccess) return result;
  result = BuildSizeFields();
  if (result != kResultSuccess) return result;
  return BuildPictureControls();
}

// A missing widget or a failed attach is no error: the answer is still success and *made stays
// null, so the caller must test the pointer. An attached button goes into controls_, which the
// destructor deletes.
gResult CNewFile::AddFreeButton(CWidget* in, int32_t id, CLM2Control** made) {
  *made = nullptr;
  CWidget* widget = in->FindChildById(id);
  if (!widget) return kResultSuccess;
  auto* button = new CLM2FreeButton();
  if (button->Attach(widget, this, id, nullptr) != kResultSuccess) {
    delete button;
    return kResultSuccess;
  }
  controls_.Append(button);
  *made = button;
  return kResultSuccess;
}

gResult CNewFile::BuildPictureControls() {
  AddFreeButton(picture_panel_, kPictureButtonId, &picture_button_);
  // Button and label meet at the middle with 5 pixels either side: in a panel 300 wide, a button
  // 80 wide goes to x 65 and ends at 145, and the label starts at 155.
  const int32_t half = picture_panel_->GetWidth() / 2;
  if (picture_button_) {
    CWidget* button = picture_button_->GetWidget();
    button->SetX(half - button->GetWidth() - kPictureGap, 0);
  }
  if (auto* label = dynamic_cast<CTxWidget*>(picture_panel_->FindChildById(kPictureLabelId))) {
    label->SetX(half + kPictureGap, 0);
    auto* app = dynamic_cast<CGSBApp*>(CAppBase::GetApp());
    if (app && app->GetLanguageId() == kLargePictureLabelLanguage) label->SetPointSize(kLargePictureLabelPoints, 1, 0);
  }
  return kResultSuccess;
}

// --- Messages.

gResult CNewFile::OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t) {
  gResult answer = kResultSuccess;
  switch (id) {
    case MsgControlClick:
      if (!GetPaper()) return kResultSuccess;
      if (auto* control = dynamic_cast<CLM2Control*>(sender)) {
        // The panel has the first say; when it takes the message, its own answer is returned and
        // OnControlClick does not see the control.
        if (paper_panel_->HandleMessage(id, sender, data, &answer)) return answer;
        return OnControlClick(control);
      }
      return kResultSuccess;
    case MsgMenuItem:
      if (paper_panel_ && paper_panel_->HandleMessage(id, sender, data, &answer)) return answer;
      OnMenuItem(static_cast<int32_t>(data), sender);
      return kResultSuccess;
    default:
      if (paper_panel_ && paper_panel_->HandleMessage(id, sender, data, &answer)) return answer;
      return kResultSuccess;
  }
}

gResult CNewFile::OnControlClick(CLM2Control* control) {
  switch (control->GetControlId()) {
    case kPictureButtonId:
      // The same button removes a chosen picture or asks for one, to match the label set by
      // UpdatePictureControls.
      if (picture_file_) {
        picture_file_.reset();
        picture_width_ = picture_height_ = -1;
        return UpdatePictureControls();
      }
      return ChoosePicture();
    case kScreenSizeId:
      return UseScreenSize();
    case kPictureSizeId:
      return UsePictureSize();
    case kSizePresetsId:
      return OpenSizeMenu();
    case kUnitButtonId:
      return OpenUnitMenu();
    default:
      return kResultSuccess;
  }
}

gResult CNewFile::MessageCallback(void* user, CWidget*, uint32_t id, gCCmdTarget* sender, int64_t data) {
  if (id != MsgFocusLost) return kResultSuccess;
  auto* dialog = static_cast<CNewFile*>(user);
  // The backdrop names the widget that lost the focus as the sender.
  auto* lost = data ? MessageDataToPointer<CWidget>(data) : dynamic_cast<CWidget*>(sender);
  // The widget that had the focus sits inside the field, so the field's id is read from its
  // parent.
  CWidget* parent = lost ? lost->GetParent() : nullptr;
  const int32_t field = parent ? parent->GetId() : 0;
  if (field == kWidthId || field == kHeightId) dialog->CommitSizeField(field);
  if (field == kResolutionId) dialog->CommitResolutionField();
  return kResultSuccess;
}

gResult CNewFile::KeyDown(void* user, CWidget* widget, intptr_t* taken, int32_t key) {
  *taken = reinterpret_cast<intptr_t>(widget);
  auto* dialog = static_cast<CNewFile*>(user);
  if (key == kKeyReturn) dialog->Create();
  if (key == kKeyEscape) dialog->Cancel();
  return kResultSuccess;
}

gResult CNewFile::ConfirmBarPress(void* user, CWidget* widget, intptr_t* taken, CPoint*) {
  *taken = reinterpret_cast<intptr_t>(widget);
  auto* dialog = static_cast<CNewFile*>(user);
  const int32_t side = CConfirmBar::TrackPress(widget);
  if (side == CConfirmBar::kConfirm) return dialog->Create();
  if (side == CConfirmBar::kCancel) return dialog->Cancel();
  return kResultSuccess;
}

// --- Showing and hiding.

gResult CNewFile::PrepareShow(int32_t, int32_t refresh, int64_t) {
  CGSBBackdrop* root = CGSBBackdrop::GetMain();
  CBackdrop* backdrop = Backdrop();
  // Cancel sends this flag back, so it is read before the dialog changes anything; if it cannot be
  // read, the dialog is not shown.
  saved_changed_ = 0;
  gResult result = QueryCore(MsgModifiedFlag, this, PointerToMessageData(&saved_changed_));
  if (result != kResultSuccess) return result;
  if (root) root->SetRememberedChanged(saved_changed_);
  CCanvasInfo* paper = GetPaper();
  if (!paper) return kResultCreateObject;
  // A current layer without paper leaves the default paper.
  if (QueryCore(MsgLayerPaperSettings, CanvasInfoAsSender(paper), -1) != kResultSuccess) {
    CCanvasInfo defaults;
    CCanvasInfo::CopyFrom(paper, &defaults);
  }
  // These fields are set whether the paper came from the layer or from the defaults; the other
  // settings are kept as they came.
  paper->texturePath = gCString(CCanvasInfo::kDefaultTexture);
  paper->paperOpacity = 255;
  paper->grainImage = nullptr;
  picture_file_.reset();
  // The root's unit is a fallback, replaced below by the project's own when there is one. Without
  // a project, the size and resolution members keep their earlier values.
  unit_ = root ? root->GetNewCanvasUnit() : 0;
  CProjectInfo* project = nullptr;
  if (QueryCore(MsgGetProjectInfo, this, PointerToMessageData(&project)) == kResultSuccess && project) {
    resolution_ = project->resolution;
    unit_ = project->unit;
    width_pixels_ = static_cast<float>(project->width);
    height_pixels_ = static_cast<float>(project->height);
  }
  UpdateSizeFields(0);
  ShowResolution();
  confirm_bar_.Reset();
  CWidget* parent = widget_->GetParent();
  // The pane gets its size before the background is drawn and before LayOut, which centres the
  // panels by these measures.
  if (parent) widget_->SetSize(parent->GetWidth(), parent->GetHeight(), 0);
  auto* pane = dynamic_cast<CImWidget*>(widget_);
  if (backdrop && pane) {
    pane->DecompressImage();
    DrawFrostedBackground(backdrop->GetOffscreenImage(), pane->GetImage());
  }
  result = LayOut();
  if (result != kResultSuccess) return result;
  result = UpdatePictureControls();
  if (result != kResultSuccess) return result;
  result = paper_panel_->Open(2);
  if (result != kResultSuccess) return result;
  widget_->BringToFront(0);
  widget_->SetVisible(1, 0);
  widget_->TakeFocus(1);
  if (backdrop) backdrop->PushModal(widget_);
  // The width field takes the focus last, with its text selected, so that typing replaces the old
  // width at once.
  if (CTxEdWidget* width = Field(kWidthId)) {
    width->TakeFocus(1);
    width->SelectAll(0);
  }
  if (refresh) widget_->Refresh();
  return kResultHandled;
}

gResult CNewFile::LayOut() {
  CWidget* presets = paper_panel_->GetPresetPanel();
  CWidget* paper = paper_panel_->GetPaperPanel();
  CWidget* bar = confirm_bar_.GetWidget();
  const int32_t w = widget_->GetWidth();
  const int32_t h = widget_->GetHeight();
  const bool with_presets = h >= kPresetPanelMinHeight;
  presets->SetVisible(with_presets ? 1 : 0, 0);
  int32_t total = size_panel_->GetHeight() + picture_panel_->GetHeight() + bar->GetHeight() + paper->GetHeight() +
                  3 * kPanelGap;
  if (with_presets) total += presets->GetHeight() + kPanelGap;
  // Centres the column: a window 1000 high with a total of 600 starts it at 200.
  int32_t y = h / 2 - total / 2;
  for (CWidget* panel : {size_panel_, picture_panel_, presets, paper, bar}) {
    if (panel == presets && !with_presets) continue;
    panel->SetPosition(w / 2 - panel->GetWidth() / 2, y, 0);
    // The loop runs from the top panel down and sends each one behind those before it, so a higher
    // panel lies in front of a lower one.
    panel->SendToBack(0);
    y += panel->GetHeight() + kPanelGap;
  }
  return kResultSuccess;
}

gResult CNewFile::PrepareHide(int32_t, int32_t refresh, int64_t) {
  paper_panel_->Close();
  return HideFullWindow(refresh);
}

// --- Create and Cancel.

gResult CNewFile::Create() {
  CCanvasInfo* paper = GetPaper();
  if (!paper) return kResultSuccess;
  gCString texts[3];
  // Counts on the width, height and resolution ids being consecutive. The text comes straight from
  // the fields, so a value typed just before Return counts even though its field has not lost the
  // focus.
  for (int32_t i = 0; i < 3; ++i)
    if (CTxEdWidget* field = Field(kWidthId + i)) field->GetTextString(texts[i]);
  const float resolution = static_cast<float>(texts[2].ToFloat());
  const auto side = [&](const gCString& text) {
    // Clamped after the conversion to pixels, so the limits hold whatever the unit: a result under
    // kMinSide becomes kMinSide, and one over kMaxSide becomes kMaxSide.
    return std::clamp(UnitsToPixels(unit_, ParseLength(text), resolution), kMinSide, kMaxSide);
  };
  CProjectInfo info(side(texts[0]), side(texts[1]), GetAppString(kDefaultDocumentNameText, 0),
                    picture_file_ ? picture_file_->GetFullPath() : gCString(), paper);
  info.resolution = resolution;
  info.unit = unit_;
  CBackdrop* backdrop = Backdrop();
  // The earlier state is saved and put back rather than cleared, in case refresh was already
  // suspended before the call.
  const int32_t suspended = backdrop ? backdrop->IsRefreshSuspended() : 0;
  if (backdrop) backdrop->SetRefreshSuspended(1);
  paper->applyQuietly = 0;
  SendToBackdrop(MsgClearStencils, this, 0);
  const gResult made = SendToCore(MsgNewCanvas, this, PointerToMessageData(&info));
  // On failure the dialog stays up so that the entries can be changed; refresh is restored before
  // the message box appears.
  if (made != kResultSuccess) {
    if (backdrop) backdrop->SetRefreshSuspended(suspended);
    Remember(made, kCreateFailedText);
    return kResultSuccess;
  }
  // Hidden while refresh is still suspended, so that the new canvas and the closed dialog show up
  // together in the Refresh below.
  HidePopup(0, 1, 0);
  if (backdrop) backdrop->SetRefreshSuspended(suspended);
  SendToBackdrop(MsgPlaySound, this, kSoundAnswer);
  if (backdrop) backdrop->Refresh();
  return kResultSuccess;
}

gResult CNewFile::Cancel() {
  // A copy goes out, so saved_changed_ keeps its value. If the core returns an error, the dialog
  // stays open.
  int32_t changed = saved_changed_;
  const gResult restored = SendToCore(MsgModifiedFlag, this, PointerToMessageData(&changed));
  if (restored != kResultSuccess) return restored;
  SendToBackdrop(MsgPlaySound, this, kSoundAnswer);
  return HidePopup(0, 1, 0);
}

// Shows the text and the code in a message box and stores nothing; without an app it does nothing.
void CNewFile::Remember(gResult code, uint32_t text) const {
  if (CAppBase* app = CAppBase::GetApp()) app->ShowMessageBox(code, GetAppString(text, 0));
}

// --- The picture to trace.

gResult CNewFile::ChoosePicture() {
  gCFRef file;
  gCFTypeList list;
  list.AddGroup(kFileTypeBothWays);
  list.AddTypes({kPreselectedType});
  list.SetDefaultType(kPreselectedType);
  const gResult asked = AskOpenFileRef(file, &list);
  // kResultHandled is not an error here: it ends the choice without a message box.
  if (asked == kResultHandled) return kResultSuccess;
  if (asked != kResultSuccess) {
    Remember(asked, kPictureFailedText);
    return kResultSuccess;
  }
  picture_file_ = std::make_unique<gCFRef>(file);
  // Decoded here to prove that the file can be read and to learn its size; the picture goes on
  // return, and Create passes on the file's path alone.
  CImage picture;
  const gResult loaded = LoadImageFromFileRef(picture_file_.get(), &picture);
  // A load that succeeds without giving pixels is turned down too, and reported as
  // kResultInvalidFile because loaded then holds no error.
  if (loaded != kResultSuccess || !picture.HasPixels()) {
    picture_file_.reset();
    Remember(loaded != kResultSuccess ? loaded : kResultInvalidFile, kPictureFailedText);
    return kResultSuccess;
  }
  picture_width_ = picture.GetWidth();
  picture_height_ = picture.GetHeight();
  return UpdatePictureControls();
}

// Brings the label, its opacity and both buttons in line with picture_file_, so it must follow a
// change of that pointer.
gResult CNewFile::UpdatePictureControls() {
  auto* label = dynamic_cast<CTxWidget*>(picture_panel_->FindChildById(kPictureLabelId));
  if (!label) return kResultResourceNotFound;
  const bool chosen = picture_file_ != nullptr;
  CLM2Control* size_button = nullptr;
  for (int32_t i = 0; i < controls_.GetCount(); ++i)
    if (controls_[i]->GetControlId() == kPictureSizeId) size_button = controls_[i];
  if (size_button) size_button->Enable(chosen ? 1 : 0, 1, 1);
  if (auto* button = dynamic_cast<CLM2FreeButton*>(picture_button_)) {
    button->SetLabel(GetAppString(chosen ? kRemovePictureText : kChoosePictureText, 0), 0);
    // A longer label widens the button: it keeps its right edge beside the middle.
    CWidget* widget = button->GetWidget();
    widget->SetX(picture_panel_->GetWidth() / 2 - widget->GetWidth() - kPictureGap, 0);
  }
  label->SetTextString(chosen ? picture_file_->GetFileName() : GetAppString(kNoPictureText, 0), 1, 0);
  label->SetOpacity(chosen ? kPictureOpacity : kNoPictureOpacity, 0);
  widget_->Refresh();
  return kResultSuccess;
}
