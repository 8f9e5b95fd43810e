// The head steps of CToolBase: where each step puts the head's edges, the grain range and the
// bounding rectangle of a step, and the scan of the swept area that calls the tool's dab per cell.

#include <algorithm>
#include <cmath>

#include "imaging/image_nav.h"
#include "paint/canvas.h"
#include "paint/linear_light.h"
#include "paint/paint_cell_nav.h"
#include "paint/stroke_target.h"
#include "tools/dab_math.h"
#include "tools/tool_base.h"

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

float Length(const CPointF& p) { return std::sqrt(p.x * p.x + p.y * p.y); }
CPointF Unit(const CPointF& p) {
  const float len = Length(p);
  return len > 0.0f ? p.Divide(len) : p;
}
CPointF At(const CStrokeSample& s) { return CPointF(s.x, s.y); }
float Cross(const CPointF& a, const CPointF& b) { return a.x * b.y - a.y * b.x; }

bool IsEmpty(const CRect& r) { return r.left == r.right || r.top == r.bottom; }
void AddRect(CRect* into, const CRect& r) {
  if (IsEmpty(r)) return;
  *into = IsEmpty(*into) ? r : into->Union(r);
}

inline int64_t WrapGrain(int64_t g, int64_t period) {
  g %= period;
  return g < 0 ? g + period : g;
}

// One edge of the swept area with the (u, v) of its ends.
struct CSweepEdge {
  CPointF p0, p1;
  CPointF uv0, uv1;
};

}  // namespace

float CToolBase::HalfWidth(const CToolHead& head) { return 0.5f * GetHeadSize(std::min(head.sample.pressure, 1.0f)); }

gResult CToolBase::StepFirst(CCanvas* canvas, CStrokeTarget* target, CRect* rect) {
  const float r1 = HalfWidth(b_);
  const float r0 = HalfWidth(a_);
  const float w = (r0 + r1) / 2;
  const CPointF b = At(b_.sample);
  b_.left = b.Subtract(b_.normal.Scale(r1));
  b_.right = b.Add(b_.normal.Scale(r1));
  const CPointF pp = b_.dir.Scale(w * GetStartReach());
  a_.sample = b_.sample;
  a_.sample.x = b.x - pp.x;
  a_.sample.y = b.y - pp.y;
  a_.sample.corner = 0;
  const CPointF a = At(a_.sample);
  a_.left = a.Subtract(b_.normal.Scale(r0));
  a_.right = a.Add(b_.normal.Scale(r0));
  step_kind_ = kStepFirst;
  gResult r = PickUpStep(canvas, target);
  if (r == kResultSuccess) r = LayDabs(canvas, target, rect);
  if (r != kResultSuccess) return r;
  travel_ += static_cast<int32_t>(RoundEven(w + 5.5f));
  return kResultSuccess;
}

gResult CToolBase::SubStep(CCanvas* canvas, CStrokeTarget* target, const CStrokeSample& p, const CPointF& n, float r,
                           CRect* rect) {
  const CPointF at = At(p);
  b_.left = at.Subtract(n.Scale(r));
  b_.right = at.Add(n.Scale(r));
  gResult result = PickUpStep(canvas, target);
  if (result == kResultSuccess) result = LayDabs(canvas, target, rect);
  return result;
}

