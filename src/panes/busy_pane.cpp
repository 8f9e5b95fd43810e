/*
 * Builds the spinner of the busy pane, fits the pane to its title and turns the spinner as the
 * reported operation advances. Build hangs a repeating time track on the spinner; OnStep reads
 * that track and sets the angle, so the picture moves only when a step is reported. PrepareShow
 * sizes the pane anew for each title.
 */
#include "panes/busy_pane.h"

#include <cmath>

#include "foundation/progress.h"
#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "widgets/effects/widget_effect_shadow.h"
#include "widgets/rotater_widget.h"
#include "widgets/text_widget.h"
#include "widgets/time_track.h"

namespace {

constexpr int32_t kSpinnerMargin = 10;
constexpr float kSpinnerScale = 0.97f;
constexpr float kTurnMs = 1000.0f;
constexpr float kTurnSteps = 360.0f;
constexpr float kTwoPi = 6.2831853f;
constexpr float kShadowRadius = 4.0f;
const CPoint kShadowOffset(2, 2);
constexpr int32_t kShadowOpacity = 100;

}  // namespace

CLM2Busy::CLM2Busy() : CLM2ReportPane(kResourceId, gCProgress::kDisplayBusyPane) {}

gResult CLM2Busy::Build() {
  gResult result = Listen();
  if (result != kResultSuccess) return result;
  CImage* image = FindOrLoadImageRes(kSpinnerImage, nullptr, nullptr);
  if (!image) return kResultResourceNotFound;
  auto* spinner = new CRotaterWidget();
  if (!spinner) return kResultCreateObject;
  // Pooled, the picture stays the pool's.
  if ((result = spinner->SetImage(image, 0)) != kResultSuccess) {
    delete spinner;
    return result;
  }
  spinner->SetSize(image->GetWidth() + 1, image->GetHeight() + 1, 0);
  spinner->SetScale(kSpinnerScale);
  CWidgetLayout* layout = spinner->GetLayout();
  layout->xpsd = 1;
  layout->xgrd = 1;
  layout->xpos = static_cast<float>(kSpinnerMargin);
  layout->ycnt = 1;
  // Until the pane accepts the spinner as a child, each failure must delete it; afterwards it
  // stays in the widget tree and later failures leave it alone.
  if (widget_->AddChild(spinner, 0) != kResultSuccess) {
    delete spinner;
    return kResultCreateObject;
  }
  spinner_ = spinner;
  spinner->Layout(0);
  spinner->SetVisible(1, 0);
  // The value runs from 0 to 1 in 360 steps, and OnStep turns it into radians: 0.25 becomes about
  // 1.57, a quarter turn.
  auto* turn = new CTimeTrack(0.0f, 1.0f, kTurnMs, kTurnSteps, CTimeTrack::kRepeat, 1);
  if (!turn || !spinner->SetTimeStep(0, turn)) {
    delete turn;
    return kResultCreateObject;
  }
  // The shadow is rebuilt from the turned picture, so it turns with the arc.
  auto* shadow = new CWidgetEffectShadow();
  if (!shadow) return kResultCreateObject;
  shadow->SetRadius(kShadowRadius, 0);
  shadow->SetOffset(kShadowOffset, 0);
  shadow->SetOpacity(kShadowOpacity, 0);
  if ((result = spinner->SetBehindEffect(shadow, 0, 0)) != kResultSuccess) delete shadow;
  return result;
}

gResult CLM2Busy::PrepareShow(int32_t, int32_t, int64_t data) {
  gResult result = TakeSnapshot();
  if (result != kResultSuccess) return result;
  auto* title = dynamic_cast<CTxWidget*>(widget_->FindChildById(kTitleId));
  if (!title) return kResultResourceNotFound;
  // The text is set before the width is read: a title 200 wide and a spinner of 65 give 200 + 30 +
  // 65 = 295.
  if ((result = title->SetTextString(TitleOrDefault(data), 1, 0)) != kResultSuccess) return result;
  const int32_t spinner = spinner_ ? spinner_->GetWidth() : 0;
  if ((result = SkinToWidth(title->GetWidth() + kRoom + spinner)) != kResultSuccess) return result;
  return widget_->Layout(0);
}

void CLM2Busy::OnStep(int64_t) {
  auto* turn = spinner_ ? dynamic_cast<CTimeTrack*>(spinner_->GetTimeStep(0)) : nullptr;
  if (!turn) return;
  const float angle = turn->GetValue() * kTwoPi;
  // Reports that arrive within the same step of the track find the same angle and cause no redraw.
  if (angle == spinner_->GetAngle()) return;
  spinner_->SetAngle(angle);
  spinner_->SetDirty(1);
  spinner_->InvalidateArea(1);
}
