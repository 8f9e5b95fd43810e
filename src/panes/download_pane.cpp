/*
 * Runs a modal download popup with a scrolling list of lines, a two-part action button, a progress
 * bar and a help link. Build binds and dresses the widgets, PrepareShow resets them and pushes the
 * pane on the modal stack, and PrepareHide has the core cancel. In between, OnMessage turns
 * incoming messages into lines, progress and button states. What the running part of the button
 * does depends on step_, and whether it does it on enabled_. Dragging the thumb scrolls the list,
 * whose notices in turn place the thumb.
 */
#include "panes/download_pane.h"

#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "app/update_links.h"
#include "foundation/command_messages.h"
#include "foundation/keep_ticking.h"
#include "foundation/timer.h"
#include "host/clock.h"
#include "imaging/image_loaders.h"
#include "panes/button.h"
#include "panes/frosted_background.h"
#include "panes/skinned_widget.h"
#include "platform/app_base.h"
#include "platform/window_base.h"
#include "widgets/backdrop.h"
#include "widgets/effects/widget_effect_gradient.h"
#include "widgets/gradient.h"
#include "widgets/image_widget.h"
#include "widgets/ml_table_widget.h"
#include "widgets/text_widget.h"

namespace {

constexpr uint32_t kShownText = 0xB2D05FB6u;
constexpr uint32_t kCheckingText = 0xB2D05FB7u;
constexpr uint32_t kShowDownloadLabel = 0xB2D05FB3u;
constexpr uint32_t kListReadyText = 0xB2D05FB9u;
constexpr uint32_t kNoticeText = 0xB2D05FD8u;
constexpr uint32_t kFromPageText = 0xB2D05FDFu;
constexpr uint32_t kOpenPageLabel = 0xB2D05FEBu;
constexpr uint32_t kHelpLinkText = 0xB2D05FACu;
constexpr uint32_t kHelpFailedText = 0xB2D05FAEu;
constexpr uint32_t kProgressTitleText = 60502;
constexpr uint32_t kGermanLanguage = 0xB2D05E28u;
constexpr uint32_t kJapaneseLanguage = 0xB2D05E2Cu;
constexpr int32_t kBarEffect = 0;
// Front effects of the action button: the first glows over the closing part, the second over the
// running part.
constexpr int32_t kCloseGlow = 1;
constexpr int32_t kRunGlow = 2;
// Opacity of the button's running part while the action is disabled.
constexpr int32_t kDimmed = 100;
const gCString kBlanks(u"\t \n\r");

gCString AppText(uint32_t id, int32_t variant = 0) {
  gCString text;
  if (CAppBase* app = CAppBase::GetApp()) app->GetString(text, id, variant);
  return text;
}

// Null when the parent or child is missing or the child is no text widget, so callers test the
// result and go on without it.
CTxWidget* Text(CWidget* parent, int32_t id) {
  return parent ? dynamic_cast<CTxWidget*>(parent->FindChildById(id)) : nullptr;
}

CBackdrop* BackdropOf(CWidget* widget) { return dynamic_cast<CBackdrop*>(widget->GetRoot()); }

CTimeStep* GlowStep(CWidget* widget, int32_t index) { return dynamic_cast<CTimeStep*>(widget->GetTimeStep(index)); }

// Draws the skin over the widget's picture; false when either is missing or the drawing fails.
bool Skin(CWidget* widget, int32_t skin_id, CSkinStretch stretch) {
  auto* picture = dynamic_cast<CImWidget*>(widget);
  CImage* skin = FindOrLoadImageRes(skin_id, nullptr, nullptr);
  return picture && skin && SkinWidget(picture, skin, stretch) == kResultSuccess;
}

// The effect re-applied after its region was set, over the owner's whole frame less `excluded`.
void CoverAllBut(CWidget* owner, CWidgetEffectBase* effect, const CRect& excluded) {
  // The region is made whole first, or the parts cut out by earlier calls would add up as progress
  // moves. An empty rectangle cuts out nothing and the effect covers the whole owner.
  effect->ResetRegion(0);
  if (excluded.Width() > 0 && excluded.Height() > 0) effect->Invalidate(excluded, 0);
  owner->ApplyEffect(effect, 0);
}

// Attachment 0 is the gCString that AddLine hangs on a row with a link. The cast is unchecked, so
// nothing else may be attached there first.
gCString* RowLinkOf(const CTableRow* row) {
  return row && row->GetAttachmentCount() > 0 ? static_cast<gCString*>(row->GetAttachment(0)) : nullptr;
}

}  // namespace

