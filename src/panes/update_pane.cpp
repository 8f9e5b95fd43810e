/*
 * Drives one pop-up through three layouts (waiting, result, failure), which ShowResult writes into
 * the same widgets. OnMessage opens a hidden pane with a result at once; while the pane is shown,
 * Defer copies the outcome and PendingHeartbeat lays it out after the pause. ShowResult fills the
 * texts first, lets FitPane size the pane to them, and then reapplies the effects over the new
 * area. A button press waits for its release inside the callback, so the pane's state can change
 * before the press takes effect.
 */
#include "panes/update_pane.h"

#include <algorithm>
#include <cmath>

#include "app/root_backdrop.h"
#include "app/update_links.h"
#include "foundation/command_messages.h"
#include "foundation/keep_ticking.h"
#include "foundation/timer.h"
#include "host/clock.h"
#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "imaging/image_nav.h"
#include "panes/button.h"
#include "panes/checkbox.h"
#include "platform/app_base.h"
#include "widgets/backdrop.h"
#include "widgets/effects/widget_effect_gradient.h"
#include "widgets/image_widget.h"
#include "widgets/text_widget.h"

namespace {

constexpr uint32_t kNewerHeadlineText = 0xB2D05F09u;
constexpr uint32_t kApplicationNameText = 0xB2D05E01u;
constexpr uint32_t kCurrentHeadlineText = 0xB2D05F0Au;
constexpr uint32_t kDefaultLinkText = 0xB2D05E18u;
constexpr uint32_t kNoNewsText = 107012;
constexpr uint32_t kMarkerText = 0xB2D05F08u;
constexpr uint32_t kResultFooterText = 0xB2D05F0Fu;
constexpr uint32_t kWaitingHeadlineText = 0xB2D05F0Bu;
constexpr uint32_t kWaitingStatusText = 0xB2D05F0Du;
constexpr uint32_t kFailedHeadlineText = 0xB2D05F0Cu;
constexpr uint32_t kFailedStatusText = 0xB2D05F0Eu;
constexpr uint32_t kWaitingFooterText = 0xB2D05E09u;
// Slots among the content panel's front effects: the band coloured by the outcome, and the glow
// that follows the close button.
constexpr int32_t kBandEffect = 1;
constexpr int32_t kGlowEffect = 2;
// The light paper under the texts, so that the dark, red and green of the results read.
constexpr uint32_t kPaper = 0xFFECECECu;

// Without an app object the text is empty, so callers need no check of their own.
gCString AppText(uint32_t id, int32_t variant = 0) {
  gCString text;
  if (CAppBase* app = CAppBase::GetApp()) app->GetString(text, id, variant);
  return text;
}

// Gives null both for a missing child and for one that is no text widget; parent itself must not
// be null.
CTxWidget* Text(CWidget* parent, int32_t id) { return dynamic_cast<CTxWidget*>(parent->FindChildById(id)); }

// Multi-line, the text, `width` wide and as tall as its lines.
void SetWrapped(CTxWidget* widget, const gCString& text, int32_t width) {
  // The text is measured for the same width the widget then gets, so callers can read the frame's
  // bottom straight afterwards to place what comes below.
  widget->SetMultiLine(1, 0, 0);
  widget->SetTextString(text, 0, 0);
  widget->SetSize(width, widget->GetTextRenderer()->GetTextHeight(text, width), 0);
}

CTimeStep* GlowStep(CWidget* widget) { return dynamic_cast<CTimeStep*>(widget->GetTimeStep(0)); }

CBackdrop* BackdropOf(CWidget* widget) { return dynamic_cast<CBackdrop*>(widget->GetRoot()); }

// Needed after a change of the gradient's colours or of the owner's size. A null effect is
// skipped, so callers can pass a lookup's result directly.
void ReapplyEffect(CWidget* owner, CWidgetEffectBase* effect) {
  if (!effect) return;
  effect->ResetRegion(0);
  if (auto* gradient = dynamic_cast<CWidgetEffectGradient*>(effect)) gradient->GetGradient().MarkDirty();
  owner->ApplyEffect(effect, 0);
}

}  // namespace

