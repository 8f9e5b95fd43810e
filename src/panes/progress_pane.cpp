/*
 * Drives the progress pane from step reports to pixels. Build looks up the percentage and bar
 * widgets and the source image, PrepareShow sizes the pane and draws the full bar once into
 * bar_fill_, and OnStep turns each report into a fraction for SetFraction, which copies the left
 * part of bar_fill_ into the visible bar. The bar's user data slot 0 carries its full width from
 * PrepareShow to SetFraction, so a show has to be prepared before steps can move the bar.
 */
#include "panes/progress_pane.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/progress.h"
#include "imaging/image.h"
#include "imaging/image_copy.h"
#include "imaging/image_loaders.h"
#include "imaging/image_nav.h"
#include "imaging/skin.h"
#include "platform/app_base.h"
#include "widgets/image_widget.h"
#include "widgets/text_widget.h"

namespace {

gCString PercentText(int32_t percent) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", percent);
  gCString text;
  text.SetAscii(digits);
  gCString sign;
  if (CAppBase* app = CAppBase::GetApp()) app->GetString(sign, CLM2Progress::kPercentSign, 0);
  return text.Concat(sign);
}

// A fresh picture of the size, or null.
CImage* NewPicture(int32_t width, int32_t height) {
  // An image whose pixels could not be allocated is deleted here, so callers have only null to
  // test for. On success the caller owns the picture until a widget accepts it.
  if (width <= 0 || height <= 0) return nullptr;
  auto* image = new CImage(width, height);
  if (image && !image->HasPixels()) {
    delete image;
    return nullptr;
  }
  return image;
}

}  // namespace

CLM2Progress::CLM2Progress() : CLM2ReportPane(kResourceId, gCProgress::kDisplayProgressPane) {}

// bar_fill_ is created by this pane and deleted with it; bar_source_ comes from FindOrLoadImageRes
// and is not deleted here.
CLM2Progress::~CLM2Progress() { delete bar_fill_; }

gResult CLM2Progress::Build() {
  const gResult result = Listen();
  if (result != kResultSuccess) return result;
  percent_ = dynamic_cast<CTxWidget*>(widget_->FindChildById(kPercentId));
  bar_ = widget_->FindChildById(kBarId);
  bar_source_ = FindOrLoadImageRes(kBarImage, nullptr, nullptr);
  // The pane widget itself is refused as the bar, because the bar's width is set to 0 on each show
  // and that would collapse the pane.
  if (!percent_ || !bar_ || bar_ == widget_ || !bar_source_) return kResultCreateObject;
  return kResultSuccess;
}

gResult CLM2Progress::PrepareShow(int32_t, int32_t, int64_t data) {
  // No clamped fraction equals -1, so the SetFraction(0) at the end gets past its equality test
  // even if the last run also ended at 0.
  last_fraction_ = -1.0f;
  gResult result = TakeSnapshot();
  if (result != kResultSuccess) return result;
  int32_t title_width = 0;
  if (auto* title = dynamic_cast<CTxWidget*>(widget_->FindChildById(kTitleId))) {
    if ((result = title->SetTextString(TitleOrDefault(data), 1, 0)) != kResultSuccess) return result;
    title_width = title->GetWidth();
  }
  // As wide as the widest percentage.
  if ((result = percent_->SetTextString(PercentText(999), 1, 0)) != kResultSuccess) return result;
  // Measuring with 999 keeps the width steady while the digits change. A title of 200 and a
  // percentage of 45 give 200 + 45 + 30 = 275; a title of 100 gives 175 and is raised to 220.
  const int32_t width = std::max(title_width + percent_->GetWidth() + kRoom, kMinimumWidth);
  if (width != widget_->GetWidth() || !bar_fill_) {
    if ((result = SkinToWidth(width)) != kResultSuccess) return result;
    if ((result = widget_->Layout(0)) != kResultSuccess) return result;
    if ((result = DrawBar()) != kResultSuccess) return result;
  }
  if (auto* bar = dynamic_cast<CImWidget*>(bar_)) {
    if (CImage* image = bar->GetImage()) image->Clear();
  }
  bar_->SetWidth(0, 0);
  CWidget* frame = widget_->FindChildById(kFrameId);
  // Full bar length, with the inset taken off both sides: a frame 200 wide leaves 194. Without a
  // frame it is 0 and the bar stays empty.
  bar_->SetUserData(0, frame ? frame->GetWidth() - 2 * kBarInset : 0);
  return SetFraction(0.0f, 0);
}

