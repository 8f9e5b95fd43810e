// The head steps of CToolBase: where each step puts the head's edges, the grain range and the
// bounding rectangle of a step, and the scan of the swept area that calls the tool's dab per cell.

#include <algorithm>
#include <cmath>
#include <cstring>

#include <immintrin.h>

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

// std::clamp(v, 0, 1), NaN kept, on one value and on four at once (maxps and minps answer their
// second operand when either is not a number).
inline float Clamp01(float v) {
  const float low = v < 0.0f ? 0.0f : v;
  return 1.0f < low ? 1.0f : low;
}
using CFloat4 = float __attribute__((vector_size(16)));
using CInt4 = int32_t __attribute__((vector_size(16)));
using CByte4 = uint8_t __attribute__((vector_size(4)));
using CAddress2 = uintptr_t __attribute__((vector_size(16)));
inline CFloat4 Clamp01(CFloat4 v) {
  return _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_setzero_ps(), v));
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

// GrainAt for a grain step of one texel a cell, where every column's weight is 0: the grain of n
// cells of one row whose texels run on from `a` and `b` (the grain rows g0 and g1) unwrapped,
// four at a time (the last four overlapping those before when n is not a multiple of four). The
// blends drop their factor 256: (a x 256 x 256 + (b - a) x 256 x fy) >> 16 is
// (a x 256 + (b - a) x fy) >> 8.
__attribute__((target_clones("avx2", "default"))) void UnitGrainRow(const uint8_t* a, const uint8_t* b, int32_t fy,
                                                                   int32_t bias, int32_t depth, int32_t n,
                                                                   int32_t* out) {
  auto one = [&](int32_t top, int32_t bottom) { return ((((top << 8) + (bottom - top) * fy) >> 8) - bias) * depth >> 8; };
  if (n < 4) {
    for (int32_t i = 0; i < n; ++i) out[i] = one(a[i], b[i]);
    return;
  }
  auto four = [&](int32_t i) {
    CByte4 ta, tb;
    std::memcpy(&ta, a + i, sizeof(ta));
    std::memcpy(&tb, b + i, sizeof(tb));
    const CInt4 top = __builtin_convertvector(ta, CInt4);
    const CInt4 bottom = __builtin_convertvector(tb, CInt4);
    const CInt4 g = ((((top << 8) + (bottom - top) * fy) >> 8) - bias) * depth >> 8;
    std::memcpy(out + i, &g, sizeof(g));
  };
  for (int32_t i = 0; i + 4 <= n; i += 4) four(i);
  if (n & 3) four(n - 4);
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
  if (grain_width < 1 || grain_height < 1 || columns_.SetCount(w) != kResultSuccess || rows_.SetCount(h) != kResultSuccess) {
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
    steps[live++] = CEdgeStep{i <= 1, std::min(e.p0.y, e.p1.y), std::max(e.p0.y, e.p1.y), e.p0.x, e.p0.y,
                              e.p1.x - e.p0.x, e.p1.y - e.p0.y, e.uv0, e.uv1.Subtract(e.uv0)};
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
  // The lowest and highest x where the edges cross the cell line at height `line`.
  auto line_extent = [&](float line, float* lo, float* hi) {
    *lo = 1e30f;
    *hi = -1e30f;
    for (int32_t i = 0; i < live; ++i) {
      const CEdgeStep& e = steps[i];
      if (line < e.y_lo || line > e.y_hi) continue;
      const float x = e.x0 + e.dx * (line - e.y0) / e.dy;
      *lo = std::min(*lo, x);
      *hi = std::max(*hi, x);
    }
  };
  float next_lo, next_hi;
  line_extent(static_cast<float>(row0), &next_lo, &next_hi);
  int32_t corner_from = 0;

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
  for (int32_t y = row0; y <= row1; ++y) {
    // The area's extent within the row's band [y, y + 1], for the widening of thin spans: the
    // edges' crossings of the band's two lines (the lower one is the next row's upper one) and
    // the corners inside it.
    float band_lo = next_lo, band_hi = next_hi;
    line_extent(static_cast<float>(y + 1), &next_lo, &next_hi);
    band_lo = std::min(band_lo, next_lo);
    band_hi = std::max(band_hi, next_hi);
    const float y_top = static_cast<float>(y), y_bottom = static_cast<float>(y + 1);
    while (corner_from < corner_count && corners[corner_from].y < y_top) ++corner_from;
    for (int32_t i = corner_from; i < corner_count && corners[i].y <= y_bottom; ++i) {
      band_lo = std::min(band_lo, corners[i].x);
      band_hi = std::max(band_hi, corners[i].x);
    }
    // The span at the row's centre, held inside the area so that corner rows still find it.
    const float yc = std::clamp(static_cast<float>(y) + 0.5f, top, bottom);
    float ex[2];
    CPointF euv[2];
    int32_t found = 0;
    // An end on A's or B's edge lies on the line the next or previous step shares: a cell there
    // goes to the step that holds its centre, so no cell is laid twice at part strength (two
    // partial coverages would composite to less than one). Ends on the sides keep their share.
    bool shared[2] = {false, false};
    for (int32_t i = 0; i < live && found < 2; ++i) {
      const CEdgeStep& e = steps[i];
      if (yc < e.y_lo || yc > e.y_hi) continue;
      const float t = (yc - e.y0) / e.dy;
      ex[found] = e.x0 + e.dx * t;
      euv[found] = CPointF(e.uv0.x + e.duv.x * t, e.uv0.y + e.duv.y * t);
      shared[found] = e.shared;
      ++found;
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
    int32_t c0 = std::max(bounds.left, static_cast<int32_t>(std::floor(lo)));
    int32_t c1 = std::min(bounds.right - 1, static_cast<int32_t>(std::ceil(hi)) - 1);
    if (c0 > c1) continue;
    // The cells wholly inside the span, [k0, k1], have full coverage; only the few at its ends
    // need theirs worked out.
    int32_t k0 = c0;
    while (k0 <= c1 && static_cast<float>(k0) < xl) ++k0;
    int32_t k1 = c1;
    while (k1 >= k0 && static_cast<float>(k1) + 1.0f > xr) --k1;
    // A cell whose centre lies beyond a shared end belongs to the neighbouring step. Only end
    // cells can, and they do from the ends inwards.
    if (shared[0])
      while (c0 <= c1 && static_cast<float>(c0) + 0.5f < xl) ++c0;
    if (shared[1])
      while (c1 >= c0 && static_cast<float>(c1) + 0.5f >= xr) --c1;
    if (c0 > c1) continue;
    const float span = xr - xl;
    const uint8_t* mask_row = mask && y - mask->GetRect().top < mask->GetHeight() ? mask->Row(y - mask->GetRect().top) : nullptr;
    const CGrainTap& grain_row = grain_taps_.Row(y);
    const uint8_t* g0 = grain->Row(grain_row.texel);
    const uint8_t* g1 = grain->Row(grain_row.next);
    const int32_t gfy = grain_row.weight;
    const float inv_span = span > 0.0f ? 1.0f / span : 0.0f;
    const float u0 = euv[0].x, v0 = euv[0].y;
    const float du = euv[1].x - u0;
    const float dv = euv[1].y - v0;
    // Cells under a full stencil never reach the dab; the mask ends at its width.
    const int32_t open_from = mask_row ? mask_width : bounds.left;
    // The coverage of a cell at an end of the span, or of any cell of a span too thin to hold one
    // whole.
    auto end_coverage = [&](int32_t cx) {
      const float cl = static_cast<float>(cx), cr = cl + 1.0f;
      float cover = (shared[1] ? cr : std::min(cr, xr)) - (shared[0] ? cl : std::max(cl, xl));
      if (cover <= 0.0f) cover = 0.5f * (std::min(cr, hi) - std::max(cl, lo));
      return std::clamp(static_cast<int32_t>(RoundEven(cover * 256.0f)), 0, 256);
    };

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
      // Cells x..end - 1: every value as for a whole cell, four at a time (the run has room for
      // the last four's spill), then the coverage of the end cells, then the stencil's cells out.
      const int32_t k = run.count, n = end - x;
      float* us = run.u + k;
      float* vs = run.v + k;
      float* ws = run.width + k;
      int32_t* covers = run.coverage + k;
      const CFloat4 steps4 = {0.0f, 1.0f, 2.0f, 3.0f};
      const CInt4 whole = {256, 256, 256, 256};
      for (int32_t i = 0; i < n; i += 4) {
        const CFloat4 cl = static_cast<float>(x + i) + steps4;
        const CFloat4 t = Clamp01((cl + 0.5f - xl) * inv_span);
        const CFloat4 u = Clamp01(u0 + du * t);
        const CFloat4 v = Clamp01(v0 + dv * t);
        const CFloat4 w = width_a + width_d * u;
        std::memcpy(us + i, &u, sizeof(u));
        std::memcpy(vs + i, &v, sizeof(v));
        std::memcpy(ws + i, &w, sizeof(w));
        std::memcpy(covers + i, &whole, sizeof(whole));
      }
      const CGrainTap* column = grain_taps_.Columns(x);
      int32_t* grains = run.grain + k;
      if (unit_grain) {
        for (int32_t i = 0; i < n;) {
          const int32_t texel = column[i].texel;
          const int32_t m = std::min(n - i, grain_width - texel);
          UnitGrainRow(g0 + texel, g1 + texel, gfy, bias, depth, m, grains + i);
          i += m;
        }
      } else {
        for (int32_t i = 0; i < n; ++i) grains[i] = GrainAt(g0, g1, gfy, column[i], bias, depth);
      }
      CPaintCell** out = run.cell + k;
      const auto cell = reinterpret_cast<uintptr_t>(tile_cells + (((y & kCellTileMask) << kCellTileShift) + (x & kCellTileMask)));
      CAddress2 pair = {cell, cell + sizeof(CPaintCell)};
      for (int32_t i = 0; i < n; i += 2, pair += 2 * sizeof(CPaintCell)) std::memcpy(out + i, &pair, sizeof(pair));
      for (int32_t cx = x, to = std::min(end, k0); cx < to; ++cx) covers[cx - x] = end_coverage(cx);
      for (int32_t cx = std::max(x, k1 + 1); cx < end; ++cx) covers[cx - x] = end_coverage(cx);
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
  return flush();
}