CLM2Update::CLM2Update() : CLM2Pane(kPaneId, -1, kKindWidget, 1) {}

CLM2Update::~CLM2Update() {
  delete checkbox_;
  if (close_) {
    close_->SetHeartbeatCallback(nullptr, nullptr);
    close_->SetLButtonDownCallback(nullptr, nullptr);
  }
  // PendingHeartbeat reads the pane through its user pointer, so it must not run once the pane is
  // gone.
  if (widget_) widget_->SetHeartbeatCallback(nullptr, nullptr);
  // Frees the list of pointers, not the widgets, which belong to their parent.
  news_items_.Free();
}

gResult CLM2Update::Build() {
  widget_->SetKeyDownCallback(PaneEnterEscapeKeyCallback, this);
  widget_->SetHeartbeatCallback(PendingHeartbeat, this);
  close_ = widget_->FindChildById(kCloseId);
  // Build fails without the close button, while a missing link button or checkbox is accepted.
  if (!close_) return kResultBadParameter;
  auto* step = new CTimeStep(0.0f, 0.0f, 1.0f, 1.0f, 1);
  if (!step) return kResultCreateObject;
  // A step the widget refuses is still owned here and has to be deleted.
  if (!close_->SetTimeStep(0, step)) {
    delete step;
    return kResultCreateObject;
  }
  close_->SetHeartbeatCallback(CloseButtonHover, this);
  close_->SetLButtonDownCallback(ButtonPress, this);
  if (CWidget* link = widget_->FindChildById(kLinkButtonId)) link->SetLButtonDownCallback(ButtonPress, this);
  if (CWidget* box = widget_->FindChildById(kCheckboxId); box && !checkbox_) {
    checkbox_ = new CLM2Checkbox();
    // A failed attach drops the checkbox but not the pane: Build goes on, and the box is dimmed
    // and made inactive either way.
    if (checkbox_ && checkbox_->Attach(box, this, kCheckboxId, nullptr) != kResultSuccess) {
      delete checkbox_;
      checkbox_ = nullptr;
    }
    box->SetOpacity(128, 0);
    box->SetActive(0);
  }
  return kResultSuccess;
}

// A result opens the pane when it is hidden and is deferred when it is shown. A failure counts
// only while the pane is shown and not closing, so it never opens the pane by itself.
gResult CLM2Update::OnMessage(uint32_t id, gCCmdTarget*, int64_t data, int32_t) {
  const bool shown = widget_ && widget_->IsVisible();
  if (id == MsgUpdateFileOffered) {
    // It follows its result: the one waiting for its pause, or the one shown.
    (has_pending_ ? pending_offered_ : file_offered_) = 1;
  } else if (id == MsgUpdateResult) {
    const auto* record = MessageDataToPointer<CArrayT<gCString>>(data);
    if (!shown) return ShowPopup(1, 1, data, nullptr);
    result_arrived_ = 1;
    Defer(record, 0);
  } else if (id == MsgUpdateFailed && shown && !hiding_) {
    result_arrived_ = 1;
    Defer(nullptr, 1);
  }
  return kResultSuccess;
}

// A second outcome within the pause replaces the first, restarts the pause and clears the offer
// that belonged to the first. A failure passes a null record, which leaves the copy empty.
void CLM2Update::Defer(const CArrayT<gCString>* record, int32_t failure) {
  // The record is the sender's, read during the call only: the pause keeps a copy.
  pending_.Free();
  for (int32_t i = 0; record && i < record->GetCount(); ++i) pending_.Append((*record)[i]);
  pending_failure_ = failure;
  pending_offered_ = 0;
  has_pending_ = 1;
  pending_due_ = host::GetClock().Milliseconds() + kResultPauseMs;
  // The layout is done from a heartbeat, so ticking has to last slightly beyond the due time.
  KeepTickingUntil(pending_due_ + 10);
}

