// The trail (Ctrl+K): two seconds after the key a soft dab is stamped every 301 ms along straight
// paths from edge to edge, alternating to either side like footprints, tinted from a colour field
// or the paint colour. The stamps go straight into the off-screen image and onto the window; the
// next key or a press on the canvas stops the trail and the redraw paints over them.
#include <algorithm>
#include <cmath>

#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "foundation/keep_ticking.h"
#include "host/clock.h"
#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "imaging/image_nav.h"
#include "widgets/rotated_drawing.h"

namespace {

constexpr int32_t kDabImageId = 54301;
constexpr int32_t kFirstFieldImageId = 54302;
constexpr int32_t kFieldCount = 5;
constexpr uint32_t kWaitSeconds = 2;
constexpr uint32_t kStampMs = 301;
constexpr float kStampSpacing = 50.0f;
constexpr float kSideOffset = 20.0f;
constexpr float kPi = 3.14159265358979f;

// The field's colour under a backdrop point: the field covers the backdrop, centred (16.16 fixed
// point); a transparent sample or a point outside gives the paint colour.
CPixel TrailColour(CImage* field, CPointF point, int32_t width, int32_t height, CPixel paint) {
  // The nav gives access to the field's pixels; a null, unlocked or empty field, or a backdrop
  // without size, falls back to the paint colour before any division by its width or height.
  CImNav nav(field);
  if (!nav.IsLocked() || nav.IsEmpty() || width <= 0 || height <= 0) return paint;
  // The larger of the two ratios wins, so the field fills the backdrop and overhangs on the other
  // axis. A 100 x 100 field under a 400 x 200 backdrop gets ratios 4 and 2, is scaled by 4 to 400
  // x 400 and starts at top = -100; a point at y = 0 then samples row 25.
  const int64_t ratio_x = (static_cast<int64_t>(width) << 16) / nav.GetWidth();
  const int64_t ratio_y = (static_cast<int64_t>(height) << 16) / nav.GetHeight();
  const int64_t scale = std::max<int64_t>(1, std::max(ratio_x, ratio_y));
  const double left = (width - static_cast<double>(nav.GetWidth()) * scale / 65536.0) / 2.0;
  const double top = (height - static_cast<double>(nav.GetHeight()) * scale / 65536.0) / 2.0;
  const double u = (point.x - left) * 65536.0 / static_cast<double>(scale);
  const double v = (point.y - top) * 65536.0 / static_cast<double>(scale);
  // Written as a negated conjunction so that a NaN coordinate also ends in the paint colour.
  if (!(u >= 0.0 && v >= 0.0 && u < nav.GetWidth() && v < nav.GetHeight())) return paint;
  const CSourcePixels source{nav.GetFirstPixel(), nav.GetByteStride(), nav.GetWidth(), nav.GetHeight()};
  const CPixel sample = SampleRotated(source, static_cast<int64_t>(u * 65536.0), static_cast<int64_t>(v * 65536.0));
  const uint32_t alpha = PixelAlpha(sample);
  if (alpha == 0) return paint;
  if (alpha == 255) return sample;
  // A half-transparent sample is mixed over the paint; both are made opaque first so that only the
  // sample's own alpha decides the weight.
  return LerpPixel(paint | kPixelAlpha, sample | kPixelAlpha, alpha);
}

// Replaces the colour of the sprite's pixels in place and keeps their alpha. As nothing of the old
// colour survives, repeated tints of the same sprite do not build up.
void Tint(CImage* sprite, CPixel colour) {
  CImNav nav(sprite);
  if (!nav.IsLocked()) return;
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    CPixel* row = nav.Row(y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x) row[x] = (row[x] & kPixelAlpha) | (colour & kPixelRGB);
  }
}

}  // namespace

// Mode 1 is the wait and mode 2 the stamping; StepTrailAnimation makes the change between them.
// The ticks asked for here, 3100 ms, reach past the end of the wait.
void CGSBBackdrop::StartTrailAnimation() {
  const uint32_t now = host::GetClock().Milliseconds();
  animation_mode_ = 1;
  trail_start_ms_ = now;
  trail_random_.Seed(now ^ 0x5EED1234u, now * 2654435761u + 1u);
  KeepTickingUntil(now + kWaitSeconds * 1000 + 1100);
}

// Mode 0 makes StepTrailAnimation return without drawing.
void CGSBBackdrop::StopTrailAnimation() {
  animation_mode_ = 0;
  InvalidateFrame(1);
}