CLM2Download::CLM2Download() : CLM2Pane(kPaneId, -1, kKindImage, 1) {}

CLM2Download::~CLM2Download() {
  // The list tells its owner when its rows go, also while it is deleted with the tree.
  if (list_) list_->SetOwner(nullptr);
  // These widgets hold this pane as the user data of their callbacks, so the callbacks must go
  // before it does. The widgets themselves must still exist at this point.
  for (CWidget* widget : {action_, thumb_, help_link_}) {
    if (!widget) continue;
    widget->SetLButtonDownCallback(nullptr, nullptr);
    widget->SetHeartbeatCallback(nullptr, nullptr);
  }
}

gResult CLM2Download::Build() {
  widget_->SetKeyDownCallback(PaneCloseKeyCallback, this);
  return BuildControls();
}

// The order matters: BuildActionButton finds action_label_, which BuildTexts then restyles, and
// the list area is checked here before BuildList uses it untested.
gResult CLM2Download::BuildControls() {
  if (CWidget* panel = widget_->FindChildById(kPanelId)) {
    CGradient* loaded = CGradient::NewFromResName(gCString(u"LMU_BackGrad"), nullptr, nullptr);
    auto* sheen = loaded ? new CWidgetEffectGradient() : nullptr;
    if (sheen) {
      // The sheen takes a copy of the gradient, so the loaded one is freed below whether or not
      // the panel accepts the effect. Without the gradient the panel simply has no sheen.
      sheen->GetGradient().Copy(*loaded);
      sheen->SetAngle(90.0f, 0);
      if (panel->SetOverEffect(sheen, 0, 0) != kResultSuccess) delete sheen;
    }
    delete loaded;
  }
  CWidget* frame = widget_->FindChildById(kListFrameId);
  CWidget* area = widget_->FindChildById(kListAreaId);
  CWidget* track = widget_->FindChildById(kTrackId);
  thumb_ = widget_->FindChildById(kThumbId);
  if (!frame || !area || !track || !thumb_) return kResultResourceNotFound;
  if (!Skin(frame, kSkinId, CSkinStretch::kNine)) frame->SetVisible(0, 0);
  // The area becomes the parent of the list, so without its skin it is made transparent rather
  // than hidden like the frame.
  if (!Skin(area, kListSkinId, CSkinStretch::kNine)) area->SetOpacity(0, 0);
  Skin(track, kTrackSkinId, CSkinStretch::kDown);
  thumb_->SetLButtonDownCallback(ThumbPress, this);
  FindOrLoadImageRes(kThumbSkinId, nullptr, nullptr);
  gResult result = BuildActionButton();
  if (result != kResultSuccess) return result;
  auto* app = dynamic_cast<CGSBApp*>(CAppBase::GetApp());
  // With no CGSBApp the language is 0, which matches neither special case, and the texts keep
  // their sizes.
  BuildTexts(app ? app->GetLanguageId() : 0);
  result = BuildProgress();
  if (result != kResultSuccess) return result;
  result = BuildList();
  if (result != kResultSuccess) return result;
  // OnKey compares the window's later size with this one.
  if (CWindowBase* window = GetMainWindow()) window_rect_ = window->GetClientScreenRect();
  return kResultSuccess;
}