gResult CLM2Progress::DrawBar() {
  auto* frame = dynamic_cast<CImWidget*>(widget_->FindChildById(kFrameId));
  if (!frame) return kResultSuccess;
  CImage* skin = FindOrLoadImageRes(kFrameImage, nullptr, nullptr);
  if (skin && skin->IsCompressed() && skin->Decompress() != kResultSuccess) return kResultOutOfMemory;
  frame->SetVisible(skin ? 1 : 0, 0);
  if (skin) {
    CImage* drawn = NewPicture(frame->GetWidth(), frame->GetHeight());
    if (!drawn) return kResultCreateObject;
    gResult result = StretchThreeSlice(drawn, skin, 1, 1);
    // Once SetImage succeeds the picture is left to the frame; on failure it is still ours and is
    // deleted.
    if (result == kResultSuccess) result = frame->SetImage(drawn, 0, 0);
    if (result != kResultSuccess) {
      delete drawn;
      return result;
    }
  }
  if (!bar_fill_) bar_fill_ = NewPicture(frame->GetWidth() - 2 * kBarInset, frame->GetHeight() - 2 * kBarInset);
  if (!bar_fill_) return kResultCreateObject;
  if (bar_source_->IsCompressed() && bar_source_->Decompress() != kResultSuccess) return kResultOutOfMemory;
  return StretchThreeSlice(bar_fill_, bar_source_, 1, 1);
}

gResult CLM2Progress::SetFraction(float fraction, int32_t refresh) {
  // NaN and infinities count as 0, since clamp would let NaN through and lround has no usable
  // result for it.
  fraction = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 0.0f;
  if (fraction == last_fraction_) return kResultSuccess;
  last_fraction_ = fraction;
  gResult result = percent_->SetTextString(PercentText(static_cast<int32_t>(std::lround(fraction * 100.0f))), 1, 0);
  if (result != kResultSuccess) return result;
  // With a full length of 194, a fraction of 0.5 shows 97 pixels. A fraction that rounds to 0
  // pixels takes the else branch, as no picture can have zero width.
  const auto width = static_cast<int32_t>(std::lround(fraction * static_cast<float>(bar_->GetUserData(0))));
  auto* bar = dynamic_cast<CImWidget*>(bar_);
  if (bar && bar_fill_ && width > 0) {
    // The bar's picture is the revealed left part of the full bar.
    const int32_t shown = std::min(width, bar_fill_->GetWidth());
    CImage* image = NewPicture(shown, bar_fill_->GetHeight());
    if (!image) return kResultCreateObject;
    const CRect part(0, 0, shown, bar_fill_->GetHeight());
    CImNavBase dst(image, &part);
    CImNavBase src(bar_fill_, &part);
    result = CopyImNav(&dst, &src);
    if (result == kResultSuccess) result = bar->SetImage(image, 0, 0);
    if (result != kResultSuccess) {
      delete image;
      return result;
    }
    bar->SetWidth(shown, 0);
    bar->RefreshEffects(0);
  } else {
    bar_->SetWidth(0, 0);
  }
  if (refresh) widget_->Refresh();
  return kResultSuccess;
}

void CLM2Progress::OnStep(int64_t data) {
  // The division is done in double and narrowed afterwards, so a large step count keeps its
  // precision. A report of half of kStepScale shows 50 percent.
  SetFraction(static_cast<float>(static_cast<double>(data) / gCProgress::kStepScale), 1);
}
