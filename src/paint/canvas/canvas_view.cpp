// The canvas view: canvas and view coordinates, zoom, rotation and position, the rule that keeps
// the picture in sight, the drop shadow's geometry and the screen invalidations of changed areas.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "paint/canvas/canvas.h"
#include "paint/compose/renderer.h"
#include "paint/canvas/rotated_rect_bounds.h"
#include "widgets/backdrop.h"
#include "widgets/region.h"
#include "widgets/widget.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Nearest integer, halves to even.
int32_t RoundEven(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

// A widget without a parent stands in for its own parent, so there is always a size to work with.
// Halves are cut: a width of 801 gives 400.
CPoint ParentCentre(const CWidget* widget) {
  const CWidget* parent = widget->GetParent() ? widget->GetParent() : widget;
  return CPoint(parent->GetWidth() / 2, parent->GetHeight() / 2);
}

CPoint ParentSize(const CWidget* widget) {
  const CWidget* parent = widget->GetParent() ? widget->GetParent() : widget;
  return CPoint(parent->GetWidth(), parent->GetHeight());
}

// The view rectangle's centre, integer halves.
CPoint ViewCentre(const CRect& view) { return CPoint((view.left + view.right) / 2, (view.top + view.bottom) / 2); }

struct CTurnedPoint {
  double x;
  double y;
};

// A point turned by `angle` radians about (cx, cy).
CTurnedPoint Turn(double x, double y, double cx, double cy, double angle) {
  // With y growing downwards a positive angle turns clockwise on screen: a quarter turn takes (cx
  // + 1, cy) to (cx, cy + 1).
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return {cx + (x - cx) * c - (y - cy) * s, cy + (y - cy) * c + (x - cx) * s};
}

// The x extent of the quadrilateral's edges where they cross the line y; false when none does.
bool CrossingsAt(const CTurnedPoint* corners, double y, double* lo, double* hi) {
  // `lo` and `hi` are written only when an edge meets the line, so a caller may read them only
  // after true.
  bool any = false;
  for (int32_t i = 0; i < 4; ++i) {
    const CTurnedPoint& p = corners[i];
    const CTurnedPoint& q = corners[(i + 1) & 3];
    // Both ends count as part of an edge, so a line through a corner still meets it.
    if (y < std::min(p.y, q.y) || y > std::max(p.y, q.y)) continue;
    double x0 = p.x;
    double x1 = q.x;
    // A level edge keeps both its ends as the extent, which also avoids dividing by zero. A
    // sloping edge gives one point: (0, 0) to (10, 20) crosses y = 5 at x = 2.5.
    if (q.y != p.y) x0 = x1 = p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
    *lo = any ? std::min({*lo, x0, x1}) : std::min(x0, x1);
    *hi = any ? std::max({*hi, x0, x1}) : std::max(x0, x1);
    any = true;
  }
  return any;
}

// The core's renderer, which holds the lights.
const CLM3Renderer* CoreRenderer() {
  CCanvasCore* core = GetCanvasCore();
  return core ? core->GetRenderer() : nullptr;
}

}  // namespace

// Undoes CanvasToWindow step by step in reverse: offset, turn, zoom, mirroring. Without turn or
// widget offset, zoom 2 and the view at (100, 50), the point (140, 90) is canvas point (20, 20);
// mirrored on a canvas 200 wide, x becomes 180. The zoom must not be 0.
CPointF CCanvas::ViewToCanvas(const CPenSample& point) const {
  CPoint origin;
  if (widget_) widget_->LocalToRoot(origin);
  const double qx = point.x - (view_.left + origin.x);
  const double qy = point.y - (view_.top + origin.y);
  // The pivot is the same integer centre that CanvasToView uses, taken relative to the view's
  // corner. A pivot rounded differently would make the two mappings disagree on a turned view.
  const CPoint centre = ViewCentre(view_).Subtract(view_.TopLeft());
  const CTurnedPoint turned = Turn(qx, qy, centre.x, centre.y, -kTwoPi * rotation_);
  double x = turned.x / zoom_;
  double y = turned.y / zoom_;
  if (flip_h_) x = width_ - x;
  if (flip_v_) y = height_ - y;
  return CPointF(static_cast<float>(x), static_cast<float>(y));
}

