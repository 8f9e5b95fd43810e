// A layer property following a slider: the view first, the whole picture once it settles.
// Composing the whole picture takes a large painting several frames; what the view shows is all
// the drag needs, and zoomed out the view shows one row and one column in every few.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/keep_ticking.h"
#include "host/clock.h"
#include "imaging/image_nav.h"
#include "paint/canvas/canvas.h"
#include "paint/compose/renderer.h"
#include "platform/app_base.h"
#include "widgets/widget.h"

namespace {

// Rows and columns composed in the preview: one in `stride`, where the view shows about one in
// that many.
int32_t PreviewStride(float zoom) { return zoom <= 0.5f ? std::max(1, static_cast<int32_t>(std::lround(1.0f / zoom))) : 1; }

bool ButtonDown() {
  CAppBase* app = CAppBase::GetApp();
  return app && app->IsPrimaryButtonDown();
}

}  // namespace

CRect CCanvas::ShownPictureRect() const {
  const CRect none(0, 0, -1, -1);
  if (!widget_ || width_ < 1 || height_ < 1) return none;
  CPoint origin;
  widget_->LocalToRoot(origin);
  float x0 = static_cast<float>(width_), y0 = static_cast<float>(height_), x1 = 0.0f, y1 = 0.0f;
  for (const int32_t cx : {0, widget_->GetWidth()}) {
    for (const int32_t cy : {0, widget_->GetHeight()}) {
      CPenSample corner;
      corner.x = static_cast<float>(origin.x + cx);
      corner.y = static_cast<float>(origin.y + cy);
      const CPointF p = ViewToCanvas(corner);
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
  }
  // A pixel either side for the view's filters.
  const CRect shown(static_cast<int32_t>(std::floor(x0)) - 1, static_cast<int32_t>(std::floor(y0)) - 1,
                    static_cast<int32_t>(std::ceil(x1)) + 1, static_cast<int32_t>(std::ceil(y1)) + 1);
  const CRect clipped(std::max(shown.left, 0), std::max(shown.top, 0), std::min(shown.right, width_ - 1),
                      std::min(shown.bottom, height_ - 1));
  return clipped.left <= clipped.right && clipped.top <= clipped.bottom ? clipped : none;
}

gResult CCanvas::RedrawFollowing() {
  CLM3Renderer* renderer = GetRenderer();
  if (!picture_ || !widget_ || !renderer) return kResultSuccess;
  const CRect shown = ShownPictureRect();
  if (shown.right < shown.left) return SettleFollowing();
  const int32_t stride = PreviewStride(zoom_);
  ClearDirtyRows();
  for (int32_t y = shown.top; y <= shown.bottom; y += stride) WidenDirtyRow(y, shown.left, shown.right);
  WidenDirtyRange(shown.left, shown.right);
  // The columns between take the composed one to their left.
  const gResult result = stride > 1 ? renderer->ComposeColumns(-1, picture_, this, stride)
                                    : renderer->ComposeCanvas(-1, picture_, this, false, nullptr, false);
  ClearDirtyRows();
  if (result != kResultSuccess) return result;
  if (stride > 1) {
    // The rows between stand in for the ones the view averages them with until the change settles.
    CImNav nav(picture_);
    if (!nav.IsLocked()) return kResultOutOfMemory;
    const size_t bytes = static_cast<size_t>(shown.right - shown.left + 1) * sizeof(uint32_t);
    for (int32_t y = shown.top; y <= shown.bottom; ++y) {
      const int32_t from = shown.top + (y - shown.top) / stride * stride;
      if (from != y) std::memcpy(nav.Row(y) + shown.left, nav.Row(from) + shown.left, bytes);
    }
  }
  follow_pending_ = true;
  widget_->EnableEvents(eHeartbeatEvent, 0);
  follow_changed_ms_ = host::GetClock().Milliseconds();
  follow_pressed_ = follow_pressed_ || ButtonDown();
  KeepTickingUntil(follow_changed_ms_ + kSettleMs + 50);
  RedrawView(1);
  return kResultSuccess;
}

void CCanvas::EndFollowing() {
  follow_pending_ = false;
  follow_pressed_ = false;
  if (widget_) widget_->DisableEvents(eHeartbeatEvent);
}

gResult CCanvas::SettleFollowing() {
  EndFollowing();
  if (!picture_ || !widget_ || !GetRenderer()) return kResultSuccess;
  const gResult result = RenderLayers(-1, 0);
  if (result != kResultSuccess) return result;
  RedrawView(1);
  return kResultSuccess;
}

gResult CCanvas::OnFollowHeartbeat(void* user, CWidget*) {
  auto* canvas = static_cast<CCanvas*>(user);
  if (!canvas->follow_pending_) return kResultSuccess;
  const uint32_t waited = host::GetClock().Milliseconds() - canvas->follow_changed_ms_;
  if (waited >= kSettleMs || (canvas->follow_pressed_ && !ButtonDown())) return canvas->SettleFollowing();
  return kResultSuccess;
}
