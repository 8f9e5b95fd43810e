/*
 * Lets the user change the paper of one layer in a full-window modal dialog. PrepareShow has the
 * core fill the paper panel's record with the layer's settings, fits the preset rows to the window
 * and opens the panel. Messages then pass through OnMessage to that panel. Confirming sends the
 * same record back to the core under layer_index_, while cancelling just hides the pane. Build has
 * to succeed before the pane is shown, since showing uses the panel and the confirm bar without
 * checking them.
 */
#include "setup_panes/paper_controls.h"

#include <algorithm>

#include "foundation/command_messages.h"
#include "foundation/resources/resource_lists_app.h"
#include "paint/canvas/canvas_info.h"
#include "panes/frosted_background.h"
#include "platform/app_base.h"
#include "setup_panes/paper_panel.h"
#include "widgets/backdrop.h"
#include "widgets/image_widget.h"

namespace {

constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;
constexpr uint32_t kApplyFailedText = 0xB2D05E44u;

}  // namespace

CLM2PaperControls::CLM2PaperControls() : CLM2Pane(kPaneId, -1, kKindImage, 1) {}

// The bar and the panel were built on widget_, so they go first. The key callback carries this
// object as its user pointer and is cleared so that the widget can't call into a destroyed pane.
CLM2PaperControls::~CLM2PaperControls() {
  confirm_bar_.Release();
  paper_panel_.reset();
  if (widget_) widget_->SetKeyDownCallback(nullptr, nullptr);
}

CCanvasInfo* CLM2PaperControls::GetPaper() const { return paper_panel_ ? paper_panel_->GetPaper() : nullptr; }

gResult CLM2PaperControls::Build() {
  widget_->SetKeyDownCallback(KeyDown, this);
  CPaperPanel::CSettings settings;
  settings.for_layer = true;
  paper_panel_ = std::make_unique<CPaperPanel>(this, settings);
  const gResult bar = confirm_bar_.Build(widget_, this, ConfirmBarPress);
  if (bar != kResultSuccess) return bar;
  return paper_panel_->Build(widget_);
}

gResult CLM2PaperControls::OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t) {
  gResult answer = kResultSuccess;
  // When the panel takes the message, its own answer is returned; messages it does not take count
  // as success.
  if (paper_panel_ && paper_panel_->HandleMessage(id, sender, data, &answer)) return answer;
  return kResultSuccess;
}

int32_t CLM2PaperControls::RowsFor(int32_t height) const {
  CWidget* paper = paper_panel_->GetPaperPanel();
  CWidget* bar = confirm_bar_.GetWidget();
  // With a window 900 high, a paper panel of 150 and a bar of 50, 900 - 150 - 50 - 283 leaves 417,
  // which holds 3 rows of 108. A window too small for any still gets one row.
  return std::max(1, (height - paper->GetHeight() - bar->GetHeight() - kFixedHeight) / kRowHeight);
}

gResult CLM2PaperControls::PrepareShow(int32_t, int32_t refresh, int64_t data) {
  layer_index_ = static_cast<int32_t>(data);
  paper_panel_->SetLayerIndex(layer_index_);
  CCanvasInfo* paper = GetPaper();
  // If the core can't deliver the layer's settings, the method leaves before anything is drawn or
  // made modal.
  if (QueryCore(MsgLayerPaperSettings, CanvasInfoAsSender(paper), layer_index_) != kResultSuccess)
    return kResultBadParameter;
  paper->grainImage = nullptr;
  CBackdrop* backdrop = Backdrop();
  // The pane takes its parent's size first, because the row count below is worked out from its
  // height.
  if (CWidget* parent = widget_->GetParent()) widget_->SetSize(parent->GetWidth(), parent->GetHeight(), 0);
  auto* pane = dynamic_cast<CImWidget*>(widget_);
  if (backdrop && pane) {
    pane->DecompressImage();
    // Drawn before the pane is made visible, so the copy shows the window without this dialog.
    DrawFrostedBackground(backdrop->GetOffscreenImage(), pane->GetImage());
  }
  const int32_t rows = RowsFor(widget_->GetHeight());
  CWidget* presets = paper_panel_->GetPresetPanel();
  if (auto* panel = dynamic_cast<CImWidget*>(presets)) panel->DecompressImage();
  // Three rows give 3 * 108 + 153 = 477. The height must be final before SkinPanel and LayOut,
  // which work on the panel as it now is.
  presets->SetHeight(rows * kRowHeight + kPresetPanelExtra, 0);
  gResult result = SkinPanel(presets);
  if (result != kResultSuccess) return result;
  result = LayOut();
  if (result != kResultSuccess) return result;
  result = paper_panel_->Open(rows);
  if (result != kResultSuccess) return result;
  confirm_bar_.Reset();
  widget_->BringToFront(0);
  widget_->SetVisible(1, 0);
  widget_->TakeFocus(1);
  // The pane becomes modal only after every step that can fail, so an early return never leaves
  // the window blocked by a dialog that did not open.
  if (backdrop) backdrop->PushModal(widget_);
  if (refresh) widget_->Refresh();
  return kResultHandled;
}

