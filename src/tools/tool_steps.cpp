// The head steps of CToolBase: where each step puts the head's edges, the grain range and the
// bounding rectangle of a step, and the scan of the swept area that calls the tool's dab per cell.

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// An edge the rows meet (one that is not flat): its height range and its differences, worked out
// once a step; an end of a span on A's or B's edge is shared with the neighbouring step.
struct CEdgeStep {
  bool shared;
  float y_lo, y_hi;
  float x0, y0, dx, dy;
  CPointF uv0, duv;
};

// std::clamp(v, 0, 1) on four values, NaN kept (maxps and minps answer their second operand when
// either is not a number).
inline __m128 Clamp01(__m128 v) { return _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_setzero_ps(), v)); }
using CAddress2 = uintptr_t __attribute__((vector_size(16)));

// Lane-wise select: a where the mask is set, else b.
inline __m128 Select(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
// static_cast<int32_t>(std::floor(v)) and of std::ceil(v) on four values, as the scalar conversion
// answers them (0x80000000 for values out of range and for those that are not numbers).
inline __m128i FloorToInt(__m128 v) {
  const __m128i t = _mm_cvttps_epi32(v);
  const __m128i in_range = _mm_xor_si128(_mm_cmpeq_epi32(t, _mm_set1_epi32(INT32_MIN)), _mm_set1_epi32(-1));
  return _mm_add_epi32(t, _mm_and_si128(in_range, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(t), v))));
}
inline __m128i CeilToInt(__m128 v) {
  const __m128i t = _mm_cvttps_epi32(v);
  const __m128i in_range = _mm_xor_si128(_mm_cmpeq_epi32(t, _mm_set1_epi32(INT32_MIN)), _mm_set1_epi32(-1));
  return _mm_sub_epi32(t, _mm_and_si128(in_range, _mm_castps_si128(_mm_cmplt_ps(_mm_cvtepi32_ps(t), v))));
}

// The grain of the cell at column tap `c` within the grain rows g0 and g1 (weight `fy` of g1):
// bilinear with 8-bit weights, depth-scaled; `bias` is 255 for a negative depth. Each blend
// a x (256 - f) + b x f is taken as a x 256 + (b - a) x f, the same integer.
[[gnu::always_inline]] inline int32_t GrainAt(const uint8_t* g0, const uint8_t* g1, int32_t fy, const CGrainTap& c,
                                              int32_t bias, int32_t depth) {
  const int32_t top = (g0[c.texel] << 8) + (g0[c.next] - g0[c.texel]) * c.weight;
  const int32_t bottom = (g1[c.texel] << 8) + (g1[c.next] - g1[c.texel]) * c.weight;
  return ((((top << 8) + (bottom - top) * fy) >> 16) - bias) * depth >> 8;
}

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

gResult CGrainTaps::Prepare(int32_t grain_width, int32_t grain_height, int64_t step, const CRect& bounds) {
  if (ready_ && grain_width == grain_width_ && grain_height == grain_height_ && step == step_ && bounds.left == left_ &&
      bounds.top == top_ && bounds.right == right_ && bounds.bottom == bottom_)
    return kResultSuccess;
  ready_ = false;
  const int32_t w = std::max(0, bounds.right - bounds.left);
  const int32_t h = std::max(0, bounds.bottom - bounds.top);
  if (grain_width < 1 || grain_height < 1 || columns_.SetCount(w) != kResultSuccess ||
      rows_.SetCount(h) != kResultSuccess) {
    columns_.Free();
    rows_.Free();
    return kResultOutOfMemory;
  }
  // Position `first` on the grain is step x first in 16.16, taken modulo the grain's side; each
  // next one a step further.
  auto fill = [step](CGrainTap* taps, int32_t count, int32_t first, int32_t side) {
    const int64_t period = static_cast<int64_t>(side) << 16;
    const int64_t stride = WrapGrain(step, period);
    int64_t g = WrapGrain(step * first, period);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t texel = static_cast<int32_t>(g >> 16);
      taps[i] = CGrainTap{texel, texel + 1 < side ? texel + 1 : 0, static_cast<int32_t>((g >> 8) & 255)};
      g += stride;
      if (g >= period) g -= period;
    }
  };
  fill(columns_.GetItems(), w, bounds.left, grain_width);
  fill(rows_.GetItems(), h, bounds.top, grain_height);
  grain_width_ = grain_width;
  grain_height_ = grain_height;
  step_ = step;
  left_ = bounds.left;
  top_ = bounds.top;
  right_ = bounds.right;
  bottom_ = bounds.bottom;
  ready_ = true;
  return kResultSuccess;
}