gResult CLM2Update::PendingHeartbeat(void* user, CWidget*) {
  auto* pane = static_cast<CLM2Update*>(user);
  // The signed difference keeps the test right when the 32-bit millisecond count wraps: with due
  // at 5 and the clock at 0xFFFFFFF0 it is -21, so the pause is still running.
  if (!pane->has_pending_ || static_cast<int32_t>(host::GetClock().Milliseconds() - pane->pending_due_) < 0)
    return kResultSuccess;
  // Cleared before the layout so that the next heartbeat does not repeat it; the offer moves over
  // together with its result.
  pane->has_pending_ = 0;
  pane->file_offered_ = pane->pending_offered_;
  // An empty copy goes on as null: with the failure flag set that gives the failure layout,
  // otherwise the waiting one.
  return pane->ShowResult(pane->pending_.GetCount() > 0 ? &pane->pending_ : nullptr, pane->pending_failure_);
}

// Drops whatever an earlier showing left behind, including a result still in its pause, before
// laying out. Zero data gives the waiting layout, and OnShown later reads opened_with_data_ to
// decide whether to ask for the check.
gResult CLM2Update::PrepareShow(int32_t, int32_t, int64_t data) {
  up_to_date_ = 0;
  result_arrived_ = 0;
  has_pending_ = 0;
  file_offered_ = 0;
  ResetHighlights();
  opened_with_data_ = data != 0 ? 1 : 0;
  return ShowResult(MessageDataToPointer<CArrayT<gCString>>(data), 0);
}

// From here until OnResult, failures are ignored. The pending result is dropped and the core is
// told to stop its transfer.
gResult CLM2Update::PrepareHide(int32_t, int32_t, int64_t) {
  hiding_ = 1;
  has_pending_ = 0;
  SendToCore(MsgStopTransfer, this, 0);
  return kResultSuccess;
}

gResult CLM2Update::OnResult(int64_t) {
  hiding_ = 0;
  return kResultSuccess;
}

gResult CLM2Update::OnShown() {
  if (!opened_with_data_) SendToCore(MsgCheckNews, this, 0);
  return kResultSuccess;
}

void CLM2Update::ResetHighlights() {
  if (CTimeStep* step = close_ ? GlowStep(close_) : nullptr) {
    // Both the current value and the target go to 0; with the target left up, the glow would start
    // to rise again.
    step->JumpTo(0.0f);
    step->SetTarget(0.0f);
  }
  CWidget* content = widget_->FindChildById(kContentId);
  if (CWidgetEffectBase* glow = content ? content->GetFrontEffect(kGlowEffect) : nullptr) glow->SetOpacity(0, 0);
}

// Must run before each new layout, since LayOutNews appends to the same list. An attached item is
// deleted through its parent, a detached one directly.
void CLM2Update::ClearNews() {
  for (int32_t i = 0; i < news_items_.GetCount(); ++i) {
    CWidget* item = news_items_[i];
    if (CWidget* parent = item->GetParent()) {
      parent->DeleteChild(item, 0);
    } else {
      delete item;
    }
  }
  news_items_.Free();
}

// A colour of 0 leaves the gradient as it is and changes just the opacity, which is how the band
// is hidden.
void CLM2Update::SetBand(CWidget* content, uint32_t colour, int32_t opacity) {
  CWidgetEffectBase* band = content->GetFrontEffect(kBandEffect);
  if (!band) return;
  // The band is the gradient's first two points: both take the colour.
  if (auto* gradient = dynamic_cast<CWidgetEffectGradient*>(band); gradient && colour) {
    CGradient& points = gradient->GetGradient();
    const int32_t count = std::min(2, points.GetPoints().GetCount());
    float positions[2] = {0.0f, 0.0f};
    // The positions are copied out first because AddPoint works on the very list they are read
    // from.
    for (int32_t k = 0; k < count; ++k) positions[k] = points.GetPoints()[k].position;
    for (int32_t k = 0; k < count; ++k) points.AddPoint(colour, positions[k]);
    ReapplyEffect(content, band);
  }
  band->SetOpacity(opacity, 0);
}