gResult CLM2Download::BuildActionButton() {
  action_ = widget_->FindChildById(kActionId);
  if (!action_) return kResultCreateObject;
  action_->SetLButtonDownCallback(ActionPress, this);
  action_->SetHeartbeatCallback(ActionHover, this);
  // Step 0 drives the glow of the closing part and step 1 that of the running part. The effect
  // indexes differ from these: kCloseGlow is 1 and kRunGlow is 2.
  for (int32_t index : {0, 1}) {
    auto* step = new CTimeStep(0.0f, 0.0f, 2.0f, 1.0f, 0);
    if (!step) return kResultCreateObject;
    if (!action_->SetTimeStep(index, step)) {
      // The widget did not take this step, so it is still owned here. A step stored in an earlier
      // round stays with the widget.
      delete step;
      return kResultCreateObject;
    }
  }
  Skin(action_, kSkinId, CSkinStretch::kNine);
  CWidgetEffectBase* close_glow = action_->GetFrontEffect(kCloseGlow);
  CWidgetEffectBase* run_glow = action_->GetFrontEffect(kRunGlow);
  if (!close_glow || !run_glow) return kResultResourceNotFound;
  for (CWidgetEffectBase* glow : {close_glow, run_glow}) {
    if (auto* gradient = dynamic_cast<CWidgetEffectGradient*>(glow)) gradient->SetBlend(1, 0);
  }
  const int32_t w = action_->GetWidth(), h = action_->GetHeight();
  // Each glow leaves out the other part: the closing glow covers what lies right of kPartSplit,
  // the running glow what lies left of it. ActionHover splits the pointer's position at the same
  // place.
  CoverAllBut(action_, close_glow, CRect(0, 0, kPartSplit, h));
  CoverAllBut(action_, run_glow, CRect(kPartSplit, 0, w, h));
  action_label_ = Text(action_, kActionLabelId);
  return kResultSuccess;
}

void CLM2Download::BuildTexts(uint32_t language) {
  CTxWidget* second = Text(widget_, kCloseLabelId);
  if (language == kGermanLanguage && second) second->SetPointSize(18.0f, 1, 0);
  if (language == kJapaneseLanguage) {
    // Both labels of the button get the smaller size and the same height, so the two parts stay in
    // line.
    for (CTxWidget* text : {action_label_, second}) {
      if (!text) continue;
      text->SetPointSize(14.0f, 1, 0);
      text->SetY(10, 0);
    }
  }
  CTxWidget* help = Text(widget_, kHelpTextId);
  CTxWidget* link = Text(widget_, kHelpLinkId);
  for (CTxWidget* text : {help, link}) {
    // Centres each text about kHelpCentre by its own width; a text 120 wide starts 60 to the left
    // of it.
    if (text) text->SetX(kHelpCentre - text->GetWidth() / 2, 0);
  }
  // Stored even when null; the destructor skips it then.
  help_link_ = link;
  if (!link) return;
  link->SetLButtonDownCallback(HelpLinkPress, this);
  if (CWidget* underline = widget_->FindChildById(kHelpUnderlineId)) {
    // Taken from the link's frame, so this has to follow the centring above.
    underline->SetWidth(link->GetWidth(), 0);
    underline->SetPosition(link->GetFrame().left, link->GetFrame().bottom - 2, 0);
  }
}

gResult CLM2Download::BuildProgress() {
  progress_ = widget_->FindChildById(kProgressId);
  // The progress group is optional: without it bar_ is not set here and the build still succeeds.
  // Once the group exists, its bar and the bar's effect are required.
  if (!progress_) return kResultSuccess;
  if (CTxWidget* title = Text(progress_, kProgressTitleId)) title->SetTextString(AppText(kProgressTitleText), 1, 0);
  percent_ = Text(progress_, kPercentId);
  bar_ = progress_->FindChildById(kBarId);
  CWidgetEffectBase* rest = bar_ ? bar_->GetFrontEffect(kBarEffect) : nullptr;
  if (!rest) return kResultResourceNotFound;
  if (auto* gradient = dynamic_cast<CWidgetEffectGradient*>(rest)) gradient->SetBlend(1, 0);
  // The effect covers the part still to be done, so covering the whole bar shows no progress.
  CoverAllBut(bar_, rest, CRect());
  return kResultSuccess;
}

gResult CLM2Download::BuildList() {
  CWidget* area = widget_->FindChildById(kListAreaId);
  auto* list = new CMLTableWidget();
  if (!list) return kResultCreateObject;
  // Inset from the paper's rounded corners.
  list->SetPosition(10, 4, 0);
  // Twice the inset comes off each side: an area of 300 by 200 gives a list of 280 by 192.
  list->SetSize(area->GetWidth() - 20, area->GetHeight() - 8, 0);
  list->SetVisible(1, 0);
  list->SetColour(0x00FFFFFFu, 0);
  list->SetStripeColour(0x00FFFFFFu, 0);
  list->SetGridLines(0, 0);
  list->SetTextShadow(0);
  list->SetHoverHighlight(0, 0);
  list->SetSelectable(0);
  // AddLine writes to column 0, so there has to be one.
  if (list->GetColumnCount() == 0) list->AddColumn(0, 1, 0);
  CTextRenderer style;
  // Starts from the list's own renderer so that only the size fields differ from its usual style.
  style.CopyFrom(list->GetRowRenderer());
  style.point_size = 12.0f;
  style.pixel_size = 0;
  list->SetTextStyle(style, 0);
  const gResult result = area->AddChild(list, 0);
  if (result != kResultSuccess) {
    // The area owns the list only after AddChild succeeds.
    delete list;
    return result;
  }
  list->SetOwner(this);
  list->SetNotifyByMessage(1);
  list->EnableEvents(eLButtonEvent, 1);
  // OnMessage accepts table notices only from this list, so the pointer has to be kept for them to
  // have any effect.
  list_ = list;
  return kResultSuccess;
}

