/*
 * Follows one progress report at a time and shows, steps and hides the pane as the report's
 * notifications arrive. Between begin and end, report_ identifies the followed report by its
 * address. The file also keeps the still picture of the window, which is removed on hiding or
 * destruction, and redraws the pane's skin when its width changes.
 */
#include "panes/report_pane.h"

#include "foundation/progress.h"
#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "imaging/skin.h"
#include "platform/app_base.h"
#include "widgets/backdrop.h"
#include "widgets/image_widget.h"
#include "widgets/static_widget.h"

CLM2ReportPane::CLM2ReportPane(int32_t resource_id, int32_t display_kind)
    : CLM2Pane(resource_id, -1, kKindImage, 0), display_kind_(display_kind) {}

CLM2ReportPane::~CLM2ReportPane() {
  // Only a pane whose AddListener succeeded is taken off the list again.
  if (listening_) {
    if (CAppBase* app = CAppBase::GetApp()) app->RemoveListener(this);
  }
  RemoveSnapshot();
}

gResult CLM2ReportPane::Listen() {
  widget_->SetKeyDownCallback(SwallowKeyCallback, this);
  CAppBase* app = CAppBase::GetApp();
  if (!app || app->AddListener(this) != kResultSuccess) return kResultCreateObject;
  listening_ = true;
  return kResultSuccess;
}

gResult CLM2ReportPane::HandleNotification(uint32_t code, gCCmdTarget* sender, int64_t data) {
  switch (code) {
    case MsgProgressBegin: {
      const auto* report = dynamic_cast<const gCProgress*>(sender);
      // The first matching report wins: while report_ is set, a further begin changes neither it
      // nor the title.
      if (!report_ && report && report->GetDisplayKind() == display_kind_) {
        report_ = sender;
        title_ = report->GetTitle();
      }
      break;
    }
    case MsgProgressShow:
      // The title is passed by address; it is a member, so it outlives the call.
      if (sender == report_ && widget_) ShowPopup(0, 1, PointerToMessageData(&title_), nullptr);
      break;
    case MsgProgressStep:
      if (sender == report_ && IsShown()) OnStep(data);
      break;
    case MsgProgressEnd:
      if (sender != report_) break;
      // Cleared even if the pane was never shown, since a short report may end before its show
      // notification; otherwise no later report could be followed.
      report_ = nullptr;
      if (IsShown()) HidePopup(0, 1, 0);
      break;
    default:
      break;
  }
  // A report is never cancelled from here.
  return kResultSuccess;
}

gResult CLM2ReportPane::TakeSnapshot() {
  if (snapshot_) return kResultSuccess;
  auto* backdrop = widget_ ? dynamic_cast<CBackdrop*>(widget_->GetRoot()) : nullptr;
  if (!backdrop) return kResultSuccess;
  auto* snapshot = new CStaticWidget();
  if (!snapshot) return kResultCreateObject;
  if (backdrop->AddChild(snapshot, 0) != kResultSuccess) {
    delete snapshot;
    return kResultCreateObject;
  }
  // Until AddChild succeeds the widget is deleted by hand. From here RemoveSnapshot disposes of
  // it, even when Capture below fails.
  snapshot_ = snapshot;
  snapshot->BringToFront(0);
  snapshot->SetSize(backdrop->GetWidth(), backdrop->GetHeight(), 0);
  snapshot->SetVisible(1, 0);
  return snapshot->Capture();
}

void CLM2ReportPane::RemoveSnapshot() {
  if (!snapshot_) return;
  if (CWidget* parent = snapshot_->GetParent()) {
    // The backdrop is told to forget the widget before it is deleted, so that it keeps no pointer
    // to it.
    if (auto* backdrop = dynamic_cast<CBackdrop*>(snapshot_->GetRoot())) backdrop->ForgetWidget(snapshot_);
    parent->DeleteChild(snapshot_, 0);
  } else {
    delete snapshot_;
  }
  snapshot_ = nullptr;
}

gResult CLM2ReportPane::PrepareHide(int32_t, int32_t, int64_t) {
  RemoveSnapshot();
  return kResultSuccess;
}

gCString CLM2ReportPane::TitleOrDefault(int64_t data) {
  const gCString* title = MessageDataToPointer<gCString>(data);
  if (title && !title->IsEmpty()) return *title;
  gCString text;
  if (CAppBase* app = CAppBase::GetApp()) app->GetString(text, kDefaultTitle, 0);
  return text;
}

gResult CLM2ReportPane::SkinToWidth(int32_t width) {
  auto* pane = dynamic_cast<CImWidget*>(widget_);
  CImage* skin = FindOrLoadImageRes(kSkinId, nullptr, nullptr);
  if (!pane || !skin) return kResultCreateObject;
  // The pane and skin are looked up first, so a missing skin is an error even at an unchanged
  // width. The stored width starts at -1, so the first real width is always drawn.
  if (width == skinned_width_) return kResultSuccess;
  if (skin->IsCompressed() && skin->Decompress() != kResultSuccess) return kResultOutOfMemory;
  pane->SetWidth(width, 0);
  // Centred again for its width.
  pane->Layout(0);
  auto* drawn = new CImage(width, pane->GetHeight());
  if (!drawn || !drawn->HasPixels()) {
    delete drawn;
    return kResultCreateObject;
  }
  gResult result = StretchNineSlice(drawn, skin, 1);
  // The image belongs to the pane only once SetImage succeeds; on failure it is deleted here.
  if (result == kResultSuccess) result = pane->SetImage(drawn, 0, 0);
  if (result != kResultSuccess) {
    delete drawn;
    return result;
  }
  // Recorded only after the new picture is in place, so a failed attempt is repeated at the next
  // call with the same width.
  skinned_width_ = width;
  return pane->RefreshEffects(0);
}