// Stacks one widget for each item from index 2 on, starting at the hidden status text's top, and
// returns the lowest bottom without the trailing gap. Starting at 70, an item 30 tall ends at 100
// and the next one begins at 110.
int32_t CLM2Update::LayOutNews(CWidget* content, const CArrayT<gCString>& record, int32_t width, bool* marked) {
  CTxWidget* status = Text(content, kStatusId);
  int32_t y = status ? status->GetFrame().top : 70;
  int32_t bottom = y;
  if (status) status->SetVisible(0, 0);
  gCString marker = AppText(kMarkerText);
  marker.MakeUpper();
  for (int32_t i = 2; i < record.GetCount(); ++i) {
    CTxWidget* item = CTxWidget::NewFromResId(kStatusId, nullptr, nullptr);
    if (!item) continue;
    if (content->AddChild(item, 0) != kResultSuccess) {
      delete item;
      continue;
    }
    news_items_.Append(item);
    // Made from the status record, an item takes an id and a name of its own: the name holds the
    // item's link, if any.
    item->SetId(kNewsItemId);
    item->SetName(gCString());
    gCString text = record[i];
    const int32_t brace = text.Find(gCString(u"{"));
    // For "New brushes{abc}" the brace is at 11 and the length 16, so the link is the 3 characters
    // from 12, "abc". A brace at 0 makes no link, as there would be no text to click; the max
    // covers a text that ends in its opening brace.
    if (brace >= 1) {
      // The text before the brace shows; what follows, less its closing brace, is the link.
      item->SetName(text.Mid(brace + 1, std::max(0, text.GetLength() - brace - 2)));
      text = text.Left(brace);
      item->SetLButtonDownCallback(NewsLinkPress, this);
      item->SetColour(kLinkedNewsColour, 0);
      item->SetActive(1);
    }
    SetWrapped(item, text, width);
    item->SetY(y, 0);
    item->SetVisible(1, 0);
    bottom = std::max(bottom, item->GetFrame().bottom);
    y = item->GetFrame().bottom + kNewsGap;
    // The search ignores case and covers the whole item, link included. One match is enough to set
    // marked, and an empty marker text never matches.
    gCString upper = record[i];
    upper.MakeUpper();
    if (!marker.IsEmpty() && upper.Find(marker) >= 0) *marked = true;
  }
  return bottom;
}