gResult CToolBase::StepNext(CCanvas* canvas, CStrokeTarget* target, CRect* rect) {
  step_kind_ = kStepOrdinary;
  const float r = HalfWidth(b_);
  const CPointF na = a_.normal;
  const CPointF nb = b_.normal;
  const CPointF sum = na.Add(nb);
  const float h = sum.x * sum.x + sum.y * sum.y;
  const CPointF b = At(b_.sample);
  gResult result = kResultSuccess;
  rect->SetEmpty();
  if (b_.sample.corner) {
    step_kind_ = kStepCornerIn;
    const CPointF push = a_.dir.Scale(r * GetCornerReach());
    b_.left = b_.left.Add(push);
    b_.right = b_.right.Add(push);
    result = PickUpStep(canvas, target);
    if (result == kResultSuccess) result = LayDabs(canvas, target, rect);
    if (result != kResultSuccess) return result;
    step_kind_ = kStepCornerOut;
    side_ = side_ ? 0 : 1;
    b_.left = b.Subtract(nb.Scale(r));
    b_.right = b.Add(nb.Scale(r));
    const CPointF back = b_.dir.Scale(r * GetCornerReach());
    a_.left = b_.left.Subtract(back);
    a_.right = b_.right.Subtract(back);
    CRect second;
    result = PickUpStep(canvas, target);
    if (result == kResultSuccess) result = LayDabs(canvas, target, &second);
    if (result != kResultSuccess) return result;
    AddRect(rect, second);
  } else if (h < 3.732051f) {
    const CPointF nm = Unit(sum);
    const CStrokeSample a = a_.sample;
    for (int32_t l = 1; l <= 4; ++l) {
      const CStrokeSample p = SampleAdd(a, SampleScale(SampleSubtract(b_.sample, a), l / 4.0f));
      const CPointF n = l == 1 ? Unit(nm.Add(na)) : l == 2 ? nm : l == 3 ? Unit(nm.Add(nb)) : nb;
      CRect sub;
      if ((result = SubStep(canvas, target, p, n, r, &sub)) != kResultSuccess) return result;
      AddRect(rect, sub);
    }
  } else if (h < 3.8793852f) {
    const CStrokeSample mid = SampleScale(SampleAdd(a_.sample, b_.sample), 0.5f);
    if ((result = SubStep(canvas, target, mid, Unit(sum), r, rect)) != kResultSuccess) return result;
    CRect sub;
    if ((result = SubStep(canvas, target, b_.sample, nb, r, &sub)) != kResultSuccess) return result;
    AddRect(rect, sub);
  } else {
    if ((result = SubStep(canvas, target, b_.sample, nb, r, rect)) != kResultSuccess) return result;
  }
  travel_ += static_cast<int32_t>(RoundEven(20.0f * b_.sample.pressure + 5.5f));
  return kResultSuccess;
}

gResult CToolBase::StepLast(CCanvas* canvas, CStrokeTarget* target, CRect* rect) {
  const bool tap = step_count_ == 0;
  if (tap) {
    // A pen that went down and up without moving has raised no peak: its pen-down pressure stands
    // (the marker -10000 would make a head of negative size).
    const float peak = peak_pressure_ < 0.0f ? std::max(b_.sample.pressure, 0.0f) : peak_pressure_;
    a_.sample.pressure = b_.sample.pressure = peak;
    head_travel_ = 10000.0f;
  }
  const float r = HalfWidth(b_);
  const CPointF b = At(b_.sample);
  if (!tap) {
    if (tool_id_ == kToolOilPaint) {
      b_.left = b.Add(a_.dir.Subtract(b_.normal).Scale(0.7f * r));
      b_.right = b.Add(a_.dir.Add(b_.normal).Scale(0.7f * r));
    } else {
      const CPointF push = a_.dir.Scale(r * GetEndReach());
      b_.left = b_.left.Add(push);
      b_.right = b_.right.Add(push);
    }
    step_kind_ = kStepEnd;
  } else {
    float turns = b_.sample.angle;
    if ((a_.sample.tilt + b_.sample.tilt) / 2 > 0.95f) turns = std::atan2(b_.dir.y, b_.dir.x) / kTwoPi + 0.25f;
    const float angle = (1.5f - turns) * kTwoPi;
    const CPointF n(std::cos(angle), -std::sin(angle));
    const CPointF d(std::sin(angle), std::cos(angle));
    step_kind_ = kStepTap;
    const CPointF pp = d.Scale(r * GetTapAspect());
    b_.left = b.Subtract(n.Scale(r)).Add(pp);
    b_.right = b.Add(n.Scale(r)).Add(pp);
    a_.left = b_.left.Subtract(pp.Scale(2.0f));
    a_.right = b_.right.Subtract(pp.Scale(2.0f));
    if (gResult result = PickUpStep(canvas, target); result != kResultSuccess) return result;
  }
  gResult result = PickUpStep(canvas, target);
  if (result == kResultSuccess) result = LayDabs(canvas, target, rect);
  if (result == kResultSuccess) travel_ += 500;
  return result;
}