CPointF CCanvas::CanvasToView(CPointF point) const {
  double x = point.x;
  double y = point.y;
  // Mirroring comes first because it uses the unzoomed canvas size; after the zoom, `width_` would
  // be the wrong measure.
  if (flip_h_) x = width_ - x;
  if (flip_v_) y = height_ - y;
  const CPoint centre = ViewCentre(view_).Subtract(view_.TopLeft());
  const CTurnedPoint turned = Turn(x * zoom_, y * zoom_, centre.x, centre.y, kTwoPi * rotation_);
  return CPointF(static_cast<float>(turned.x + view_.left), static_cast<float>(turned.y + view_.top));
}

CPointF CCanvas::CanvasToWindow(CPointF point) const {
  CPoint origin;
  if (widget_) widget_->LocalToRoot(origin);
  const CPointF view = CanvasToView(point);
  return CPointF(view.x + static_cast<float>(origin.x), view.y + static_cast<float>(origin.y));
}

CPointF CCanvas::WindowToCanvas(CPointF point) const {
  // Only x and y are filled in, since ViewToCanvas reads nothing else of the sample.
  CPenSample sample;
  sample.x = point.x;
  sample.y = point.y;
  return ViewToCanvas(sample);
}

int32_t CCanvas::LightCount() const {
  const CLM3Renderer* renderer = CoreRenderer();
  return renderer ? renderer->GetLightCount() : 0;
}

const CLightRecord* CCanvas::Light(int32_t index) const {
  const CLM3Renderer* renderer = CoreRenderer();
  // The pointer refers to the renderer's own record, so the caller must not free it. An index out
  // of range gives null.
  return renderer && index >= 0 && index < renderer->GetLightCount() ? &renderer->GetLight(index) : nullptr;
}

CCanvasTool* CCanvas::PointerTool() const { return gPenInverted && other_end_tool_ ? other_end_tool_ : current_tool_; }

CCanvasView* CanvasViewFromMessage(int64_t data) { return MessageDataToPointer<CCanvas>(data); }

int32_t CCanvas::ReliefLit() const {
  const CLM3Renderer* renderer = CoreRenderer();
  return renderer ? renderer->relief_on : 0;
}

void CCanvas::SetZoom(float zoom) {
  zoom_ = zoom;
  // Without a widget only the factor is stored, and the view rectangle keeps its old size.
  if (!widget_) return;
  // The size comes from the canvas and not from the old view, so repeated zooming adds up no
  // rounding errors. A width of 333 at 0.5 gives 166.5 and so 166.
  const int32_t w = RoundEven(static_cast<double>(zoom) * width_);
  const int32_t h = RoundEven(static_cast<double>(zoom) * height_);
  // This invalidates the area the picture and shadow cover now. It must run before `view_`
  // changes, or the old place would not be marked for drawing.
  UpdateShadow(0);
  const CPoint p = ParentCentre(widget_);
  if (p.x >= view_.left && p.x <= view_.right && p.y >= view_.top && p.y <= view_.bottom) {
    // The picture point under the window centre stays under it.
    const double fx = view_.Width() > 0 ? static_cast<double>(p.x - view_.left) / view_.Width() : 0.5;
    // The share of the view left of and above the centre is kept. With the view at 100..500 and
    // the centre at 200 the share is 0.25; doubled to 800 wide, the view starts at 200 - 200 = 0.
    // An empty view counts as 0.5.
    const double fy = view_.Height() > 0 ? static_cast<double>(p.y - view_.top) / view_.Height() : 0.5;
    const int32_t left = p.x - RoundEven(w * fx);
    const int32_t top = p.y - RoundEven(h * fy);
    view_ = CRect(left, top, left + w, top + h);
  } else {
    // When the window's centre lies outside the picture, the view grows or shrinks about its own
    // centre. Adding the full `w` to the left edge keeps odd widths exact.
    const CPoint centre = ViewCentre(view_);
    view_ = CRect(centre.x - w / 2, centre.y - h / 2, centre.x - w / 2 + w, centre.y - h / 2 + h);
  }
  // The profiles depend on the view's size, so they are marked before KeepViewVisible, whose
  // UpdateShadow call then rebuilds them.
  shadow_stale_ = 1;
  KeepViewVisible();
}