// Answers messages from the list, the core and the backdrop. Those it does not know return
// kResultSuccess without any change.
gResult CLM2Download::OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t) {
  const bool shown = widget_->IsVisible() != 0;
  switch (id) {
    case MsgTableRowsChanged:
      if (sender == list_) UpdateThumbSize(static_cast<int32_t>(data));
      return kResultSuccess;
    case MsgTableScrolled:
      if (sender == list_) UpdateThumbPosition(static_cast<int32_t>(data));
      return kResultSuccess;
    case MsgTableBeforeClick: {
      if (sender != list_ || !data) return kResultSuccess;
      return OnRowClicked(MessageDataToPointer<CTableWidget::CCellRef>(data)->row);
    }
    case MsgDownloadStatus:
      // For this message and the next, sender is really a pointer to the line's text and data is
      // its colour, so sender must not be used as a target. A status line is dropped while the
      // pane is hidden; a message line is added either way.
      if (shown && sender) AddLine(*reinterpret_cast<const gCString*>(sender), static_cast<uint32_t>(data), 1);
      return kResultSuccess;
    case MsgDownloadMessage:
      if (sender) AddLine(*reinterpret_cast<const gCString*>(sender), static_cast<uint32_t>(data), 1);
      return kResultSuccess;
    case MsgDownloadPercent:
      // The data is a whole percentage: 45 becomes 0.45.
      SetProgress(static_cast<float>(data) / 100.0f, 1);
      return kResultSuccess;
    case MsgDownloadListReady:
      OnListReady();
      // OnListReady passes no refresh to the calls that change its label and bar, so one redraw
      // here shows them together.
      widget_->Refresh();
      return kResultSuccess;
    case MsgCloseDownloadPane:
      // With the window drawn again: nothing else repaints what the pane covered.
      HidePopup(1, 1, 0);
      return kResultSuccess;
    case MsgDownloadDone:
    case MsgDownloadDone2:
      // A data value of 2 leaves the action as it is.
      if (data != 2) SetActionEnabled(1);
      return kResultSuccess;
    case MsgDownloadNotice:
      if (shown) AddLine(AppText(kNoticeText), kNoticeColour, 1);
      return kResultSuccess;
    case MsgDownloadFromPage:
      return OnLinkReady();
    case MsgDownloadRefresh:
      SetActionEnabled(data != 0 ? 1 : 0);
      return kResultSuccess;
    default:
      return kResultSuccess;
  }
}

// Makes the pane ready and modal. It leaves step_, link_ and the action's label alone, so a pane
// shown again still offers the last action it was given.
gResult CLM2Download::PrepareShow(int32_t, int32_t refresh, int64_t data) {
  ResetActionGlow();
  CBackdrop* backdrop = BackdropOf(widget_);
  // The pane fills its parent before the background is drawn and the panel centred, since
  // CentrePanel works from this size.
  if (CWidget* parent = widget_->GetParent()) widget_->SetSize(parent->GetWidth(), parent->GetHeight(), 0);
  if (auto* pane = dynamic_cast<CImWidget*>(widget_); pane && backdrop) {
    pane->DecompressImage();
    // Drawn while the pane is not yet made visible, so that what lies behind it is what gets
    // frosted.
    DrawFrostedBackground(backdrop->GetOffscreenImage(), pane->GetImage());
  }
  CentrePanel();
  // With data, StartCheck only adds its line and sends nothing to the core.
  opened_with_data_ = data != 0 ? 1 : 0;
  const gResult result = ClearList();
  // Leaving here, before the pane is visible or modal, means a failed reset does not block the
  // rest of the window.
  if (result != kResultSuccess) return result;
  SetActionEnabled(1);
  SetProgress(0.0f, 0);
  widget_->BringToFront(0);
  widget_->SetVisible(1, 0);
  widget_->TakeFocus(1);
  if (backdrop) backdrop->PushModal(widget_);
  if (refresh) widget_->Refresh();
  return kResultHandled;
}