void CToolBase::GrainRange(CStrokeTarget* target) {
  a_.grain_low = b_.grain_low;
  a_.grain_high = b_.grain_high;
  int32_t high = 0;
  int32_t low = 999999;
  bool counted = false;
  const float r = HalfWidth(b_);
  CImNav8* grain = target->grain;
  CPaintCellNav* layer = target->layer;
  const CPointF centre = At(b_.sample);
  // The bounding box of the square 2r wide turned with the head, grown by a cell.
  const float reach = r * (std::fabs(b_.dir.x) + std::fabs(b_.dir.y)) + 1.0f;
  const CRect& bounds = layer->GetRect();
  const int32_t y0 = std::max(bounds.top, static_cast<int32_t>(std::floor(centre.y - reach)));
  const int32_t y1 = std::min(bounds.bottom - 1, static_cast<int32_t>(std::ceil(centre.y + reach)));
  const int32_t x0 = std::max(bounds.left, static_cast<int32_t>(std::floor(centre.x - reach)));
  const int32_t x1 = std::min(bounds.right - 1, static_cast<int32_t>(std::ceil(centre.x + reach)));
  const float k = 100.0f / std::max(r, 1.0f);
  const int32_t depth = target->grain_depth;
  const int64_t step = target->grain_step;
  const int64_t period_x = static_cast<int64_t>(grain->GetWidth()) << 16;
  const int64_t period_y = static_cast<int64_t>(grain->GetHeight()) << 16;
  const int64_t step_x = step % period_x;
  const int32_t grain_w = grain->GetWidth();
  // A cell's grain column depends on x alone: the box's columns are worked out once for all its
  // rows (texel, next texel, weight), where the box is narrow enough and the grain runs forward.
  constexpr int32_t kColumns = 1024;
  int32_t col_ix[kColumns], col_ix1[kColumns], col_fx[kColumns];
  const bool columns = x1 >= x0 && x1 - x0 < kColumns && step >= 0;
  if (columns) {
    int64_t gx = WrapGrain(step * x0, period_x);
    for (int32_t j = 0; j <= x1 - x0; ++j, gx += step_x) {
      if (gx >= period_x) gx -= period_x;
      col_ix[j] = static_cast<int32_t>(gx >> 16);
      col_fx[j] = static_cast<int32_t>((gx >> 8) & 255);
      col_ix1[j] = col_ix[j] + 1 < grain_w ? col_ix[j] + 1 : 0;
    }
  }
  for (int32_t y = y0; y <= y1; ++y) {
    const float dy = (static_cast<float>(y) - centre.y) * k;
    const float dy2 = dy * dy;
    if (dy2 >= 10000.0f) continue;
    // Only the columns whose squared distance can fall below the edge are visited; the test
    // of the run below still decides which cells count.
    const float half = std::sqrt(10000.0f - dy2) / k + 1.0f;
    const int32_t cx0 = std::max(x0, static_cast<int32_t>(std::floor(centre.x - half)));
    const int32_t cx1 = std::min(x1, static_cast<int32_t>(std::ceil(centre.x + half)));
    if (cx0 > cx1) continue;
    const int64_t gy = WrapGrain(step * y, period_y);
    int64_t gx = columns ? 0 : WrapGrain(step * cx0, period_x);
    // The grain rows of this cell row, read once; the columns step in 16.16 inside them.
    const int32_t giy = static_cast<int32_t>(gy >> 16);
    const int32_t gfy = static_cast<int32_t>((gy >> 8) & 255);
    const uint8_t* g0 = grain->Row(giy);
    const uint8_t* g1 = grain->Row(giy + 1 < grain->GetHeight() ? giy + 1 : 0);
    // round(f) < 10000 exactly when f < 9999.5 (ties go to the even 10000); the rounded index
    // is needed only when a bound moves. f only falls and then rises along the row (each float
    // step is monotonic), so the cells inside form one run: its ends are found first and the
    // cells between need no test.
    auto distance = [&](int32_t x) {
      const float dx = (static_cast<float>(x) - centre.x) * k;
      return dx * dx + dy2;
    };
    int32_t in0 = cx0, in1 = cx1;
    while (in0 <= in1 && !(distance(in0) < 9999.5f)) ++in0;
    while (in1 >= in0 && !(distance(in1) < 9999.5f)) --in1;
    auto visit = [&](int32_t x, int32_t ix, int32_t ix1, int32_t fx) {
      int32_t g = ((g0[ix] * (256 - fx) + g0[ix1] * fx) * (256 - gfy) + (g1[ix] * (256 - fx) + g1[ix1] * fx) * gfy) >> 16;
      if (depth < 0) g -= 255;
      const int32_t value = (g * depth) >> 8;
      counted = true;
      if (high == 0) {
        high = low = value;
        return;
      }
      if (value > high || value < low) {
        const int32_t d2 = static_cast<int32_t>(RoundEven(distance(x)));
        const int32_t weight = static_cast<int32_t>(RoundEven(gFalloff[d2] * 256.0f));
        if (value > high) high += (weight * (value - high)) >> 8;
        if (value < low) low += (weight * (value - low)) >> 8;
      }
    };
    if (columns) {
      for (int32_t x = in0; x <= in1; ++x) visit(x, col_ix[x - x0], col_ix1[x - x0], col_fx[x - x0]);
      continue;
    }
    for (int32_t x = cx0; x < in0; ++x) {
      gx += step_x;
      if (gx >= period_x) gx -= period_x;
    }
    for (int32_t x = in0; x <= in1; ++x, gx += step_x) {
      if (gx >= period_x) gx -= period_x;
      const int32_t ix = static_cast<int32_t>(gx >> 16);
      visit(x, ix, ix + 1 < grain_w ? ix + 1 : 0, static_cast<int32_t>((gx >> 8) & 255));
    }
  }
  if (!counted) high = low = 0;
  b_.grain_low = low;
  b_.grain_high = high;
  if (a_.grain_low == -1 && a_.grain_high == -1) {
    a_.grain_low = low;
    a_.grain_high = high;
  }
}

