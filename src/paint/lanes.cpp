#include "paint/lanes.h"

namespace lanes {

namespace {

bool gForcedPlain = false;

bool ProcessorHasLanes() {
  // May be asked from a static constructor, before the processor's features are read.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

}  // namespace

bool Active() {
  static const bool has_lanes = ProcessorHasLanes();
  return has_lanes && !gForcedPlain;
}

void ForcePlain(bool plain) { gForcedPlain = plain; }

}  // namespace lanes