// A record needs at least two items to count as a result; a shorter one falls through to the
// failure or waiting layout. A null headline, status or footer is skipped, but without the content
// panel nothing is laid out.
gResult CLM2Update::ShowResult(const CArrayT<gCString>* record, int32_t failure) {
  CWidget* content = widget_->FindChildById(kContentId);
  if (!content) return kResultCreateObject;
  int32_t width = kContentWidth;
  int32_t bottom = 92;
  bool marked = false;
  ClearNews();
  // Only the result branch fills the link again, so the waiting and failure layouts leave it
  // empty.
  link_ = gCString();
  if (CWidget* button = widget_->FindChildById(kLinkButtonId)) button->SetVisible(1, 0);
  CTxWidget* headline = Text(widget_, kHeadlineId);
  CTxWidget* status = Text(content, kStatusId);
  CTxWidget* footer = Text(widget_, kFooterId);
  if (record && record->GetCount() > 1) {
    gCString latest, answer;
    (*record)[0].SplitFirst(latest, answer, gCString(u","));
    const gCString blanks(u"\t \n\r");
    latest.Trim(blanks);
    answer.Trim(blanks);
    answer.MakeUpper();
    up_to_date_ = answer == gCString(u"YES") ? 1 : 0;
    gCString text;
    if (up_to_date_) {
      text = AppText(kNewerHeadlineText, 0);
      text.Append(AppText(kApplicationNameText));
      // A name ending in the version's first digit does not show that digit twice.
      const gCString& first = (*record)[0];
      // Two characters go, the digit and the one before it: "X 3" with "3.1" becomes "X", and the
      // blank and version added below make it "X 3.1".
      if (!first.IsEmpty() && !text.IsEmpty() && first.GetChar(0) == text.GetChar(text.GetLength() - 1))
        text = text.Left(std::max(0, text.GetLength() - 2));
      text.Append(u" ");
      text.Append(latest);
      text.Append(AppText(kNewerHeadlineText, 1));
      SetBand(content, kUpToDateBand, kBandOpacity);
    } else {
      text = AppText(kCurrentHeadlineText);
      SetBand(content, 0, 0);
    }
    if (headline) {
      headline->SetTextString(text, 1, 0);
      // A long headline widens the whole pane, and the news is then wrapped to that width; it
      // never gets narrower than kContentWidth.
      width = std::max(width, headline->GetWidth() >= kContentWidth ? headline->GetWidth() : kContentWidth);
    }
    link_ = (*record)[1].IsEmpty() ? AppText(kDefaultLinkText) : (*record)[1];
    if (record->GetCount() == 2) {
      if (status) {
        SetWrapped(status, AppText(kNoNewsText), width);
        status->SetVisible(1, 0);
        bottom = status->GetFrame().bottom;
      }
    } else {
      bottom = LayOutNews(content, *record, width, &marked);
    }
    if (footer) footer->SetTextString(AppText(kResultFooterText), 1, 0);
  } else if (failure) {
    if (headline) headline->SetTextString(AppText(kFailedHeadlineText), 1, 0);
    SetBand(content, kFailedBand, kBandOpacity);
    if (status) {
      SetWrapped(status, AppText(kFailedStatusText), kContentWidth);
      status->SetVisible(1, 0);
      bottom = status->GetFrame().bottom;
    }
    if (footer) footer->SetTextString(AppText(kWaitingFooterText), 1, 0);
  } else {
    if (headline) headline->SetTextString(AppText(kWaitingHeadlineText), 1, 0);
    SetBand(content, 0, 0);
    if (status) {
      SetWrapped(status, AppText(kWaitingStatusText), kContentWidth);
      status->SetVisible(1, 0);
      bottom = status->GetFrame().bottom;
    }
    if (footer) footer->SetTextString(AppText(kWaitingFooterText), 1, 0);
  }
  gResult result = FitPane(width, bottom);
  if (result != kResultSuccess) return result;
  CWidget* first = widget_->FindChildById(kFirstMarkerId);
  CWidget* second = widget_->FindChildById(kSecondMarkerId);
  // The two markers work as a pair: if either is missing, the other stays hidden even when an item
  // was marked.
  for (CWidget* marker : {first, second}) {
    if (marker) marker->SetVisible(first && second && marked ? 1 : 0, 0);
  }
  CWidgetEffectBase* band = content->GetFrontEffect(kBandEffect);
  CWidgetEffectBase* glow = content->GetFrontEffect(kGlowEffect);
  // This has to follow FitPane, which may have resized the panel the effects lie on.
  ReapplyEffect(content, band);
  ReapplyEffect(content, glow);
  const int32_t w = content->GetWidth(), h = content->GetHeight();
  if (band) {
    band->Invalidate(CRect(0, 0, w, 26), 0);
    band->Invalidate(CRect(0, 58, w, h), 0);
  }
  if (glow) glow->Invalidate(CRect(0, 0, w, h - 32), 0);
  if (auto* panel = dynamic_cast<CImWidget*>(content)) panel->RefreshEffects(0);
  widget_->Refresh();
  return kResultSuccess;
}

// Adds fixed margins to the content's extent: 380 by 92 gives a pane of 482 by 245 and a panel of
// 400 by 155. An unchanged size returns early, keeping the position and the paper already painted.
gResult CLM2Update::FitPane(int32_t content_width, int32_t content_bottom) {
  const int32_t width = content_width + 102;
  const int32_t height = content_bottom + 153;
  if (widget_->GetWidth() == width && widget_->GetHeight() == height) return kResultSuccess;
  CWidget* content = widget_->FindChildById(kContentId);
  CImage* skin = FindOrLoadImageRes(kSkinId, nullptr, nullptr);
  if (!skin) return kResultCreateObject;
  widget_->SetSize(width, height, 0);
  // The pane's middle sits 31 right of and 25 above the parent's: in a parent 1000 wide, a pane of
  // 482 starts at 500 + 31 - 241 = 290.
  if (CWidget* parent = widget_->GetParent())
    widget_->SetPosition(parent->GetWidth() / 2 + 31 - width / 2, parent->GetHeight() / 2 - 25 - height / 2, 0);
  content->SetSize(width - 82, height - 90, 0);
  content->SetPosition(10, 70, 0);
  auto* panel = dynamic_cast<CImWidget*>(content);
  if (!panel) return kResultSuccess;
  // The pixels are written directly below, so the image has to be decompressed and then locked by
  // the navigator; a failed lock is reported as out of memory.
  panel->DecompressImage();
  CImage* image = panel->GetImage();
  if (!image) return kResultSuccess;
  CImNav nav(image);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  nav.Fill(kPaper);
  return kResultSuccess;
}