void CLM2Download::CentrePanel() {
  CWidget* panel = widget_->FindChildById(kPanelId);
  if (!panel || panel == widget_) return;
  // A panel 600 wide in a pane 1000 wide is placed at x 200.
  panel->SetPosition((widget_->GetWidth() - panel->GetWidth()) / 2, (widget_->GetHeight() - panel->GetHeight()) / 2, 0);
}

gResult CLM2Download::PrepareHide(int32_t, int32_t refresh, int64_t) {
  // Sent on each hide, whether or not a download is under way.
  SendToCore(MsgCancelDownload, this, 0);
  return HideFullWindow(refresh);
}

gResult CLM2Download::ClearList() {
  if (!list_) return kResultSuccess;
  list_->DeleteAllRows(1);
  // The list never starts empty: each reset puts the opening line back as its first row.
  const gResult result = AddLine(AppText(kShownText), kBlack, 0);
  widget_->Refresh();
  return result;
}

// Text of the form "Notes|target" shows "Notes" and keeps "target" as the row's link, both trimmed
// of blanks. A line without a link part gets no attachment, and clicking it opens nothing.
gResult CLM2Download::AddLine(const gCString& text, uint32_t colour, int32_t refresh) {
  if (!list_) return kResultResourceNotFound;
  gCString shown, link;
  text.SplitFirst(shown, link, gCString(u"|"));
  shown.Trim(kBlanks);
  link.Trim(kBlanks);
  gResult result = list_->AddRow(0);
  if (result != kResultSuccess) return result;
  // AddRow puts the new row at the end, so its index is the count less one.
  const int32_t row = list_->GetRowCount() - 1;
  list_->SetRowTextColour(row, colour, 0);
  result = list_->SetCellText(row, 0, shown, 1);
  if (result != kResultSuccess) return result;
  if (!link.IsEmpty()) {
    // The row owns its link and frees it when it goes.
    auto* copy = new gCString(link);
    // If the row refuses the link, the copy is freed and the line stays as plain text.
    if (copy && list_->GetRow(row)->AttachObject(copy) != kResultSuccess) delete copy;
  }
  // Scrolls to the newest line.
  list_->EnsureRowVisible(row, 1);
  if (refresh) widget_->Refresh();
  return kResultSuccess;
}

// Gives a copy, which stays valid if the row is deleted later. An index out of range or a row
// without a link gives an empty string.
gCString CLM2Download::GetRowLink(int32_t row) const {
  const gCString* link = list_ && row >= 0 && row < list_->GetRowCount() ? RowLinkOf(list_->GetRow(row)) : nullptr;
  return link ? *link : gCString();
}

// The fraction runs from 0 to 1. On a bar 200 wide, 0.45 uncovers the first 90 pixels and writes
// "45%". The bar and the percent text are made visible by this call, so a caller that wants either
// hidden must hide it afterwards.
void CLM2Download::SetProgress(float fraction, int32_t refresh) {
  if (!bar_) return;
  if (!bar_->IsVisible()) bar_->SetVisible(1, 0);
  const int32_t done = static_cast<int32_t>(std::lround(static_cast<float>(bar_->GetWidth()) * fraction));
  const int32_t percent = static_cast<int32_t>(std::lround(fraction * 100.0f));
  if (CWidgetEffectBase* rest = bar_->GetFrontEffect(kBarEffect)) CoverAllBut(bar_, rest, CRect(0, 0, done, bar_->GetHeight()));
  if (percent_) {
    percent_->SetVisible(1, 0);
    gCString label;
    label.SetInt(percent);
    label.Append(u"%");
    percent_->SetTextString(label, 1, 0);
  }
  if (refresh) widget_->Refresh();
}