void CCanvas::SetRotation(float turns, int32_t refresh) {
  CBackdrop* root = widget_ ? dynamic_cast<CBackdrop*>(widget_->GetRoot()) : nullptr;
  if (view_gesture_ && root) {
    const CRect frame = root->GetFrame();
    // One axis is enough, and the limit is about nine tenths of the frame: in a frame 1000 wide a
    // view of 901 qualifies (901 * 10 / 9 = 1001) and one of 900 does not.
    if (frame.Width() < view_.Width() * 10 / 9 || frame.Height() < view_.Height() * 10 / 9) {
      // A picture that nearly fills the window swings about the window's centre.
      const double d = (static_cast<double>(turns) - rotation_) * kTwoPi;
      const CPoint b = frame.Centre();
      const CPoint c = ViewCentre(view_);
      const double rx = b.x - c.x;
      const double ry = b.y - c.y;
      // The vector from the view's centre to the frame's centre is turned and taken off the
      // latter. A view centre 100 left of the frame's centre ends up 100 above it after a quarter
      // turn.
      const int32_t cx = b.x - RoundEven(rx * std::cos(d) - ry * std::sin(d));
      const int32_t cy = b.y - RoundEven(rx * std::sin(d) + ry * std::cos(d));
      const int32_t w = view_.Width();
      const int32_t h = view_.Height();
      view_ = CRect(cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h);
    }
  }
  // fmod keeps the sign, so -0.25 becomes 0.75. A tiny negative value plus 1 can round to exactly
  // 1.0, which the last test turns into 0; the result stays in 0 up to but not including 1, and
  // the tests for 0 elsewhere find an upright view.
  float r = std::fmod(turns, 1.0f);
  if (r < 0.0f) r += 1.0f;
  if (r >= 1.0f) r = 0.0f;
  rotation_ = r;
  if (widget_) UpdateShadow(0);
  if (refresh && widget_) widget_->Refresh();
}

namespace {

// The view rectangle moved back where too little of the turned picture would stay in sight.
CRect ClampViewRect(const CRect& view, float rotation, CPoint parent) {
  const CRect bounds = GetRotatedRectBounds(view, static_cast<float>(kTwoPi * rotation));
  CRect v = view;
  // Limits one axis. `margin` is how far the turned box reaches beyond the unturned rectangle on
  // each side, so the limits found for the box can be applied to the rectangle's own edges.
  auto clamp = [](int32_t& lo, int32_t& hi, int32_t extent, int32_t turned, int32_t size) {
    const int32_t margin = (turned - size) / 2;
    // A picture smaller than half the extent must stay wholly inside; a larger one must reach the
    // middle. Unturned in an extent of 1000, a size of 300 may start at 0 to 700, while a size of
    // 800 may start no further right than 500 and end no further left than 500.
    const int32_t max_lo = extent - turned > extent / 2 ? extent - turned + margin : extent / 2 + margin;
    const int32_t min_hi = turned < extent / 2 ? turned - margin : extent / 2 - margin;
    // Both edges move by the same amount, so the view keeps its size and the zoom stays true.
    if (lo > max_lo) {
      hi += max_lo - lo;
      lo = max_lo;
    } else if (hi < min_hi) {
      lo += min_hi - hi;
      hi = min_hi;
    }
  };
  clamp(v.left, v.right, parent.x, bounds.Width(), view.Width());
  clamp(v.top, v.bottom, parent.y, bounds.Height(), view.Height());
  return v;
}

}  // namespace