gResult CLM2PaperControls::LayOut() {
  CWidget* presets = paper_panel_->GetPresetPanel();
  CWidget* paper = paper_panel_->GetPaperPanel();
  CWidget* bar = confirm_bar_.GetWidget();
  const int32_t w = widget_->GetWidth();
  // Centres the stack of three panels, counting a gap after each one, the last included. Heights
  // of 477, 150 and 50 with 30 for gaps make 707, so in a window 900 high the first panel starts
  // at 450 - 353 = 97.
  int32_t y = widget_->GetHeight() / 2 -
              (presets->GetHeight() + paper->GetHeight() + bar->GetHeight() + 3 * kPanelGap) / 2;
  for (CWidget* panel : {presets, paper, bar}) {
    panel->SetPosition(w / 2 - panel->GetWidth() / 2, y, 0);
    y += panel->GetHeight() + kPanelGap;
  }
  return kResultSuccess;
}

gResult CLM2PaperControls::PrepareHide(int32_t, int32_t refresh, int64_t) {
  paper_panel_->Close();
  return HideFullWindow(refresh);
}

gResult CLM2PaperControls::ApplyToLayer() {
  CCanvasInfo* paper = GetPaper();
  if (!paper) return kResultSuccess;
  CBackdrop* backdrop = Backdrop();
  // The earlier refresh state is remembered and put back even when the core fails, so a caller
  // that had already suspended refreshing keeps it suspended.
  const int32_t suspended = backdrop ? backdrop->IsRefreshSuspended() : 0;
  if (backdrop) backdrop->SetRefreshSuspended(1);
  paper->applyQuietly = 0;
  const gResult applied = SendToCore(MsgLayerPaperSettings, CanvasInfoAsSender(paper), layer_index_);
  if (backdrop) backdrop->SetRefreshSuspended(suspended);
  if (applied != kResultSuccess) return applied;
  // Reached only when the core has taken the paper; a refused paper neither marks the document as
  // changed nor notifies the owner.
  SendToCore(MsgSetModified, this, 1);
  if (owner_) owner_->HandleMessage(MsgLayerPaperChanged, this, layer_index_, 1);
  return kResultSuccess;
}

gResult CLM2PaperControls::Confirm() {
  const gResult applied = ApplyToLayer();
  if (applied != kResultSuccess) {
    // The user's choices stay on screen to try again or leave.
    if (CAppBase* app = CAppBase::GetApp()) app->ShowMessageBox(applied, GetAppString(kApplyFailedText, 0));
    return kResultSuccess;
  }
  return HidePopup(1, 1, 0);
}

// Every key is marked as taken, including those that do nothing here, so none is passed on from
// the modal dialog.
gResult CLM2PaperControls::KeyDown(void* user, CWidget* widget, intptr_t* taken, int32_t key) {
  *taken = reinterpret_cast<intptr_t>(widget);
  auto* dialog = static_cast<CLM2PaperControls*>(user);
  if (key == kKeyReturn) return dialog->Confirm();
  if (key == kKeyEscape) return dialog->HidePopup(1, 1, 0);
  return kResultSuccess;
}

gResult CLM2PaperControls::ConfirmBarPress(void* user, CWidget* widget, intptr_t* taken, CPoint*) {
  *taken = reinterpret_cast<intptr_t>(widget);
  auto* dialog = static_cast<CLM2PaperControls*>(user);
  // A press that ends on neither side changes nothing and leaves the dialog open.
  const int32_t side = CConfirmBar::TrackPress(widget);
  if (side == CConfirmBar::kConfirm) return dialog->Confirm();
  if (side == CConfirmBar::kCancel) return dialog->HidePopup(1, 1, 0);
  return kResultSuccess;
}