// Each key is marked as taken, whatever it is, but just 13 (Enter) and 27 (Escape) close the pane.
gResult CLM2Update::PaneEnterEscapeKeyCallback(void* user, CWidget* widget, intptr_t* taken, int32_t key) {
  *taken = reinterpret_cast<intptr_t>(widget);
  if (key == 13 || key == 27) static_cast<CLM2Pane*>(user)->HidePopup(1, 1, 0);
  return kResultSuccess;
}

// Runs on each heartbeat of the close button and carries the step's value over to the glow on its
// parent, the content panel.
gResult CLM2Update::CloseButtonHover(void*, CWidget* widget) {
  CTimeStep* step = GlowStep(widget);
  CWidget* content = widget->GetParent();
  CWidgetEffectBase* glow = content ? content->GetFrontEffect(kGlowEffect) : nullptr;
  if (!step || !glow) return kResultSuccess;
  CBackdrop* backdrop = BackdropOf(widget);
  const bool over = backdrop && backdrop->GetRolloverWidget() == widget;
  const float target = over ? kGlowLevel : 0.0f;
  // The fade is set going only when the pointer enters or leaves, not on each tick.
  if (step->GetTarget() != target) {
    step->SetTarget(target);
    step->SetTimeScale(over ? 2.6f : 3.6f);
    // The larger of the two time scales bounds both directions: 80 * 3.6 = 288, plus 10, keeps
    // ticks coming for 298 ms.
    KeepTickingUntil(host::GetClock().Milliseconds() + static_cast<uint32_t>(std::ceil(kGlowLevel * 3.6f)) + 10);
  }
  const auto opacity = static_cast<int32_t>(std::nearbyint(step->GetValueNow()));
  if (opacity != glow->GetOpacity()) glow->SetOpacity(opacity, 1);
  return kResultSuccess;
}

gResult CLM2Update::ButtonPress(void* user, CWidget* widget, intptr_t* taken, CPoint*) {
  *taken = reinterpret_cast<intptr_t>(widget);
  auto* pane = static_cast<CLM2Update*>(user);
  // Kept from before the press: the flag goes from 0 to 1 with the first outcome, so one that
  // comes while the button is held makes the two values differ.
  const int32_t arrived = pane->result_arrived_;
  const bool released_over = CLM2Button::HoldPress(widget, 0);
  // A result that came during the press changed what the button would do.
  if (pane->result_arrived_ != arrived || !released_over) return kResultSuccess;
  if (widget->GetId() == kCloseId) {
    pane->SendToBackdrop(MsgPlaySound, pane, 0);
    return pane->HidePopup(1, 1, 0);
  }
  if (pane->file_offered_) {
    // The offered file is fetched in the download pane, which takes this pane's place.
    pane->HidePopup(0, 1, 0);
    if (CGSBBackdrop* backdrop = CGSBBackdrop::GetMain()) return backdrop->ShowDownloadPane();
    return kResultSuccess;
  }
  // The copy stays intact even if link_ is reassigned while the opener runs.
  const gCString link(pane->link_);
  OpenWebLinkChecked(link);
  return kResultSuccess;
}

// Serves every linked item: the link comes from the pressed widget's own name, so the pane is not
// needed.
gResult CLM2Update::NewsLinkPress(void*, CWidget* widget, intptr_t* taken, CPoint*) {
  *taken = reinterpret_cast<intptr_t>(widget);
  if (CLM2Button::HoldPress(widget, 0)) OpenWebLinkChecked(widget->GetName());
  return kResultSuccess;
}