void CCanvas::KeepViewVisible() {
  if (widget_) view_ = ClampViewRect(view_, rotation_, ParentSize(widget_));
  UpdateShadow(0);
}

void CCanvas::PanView(int32_t left, int32_t top) {
  if (!widget_) return;
  // Brings `invalidation_area_` in line with the current view before the old region is taken from
  // it.
  PlaceShadow();
  CRegion old_region;
  CRegion inner;
  // The outer region covers all that may have been drawn, the inner one only what lies wholly in
  // the picture. Both must be taken before `view_` moves, because they turn about its centre. If
  // either fails, the view stays where it is.
  if (GetScreenRegion(invalidation_area_, &old_region, 1) == kResultSuccess &&
      GetScreenRegion(view_, &inner, 0) == kResultSuccess) {
    const CPoint before = view_.TopLeft();
    view_ = CRect(left, top, left + view_.Width(), top + view_.Height());
    view_ = ClampViewRect(view_, rotation_, ParentSize(widget_));
    // Measured after the clamp, so it may be smaller than the move asked for, or zero.
    const CPoint delta = view_.TopLeft().Subtract(before);
    // A move changes no sizes, so the areas are shifted and the shadow profiles stay valid.
    invalidation_area_ = invalidation_area_.AddPoint(delta);
    shadow_rect_ = shadow_rect_.AddPoint(delta);
    if (delta.x != 0 || delta.y != 0) {
      // The part that was wholly on screen moves; only the strips around it are drawn anew.
      widget_->ScrollRegion(inner, delta);
      // What remains is the rim with the turned edges and the shadow. It is invalidated at its old
      // place and at its new one.
      if (old_region.SubtractRegion(inner) == kResultSuccess) {
        for (int32_t i = 0; i < old_region.GetRectCount(); ++i) {
          const CRect rect = old_region.GetRect(i);
          widget_->InvalidateInFrame(rect, 0);
          widget_->InvalidateInFrame(rect.AddPoint(delta), 0);
        }
      }
    }
  }
  widget_->Refresh();
}

void CCanvas::PlaceShadow() {
  // The shadow rectangle is turned together with the view, so the offset is turned the other way
  // first and the shadow falls in the same screen direction at any turn. At a quarter turn the
  // offset (0, 10) is stored as (10, 0).
  const double a = -kTwoPi * rotation_;
  const int32_t dx = RoundEven(shadow_offset_x_ * std::cos(a) - shadow_offset_y_ * std::sin(a));
  const int32_t dy = RoundEven(shadow_offset_x_ * std::sin(a) + shadow_offset_y_ * std::cos(a));
  // The shadow grows by this much on each side: a size of 10 gives 24, so a view 400 wide has a
  // shadow 448 wide.
  const int32_t n = static_cast<int32_t>(shadow_size_ * 2.4f);
  const CRect moved = view_.AddPoint(CPoint(dx, dy));
  shadow_rect_ = CRect(moved.left - n, moved.top - n, moved.right + n, moved.bottom + n);
  invalidation_area_ = view_.Union(shadow_rect_);
}

namespace {

// One side's falloff: the outer entries fall as a Gaussian from `scale` towards the ends.
void FillProfile(uint32_t* profile, int32_t count, double sigma, double scale) {
  // The curve spans 3.5 deviations over `sigma` entries; the lower limit of 0.5 prevents a
  // division by zero.
  const double step = 3.5 / std::max(0.5, sigma);
  // The falloff takes at most half the profile, rounded up. With an odd count both sides then
  // share the middle entry, and both write the full value there.
  const int32_t e = std::min((count + 1) / 2, RoundEven(sigma));
  const uint32_t full = static_cast<uint32_t>(RoundEven(scale));
  std::fill_n(profile, count, full);
  for (int32_t i = 0; i < e; ++i) {
    const double t = i * step;
    const uint32_t value = static_cast<uint32_t>(RoundEven(std::exp(-t * t / 2.0) * scale));
    profile[count - e + i] = value;
    profile[e - 1 - i] = value;
  }
}

}  // namespace