void CToolBase::TrackHeadCentre() {
  current_centre_ = b_.left.Add(b_.right).Scale(0.5f);
  if (previous_centre_.x == -2000000000.0f) previous_centre_ = current_centre_;
  centre_distance_ = Length(current_centre_.Subtract(previous_centre_));
  head_travel_ += centre_distance_;
  previous_centre_ = current_centre_;
}

gResult CToolBase::LayDabs(CCanvas* canvas, CStrokeTarget* target, CRect* rect) {
  rect->SetEmpty();
  const float r = HalfWidth(b_);
  if (r == 0.0f) return kResultSuccess;
  if (!target || !target->layer || !target->grain || !target->grain->IsLocked() || target->grain->IsEmpty())
    return kResultOutOfMemory;
  GrainRange(target);
  if (tool_id_ != kToolTube) TrackHeadCentre();

  const float xs[4] = {a_.left.x, a_.right.x, b_.left.x, b_.right.x};
  const float ys[4] = {a_.left.y, a_.right.y, b_.left.y, b_.right.y};
  const float min_x = *std::min_element(xs, xs + 4);
  const float max_x = *std::max_element(xs, xs + 4);
  const float min_y = *std::min_element(ys, ys + 4);
  const float max_y = *std::max_element(ys, ys + 4);
  const CRect bounds(static_cast<int32_t>(RoundEven(min_x - 1)), static_cast<int32_t>(RoundEven(min_y - 1)),
                     static_cast<int32_t>(RoundEven(max_x + 1)), static_cast<int32_t>(RoundEven(max_y + 1)));
  gResult result = kResultSuccess;
  if (bounds.right >= 0 && bounds.bottom >= 0 && bounds.left < canvas->GetWidth() && bounds.top < canvas->GetHeight()) {
    *rect = bounds;
    result = canvas->MarkUndoRect(bounds, target);
    if (result == kResultSuccess) {
      const CPointF crossing = IntersectSegments(a_.left, a_.right, b_.left, b_.right);
      int32_t kind = -1;
      if (crossing.x != kNoSegmentResult) {
        kind = Cross(a_.right.Subtract(b_.right), crossing.Subtract(b_.right)) < 0.0f ? 6 : 5;
      }
      result = WriteDabsToLayer(target, kind, crossing);
    }
  }
  a_.left = b_.left;
  a_.right = b_.right;
  return result;
}