void CLM2Download::ResetActionGlow() {
  if (!action_) return;
  for (int32_t index : {0, 1}) {
    if (CTimeStep* step = GlowStep(action_, index)) {
      // The value and the target are both cleared; with the old target left, the heartbeat would
      // fade the glow back in. If the pointer is still over a usable part, the next heartbeat
      // lights it again.
      step->JumpTo(0.0f);
      step->SetTarget(0.0f);
    }
  }
  for (int32_t effect : {kCloseGlow, kRunGlow}) {
    if (CWidgetEffectBase* glow = action_->GetFrontEffect(effect)) glow->SetOpacity(0, 0);
  }
}

void CLM2Download::SetActionEnabled(int32_t enabled) {
  enabled_ = enabled;
  ResetActionGlow();
  // The label's parent is the running part of the button, so the closing part keeps its look.
  if (CWidget* part = action_label_ ? action_label_->GetParent() : nullptr) part->SetOpacity(enabled ? 255 : kDimmed, 1);
}

void CLM2Download::SetActionLabel(uint32_t text_id) {
  if (!action_label_) return;
  action_label_->SetTextString(AppText(text_id), 1, 0);
  // The label stays centred in its part as its text changes.
  if (CWidget* part = action_label_->GetParent())
    action_label_->SetX((part->GetWidth() - action_label_->GetWidth()) / 2, 0);
}

// From here a press on the running part calls OpenLink with null, which falls back to the link
// kept here.
void CLM2Download::SetLinkMode(uint32_t label_id, const gCString& link) {
  step_ = kStepOpenLink;
  link_ = link;
  SetActionLabel(label_id);
  SetActionEnabled(1);
}

gResult CLM2Download::OpenLink(const gCString* link) {
  const gCString target(link ? *link : link_);
  // Having nothing to open is not an error.
  if (target.IsEmpty()) return kResultSuccess;
  return OpenWebLinkChecked(target);
}

gResult CLM2Download::OnRowClicked(int32_t row) {
  if (!list_) return kResultSuccess;
  const int32_t count = list_->GetRowCount();
  if (row >= 0 && row < count) {
    // A copy, so the link stays valid while it is being opened even if the list changes.
    const gCString link = GetRowLink(row);
    if (!link.IsEmpty()) OpenLink(&link);
  }
  // Only the index just past the last row answers kResultSuccess; any other is answered as
  // handled, whether or not it had a link.
  return row == count ? kResultSuccess : kResultHandled;
}

gResult CLM2Download::StartCheck() {
  // Disabled before anything is sent, so a second click cannot start another check. The action
  // comes back with a later message, such as MsgDownloadDone with data other than 2, or when a
  // list or link is ready.
  SetActionEnabled(0);
  AddLine(AppText(kCheckingText), kBlack, 1);
  if (opened_with_data_) return kResultSuccess;
  return SendToCore(MsgCheckDownloads, this, 0);
}

gResult CLM2Download::ShowDownload() {
  // Nothing is installed and nothing quits: the core shows the saved file's folder, and the action
  // stays usable to show it again.
  SetActionEnabled(0);
  const gResult result = SendToCore(MsgRunUpdateCommand, this, 1);
  // Enabled again before the result is returned, so a failed command can be tried again.
  SetActionEnabled(1);
  return result;
}

void CLM2Download::OnListReady() {
  SetActionLabel(kShowDownloadLabel);
  SetActionEnabled(1);
  if (widget_->IsVisible()) AddLine(AppText(kListReadyText), kBlack, 0);
  step_ = kStepShowDownload;
  SetProgress(0.0f, 0);
  // Has to follow SetProgress, which has just made the percent text visible.
  if (percent_) percent_->SetVisible(0, 0);
}

// The same text id gives the line in variant 0 and its link in variant 1. They are joined with a
// bar so that AddLine splits them again and the row can be clicked, while the button gets the link
// directly. The result is that of adding the line, not of the message to the core.
gResult CLM2Download::OnLinkReady() {
  const gCString link = AppText(kFromPageText, 1);
  gCString line = AppText(kFromPageText, 0);
  line.Append(u"|");
  line.Append(link);
  SetLinkMode(kOpenPageLabel, link);
  const gResult result = AddLine(line, kLinkColour, 1);
  SendToCore(MsgDownloadLinkMode, this, 0);
  return result;
}

int32_t CLM2Download::TrackLength() const {
  CWidget* track = thumb_ ? thumb_->GetParent() : nullptr;
  // The thumb keeps kTrackInset clear at both ends of the track, so its length and position are
  // worked out on the rest.
  return track ? track->GetHeight() - 2 * kTrackInset : 0;
}