void CCanvas::UpdateShadow(int32_t refresh) {
  // An empty view leaves the stale flag set, so the profiles are still built once there is a view.
  if (IsEmptyRect(view_)) return;
  PlaceShadow();
  if (shadow_stale_) {
    const int32_t m = shadow_rect_.Width();
    const int32_t k = shadow_rect_.Height();
    if (m < 1 || k < 1) return;
    if (!shadow_columns_.Resize(m, 0) || !shadow_rows_.Resize(k, 0)) {
      // Without its profiles the picture goes without a shadow.
      shadow_rect_ = view_;
      invalidation_area_ = view_;
      return;
    }
    // The falloff is wider than the growth in PlaceShadow: size 10 gives 35 entries against 24
    // pixels, so the fading starts 11 pixels inside the shifted view rectangle.
    const double sigma = shadow_size_ * 3.5;
    FillProfile(shadow_columns_.GetData(), m, sigma, 65536.0);
    // Only the rows carry the colour's opacity, taken from its top byte: 255 * 257 = 65535, 128 *
    // 257 = 32896.
    FillProfile(shadow_rows_.GetData(), k, sigma, static_cast<double>(shadow_colour_ >> 24) * 257.0);
    // Cleared only after both profiles are filled, so a failed Resize is tried again on the next
    // call.
    shadow_stale_ = 0;
  }
  InvalidateViewArea(invalidation_area_);
  if (refresh && widget_) widget_->Refresh();
}

void CCanvas::RedrawView(int32_t refresh) {
  if (widget_ && !IsEmptyRect(view_)) InvalidateViewArea(view_);
  if (refresh && widget_) widget_->Refresh();
}

void CCanvas::InvalidateViewArea(const CRect& rect) {
  if (!widget_) return;
  CRegion region;
  // The outer form is used so that no touched pixel is missed; its bands leave out much of the
  // empty corners that one box round a turned view would include.
  if (GetScreenRegion(rect, &region, 1) != kResultSuccess) return;
  for (int32_t i = 0; i < region.GetRectCount(); ++i) widget_->InvalidateInFrame(region.GetRect(i), 0);
}