gResult CToolBase::ApplyDabRun(const CDabCell* cells, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const CDabCell& d = cells[i];
    if (gResult r = ApplyDab(d.cell, d.grain, d.uv, d.width, d.coverage); r != kResultSuccess) return r;
  }
  return kResultSuccess;
}

gResult CToolBase::WriteDabsToLayer(CStrokeTarget* target, int32_t kind, const CPointF& crossing) {
  if (!target || !target->layer || !target->grain || !target->grain->IsLocked() || target->grain->IsEmpty())
    return kResultOutOfMemory;
  if (tool_id_ == kToolTube) {
    current_centre_ = b_.left.Add(b_.right).Scale(0.5f);
    if (previous_centre_.x == -2000000000.0f) previous_centre_ = current_centre_;
    centre_distance_ = Length(current_centre_.Subtract(previous_centre_));
  }

  // The area's edges in the order their crossings are looked for: A's edge, B's edge, the left
  // side, the right side. Crossing edges leave one triangle.
  CSweepEdge edges[4];
  int32_t count = 0;
  const CPointF al = a_.left, ar = a_.right, bl = b_.left, br = b_.right;
  if (kind == 5 || kind == 6) {
    const float ea = Length(ar.Subtract(al));
    const float eb = Length(br.Subtract(bl));
    const float va = ea > 0.0f ? Length(crossing.Subtract(al)) / ea : 0.0f;
    const float vb = eb > 0.0f ? Length(crossing.Subtract(bl)) / eb : 0.0f;
    if (kind == 5) {
      edges[count++] = {crossing, ar, CPointF(0, va), CPointF(0, 1)};
      edges[count++] = {crossing, br, CPointF(1, vb), CPointF(1, 1)};
      edges[count++] = {ar, br, CPointF(0, 1), CPointF(1, 1)};
    } else {
      edges[count++] = {al, crossing, CPointF(0, 0), CPointF(0, va)};
      edges[count++] = {bl, crossing, CPointF(1, 0), CPointF(1, vb)};
      edges[count++] = {al, bl, CPointF(0, 0), CPointF(1, 0)};
    }
  } else {
    edges[count++] = {al, ar, CPointF(0, 0), CPointF(0, 1)};
    edges[count++] = {bl, br, CPointF(1, 0), CPointF(1, 1)};
    edges[count++] = {al, bl, CPointF(0, 0), CPointF(1, 0)};
    edges[count++] = {ar, br, CPointF(0, 1), CPointF(1, 1)};
  }
  float top = edges[0].p0.y, bottom = edges[0].p0.y;
  for (int32_t i = 0; i < count; ++i) {
    top = std::min({top, edges[i].p0.y, edges[i].p1.y});
    bottom = std::max({bottom, edges[i].p0.y, edges[i].p1.y});
  }
  CPaintCellNav* layer = target->layer;
  const CRect& bounds = layer->GetRect();
  const int32_t row0 = std::max(bounds.top, static_cast<int32_t>(std::floor(top)));
  const int32_t row1 = std::min(bounds.bottom - 1, static_cast<int32_t>(std::ceil(bottom)) - 1);
  const float width_a = Length(ar.Subtract(al));
  const float width_b = Length(br.Subtract(bl));
  CImNav8* grain = target->grain;
  CImNav8* mask = target->stencil_mask && target->stencil_mask->IsLocked() ? target->stencil_mask : nullptr;
  const int32_t depth = target->grain_depth;
  const int64_t step = target->grain_step;
  const int64_t period_x = static_cast<int64_t>(grain->GetWidth()) << 16;
  const int64_t period_y = static_cast<int64_t>(grain->GetHeight()) << 16;
  const int64_t step_x = step % period_x;
  // The cells of a span go to the dab in runs; a run never outlives its span.
  constexpr int32_t kRun = 64;
  CDabCell batch[kRun];
  int32_t queued = 0;

  for (int32_t y = row0; y <= row1; ++y) {
    // The span at the row's centre, held inside the area so that corner rows still find it.
    const float yc = std::clamp(static_cast<float>(y) + 0.5f, top, bottom);
    float ex[2];
    CPointF euv[2];
    int32_t found = 0;
    // An end on A's or B's edge lies on the line the next or previous step shares: a cell there
    // goes to the step that holds its centre, so no cell is laid twice at part strength (two
    // partial coverages would composite to less than one). Ends on the sides keep their share.
    bool shared[2] = {false, false};
    for (int32_t i = 0; i < count && found < 2; ++i) {
      const CSweepEdge& e = edges[i];
      if (e.p0.y == e.p1.y) continue;
      if (yc < std::min(e.p0.y, e.p1.y) || yc > std::max(e.p0.y, e.p1.y)) continue;
      const float t = (yc - e.p0.y) / (e.p1.y - e.p0.y);
      ex[found] = e.p0.x + (e.p1.x - e.p0.x) * t;
      euv[found] = e.uv0.Add(e.uv1.Subtract(e.uv0).Scale(t));
      shared[found] = i <= 1;
      ++found;
    }
    // The area's extent within the row's band [y, y + 1], for the widening of thin spans.
    float band_lo = 1e30f, band_hi = -1e30f;
    const float y_top = static_cast<float>(y), y_bottom = static_cast<float>(y + 1);
    for (int32_t i = 0; i < count; ++i) {
      const CSweepEdge& e = edges[i];
      for (const CPointF& p : {e.p0, e.p1}) {
        if (p.y >= y_top && p.y <= y_bottom) {
          band_lo = std::min(band_lo, p.x);
          band_hi = std::max(band_hi, p.x);
        }
      }
      for (float yy : {y_top, y_bottom}) {
        if (e.p0.y == e.p1.y || yy < std::min(e.p0.y, e.p1.y) || yy > std::max(e.p0.y, e.p1.y)) continue;
        const float x = e.p0.x + (e.p1.x - e.p0.x) * (yy - e.p0.y) / (e.p1.y - e.p0.y);
        band_lo = std::min(band_lo, x);
        band_hi = std::max(band_hi, x);
      }
    }
    if (found == 0) {
      if (band_lo > band_hi) continue;
      ex[0] = band_lo;
      ex[1] = band_hi;
      euv[0] = edges[0].uv0;
      euv[1] = edges[0].uv1;
      found = 2;
    } else if (found == 1) {
      ex[1] = ex[0];
      euv[1] = euv[0];
    }
    if (found < 2) shared[0] = shared[1] = false;
    if (ex[1] < ex[0]) {
      std::swap(ex[0], ex[1]);
      std::swap(euv[0], euv[1]);
      std::swap(shared[0], shared[1]);
    }
    const float xl = ex[0], xr = ex[1];
    const float lo = band_lo <= band_hi ? std::min(xl, std::max(band_lo, xl - 1.5f)) : xl;
    const float hi = band_lo <= band_hi ? std::max(xr, std::min(band_hi, xr + 1.5f)) : xr;
    const int32_t c0 = std::max(bounds.left, static_cast<int32_t>(std::floor(lo)));
    const int32_t c1 = std::min(bounds.right - 1, static_cast<int32_t>(std::ceil(hi)) - 1);
    if (c0 > c1) continue;
    const float span = xr - xl;
    const uint8_t* mask_row = mask && y - mask->GetRect().top < mask->GetHeight() ? mask->Row(y - mask->GetRect().top) : nullptr;
    const int32_t mask_width = mask ? mask->GetWidth() : 0;
    // The grain rows of this cell row, read once; columns step in 16.16 inside them.
    const int64_t gy = WrapGrain(step * y, period_y);
    const int32_t grain_w = grain->GetWidth();
    const int32_t giy = static_cast<int32_t>(gy >> 16);
    const int32_t gfy = static_cast<int32_t>((gy >> 8) & 255);
    const uint8_t* g0 = grain->Row(giy);
    const uint8_t* g1 = grain->Row(giy + 1 < grain->GetHeight() ? giy + 1 : 0);
    int64_t gx = WrapGrain(step * c0, period_x);
    const float inv_span = span > 0.0f ? 1.0f / span : 0.0f;
    const float du = euv[1].x - euv[0].x;
    const float dv = euv[1].y - euv[0].y;

    int32_t x = c0;
    while (x <= c1) {
      int32_t run = 0;
      CPaintCell* cells = layer->Span(y - bounds.top, x - bounds.left, true, &run);
      if (!cells) return kResultOutOfMemory;
      const int32_t end = std::min(c1 + 1, x + run);
      for (; x < end; ++x, ++cells, gx += step_x) {
        if (gx >= period_x) gx -= period_x;
        if (mask_row && x < mask_width && mask_row[x] == 255) continue;
        const float cl = static_cast<float>(x), cr = cl + 1.0f;
        int32_t coverage = 256;
        if (cl < xl || cr > xr) {
          const float centre = cl + 0.5f;
          if ((cl < xl && shared[0] && centre < xl) || (cr > xr && shared[1] && centre >= xr)) continue;
          float cover = (shared[1] ? cr : std::min(cr, xr)) - (shared[0] ? cl : std::max(cl, xl));
          if (cover <= 0.0f) cover = 0.5f * (std::min(cr, hi) - std::max(cl, lo));
          coverage = std::clamp(static_cast<int32_t>(RoundEven(cover * 256.0f)), 0, 256);
        }
        const float t = std::clamp((cl + 0.5f - xl) * inv_span, 0.0f, 1.0f);
        const CPointF uv(std::clamp(euv[0].x + du * t, 0.0f, 1.0f), std::clamp(euv[0].y + dv * t, 0.0f, 1.0f));
        const float width = width_a + (width_b - width_a) * uv.x;
        const int32_t ix = static_cast<int32_t>(gx >> 16);
        const int32_t fx = static_cast<int32_t>((gx >> 8) & 255);
        const int32_t x1 = ix + 1 < grain_w ? ix + 1 : 0;
        const int32_t top = g0[ix] * (256 - fx) + g0[x1] * fx;
        const int32_t bottom = g1[ix] * (256 - fx) + g1[x1] * fx;
        int32_t g = (top * (256 - gfy) + bottom * gfy) >> 16;
        if (depth < 0) g -= 255;
        g = (g * depth) >> 8;
        batch[queued++] = CDabCell{cells, g, coverage, uv, width};
        if (queued == kRun) {
          queued = 0;
          if (gResult r = ApplyDabRun(batch, kRun); r != kResultSuccess) return r;
        }
      }
      if (queued > 0) {
        const int32_t n = queued;
        queued = 0;
        if (gResult r = ApplyDabRun(batch, n); r != kResultSuccess) return r;
      }
    }
  }
  return kResultSuccess;
}