void CLM2Download::UpdateThumbSize(int32_t refresh) {
  if (!list_ || !thumb_) return;
  const int32_t track = TrackLength();
  // A long list would make the thumb too small to grab, so it never gets shorter than kMinThumb.
  const int32_t length = std::max(kMinThumb, list_->GetThumbLength(track));
  // A thumb as long as its track has nowhere to go, so it is hidden.
  if (length >= track) {
    if (thumb_->IsVisible()) {
      thumb_->SetVisible(0, 0);
      if (refresh) widget_->Refresh();
    }
    return;
  }
  thumb_->SetVisible(1, 0);
  if (thumb_->GetHeight() != length) {
    thumb_->SetHeight(length, 0);
    // The skin is drawn again only for a new height.
    Skin(thumb_, kThumbSkinId, CSkinStretch::kDown);
  }
  // Comes after the height is set, because the position depends on the thumb's height.
  UpdateThumbPosition(refresh);
}

void CLM2Download::UpdateThumbPosition(int32_t refresh) {
  if (!list_ || !thumb_) return;
  // The list counts from the start of the usable track, so the inset is added here; ThumbPress
  // subtracts it again.
  thumb_->SetY(list_->GetThumbPosition(TrackLength(), thumb_->GetHeight()) + kTrackInset, refresh);
}

// The part is chosen by where the press began, so x is read before the hold; the release only has
// to be over the button.
gResult CLM2Download::ActionPress(void* user, CWidget* widget, intptr_t* taken, CPoint* point) {
  *taken = reinterpret_cast<intptr_t>(widget);
  auto* pane = static_cast<CLM2Download*>(user);
  const int32_t x = point ? point->x : 0;
  if (!CLM2Button::HoldPress(widget, 0)) return kResultSuccess;
  CWidget* part = widget->FindChildById(kActionPartId);
  // Tested before enabled_, so the pane can be closed while the action is disabled.
  if (part && x > part->GetFrame().right) {
    // The backdrop passes it to every pane; this one hides.
    return pane->SendToBackdrop(MsgCloseDownloadPane, pane, 0);
  }
  if (!pane->enabled_) return kResultSuccess;
  // Read after the hold, whose ticks may have let a message change the step, so the newest action
  // is the one that runs.
  switch (pane->step_) {
    case kStepCheck:
      return pane->StartCheck();
    case kStepShowDownload:
      return pane->ShowDownload();
    case kStepOpenLink:
      return pane->OpenLink(nullptr);
    default:
      return kResultSuccess;
  }
}

// Works out a target for each glow, starts a fade where a target changed and then copies the
// steps' values to the effects. With the pointer elsewhere both targets are 0 and the glows fade
// out.
gResult CLM2Download::ActionHover(void* user, CWidget* widget) {
  auto* pane = static_cast<CLM2Download*>(user);
  CTimeStep* close_step = GlowStep(widget, 0);
  CTimeStep* run_step = GlowStep(widget, 1);
  if (!close_step || !run_step) return kResultSuccess;
  CBackdrop* backdrop = BackdropOf(widget);
  float close_target = 0.0f, run_target = 0.0f;
  if (backdrop && backdrop->GetRolloverWidget() == widget) {
    const bool on_close = CLM2Button::PointerIn(widget).x > kPartSplit;
    close_target = on_close ? kGlowLevel : 0.0f;
    // A disabled action does not light up.
    run_target = !on_close && pane->enabled_ ? kGlowLevel : 0.0f;
  }
  bool moved = false;
  for (auto [step, target] : {std::pair{close_step, close_target}, std::pair{run_step, run_target}}) {
    if (step->GetTarget() == target) continue;
    step->SetTarget(target);
    moved = true;
  }
  // The steps were made with 2 ms per unit, so this lasts for a whole fade to or from kGlowLevel;
  // a fade begun midway needs less. A change to that interval has to be made here too.
  if (moved) KeepTickingUntil(host::GetClock().Milliseconds() + static_cast<uint32_t>(2.0f * kGlowLevel) + 10);
  bool changed = false;
  for (auto [step, effect] : {std::pair{close_step, kCloseGlow}, std::pair{run_step, kRunGlow}}) {
    CWidgetEffectBase* glow = widget->GetFrontEffect(effect);
    const auto opacity = static_cast<int32_t>(std::nearbyint(step->GetValueNow()));
    // Skipping equal values keeps a resting button from being redrawn on each heartbeat.
    if (!glow || glow->GetOpacity() == opacity) continue;
    glow->SetOpacity(opacity, 0);
    changed = true;
  }
  if (changed) widget->Refresh();
  return kResultSuccess;
}