gResult CToolBase::GrainRange(CStrokeTarget* target) {
  CImNav8* grain = target->grain;
  CPaintCellNav* layer = target->layer;
  const CRect& bounds = layer->GetRect();
  if (gResult r = grain_taps_.Prepare(grain->GetWidth(), grain->GetHeight(), target->grain_step, bounds);
      r != kResultSuccess)
    return r;
  a_.grain_low = b_.grain_low;
  a_.grain_high = b_.grain_high;
  int32_t high = 0;
  int32_t low = 999999;
  bool counted = false;
  const float r = HalfWidth(b_);
  const CPointF centre = At(b_.sample);
  // The bounding box of the square 2r wide turned with the head, grown by a cell.
  const float reach = r * (std::fabs(b_.dir.x) + std::fabs(b_.dir.y)) + 1.0f;
  const int32_t y0 = std::max(bounds.top, static_cast<int32_t>(std::floor(centre.y - reach)));
  const int32_t y1 = std::min(bounds.bottom - 1, static_cast<int32_t>(std::ceil(centre.y + reach)));
  const int32_t x0 = std::max(bounds.left, static_cast<int32_t>(std::floor(centre.x - reach)));
  const int32_t x1 = std::min(bounds.right - 1, static_cast<int32_t>(std::ceil(centre.x + reach)));
  const float k = 100.0f / std::max(r, 1.0f);
  const int32_t depth = target->grain_depth;
  const int32_t bias = depth < 0 ? 255 : 0;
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
    if (in0 > in1) continue;
    const CGrainTap& row = grain_taps_.Row(y);
    const uint8_t* g0 = grain->Row(row.texel);
    const uint8_t* g1 = grain->Row(row.next);
    const CGrainTap* column = grain_taps_.Columns(in0);
    for (int32_t x = in0; x <= in1; ++x, ++column) {
      const int32_t value = GrainAt(g0, g1, row.weight, *column, bias, depth);
      counted = true;
      if (high == 0) {
        high = low = value;
        continue;
      }
      if (value > high || value < low) {
        const int32_t d2 = static_cast<int32_t>(RoundEven(distance(x)));
        const int32_t weight = static_cast<int32_t>(RoundEven(gFalloff[d2] * 256.0f));
        if (value > high) high += (weight * (value - high)) >> 8;
        if (value < low) low += (weight * (value - low)) >> 8;
      }
    }
  }
  if (!counted) high = low = 0;
  b_.grain_low = low;
  b_.grain_high = high;
  if (a_.grain_low == -1 && a_.grain_high == -1) {
    a_.grain_low = low;
    a_.grain_high = high;
  }
  return kResultSuccess;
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
  if (gResult r = GrainRange(target); r != kResultSuccess) return r;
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

