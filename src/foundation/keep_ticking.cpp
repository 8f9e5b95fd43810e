#include "foundation/keep_ticking.h"

namespace {

bool gRequested = false;
uint32_t gUntilMs = 0;

// Whether `a` comes after `b` on the wrapping millisecond clock.
bool IsAfter(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) > 0; }

}  // namespace

void KeepTickingUntil(uint32_t until_ms) {
  if (gRequested && !IsAfter(until_ms, gUntilMs)) return;
  gRequested = true;
  gUntilMs = until_ms;
}

bool IsTickingRequested(uint32_t now_ms) {
  // A request that has run out is dropped, so that it cannot come back when the clock wraps.
  if (gRequested && !IsAfter(gUntilMs, now_ms)) gRequested = false;
  return gRequested;
}

void ForgetTickingRequests() { gRequested = false; }
