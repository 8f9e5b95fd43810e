// The exclusion region of every effect.

#include "widgets/widget_effect.h"

gResult CWidgetEffectBase::Invalidate(const CRect& rect, int32_t refresh) {
  const gResult result = exclusion_.AddRect(rect);
  if (result != kResultSuccess) return result;
  // The owner clips to its area itself.
  if (owner_) owner_->Invalidate(rect, 0);
  if (refresh && owner_) owner_->Refresh();
  return kResultSuccess;
}

void CWidgetEffectBase::ResetRegion(int32_t refresh) {
  exclusion_.Clear();
  if (owner_) owner_->InvalidateArea(refresh);
}