void CGSBBackdrop::StepTrailAnimation() {
  const uint32_t now = host::GetClock().Milliseconds();
  const float width = static_cast<float>(GetWidth());
  const float height = static_cast<float>(GetHeight());
  if (animation_mode_ == 1) {
    // Whole seconds are compared: a start at 5000 ms and one at 5999 ms both pass at 7000 ms.
    if (now / 1000 - trail_start_ms_ / 1000 < kWaitSeconds) return;
    animation_mode_ = 2;
    trail_step_ms_ = now;
    // Any progress of 1 or more means the path is used up, so the first stamp picks a new one,
    // starting from this point on the left edge.
    trail_progress_ = 2.0f;
    const float y0 = trail_random_.NextFloat() * height;
    trail_from_ = trail_to_ = CPointF(0.0f, y0);
    // The draw is scaled by the field count and shifted down: 40000 * 5 >> 16 is 3, which selects
    // image 54305. The field stays the same until the trail is started again.
    trail_variant_ = kFirstFieldImageId + static_cast<int32_t>((trail_random_.Next() * kFieldCount) >> 16);
    return;
  }
  // Unsigned subtraction keeps the interval right when the millisecond clock wraps.
  if (animation_mode_ != 2 || now - trail_step_ms_ < kStampMs) return;
  trail_step_ms_ = now;

  if (trail_progress_ >= 1.0f) {
    trail_from_ = trail_to_;
    trail_progress_ = 0.0f;
    // The two low bits choose left, right, top or bottom, and r places the end along that edge.
    const uint32_t edge = trail_random_.Next() & 3;
    const float r = trail_random_.NextFloat();
    const CPointF ends[4] = {{0.0f, r * height}, {width, r * height}, {r * width, 0.0f}, {r * width, height}};
    trail_to_ = ends[edge];
    // A path never runs along one edge.
    if (trail_from_.x == width && trail_to_.x == width) {
      // Only the coordinate across the edge is flipped, so in an 800 wide view a path from (800,
      // 100) to (800, 500) ends at (0, 500) instead. The ends are assigned 0, width or height
      // directly, which is why exact float comparison finds them.
      trail_to_.x = 0.0f;
    } else if (trail_from_.x != 0.0f || trail_to_.x != 0.0f) {
      if (trail_from_.y == height && trail_to_.y == height) {
        trail_to_.y = 0.0f;
      } else if (trail_from_.y == 0.0f && trail_to_.y == 0.0f) {
        trail_to_.y = height;
      }
    } else {
      trail_to_.x = width;
    }
  }
  const float dx = trail_to_.x - trail_from_.x;
  const float dy = trail_to_.y - trail_from_.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  const float steps = length / kStampSpacing;
  // A path without length has no direction and would divide by zero below; progress 2 makes the
  // next stamp time choose another end.
  if (!(steps > 0.0f)) {
    trail_progress_ = 2.0f;
    return;
  }
  const float increment = 1.0f / steps;
  // A new path starts up to half a spacing in, so the first stamp is not tied to the edge.
  if (trail_progress_ == 0.0f) trail_progress_ = trail_random_.NextFloat() * increment * 0.5f;

  const CPointF along(trail_from_.x + dx * trail_progress_, trail_from_.y + dy * trail_progress_);
  // The path's direction turned a quarter and scaled to 20: a path straight to the right gives (0,
  // -20).
  const CPointF side(kSideOffset * dy / length, -kSideOffset * dx / length);
  // The start offset is under half a step, so rounding gives the stamp's number 0, 1, 2 and its
  // parity gives the side.
  const int64_t k = std::llround(steps * trail_progress_);
  const CPointF centre = k % 2 != 0 ? CPointF(along.x - side.x, along.y - side.y) : CPointF(along.x + side.x, along.y + side.y);

  CImage* sprite = FindOrLoadImageRes(kDabImageId, nullptr, nullptr);
  CImage* field = FindOrLoadImageRes(trail_variant_, nullptr, nullptr);
  CImage* offscreen = GetOffscreenImage();
  // A missing image ends the trail instead of trying again at each stamp.
  if (!sprite || !field || !offscreen || offscreen->GetWidth() <= 0 || offscreen->GetHeight() <= 0) {
    StopTrailAnimation();
    return;
  }
  uint32_t paint = 0;
  QueryCore(MsgGetColour, this, PointerToMessageData(&paint));
  Tint(sprite, TrailColour(field, centre, GetWidth(), GetHeight(), paint));
  CRect touched;
  const float angle = -std::atan2(dy, dx) - kPi / 2.0f;
  if (DrawImageRotated(offscreen, sprite, angle, 1.0f, centre.x / static_cast<float>(offscreen->GetWidth()),
                       centre.y / static_cast<float>(offscreen->GetHeight()), &touched) == kResultSuccess &&
      touched.Width() > 0 && touched.Height() > 0) {
    PresentRectNow(touched);
  }
  // Progress moves on even when the stamp touched nothing, as it may beyond an edge; otherwise the
  // trail would stay stuck there.
  trail_progress_ += increment;
}
