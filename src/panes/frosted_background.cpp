/*
 * Fills the target with a blurred copy of the window by shrinking it, blurring the small copy and
 * stretching that back. The target is written in the last step, so an earlier failure leaves it
 * unchanged.
 */
#include "panes/frosted_background.h"

#include <algorithm>
#include <memory>

#include "imaging/blur.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/resample.h"

namespace {

constexpr float kBlurRadius = 40.0f;

}  // namespace

gResult DrawFrostedBackground(CImage* window, CImage* target) {
  if (!window || !target || !window->HasPixels() || !target->HasPixels()) return kResultBadParameter;
  // The small copy is the dialog's own scratch picture, so the window's picture stays as it is.
  const int32_t width = std::max(1, target->GetWidth() / 2);
  // An 800 by 600 target gives a 400 by 200 copy; the minimum of 1 keeps tiny targets from giving
  // an empty picture.
  const int32_t height = std::max(1, target->GetHeight() / 3);
  auto small = std::make_unique<CImage>(width, height);
  if (!small->HasPixels()) return kResultOutOfMemory;
  {
    CImNav from(window);
    CImNav into(small.get());
    if (!from.IsLocked() || !into.IsLocked()) return kResultOutOfMemory;
    const gResult shrunk = ResampleImNav(&into, &from, 1);
    if (shrunk != kResultSuccess) return shrunk;
  }
  BlurImageVertical(small.get(), kBlurRadius, nullptr);
  CImNav from(small.get());
  CImNav into(target);
  if (!from.IsLocked() || !into.IsLocked()) return kResultOutOfMemory;
  return ResampleImNav(&into, &from, 0);
}
