#include "tools/view_tools.h"

#include <cmath>

namespace {
int32_t gTransformTarget = -2;
}  // namespace

int32_t GetTransformTarget() { return gTransformTarget; }
void SetTransformTarget(int32_t target) { gTransformTarget = target; }

void CTransToolBase::ResetSettings() {
  pressure_level_ = 0.5f;
  gTransformTarget = -2;
  BuildHeadProfile();
}

gResult CTransToolBase::SetProperty(int32_t string_id, float value) {
  // A value no int holds (the message handler already refuses non-finite ones) is ignored.
  if (string_id == kTransformTargetProperty && std::fabs(value) < 2.0e9f) {
    gTransformTarget = static_cast<int32_t>(std::nearbyint(value));
  }
  return kResultSuccess;
}

float CTransToolBase::GetProperty(int32_t string_id) {
  return string_id == kTransformTargetProperty ? static_cast<float>(gTransformTarget) : 0.0f;
}
