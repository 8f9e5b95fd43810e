// The edge walk: guiding stencils keep the pen out of what they cover and let it slide along their
// edges. It works on the edge mask (view pixels, 128 and above is on a stencil); the last
// constrained point is kept in view pixels with 0.5 added. Pen positions are canvas cells, mapped
// with the canvas's own view mapping (mirror included).

#include <cmath>

#include "imaging/image_nav.h"
#include "paint/canvas/canvas.h"
#include "tools/frisket_widget.h"
#include "tools/stencil_geometry.h"
#include "tools/stencil_manager.h"
#include "tools/stencil_walk.h"

namespace {

// Moves a pen position off blocked pixels and walks it pixel by pixel towards each new sample
// without entering them. SnapOutOfStencil sets last_ from a sample, moving both to the nearest
// suitable free pixel when the sample lies on a stencil. ConstrainStroke carries on from last_,
// appends the points the stroke may use and moves last_ along, so it relies on last_ holding the
// stroke's previous place. Both search in view pixels, refine the chosen pixel with
// RefineEdgePoint and return canvas cells.
constexpr int32_t kBlocked = 128;

// The canvas widget's place in the root, whose pixels the edge mask holds.
CPoint WidgetOrigin(const CCanvas* canvas) {
  CPoint origin;
  if (CWidget* widget = canvas->GetWidget()) widget->LocalToRoot(origin);
  return origin;
}

CPointF ToView(const CCanvas* canvas, CPointF cell) {
  const CPointF v = canvas->CanvasToView(cell);
  const CPoint o = WidgetOrigin(canvas);
  return CPointF(v.x + static_cast<float>(o.x), v.y + static_cast<float>(o.y));
}

CPointF FromView(const CCanvas* canvas, CPointF view) {
  CPenSample s;
  s.x = view.x;
  s.y = view.y;
  return canvas->ViewToCanvas(s);
}

// Left squared to save the root; the distances it is compared with must be squared as well.
float Squared(CPointF a, CPointF b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// One axis of the refinement: `v` the pixel, `low` and `high` its neighbours (-1 where none).
float RefineAxis(int32_t v, int32_t low, int32_t high) {
  // Gives the place within the pixel along one axis, 0.5 being the middle, pushed away from a
  // higher neighbour. With low 255, v 100 and high 0, the base is 27 / 256 = 0.105 and the result
  // about 0.80; the mirrored case gives about 0.20.
  const bool has_high = high >= 0;
  if (low < 0) {
    if (!has_high) return 0.5f;
    if (high < v) return 0.5f + static_cast<float>(v - high) / 256.0f;
    if (high - v > 128) return 1.0f - static_cast<float>(high - v - 128) / 256.0f;
    return 0.5f;
  }
  if (v < low) {
    const float base = low - v > 128 ? static_cast<float>(low - v - 128) / 256.0f : 0.5f;
    if (!has_high) return base;
    if (v < high) return 0.5f;
    return base + (1.0f - base) * static_cast<float>(v - high) / 128.0f;
  }
  if (!has_high) return (1.0f - static_cast<float>(v - low) / 128.0f) * 0.5f;
  if (high < v) return 0.5f + static_cast<float>(low - high) / 128.0f;
  const float base = high - v > 128 ? 1.0f - static_cast<float>(high - v - 128) / 256.0f : 0.5f;
  return (1.0f - static_cast<float>(v - low) / 128.0f) * base;
}

}  // namespace

CPointF RefineEdgePoint(CPoint p, const CImNav8& mask) {
  const int32_t w = mask.GetWidth(), h = mask.GetHeight();
  if (p.x < 0 || p.y < 0 || p.x >= w || p.y >= h) return CPointF(static_cast<float>(p.x), static_cast<float>(p.y));
  const int32_t v = mask.Row(p.y)[p.x];
  if (v >= kBlocked) return CPointF(static_cast<float>(p.x), static_cast<float>(p.y));
  // Neighbours outside the mask come back as -1, which RefineAxis takes as none; a real mask value
  // is never negative.
  const auto at = [&](int32_t x, int32_t y) { return x < 0 || y < 0 || x >= w || y >= h ? -1 : mask.Row(y)[x]; };
  const float fx = RefineAxis(v, at(p.x - 1, p.y), at(p.x + 1, p.y));
  const float fy = RefineAxis(v, at(p.x, p.y - 1), at(p.x, p.y + 1));
  return CPointF(static_cast<float>(p.x) + fx, static_cast<float>(p.y) + fy);
}

// Returns the squared distance to the nearer long edge of a guiding ruler, or -1 when the point is
// outside its band or the stencil is not such a ruler. Callers must test for >= 0, since 0 means
// exactly on the edge.
float CLM3FrisketManager::RulerBandDistance(CPointF point, const CFrisketWidget* stencil, int32_t length_check) const {
  if (!stencil || stencil->GetKind() != kStencilRuler || (stencil->GetMode() != 1 && stencil->GetMode() != 2)) return -1;
  // Without the length check the band runs on past the ends, so that a pen is never let out
  // over an end (the frame hugs the ends too closely to keep it in).
  const CRect& f = stencil->GetFrame();
  if (length_check && (point.x < static_cast<float>(f.left) || point.x > static_cast<float>(f.right) || point.y < static_cast<float>(f.top) ||
      point.y > static_cast<float>(f.bottom))) {
    return -1;
  }
  const float z = Zoom(), s = stencil->GetScale();
  const float lp = RulerLengthPixels(z, s, stencil->GetLength()), tp = RulerThicknessPixels(z, s);
  const CPointF centre = CanvasCentre();
  const CPointF c = CanvasToView(CPointF(centre.x + stencil->GetPosition().x, centre.y + stencil->GetPosition().y));
  const float a = kStencilTwoPi * (stencil->GetRotation() + ViewTurns());
  const CPointF uv = Turned(CPointF(point.x - c.x, point.y - c.y), -a);
  if (length_check && std::fabs(uv.x) > lp / 2) return -1;
  if (std::fabs(uv.y) > tp / 2) return -1;
  // The nearer edge is the one on the point's side of the axis: with a thickness of 40 and uv.y at
  // -15, the edge is at -20 and the result is 25.
  const CPointF edge = Turned(CPointF(uv.x, uv.y < 0 ? -tp / 2 : tp / 2), a);
  return Squared(point, CPointF(edge.x + c.x, edge.y + c.y));
}

void CLM3FrisketManager::SnapOutOfStencil(CPenSample* sample) {
  CImage8* image = root_ ? root_->GetEdgeMask() : nullptr;
  if (!canvas_ || !canvas_->GetWidget() || !image || !image->HasPixels()) return;
  CImNav8 mask(image);
  if (!mask.IsLocked()) return;
  const CPointF view = ToView(canvas_, CPointF(sample->x, sample->y));
  const CPointF q(view.x + 0.5f, view.y + 0.5f);
  // Stored before the checks below, so a pen that starts on a free pixel also gives
  // ConstrainStroke its starting place.
  last_ = q;
  const int32_t i = static_cast<int32_t>(std::trunc(q.x)), j = static_cast<int32_t>(std::trunc(q.y));
  const int32_t w = mask.GetWidth(), h = mask.GetHeight();
  if (i < 0 || j < 0 || i >= w || j >= h || mask.Row(j)[i] < kBlocked) return;

  const CFrisketWidget* ruler = nullptr;
  float nearest = 100000000.0f;
  // Picks the ruler whose long edge is closest to the pen; visit then refuses free pixels within
  // that ruler's band, so the pen comes out over a long side.
  for (int32_t k = 0; k < stencils_.GetCount(); ++k) {
    const float d = RulerBandDistance(q, stencils_[k], 1);
    if (d >= 0 && d < nearest) {
      nearest = d;
      ruler = stencils_[k];
    }
  }
  float best = 1e20f;
  CPoint found(-10000, -10000);
  bool any = false;
  const auto visit = [&](int32_t x, int32_t y) {
    if (mask.Row(y)[x] >= kBlocked) return;
    const CPointF p(static_cast<float>(x), static_cast<float>(y));
    if (ruler && RulerBandDistance(p, ruler, 0) >= 0) return;
    const float d = Squared(q, p);
    if (d < best) {
      best = d;
      found = CPoint(x, y);
      any = true;
    }
  };
  // Searches in square rings of growing radius r around the pen's pixel. Corners are visited by
  // both the row and the column pass, which is harmless because only a strictly smaller distance
  // replaces the best.
  for (int32_t k = 0;; ++k) {
    const int32_t r = k + 1;
    for (const int32_t y : {j - r, j + r}) {
      if (y < 0 || y >= h) continue;
      for (int32_t x = std::max(0, i - r); x <= std::min(w - 1, i + r); ++x) visit(x, y);
    }
    for (const int32_t x : {i - r, i + r}) {
      if (x < 0 || x >= w) continue;
      for (int32_t y = std::max(0, j - r); y <= std::min(h - 1, j + r); ++y) visit(x, y);
    }
    // A ring's corner can be farther away than a side pixel of a later ring, so the search goes on
    // until no unvisited pixel can be nearer. A best of 5 stops it at k = 3, since 5 < 9.
    if (any && best < static_cast<float>(k) * static_cast<float>(k)) break;
    if (i - r < 0 && i + r >= w && j - r < 0 && j + r >= h) break;
  }
  // If the whole mask holds no suitable pixel, this stays at (-10000, -10000), outside the mask,
  // and ConstrainStroke appends nothing from such a last_.
  CPointF point(static_cast<float>(found.x), static_cast<float>(found.y));
  if (any) point = RefineEdgePoint(found, mask);
  last_ = point;
  const CPointF cell = FromView(canvas_, CPointF(point.x - 0.5f, point.y - 0.5f));
  sample->x = cell.x;
  sample->y = cell.y;
}

gResult CLM3FrisketManager::ConstrainStroke(CCanvas*, CArrayT<CPointF>* points, const CPenSample& sample) {
  CImage8* image = root_ ? root_->GetEdgeMask() : nullptr;
  if (!canvas_ || !canvas_->GetWidget() || !image || !image->HasPixels()) return kResultSuccess;
  CImNav8 mask(image);
  if (!mask.IsLocked()) return kResultSuccess;
  const int32_t w = mask.GetWidth(), h = mask.GetHeight();
  int32_t ci = static_cast<int32_t>(std::trunc(last_.x)), cj = static_cast<int32_t>(std::trunc(last_.y));
  if (ci < 0 || cj < 0 || ci >= w || cj >= h) return kResultSuccess;
  // The previous place is now covered, for example by a mask that has changed. The pen is snapped
  // out from there, not from the new sample, and this point alone is appended.
  if (mask.Row(cj)[ci] >= kBlocked) {
    const CPointF p = FromView(canvas_, CPointF(last_.x - 0.5f, last_.y - 0.5f));
    CPenSample snapped = sample;
    snapped.x = p.x;
    snapped.y = p.y;
    SnapOutOfStencil(&snapped);
    return points->Append(CPointF(snapped.x, snapped.y));
  }
  const CPointF view = ToView(canvas_, CPointF(sample.x, sample.y));
  const CPointF t(view.x + 0.5f, view.y + 0.5f);
  // The squared distance from the target to the walk's current point. A step is taken only if it
  // makes this smaller, so the walk cannot circle and must end.
  float m = Squared(t, last_);
  bool touching = false;
  // The free pixel the walk has reached: where a pen pulled straight into a stencil stops.
  CPointF reached = last_;
  while (true) {
    touching = false;
    bool moved = false;
    CPointF best;
    int32_t ni = ci, nj = cj;
    // Near the border the 3 by 3 window is shifted to stay inside the mask: with a width of 10 and
    // ci at 9, it covers columns 7 to 9.
    const int32_t left = std::clamp(ci - 1, 0, std::max(0, w - 3)), top = std::clamp(cj - 1, 0, std::max(0, h - 3));
    for (int32_t y = top; y < std::min(top + 3, h); ++y) {
      for (int32_t x = left; x < std::min(left + 3, w); ++x) {
        if (x == left + 1 && y == top + 1) continue;
        if (mask.Row(y)[x] >= kBlocked) {
          touching = true;
          continue;
        }
        const CPointF p = RefineEdgePoint(CPoint(x, y), mask);
        const float d = Squared(t, p);
        if (d < m) {
          m = d;
          best = p;
          ni = x;
          nj = y;
          moved = true;
        }
      }
    }
    ci = ni;
    cj = nj;
    if (!moved) break;
    reached = best;
    // Only steps taken beside a blocked pixel leave points, so the stroke follows the edge closely
    // while steps through open space add nothing.
    if (touching) {
      last_ = best;
      if (gResult r = points->Append(FromView(canvas_, CPointF(best.x - 0.5f, best.y - 0.5f))); r != kResultSuccess) return r;
    }
  }
  // Relies on the array being empty on entry. With no edge points, a walk that ended beside a
  // stencil stops at the free pixel it reached; otherwise the way was clear and the sample is
  // appended unchanged.
  if (points->GetCount() == 0) {
    if (touching) {
      last_ = reached;
      return points->Append(FromView(canvas_, CPointF(last_.x - 0.5f, last_.y - 0.5f)));
    }
    last_ = t;
    return points->Append(CPointF(sample.x, sample.y));
  }
  return kResultSuccess;
}