// Covers the turned rectangle with up to ten bands. With `outer` set they reach past its edges,
// otherwise they stay inside them. Without a widget the region is empty and the result is still
// success; an upright view gives the rectangle itself, not clipped to the widget.
gResult CCanvas::GetScreenRegion(const CRect& rect, CRegion* region, int32_t outer) const {
  region->Clear();
  if (!widget_) return kResultSuccess;
  if (rotation_ == 0.0f) return region->AddRect(rect);
  // The pivot is the view's centre even when `rect` is another area, such as the one with the
  // shadow.
  const CPoint c = ViewCentre(view_);
  const double angle = kTwoPi * rotation_;
  const CTurnedPoint corners[4] = {
      Turn(rect.left, rect.top, c.x, c.y, angle), Turn(rect.right, rect.top, c.x, c.y, angle),
      Turn(rect.right, rect.bottom, c.x, c.y, angle), Turn(rect.left, rect.bottom, c.x, c.y, angle)};
  double lowest = corners[0].y;
  double highest = corners[0].y;
  for (const CTurnedPoint& p : corners) {
    lowest = std::min(lowest, p.y);
    highest = std::max(highest, p.y);
  }
  const double limit = widget_->GetHeight() - 1;
  // The upper limit is kept at 0 or more because std::clamp needs ordered limits, even for a
  // widget without height.
  const double y0 = std::clamp(lowest - 0.5, 0.0, std::max(0.0, limit));
  const double y1 = std::clamp(highest + 1.0, 0.0, std::max(0.0, limit));
  for (int32_t j = 0; j < 10; ++j) {
    const int32_t top = static_cast<int32_t>(y0 + (y1 - y0) * j / 10.0);
    const int32_t bottom = static_cast<int32_t>(y0 + (y1 - y0) * (j + 1) / 10.0);
    // Neighbouring bands share their boundary, so there are no gaps. With less than ten rows some
    // bands are cut to nothing and skipped.
    if (bottom <= top) continue;
    double lo_t = 0.0, hi_t = 0.0, lo_b = 0.0, hi_b = 0.0;
    const bool at_top = CrossingsAt(corners, top, &lo_t, &hi_t);
    const bool at_bottom = CrossingsAt(corners, bottom, &lo_b, &hi_b);
    CRect band;
    if (outer) {
      bool any = false;
      double lo = 0.0, hi = 0.0;
      auto take = [&](double l, double h) {
        lo = any ? std::min(lo, l) : l;
        hi = any ? std::max(hi, h) : h;
        any = true;
      };
      if (at_top) take(lo_t, hi_t);
      if (at_bottom) take(lo_b, hi_b);
      // A corner between the two lines can stick out further than the crossings on either of them,
      // so it has to widen the band.
      for (const CTurnedPoint& p : corners) {
        if (p.y >= top && p.y <= bottom) take(p.x, p.x);
      }
      if (!any) continue;
      band = CRect(static_cast<int32_t>(std::floor(lo)) - 1, top, static_cast<int32_t>(std::ceil(hi)) + 1, bottom);
    } else {
      // The shape is convex, so what lies inside it on both lines is inside it on all rows between
      // them. A band that one of the lines misses is left out.
      if (!at_top || !at_bottom) continue;
      const double lo = std::max(lo_t, lo_b);
      const double hi = std::min(hi_t, hi_b);
      band = CRect(static_cast<int32_t>(std::ceil(lo)) + 1, top, static_cast<int32_t>(std::floor(hi)) - 1, bottom);
    }
    if (IsEmptyRect(band)) continue;
    const gResult result = region->AddRect(band);
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}

// The rectangle is in zoomed pixels from the view's top left corner, before mirroring, not in
// canvas cells.
void CCanvas::InvalidateCanvasRect(const CRect& rect, int32_t refresh) {
  if (IsEmptyRect(view_)) return;
  if (widget_) {
    CRect r = rect;
    // Mirroring swaps the edges: 10..30 in a view 400 wide becomes 370..390.
    if (flip_h_) r = CRect(view_.Width() - rect.right, r.top, view_.Width() - rect.left, r.bottom);
    if (flip_v_) r = CRect(r.left, view_.Height() - rect.bottom, r.right, view_.Height() - rect.top);
    // Clipped before the turn, while the view is still an upright rectangle.
    r = r.AddPoint(view_.TopLeft()).Intersect(view_);
    if (!IsEmptyRect(r)) {
      if (rotation_ == 0.0f) {
        widget_->InvalidateInFrame(r, 0);
      } else {
        const CPoint c = ViewCentre(view_);
        const double angle = kTwoPi * rotation_;
        const CTurnedPoint corners[4] = {Turn(r.left, r.top, c.x, c.y, angle), Turn(r.right, r.top, c.x, c.y, angle),
                                         Turn(r.right, r.bottom, c.x, c.y, angle), Turn(r.left, r.bottom, c.x, c.y, angle)};
        double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
        for (const CTurnedPoint& p : corners) {
          x0 = std::min(x0, p.x);
          x1 = std::max(x1, p.x);
          y0 = std::min(y0, p.y);
          y1 = std::max(y1, p.y);
        }
        const double w = std::max(0, widget_->GetWidth() - 1);
        const double h = std::max(0, widget_->GetHeight() - 1);
        // The box is widened by half a pixel before and one after, then held within the widget.
        const CRect box(RoundEven(std::clamp(x0 - 0.5, 0.0, w)), RoundEven(std::clamp(y0 - 0.5, 0.0, h)),
                        RoundEven(std::clamp(x1 + 1.0, 0.0, w)), RoundEven(std::clamp(y1 + 1.0, 0.0, h)));
        widget_->InvalidateInFrame(box, 0);
      }
    }
  }
  if (refresh && widget_) widget_->Refresh();
}