gResult CToolBase::ApplyDabRun(const CDabRun& run) {
  for (int32_t i = 0; i < run.count; ++i) {
    if (gResult r = ApplyDab(run.cell[i], run.grain[i], CPointF(run.u[i], run.v[i]), run.width[i], run.coverage[i]);
        r != kResultSuccess)
      return r;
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
  if (row0 > row1) return kResultSuccess;
  CImNav8* grain = target->grain;
  if (gResult r = grain_taps_.Prepare(grain->GetWidth(), grain->GetHeight(), target->grain_step, bounds);
      r != kResultSuccess)
    return r;
  const float width_a = Length(ar.Subtract(al));
  const float width_b = Length(br.Subtract(bl));
  const float width_d = width_b - width_a;
  CImNav8* mask = target->stencil_mask && target->stencil_mask->IsLocked() ? target->stencil_mask : nullptr;
  const int32_t mask_width = mask ? mask->GetWidth() : 0;
  const int32_t depth = target->grain_depth;
  const int32_t bias = depth < 0 ? 255 : 0;
  // At one texel a cell the columns' texels run on by one and their weights are 0.
  const bool unit_grain = target->grain_step == 0x10000;
  const int32_t grain_width = grain->GetWidth();

  CEdgeStep steps[4];
  int32_t live = 0;
  for (int32_t i = 0; i < count; ++i) {
    const CSweepEdge& e = edges[i];
    if (e.p0.y == e.p1.y) continue;
    CEdgeStep& step = steps[live++];
    step.shared = i <= 1;
    step.y_lo = std::min(e.p0.y, e.p1.y);
    step.y_hi = std::max(e.p0.y, e.p1.y);
    step.x0 = e.p0.x;
    step.y0 = e.p0.y;
    step.dx = e.p1.x - e.p0.x;
    step.dy = e.p1.y - e.p0.y;
    step.uv0 = e.uv0;
    step.duv = e.uv1.Subtract(e.uv0);
  }
  // The area's corners, each once, from the top down (a corner whose height is not a number lies
  // in no row).
  CPointF corners[8];
  int32_t corner_count = 0;
  for (int32_t i = 0; i < count; ++i) {
    for (const CPointF& p : {edges[i].p0, edges[i].p1}) {
      bool seen = !(p.y == p.y);
      for (int32_t j = 0; j < corner_count; ++j) seen = seen || (corners[j].x == p.x && corners[j].y == p.y);
      if (seen) continue;
      int32_t j = corner_count++;
      for (; j > 0 && p.y < corners[j - 1].y; --j) corners[j] = corners[j - 1];
      corners[j] = p;
    }
  }
  // The edges' values as the four-row steps below take them.
  struct CEdgeLanes {
    __m128 y_lo, y_hi, x0, y0, dx, dy, u0, v0, du, dv;
    bool shared;
  } lanes_of[4];
  for (int32_t i = 0; i < live; ++i) {
    const CEdgeStep& e = steps[i];
    CEdgeLanes& l = lanes_of[i];
    l.y_lo = _mm_set1_ps(e.y_lo);
    l.y_hi = _mm_set1_ps(e.y_hi);
    l.x0 = _mm_set1_ps(e.x0);
    l.y0 = _mm_set1_ps(e.y0);
    l.dx = _mm_set1_ps(e.dx);
    l.dy = _mm_set1_ps(e.dy);
    l.u0 = _mm_set1_ps(e.uv0.x);
    l.v0 = _mm_set1_ps(e.uv0.y);
    l.du = _mm_set1_ps(e.duv.x);
    l.dv = _mm_set1_ps(e.duv.y);
    l.shared = e.shared;
  }
  // The lowest and highest x where the edges cross the cell lines at four heights.
  const __m128 one = _mm_set1_ps(1.0f);
  auto line_extent = [&](__m128 line, __m128* lo, __m128* hi) {
    __m128 l = _mm_set1_ps(1e30f), h = _mm_set1_ps(-1e30f);
    for (int32_t i = 0; i < live; ++i) {
      const CEdgeLanes& e = lanes_of[i];
      const __m128 away = _mm_or_ps(_mm_cmplt_ps(line, e.y_lo), _mm_cmpgt_ps(line, e.y_hi));
      const __m128 x = _mm_add_ps(e.x0, _mm_div_ps(_mm_mul_ps(e.dx, _mm_sub_ps(line, e.y0)), e.dy));
      l = Select(away, l, _mm_min_ps(x, l));
      h = Select(away, h, _mm_max_ps(x, h));
    }
    *lo = l;
    *hi = h;
  };
  // The extents at the line above the current four rows.
  __m128 above_lo, above_hi;
  line_extent(_mm_set1_ps(static_cast<float>(row0)), &above_lo, &above_hi);
  int32_t corner_from = 0;
  const __m128 top4 = _mm_set1_ps(top), bottom4 = _mm_set1_ps(bottom);
  const bool short_depth = depth >= -32768 && depth <= 32767;

  // Four rows' spans at once, lane i for row y + i: the cells c0..c1 (none when c0 > c1 or
  // `skip`), those wholly inside the span k0..k1, and the values the cells are worked out from.
  struct CRowSpans {
    alignas(16) float xl[4], xr[4], lo[4], hi[4], u0[4], du[4], v0[4], dv[4], inv_span[4];
    alignas(16) int32_t c0[4], c1[4], last[4], k0[4], k1[4], shared0[4], shared1[4], skip[4];
  } spans;

  // Cells go to the dab in runs of up to kDabRun, across rows while they stay in one tile: the
  // tile is locked by the first cell of a run and the cells after it are found by stepping inside
  // it. The dab may use the layer, so each run locks its tile afresh.
  static_assert(kDabRun >= kCellTileSide, "a run holds a tile's row");
  CDabRun run;
  int64_t run_tile = -1;
  CPaintCell* tile_cells = nullptr;
  auto flush = [&]() {
    const gResult r = run.count > 0 ? ApplyDabRun(run) : kResultSuccess;
    run.count = 0;
    run_tile = -1;
    return r;
  };
  for (int32_t y4 = row0; y4 <= row1; y4 += 4) {
    // The area's extent within each row's band [y, y + 1], for the widening of thin spans: the
    // edges' crossings of the band's two lines (the lower one is the next row's upper one) and
    // the corners inside it.
    const __m128 y_top = _mm_add_ps(_mm_set1_ps(static_cast<float>(y4)), _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f));
    const __m128 y_bottom = _mm_add_ps(y_top, one);
    __m128 below_lo, below_hi;
    line_extent(y_bottom, &below_lo, &below_hi);
    const __m128 upper_lo = _mm_move_ss(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(below_lo), 4)), above_lo);
    const __m128 upper_hi = _mm_move_ss(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(below_hi), 4)), above_hi);
    above_lo = _mm_shuffle_ps(below_lo, below_lo, _MM_SHUFFLE(3, 3, 3, 3));
    above_hi = _mm_shuffle_ps(below_hi, below_hi, _MM_SHUFFLE(3, 3, 3, 3));
    __m128 band_lo = _mm_min_ps(below_lo, upper_lo);
    __m128 band_hi = _mm_max_ps(below_hi, upper_hi);
    while (corner_from < corner_count && corners[corner_from].y < static_cast<float>(y4)) ++corner_from;
    for (int32_t i = corner_from; i < corner_count && corners[i].y <= static_cast<float>(y4 + 4); ++i) {
      const __m128 cx = _mm_set1_ps(corners[i].x), cy = _mm_set1_ps(corners[i].y);
      const __m128 in = _mm_and_ps(_mm_cmpge_ps(cy, y_top), _mm_cmple_ps(cy, y_bottom));
      band_lo = Select(in, _mm_min_ps(cx, band_lo), band_lo);
      band_hi = Select(in, _mm_max_ps(cx, band_hi), band_hi);
    }
    // The span at each row's centre, held inside the area so that corner rows still find it: the
    // first two edges the centre line meets, in edge order.
    const __m128 centre = _mm_add_ps(y_top, _mm_set1_ps(0.5f));
    const __m128 yc = Select(_mm_cmplt_ps(centre, top4), top4, Select(_mm_cmplt_ps(bottom4, centre), bottom4, centre));
    const __m128i zero_i = _mm_setzero_si128(), one_i = _mm_set1_epi32(1), two_i = _mm_set1_epi32(2);
    __m128i found = zero_i, shared0 = zero_i, shared1 = zero_i;
    __m128 ex0 = _mm_setzero_ps(), ex1 = ex0, eu0 = ex0, ev0 = ex0, eu1 = ex0, ev1 = ex0;
    for (int32_t i = 0; i < live; ++i) {
      const CEdgeLanes& e = lanes_of[i];
      const __m128 away = _mm_or_ps(_mm_cmplt_ps(yc, e.y_lo), _mm_cmpgt_ps(yc, e.y_hi));
      const __m128i meets = _mm_andnot_si128(_mm_castps_si128(away), _mm_cmplt_epi32(found, two_i));
      const __m128 first = _mm_castsi128_ps(_mm_and_si128(meets, _mm_cmpeq_epi32(found, zero_i)));
      const __m128 second = _mm_castsi128_ps(_mm_and_si128(meets, _mm_cmpeq_epi32(found, one_i)));
      const __m128 t = _mm_div_ps(_mm_sub_ps(yc, e.y0), e.dy);
      const __m128 x = _mm_add_ps(e.x0, _mm_mul_ps(e.dx, t));
      const __m128 u = _mm_add_ps(e.u0, _mm_mul_ps(e.du, t));
      const __m128 v = _mm_add_ps(e.v0, _mm_mul_ps(e.dv, t));
      ex0 = Select(first, x, ex0);
      eu0 = Select(first, u, eu0);
      ev0 = Select(first, v, ev0);
      ex1 = Select(second, x, ex1);
      eu1 = Select(second, u, eu1);
      ev1 = Select(second, v, ev1);
      if (e.shared) {
        shared0 = _mm_or_si128(shared0, _mm_castps_si128(first));
        shared1 = _mm_or_si128(shared1, _mm_castps_si128(second));
      }
      found = _mm_sub_epi32(found, meets);
    }
    // No edge met: the band's extent, when there is one. One edge met: a span of no width. An end
    // on A's or B's edge lies on the line the next or previous step shares: a cell there goes to
    // the step that holds its centre, so no cell is laid twice at part strength (two partial
    // coverages would composite to less than one). Ends on the sides keep their share.
    const __m128 none = _mm_castsi128_ps(_mm_cmpeq_epi32(found, zero_i));
    const __m128 single = _mm_castsi128_ps(_mm_cmpeq_epi32(found, one_i));
    const __m128i both = _mm_cmpeq_epi32(found, two_i);
    _mm_store_si128(reinterpret_cast<__m128i*>(spans.skip),
                    _mm_castps_si128(_mm_and_ps(none, _mm_cmpgt_ps(band_lo, band_hi))));
    ex0 = Select(none, band_lo, ex0);
    ex1 = Select(none, band_hi, ex1);
    eu0 = Select(none, _mm_set1_ps(edges[0].uv0.x), eu0);
    ev0 = Select(none, _mm_set1_ps(edges[0].uv0.y), ev0);
    eu1 = Select(none, _mm_set1_ps(edges[0].uv1.x), eu1);
    ev1 = Select(none, _mm_set1_ps(edges[0].uv1.y), ev1);
    ex1 = Select(single, ex0, ex1);
    eu1 = Select(single, eu0, eu1);
    ev1 = Select(single, ev0, ev1);
    shared0 = _mm_and_si128(shared0, both);
    shared1 = _mm_and_si128(shared1, both);
    const __m128 swap = _mm_cmplt_ps(ex1, ex0);
    const __m128 xl = Select(swap, ex1, ex0), xr = Select(swap, ex0, ex1);
    const __m128 u_first = Select(swap, eu1, eu0), u_last = Select(swap, eu0, eu1);
    const __m128 v_first = Select(swap, ev1, ev0), v_last = Select(swap, ev0, ev1);
    const __m128i swap_i = _mm_castps_si128(swap);
    const __m128i left_shared = Select(swap_i, shared1, shared0), right_shared = Select(swap_i, shared0, shared1);
    const __m128 band = _mm_cmple_ps(band_lo, band_hi);
    const __m128 lo = Select(band, _mm_min_ps(_mm_max_ps(_mm_sub_ps(xl, _mm_set1_ps(1.5f)), band_lo), xl), xl);
    const __m128 hi = Select(band, _mm_max_ps(_mm_min_ps(_mm_add_ps(xr, _mm_set1_ps(1.5f)), band_hi), xr), xr);
    const __m128i left = _mm_set1_epi32(bounds.left), last = _mm_set1_epi32(bounds.right - 1);
    const __m128i floor_lo = FloorToInt(lo);
    const __m128i ceil_hi = _mm_sub_epi32(CeilToInt(hi), one_i);
    __m128i c0 = Select(_mm_cmplt_epi32(left, floor_lo), floor_lo, left);
    __m128i c1 = Select(_mm_cmplt_epi32(ceil_hi, last), ceil_hi, last);
    // The cells wholly inside the span, k0..k1, have full coverage; the few at its ends (at most
    // three a side) need theirs worked out. A cell whose centre lies beyond a shared end belongs to
    // the neighbouring step; only end cells can, from the ends inwards. Each is the scalar walk's
    // step, taken three times here and finished per row.
    const __m128 half = _mm_set1_ps(0.5f);
    __m128i k0 = c0, k1 = c1;
    _mm_store_si128(reinterpret_cast<__m128i*>(spans.last), c1);
    for (int32_t i = 0; i < 3; ++i) {
      const __m128i more =
          _mm_andnot_si128(_mm_cmpgt_epi32(k0, c1), _mm_castps_si128(_mm_cmplt_ps(_mm_cvtepi32_ps(k0), xl)));
      k0 = _mm_sub_epi32(k0, more);
    }
    for (int32_t i = 0; i < 3; ++i) {
      const __m128i fewer = _mm_andnot_si128(_mm_cmplt_epi32(k1, k0),
                                             _mm_castps_si128(_mm_cmpgt_ps(_mm_add_ps(_mm_cvtepi32_ps(k1), one), xr)));
      k1 = _mm_add_epi32(k1, fewer);
    }
    for (int32_t i = 0; i < 3; ++i) {
      const __m128i more = _mm_and_si128(
          left_shared, _mm_andnot_si128(_mm_cmpgt_epi32(c0, c1),
                                        _mm_castps_si128(_mm_cmplt_ps(_mm_add_ps(_mm_cvtepi32_ps(c0), half), xl))));
      c0 = _mm_sub_epi32(c0, more);
    }
    for (int32_t i = 0; i < 3; ++i) {
      const __m128i fewer = _mm_and_si128(
          right_shared, _mm_andnot_si128(_mm_cmplt_epi32(c1, c0),
                                         _mm_castps_si128(_mm_cmpge_ps(_mm_add_ps(_mm_cvtepi32_ps(c1), half), xr))));
      c1 = _mm_add_epi32(c1, fewer);
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(spans.c0), c0);
    _mm_store_si128(reinterpret_cast<__m128i*>(spans.c1), c1);
    _mm_store_si128(reinterpret_cast<__m128i*>(spans.k0), k0);
    _mm_store_si128(reinterpret_cast<__m128i*>(spans.k1), k1);
    _mm_store_si128(reinterpret_cast<__m128i*>(spans.shared0), left_shared);
    _mm_store_si128(reinterpret_cast<__m128i*>(spans.shared1), right_shared);
    const __m128 span = _mm_sub_ps(xr, xl);
    _mm_store_ps(spans.inv_span, _mm_and_ps(_mm_cmpgt_ps(span, _mm_setzero_ps()), _mm_div_ps(one, span)));
    _mm_store_ps(spans.xl, xl);
    _mm_store_ps(spans.xr, xr);
    _mm_store_ps(spans.lo, lo);
    _mm_store_ps(spans.hi, hi);
    _mm_store_ps(spans.u0, u_first);
    _mm_store_ps(spans.du, _mm_sub_ps(u_last, u_first));
    _mm_store_ps(spans.v0, v_first);
    _mm_store_ps(spans.dv, _mm_sub_ps(v_last, v_first));

    for (int32_t lane = 0, lanes = std::min(4, row1 - y4 + 1); lane < lanes; ++lane) {
      if (spans.skip[lane]) continue;
      const int32_t y = y4 + lane;
      const float xl = spans.xl[lane], xr = spans.xr[lane];
      const bool shared[2] = {spans.shared0[lane] != 0, spans.shared1[lane] != 0};
      // Any steps the four-row pass left (none while the cells lie within 2^22 of the origin).
      int32_t k0 = spans.k0[lane], k1 = spans.k1[lane], c0 = spans.c0[lane], c1 = spans.c1[lane];
      const int32_t all_last = spans.last[lane];
      while (k0 <= all_last && static_cast<float>(k0) < xl) ++k0;
      while (k1 >= k0 && static_cast<float>(k1) + 1.0f > xr) --k1;
      while (shared[0] && c0 <= c1 && static_cast<float>(c0) + 0.5f < xl) ++c0;
      while (shared[1] && c1 >= c0 && static_cast<float>(c1) + 0.5f >= xr) --c1;
      if (c0 > c1) continue;
      const uint8_t* mask_row =
          mask && y - mask->GetRect().top < mask->GetHeight() ? mask->Row(y - mask->GetRect().top) : nullptr;
      const CGrainTap& grain_row = grain_taps_.Row(y);
      const uint8_t* g0 = grain->Row(grain_row.texel);
      const uint8_t* g1 = grain->Row(grain_row.next);
      const int32_t gfy = grain_row.weight;
      const __m128 xl4 = _mm_set1_ps(xl), inv_span4 = _mm_set1_ps(spans.inv_span[lane]);
      const __m128 u04 = _mm_set1_ps(spans.u0[lane]), du4 = _mm_set1_ps(spans.du[lane]);
      const __m128 v04 = _mm_set1_ps(spans.v0[lane]), dv4 = _mm_set1_ps(spans.dv[lane]);
      const __m128 width_a4 = _mm_set1_ps(width_a), width_d4 = _mm_set1_ps(width_d);
      // The coverage of the cells at the ends: the part of each inside the span, a shared end
      // counting whole; a cell outside it (a thin span widened) takes half its part of the band.
      // A cell wholly inside comes to 256 as well.
      const __m128 cover_left = _mm_set1_ps(shared[0] ? -INFINITY : xl);
      const __m128 cover_right = _mm_set1_ps(shared[1] ? INFINITY : xr);
      const __m128 lo4 = _mm_set1_ps(spans.lo[lane]), hi4 = _mm_set1_ps(spans.hi[lane]);
      const float lo = spans.lo[lane], hi = spans.hi[lane];
      auto end_coverage = [&](int32_t cx) {
        const float cl = static_cast<float>(cx), cr = cl + 1.0f;
        float cover = (shared[1] ? cr : std::min(cr, xr)) - (shared[0] ? cl : std::max(cl, xl));
        if (cover <= 0.0f) cover = 0.5f * (std::min(cr, hi) - std::max(cl, lo));
        return std::clamp(static_cast<int32_t>(RoundEven(cover * 256.0f)), 0, 256);
      };
      // Cells under a full stencil never reach the dab; the mask ends at its width.
      const int32_t open_from = mask_row ? mask_width : bounds.left;

      int32_t x = c0;
      while (x <= c1) {
        const int32_t tile_x = x >> kCellTileShift;
        const int64_t tile = (static_cast<int64_t>(y >> kCellTileShift) << 32) | static_cast<uint32_t>(tile_x);
        const int32_t end = std::min(c1 + 1, (tile_x + 1) << kCellTileShift);
        if (tile != run_tile || run.count + (end - x) > kDabRun) {
          if (gResult r = flush(); r != kResultSuccess) return r;
          int32_t tile_run = 0;
          CPaintCell* at = layer->Span(y - bounds.top, x - bounds.left, true, &tile_run);
          if (!at) return kResultOutOfMemory;
          tile_cells = at - (((y & kCellTileMask) << kCellTileShift) + (x & kCellTileMask));
          run_tile = tile;
        }
        // Cells x..end - 1, four at a time (the run has room for the last four's spill): (u, v),
        // width and coverage, then the grain and the cells, then the stencil's cells out.
        const int32_t k = run.count, n = end - x;
        float* us = run.u + k;
        float* vs = run.v + k;
        float* ws = run.width + k;
        int32_t* covers = run.coverage + k;
        const __m128 steps4 = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
        for (int32_t i = 0; i < n; i += 4) {
          const __m128 cl = _mm_add_ps(_mm_set1_ps(static_cast<float>(x + i)), steps4);
          const __m128 t = Clamp01(_mm_mul_ps(_mm_sub_ps(_mm_add_ps(cl, half), xl4), inv_span4));
          const __m128 u = Clamp01(_mm_add_ps(u04, _mm_mul_ps(du4, t)));
          const __m128 v = Clamp01(_mm_add_ps(v04, _mm_mul_ps(dv4, t)));
          _mm_storeu_ps(us + i, u);
          _mm_storeu_ps(vs + i, v);
          _mm_storeu_ps(ws + i, _mm_add_ps(width_a4, _mm_mul_ps(width_d4, u)));
          __m128i cover4 = _mm_set1_epi32(256);
          if (x + i < k0 || x + i + 3 > k1) {
            const __m128 cr = _mm_add_ps(cl, one);
            const __m128 part = _mm_sub_ps(_mm_min_ps(cover_right, cr), _mm_max_ps(cover_left, cl));
            const __m128 band_part = _mm_mul_ps(half, _mm_sub_ps(_mm_min_ps(hi4, cr), _mm_max_ps(lo4, cl)));
            const __m128 scaled =
                _mm_mul_ps(Select(_mm_cmple_ps(part, _mm_setzero_ps()), band_part, part), _mm_set1_ps(256.0f));
            if (_mm_movemask_ps(_mm_cmplt_ps(_mm_and_ps(scaled, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))),
                                             _mm_set1_ps(4194304.0f))) == 15) {
              const __m128i whole =
                  _mm_cvttps_epi32(_mm_sub_ps(_mm_add_ps(scaled, _mm_set1_ps(12582912.0f)), _mm_set1_ps(12582912.0f)));
              const __m128i low = Select(_mm_cmplt_epi32(whole, zero_i), zero_i, whole);
              cover4 = Select(_mm_cmpgt_epi32(low, _mm_set1_epi32(256)), _mm_set1_epi32(256), low);
            } else {
              alignas(16) int32_t c[4];
              for (int32_t j = 0; j < 4; ++j) c[j] = end_coverage(x + i + j);
              cover4 = _mm_load_si128(reinterpret_cast<const __m128i*>(c));
            }
          }
          _mm_storeu_si128(reinterpret_cast<__m128i*>(covers + i), cover4);
        }
        const CGrainTap* column = grain_taps_.Columns(x);
        int32_t* grains = run.grain + k;
        if (unit_grain && short_depth) {
          // One texel a cell, every column's weight 0: the texels run on along the grain rows
          // until they wrap. The blend a x 256 x 256 + (b - a) x 256 x fy over 2^16 is
          // a x (256 - fy) + b x fy over 2^8, which stays within 16 bits.
          const __m128i fy_pair = _mm_set1_epi32(((gfy & 0xFFFF) << 16) | ((256 - gfy) & 0xFFFF));
          const __m128i bias16 = _mm_set1_epi16(static_cast<int16_t>(bias));
          const __m128i depth16 = _mm_set1_epi16(static_cast<int16_t>(depth));
          auto four = [&](const uint8_t* a, const uint8_t* b, int32_t* to) {
            int32_t wa, wb;
            std::memcpy(&wa, a, 4);
            std::memcpy(&wb, b, 4);
            const __m128i pair =
                _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(wa), _mm_cvtsi32_si128(wb)), zero_i);
            const __m128i blend = _mm_srli_epi32(_mm_madd_epi16(pair, fy_pair), 8);
            const __m128i d = _mm_sub_epi16(_mm_packs_epi32(blend, blend), bias16);
            const __m128i product = _mm_unpacklo_epi16(_mm_mullo_epi16(d, depth16), _mm_mulhi_epi16(d, depth16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_srai_epi32(product, 8));
          };
          for (int32_t i = 0; i < n;) {
            const int32_t texel = column[i].texel;
            const int32_t m = std::min(n - i, grain_width - texel);
            const uint8_t* a = g0 + texel;
            const uint8_t* b = g1 + texel;
            int32_t* to = grains + i;
            if (m < 4) {
              for (int32_t j = 0; j < m; ++j) to[j] = GrainAt(g0, g1, gfy, column[i + j], bias, depth);
            } else {
              for (int32_t j = 0; j + 4 <= m; j += 4) four(a + j, b + j, to + j);
              if (m & 3) four(a + m - 4, b + m - 4, to + m - 4);
            }
            i += m;
          }
        } else {
          for (int32_t i = 0; i < n; ++i) grains[i] = GrainAt(g0, g1, gfy, column[i], bias, depth);
        }
        CPaintCell** out = run.cell + k;
        const auto cell =
            reinterpret_cast<uintptr_t>(tile_cells + (((y & kCellTileMask) << kCellTileShift) + (x & kCellTileMask)));
        CAddress2 pair = {cell, cell + sizeof(CPaintCell)};
        for (int32_t i = 0; i < n; i += 2, pair += 2 * sizeof(CPaintCell)) std::memcpy(out + i, &pair, sizeof(pair));
        int32_t kept = k + n;
        if (x < open_from) {
          kept = k;
          for (int32_t i = 0; i < n; ++i) {
            if (x + i < open_from && mask_row[x + i] == 255) continue;
            run.cell[kept] = run.cell[k + i];
            run.grain[kept] = run.grain[k + i];
            run.coverage[kept] = run.coverage[k + i];
            run.u[kept] = run.u[k + i];
            run.v[kept] = run.v[k + i];
            run.width[kept] = run.width[k + i];
            ++kept;
          }
        }
        run.count = kept;
        x = end;
      }
    }
  }
  return flush();
}
