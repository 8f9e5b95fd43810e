#include "foundation/progress.h"

#include <algorithm>
#include <cmath>

#include "foundation/application_services.h"

namespace {

// round(fraction x 16777215); a fraction that is no number sends 0, and one too large for the
// 32-bit word is held at its limit.
int32_t StepData(float fraction) {
  if (!std::isfinite(fraction)) return 0;
  const double data = std::round(static_cast<double>(fraction) * gCProgress::kStepScale);
  return static_cast<int32_t>(std::clamp(data, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

}  // namespace

gCProgress::gCProgress(int32_t total, const gCString& title, int32_t display_kind)
    : title_(title), display_kind_(display_kind), total_(total) {
  if (Notify(MsgProgressBegin, 0) != kResultSuccess) fraction_ = kCancelled;
}

gCProgress::~gCProgress() { Notify(MsgProgressEnd, 0); }

gResult gCProgress::Notify(uint32_t code, int32_t data) {
  CApplicationServices* app = GetApplicationServices();
  return app ? app->SendAppMessage(code, this, data) : kResultSuccess;
}

gResult gCProgress::SetFraction(float fraction) {
  if (IsCancelled()) return kResultCancelled;
  const uint32_t elapsed = timer_.GetElapsedMilliseconds();
  if (not_shown_ && elapsed >= kShowDelay) {
    not_shown_ = 0;
    const gResult answer = Notify(MsgProgressShow, 0);
    if (answer != kResultSuccess) {
      fraction_ = kCancelled;
      return answer;
    }
  }
  if (fraction_ >= 1.0f) {
    fraction_ = 1.0f;
    return kResultSuccess;
  }
  fraction_ = fraction;
  // Shown before this report or just now.
  if (!not_shown_ && elapsed > kStepInterval) {
    const gResult answer = Notify(MsgProgressStep, StepData(fraction));
    if (answer != kResultSuccess) return answer;
    timer_.Restart();
  }
  return kResultSuccess;
}

gResult gCProgress::Add(int32_t units) {
  done_ = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(done_) + units, INT32_MIN, INT32_MAX));
  // Without a total there is nothing to divide by: the work shows as not begun.
  const float fraction = total_ > 0 ? static_cast<float>(static_cast<double>(done_) / total_) : 0.0f;
  return SetFraction(fraction);
}