gResult CLM2Download::HelpLinkPress(void* user, CWidget* widget, intptr_t* taken, CPoint*) {
  *taken = reinterpret_cast<intptr_t>(widget);
  auto* pane = static_cast<CLM2Download*>(user);
  // Acts on the press itself, without waiting for a release. The failure line is added only while
  // the pane is visible.
  if (OpenWebLinkChecked(AppText(kHelpLinkText)) != kResultSuccess && pane->widget_->IsVisible())
    pane->AddLine(AppText(kHelpFailedText), kBlack, 1);
  return kResultSuccess;
}

// Drags the thumb by scrolling the list, in a tick loop that lasts until the button is released or
// a scroll fails.
gResult CLM2Download::ThumbPress(void* user, CWidget* thumb, intptr_t* taken, CPoint*) {
  *taken = reinterpret_cast<intptr_t>(thumb);
  auto* pane = static_cast<CLM2Download*>(user);
  CWidget* track = thumb->GetParent();
  CBackdrop* backdrop = BackdropOf(thumb);
  CAppBase* app = CAppBase::GetApp();
  if (!pane->list_ || !track || !backdrop || !app || backdrop->PushModalKeepHeartbeat(thumb) != kResultSuccess)
    return kResultSuccess;
  // Measured in the track, which stays still; measured in the thumb, the offset would change as
  // the thumb moves.
  const CPoint start = CLM2Button::PointerIn(track);
  // The thumb's corner less the inset, as ScrollToThumb counts it.
  const CPoint corner(thumb->GetFrame().left, thumb->GetFrame().top - kTrackInset);
  CPoint last = start;
  gResult result = kResultSuccess;
  while (result == kResultSuccess && app->IsPrimaryButtonHeld()) {
    app->TickOnce();
    const CPoint now = CLM2Button::PointerIn(track);
    // A pointer at rest needs no scroll. The tick is at the top of the loop, so input still comes
    // in.
    if (now.x == last.x && now.y == last.y) continue;
    last = now;
    // Counted from the start of the drag, not step by step, so nothing drifts: pressed at 50 with
    // the corner at 20, a pointer at 62 gives 32.
    const CPoint position(corner.x + now.x - start.x, corner.y + now.y - start.y);
    // The thumb follows through the list's scroll notice.
    result = pane->list_->ScrollToThumb(pane->TrackLength(), thumb->GetHeight(), position, 1);
  }
  // Reached after a failed scroll as well, so the modal push is undone in either case.
  backdrop->PopModal();
  return result;
}

gResult CLM2Download::DragThumb() {
  CAppBase* app = CAppBase::GetApp();
  if (!app || !list_ || !thumb_) return kResultSuccess;
  const int32_t start_y = thumb_->GetFrame().top;
  const int32_t start_pointer = app->GetMousePosition().y;
  while (app->IsPrimaryButtonHeld()) {
    // Only the difference between two pointer positions counts, so the application's coordinates
    // can be used without conversion.
    const int32_t y = start_y + app->GetMousePosition().y - start_pointer;
    thumb_->SetY(y, 0);
    const gResult result = list_->ScrollToThumb(list_->GetHeight(), thumb_->GetHeight(), CPoint(0, y - kTrackInset), 1);
    if (result != kResultSuccess) return result;
    app->TickOnce();
  }
  return kResultSuccess;
}

// Handles key 27 only; any other key returns with taken untouched.
gResult CLM2Download::OnKey(intptr_t* taken, int32_t key) {
  if (key != 27) return kResultSuccess;
  CWindowBase* window = GetMainWindow();
  if (window) {
    // Only the size is compared with the one recorded at build, so a window that was merely moved
    // stays where it is.
    const CRect now = window->GetClientScreenRect();
    if (now.Width() != window_rect_.Width() || now.Height() != window_rect_.Height())
      window->SetSize(window_rect_.Width(), window_rect_.Height(), 1);
  }
  if (taken) *taken = reinterpret_cast<intptr_t>(widget_);
  return kResultSuccess;
}
