// The head steps of CToolBase: where each step puts the head's edges, the grain range and the
// bounding rectangle of a step, and the scan of the swept area that calls the tool's dab per cell.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "foundation/vector_builtins.h"
#include "imaging/image_nav.h"
#include "paint/canvas/canvas.h"
#include "paint/compose/linear_light.h"
#include "paint/cells/paint_cell_nav.h"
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

// Four floats, four and eight integers as the compiler's vector types, with the SSE2 operations
// the walk takes on them. Comparisons answer a mask per lane (all ones where true, never on NaN);
// Min and Max are minps and maxps, which answer their second operand when either is not a number.
using CF4 = float __attribute__((vector_size(16)));
using CI4 = int32_t __attribute__((vector_size(16)));
using CU4 = uint32_t __attribute__((vector_size(16)));
using CS8 = int16_t __attribute__((vector_size(16)));
using CW8 = uint16_t __attribute__((vector_size(16)));
using CB16 = uint8_t __attribute__((vector_size(16)));
using CAddress2 = uintptr_t __attribute__((vector_size(16)));
using CF8 = float __attribute__((vector_size(32)));
using CI8 = int32_t __attribute__((vector_size(32)));
inline CF4 F4(float v) { return CF4{v, v, v, v}; }
inline CI4 I4(int32_t v) { return CI4{v, v, v, v}; }
inline CS8 S8(int16_t v) { return CS8{v, v, v, v, v, v, v, v}; }
inline CI4 AsInt(CF4 v) { return (CI4)v; }
inline CF4 AsFloat(CI4 v) { return (CF4)v; }
inline CF4 Add(CF4 a, CF4 b) { return a + b; }
inline CF4 Sub(CF4 a, CF4 b) { return a - b; }
inline CF4 Mul(CF4 a, CF4 b) { return a * b; }
inline CF4 Div(CF4 a, CF4 b) { return a / b; }
inline CF4 Min(CF4 a, CF4 b) { return __builtin_ia32_minps(a, b); }
inline CF4 Max(CF4 a, CF4 b) { return __builtin_ia32_maxps(a, b); }
inline CF4 Less(CF4 a, CF4 b) { return AsFloat(a < b); }
inline CF4 Greater(CF4 a, CF4 b) { return AsFloat(a > b); }
inline CF4 LessEq(CF4 a, CF4 b) { return AsFloat(a <= b); }
inline CF4 GreaterEq(CF4 a, CF4 b) { return AsFloat(a >= b); }
inline CF4 And(CF4 a, CF4 b) { return AsFloat(AsInt(a) & AsInt(b)); }
inline CF4 Or(CF4 a, CF4 b) { return AsFloat(AsInt(a) | AsInt(b)); }
inline CF4 AndNot(CF4 a, CF4 b) { return AsFloat(~AsInt(a) & AsInt(b)); }
// Integer sums and differences wrap, as the instructions do.
inline CI4 IAdd(CI4 a, CI4 b) { return (CI4)((CU4)a + (CU4)b); }
inline CI4 ISub(CI4 a, CI4 b) { return (CI4)((CU4)a - (CU4)b); }
inline CI4 IAnd(CI4 a, CI4 b) { return a & b; }
inline CI4 IOr(CI4 a, CI4 b) { return a | b; }
inline CI4 IAndNot(CI4 a, CI4 b) { return ~a & b; }
inline CI4 IXor(CI4 a, CI4 b) { return a ^ b; }
inline CI4 ILess(CI4 a, CI4 b) { return a < b; }
inline CI4 IGreater(CI4 a, CI4 b) { return a > b; }
inline CI4 IEq(CI4 a, CI4 b) { return a == b; }
// cvttps2dq: 0x80000000 for values out of range and for those that are not numbers.
inline CI4 Trunc(CF4 v) { return __builtin_ia32_cvttps2dq(v); }
inline CF4 ToFloat(CI4 v) { return __builtin_convertvector(v, CF4); }
inline int32_t SignBits(CF4 v) { return __builtin_ia32_movmskps(v); }
// Lane 0 of b with lanes 1 to 3 of a; each lane moved up one with 0 below; the last lane in all.
inline CF4 MoveLow(CF4 a, CF4 b) { return LM_SHUFFLE2(a, b, CI4, 4, 1, 2, 3); }
inline CF4 ShiftUp(CF4 v) { return LM_SHUFFLE2(v, (CF4{}), CI4, 4, 0, 1, 2); }
inline CF4 Last(CF4 v) { return LM_SHUFFLE2(v, v, CI4, 3, 3, 3, 3); }
inline void Store(float* to, CF4 v) { std::memcpy(to, &v, sizeof(v)); }
inline void Store(int32_t* to, CI4 v) { std::memcpy(to, &v, sizeof(v)); }
inline CI4 Load(const int32_t* from) {
  CI4 v;
  std::memcpy(&v, from, sizeof(v));
  return v;
}

// Lane-wise select: a where the mask is set, else b.
inline CF4 Select(CF4 mask, CF4 a, CF4 b) { return Or(And(mask, a), AndNot(mask, b)); }
inline CI4 Select(CI4 mask, CI4 a, CI4 b) { return IOr(IAnd(mask, a), IAndNot(mask, b)); }
// static_cast<int32_t>(std::floor(v)) and of std::ceil(v) on four values, as the scalar conversion
// answers them (0x80000000 for values out of range and for those that are not numbers).
inline CI4 FloorToInt(CF4 v) {
  const CI4 t = Trunc(v);
  const CI4 in_range = IXor(IEq(t, I4(INT32_MIN)), I4(-1));
  return IAdd(t, IAnd(in_range, AsInt(Greater(ToFloat(t), v))));
}
inline CI4 CeilToInt(CF4 v) {
  const CI4 t = Trunc(v);
  const CI4 in_range = IXor(IEq(t, I4(INT32_MIN)), I4(-1));
  return ISub(t, IAnd(in_range, AsInt(Less(ToFloat(t), v))));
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
  return WalkSweep(target, kind, crossing);
}

// Built for AVX2 as well, which takes the four-lane steps in three-operand instructions; the
// values are the same either way (no fused multiply-adds).
LM_AVX2_CLONES gResult CToolBase::WalkSweep(CStrokeTarget* target, int32_t kind,
                                                                               const CPointF& crossing) {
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
    CF4 y_lo, y_hi, x0, y0, dx, dy, u0, v0, du, dv;
    bool shared;
  } lanes_of[4];
  for (int32_t i = 0; i < live; ++i) {
    const CEdgeStep& e = steps[i];
    CEdgeLanes& l = lanes_of[i];
    l.y_lo = F4(e.y_lo);
    l.y_hi = F4(e.y_hi);
    l.x0 = F4(e.x0);
    l.y0 = F4(e.y0);
    l.dx = F4(e.dx);
    l.dy = F4(e.dy);
    l.u0 = F4(e.uv0.x);
    l.v0 = F4(e.uv0.y);
    l.du = F4(e.duv.x);
    l.dv = F4(e.duv.y);
    l.shared = e.shared;
  }
  // The lowest and highest x where the edges cross the cell lines at four heights.
  const CF4 one = F4(1.0f);
  auto line_extent = [&](CF4 line, CF4* lo, CF4* hi) {
    CF4 l = F4(1e30f), h = F4(-1e30f);
    for (int32_t i = 0; i < live; ++i) {
      const CEdgeLanes& e = lanes_of[i];
      const CF4 away = Or(Less(line, e.y_lo), Greater(line, e.y_hi));
      const CF4 x = Add(e.x0, Div(Mul(e.dx, Sub(line, e.y0)), e.dy));
      l = Select(away, l, Min(x, l));
      h = Select(away, h, Max(x, h));
    }
    *lo = l;
    *hi = h;
  };
  // The extents at the line above the current four rows.
  CF4 above_lo, above_hi;
  line_extent(F4(static_cast<float>(row0)), &above_lo, &above_hi);
  int32_t corner_from = 0;
  const CF4 top4 = F4(top), bottom4 = F4(bottom);
  const bool short_depth = depth >= -32768 && depth <= 32767;
  const CS8 bias16 = S8(static_cast<int16_t>(bias));
  const CS8 depth16 = S8(static_cast<int16_t>(depth));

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
    const CF4 y_top = Add(F4(static_cast<float>(y4)), CF4{0.0f, 1.0f, 2.0f, 3.0f});
    const CF4 y_bottom = Add(y_top, one);
    CF4 below_lo, below_hi;
    line_extent(y_bottom, &below_lo, &below_hi);
    const CF4 upper_lo = MoveLow(ShiftUp(below_lo), above_lo);
    const CF4 upper_hi = MoveLow(ShiftUp(below_hi), above_hi);
    above_lo = Last(below_lo);
    above_hi = Last(below_hi);
    CF4 band_lo = Min(below_lo, upper_lo);
    CF4 band_hi = Max(below_hi, upper_hi);
    while (corner_from < corner_count && corners[corner_from].y < static_cast<float>(y4)) ++corner_from;
    for (int32_t i = corner_from; i < corner_count && corners[i].y <= static_cast<float>(y4 + 4); ++i) {
      const CF4 cx = F4(corners[i].x), cy = F4(corners[i].y);
      const CF4 in = And(GreaterEq(cy, y_top), LessEq(cy, y_bottom));
      band_lo = Select(in, Min(cx, band_lo), band_lo);
      band_hi = Select(in, Max(cx, band_hi), band_hi);
    }
    // The span at each row's centre, held inside the area so that corner rows still find it: the
    // first two edges the centre line meets, in edge order.
    const CF4 centre = Add(y_top, F4(0.5f));
    const CF4 yc = Select(Less(centre, top4), top4, Select(Less(bottom4, centre), bottom4, centre));
    const CI4 zero_i = CI4{}, one_i = I4(1), two_i = I4(2);
    CI4 found = zero_i, shared0 = zero_i, shared1 = zero_i;
    CF4 ex0 = CF4{}, ex1 = ex0, eu0 = ex0, ev0 = ex0, eu1 = ex0, ev1 = ex0;
    for (int32_t i = 0; i < live; ++i) {
      const CEdgeLanes& e = lanes_of[i];
      const CF4 away = Or(Less(yc, e.y_lo), Greater(yc, e.y_hi));
      const CI4 meets = IAndNot(AsInt(away), ILess(found, two_i));
      const CF4 first = AsFloat(IAnd(meets, IEq(found, zero_i)));
      const CF4 second = AsFloat(IAnd(meets, IEq(found, one_i)));
      const CF4 t = Div(Sub(yc, e.y0), e.dy);
      const CF4 x = Add(e.x0, Mul(e.dx, t));
      const CF4 u = Add(e.u0, Mul(e.du, t));
      const CF4 v = Add(e.v0, Mul(e.dv, t));
      ex0 = Select(first, x, ex0);
      eu0 = Select(first, u, eu0);
      ev0 = Select(first, v, ev0);
      ex1 = Select(second, x, ex1);
      eu1 = Select(second, u, eu1);
      ev1 = Select(second, v, ev1);
      if (e.shared) {
        shared0 = IOr(shared0, AsInt(first));
        shared1 = IOr(shared1, AsInt(second));
      }
      found = ISub(found, meets);
    }
    // No edge met: the band's extent, when there is one. One edge met: a span of no width. An end
    // on A's or B's edge lies on the line the next or previous step shares: a cell there goes to
    // the step that holds its centre, so no cell is laid twice at part strength (two partial
    // coverages would composite to less than one). Ends on the sides keep their share.
    const CF4 none = AsFloat(IEq(found, zero_i));
    const CF4 single = AsFloat(IEq(found, one_i));
    const CI4 both = IEq(found, two_i);
    Store(spans.skip, AsInt(And(none, Greater(band_lo, band_hi))));
    ex0 = Select(none, band_lo, ex0);
    ex1 = Select(none, band_hi, ex1);
    eu0 = Select(none, F4(edges[0].uv0.x), eu0);
    ev0 = Select(none, F4(edges[0].uv0.y), ev0);
    eu1 = Select(none, F4(edges[0].uv1.x), eu1);
    ev1 = Select(none, F4(edges[0].uv1.y), ev1);
    ex1 = Select(single, ex0, ex1);
    eu1 = Select(single, eu0, eu1);
    ev1 = Select(single, ev0, ev1);
    shared0 = IAnd(shared0, both);
    shared1 = IAnd(shared1, both);
    const CF4 swap = Less(ex1, ex0);
    const CF4 xl = Select(swap, ex1, ex0), xr = Select(swap, ex0, ex1);
    const CF4 u_first = Select(swap, eu1, eu0), u_last = Select(swap, eu0, eu1);
    const CF4 v_first = Select(swap, ev1, ev0), v_last = Select(swap, ev0, ev1);
    const CI4 swap_i = AsInt(swap);
    const CI4 left_shared = Select(swap_i, shared1, shared0), right_shared = Select(swap_i, shared0, shared1);
    const CF4 band = LessEq(band_lo, band_hi);
    const CF4 lo = Select(band, Min(Max(Sub(xl, F4(1.5f)), band_lo), xl), xl);
    const CF4 hi = Select(band, Max(Min(Add(xr, F4(1.5f)), band_hi), xr), xr);
    const CI4 left = I4(bounds.left), last = I4(bounds.right - 1);
    const CI4 floor_lo = FloorToInt(lo);
    const CI4 ceil_hi = ISub(CeilToInt(hi), one_i);
    CI4 c0 = Select(ILess(left, floor_lo), floor_lo, left);
    CI4 c1 = Select(ILess(ceil_hi, last), ceil_hi, last);
    // The cells wholly inside the span, k0..k1, have full coverage; the few at its ends (at most
    // three a side) need theirs worked out. A cell whose centre lies beyond a shared end belongs to
    // the neighbouring step; only end cells can (at most two a side), from the ends inwards. Each
    // is the scalar walk's step, taken that many times here and finished per row.
    const CF4 half = F4(0.5f);
    CI4 k0 = c0, k1 = c1;
    Store(spans.last, c1);
    const CI4 c1_all = c1;
    for (int32_t i = 0; i < 3; ++i) {
      const CI4 more = IAndNot(IGreater(k0, c1_all), AsInt(Less(ToFloat(k0), xl)));
      k0 = ISub(k0, more);
    }
    for (int32_t i = 0; i < 3; ++i) {
      const CI4 fewer = IAndNot(ILess(k1, k0), AsInt(Greater(Add(ToFloat(k1), one), xr)));
      k1 = IAdd(k1, fewer);
    }
    for (int32_t i = 0; i < 2; ++i) {
      const CI4 more = IAnd(left_shared, IAndNot(IGreater(c0, c1), AsInt(Less(Add(ToFloat(c0), half), xl))));
      c0 = ISub(c0, more);
    }
    for (int32_t i = 0; i < 2; ++i) {
      const CI4 fewer = IAnd(right_shared, IAndNot(ILess(c1, c0), AsInt(GreaterEq(Add(ToFloat(c1), half), xr))));
      c1 = IAdd(c1, fewer);
    }
    // Whether any row still has a step left, as the loops' conditions once more.
    const CI4 left_k0 = IAndNot(IGreater(k0, c1_all), AsInt(Less(ToFloat(k0), xl)));
    const CI4 left_k1 = IAndNot(ILess(k1, k0), AsInt(Greater(Add(ToFloat(k1), one), xr)));
    const CI4 left_c0 = IAnd(left_shared, IAndNot(IGreater(c0, c1), AsInt(Less(Add(ToFloat(c0), half), xl))));
    const CI4 left_c1 = IAnd(right_shared, IAndNot(ILess(c1, c0), AsInt(GreaterEq(Add(ToFloat(c1), half), xr))));
    const bool steps_left = SignBits(AsFloat(IOr(IOr(left_k0, left_k1), IOr(left_c0, left_c1)))) != 0;
    Store(spans.c0, c0);
    Store(spans.c1, c1);
    Store(spans.k0, k0);
    Store(spans.k1, k1);
    Store(spans.shared0, left_shared);
    Store(spans.shared1, right_shared);
    const CF4 span = Sub(xr, xl);
    Store(spans.inv_span, And(Greater(span, CF4{}), Div(one, span)));
    Store(spans.xl, xl);
    Store(spans.xr, xr);
    Store(spans.lo, lo);
    Store(spans.hi, hi);
    Store(spans.u0, u_first);
    Store(spans.du, Sub(u_last, u_first));
    Store(spans.v0, v_first);
    Store(spans.dv, Sub(v_last, v_first));

    for (int32_t lane = 0, lanes = std::min(4, row1 - y4 + 1); lane < lanes; ++lane) {
      if (spans.skip[lane]) continue;
      const int32_t y = y4 + lane;
      const float xl = spans.xl[lane], xr = spans.xr[lane];
      const bool shared[2] = {spans.shared0[lane] != 0, spans.shared1[lane] != 0};
      // Any steps the four-row pass left (none while the cells lie within 2^22 of the origin).
      int32_t k0 = spans.k0[lane], k1 = spans.k1[lane], c0 = spans.c0[lane], c1 = spans.c1[lane];
      if (steps_left) {
        const int32_t all_last = spans.last[lane];
        while (k0 <= all_last && static_cast<float>(k0) < xl) ++k0;
        while (k1 >= k0 && static_cast<float>(k1) + 1.0f > xr) --k1;
        while (shared[0] && c0 <= c1 && static_cast<float>(c0) + 0.5f < xl) ++c0;
        while (shared[1] && c1 >= c0 && static_cast<float>(c1) + 0.5f >= xr) --c1;
      }
      if (c0 > c1) continue;
      const uint8_t* mask_row =
          mask && y - mask->GetRect().top < mask->GetHeight() ? mask->Row(y - mask->GetRect().top) : nullptr;
      const CGrainTap& grain_row = grain_taps_.Row(y);
      const uint8_t* g0 = grain->Row(grain_row.texel);
      const uint8_t* g1 = grain->Row(grain_row.next);
      const int32_t gfy = grain_row.weight;
      // The coverage of the cells at the ends: the part of each inside the span, a shared end
      // counting whole; a cell outside it (a thin span widened) takes half its part of the band.
      // A cell wholly inside comes to 256 as well.
      const CF4 cover_left = F4(shared[0] ? -INFINITY : xl);
      const CF4 cover_right = F4(shared[1] ? INFINITY : xr);
      const CF4 lo4 = F4(spans.lo[lane]), hi4 = F4(spans.hi[lane]);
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
        // A row of up to eight cells (away from where a cell's sides stop being one apart) takes
        // every cell's coverage from the end cells' formula, which gives the cells wholly inside
        // 256 as well.
        bool covered = false;
        const bool short_row = n <= 8 && x > -4194304 && end < 4194304;
        float* us = run.u + k;
        float* vs = run.v + k;
        float* ws = run.width + k;
        int32_t* covers = run.coverage + k;
        const CF4 steps4 = CF4{0.0f, 1.0f, 2.0f, 3.0f};
        {
          // Eight cells at a time (the run has room for the last eight's spill), written out in
          // place so that no function takes or gives the eight-lane type.
          const float su = spans.u0[lane], sdu = spans.du[lane], sv = spans.v0[lane], sdv = spans.dv[lane];
          const float sinv = spans.inv_span[lane];
          const CF8 xl8 = {xl, xl, xl, xl, xl, xl, xl, xl};
          const CF8 inv8 = {sinv, sinv, sinv, sinv, sinv, sinv, sinv, sinv};
          const CF8 u08 = {su, su, su, su, su, su, su, su}, du8 = {sdu, sdu, sdu, sdu, sdu, sdu, sdu, sdu};
          const CF8 v08 = {sv, sv, sv, sv, sv, sv, sv, sv}, dv8 = {sdv, sdv, sdv, sdv, sdv, sdv, sdv, sdv};
          const CF8 wa8 = {width_a, width_a, width_a, width_a, width_a, width_a, width_a, width_a};
          const CF8 wd8 = {width_d, width_d, width_d, width_d, width_d, width_d, width_d, width_d};
          const CF8 zero8 = {}, one8 = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
          const CF8 half8 = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
          const CF8 steps8 = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
          const CI8 whole8 = {256, 256, 256, 256, 256, 256, 256, 256};
          for (int32_t i = 0; i < n; i += 8) {
            const float first = static_cast<float>(x + i);
            const CF8 cl = CF8{first, first, first, first, first, first, first, first} + steps8;
            // std::clamp(., 0, 1) as the scalar comparisons take it, NaN kept.
            CF8 t = (cl + half8 - xl8) * inv8;
            t = t < zero8 ? zero8 : t;
            t = one8 < t ? one8 : t;
            CF8 u = u08 + du8 * t;
            u = u < zero8 ? zero8 : u;
            u = one8 < u ? one8 : u;
            CF8 v = v08 + dv8 * t;
            v = v < zero8 ? zero8 : v;
            v = one8 < v ? one8 : v;
            const CF8 w = wa8 + wd8 * u;
            std::memcpy(us + i, &u, sizeof(u));
            std::memcpy(vs + i, &v, sizeof(v));
            std::memcpy(ws + i, &w, sizeof(w));
            if (!short_row) {
              std::memcpy(covers + i, &whole8, sizeof(whole8));
              continue;
            }
            const float sl = shared[0] ? -INFINITY : xl, sr = shared[1] ? INFINITY : xr;
            const CF8 left8 = {sl, sl, sl, sl, sl, sl, sl, sl}, right8 = {sr, sr, sr, sr, sr, sr, sr, sr};
            const CF8 lo8 = {lo, lo, lo, lo, lo, lo, lo, lo}, hi8 = {hi, hi, hi, hi, hi, hi, hi, hi};
            const CF8 cr = cl + one8;
            // As minps and maxps take them: the second operand when either is not a number.
            const CF8 part = (right8 < cr ? right8 : cr) - (left8 > cl ? left8 : cl);
            const CF8 band_part = half8 * ((hi8 < cr ? hi8 : cr) - (lo8 > cl ? lo8 : cl));
            const CF8 scaled = (part <= zero8 ? band_part : part) * CF8{256.0f, 256.0f, 256.0f, 256.0f, 256.0f,
                                                                          256.0f, 256.0f, 256.0f};
            const CI8 fits = (scaled < CF8{4194304.0f, 4194304.0f, 4194304.0f, 4194304.0f, 4194304.0f, 4194304.0f,
                                           4194304.0f, 4194304.0f}) &
                             (scaled > CF8{-4194304.0f, -4194304.0f, -4194304.0f, -4194304.0f, -4194304.0f,
                                           -4194304.0f, -4194304.0f, -4194304.0f});
            CI4 fits_low, fits_high;
            std::memcpy(&fits_low, &fits, sizeof(fits_low));
            std::memcpy(&fits_high, reinterpret_cast<const char*>(&fits) + sizeof(fits_low), sizeof(fits_high));
            if (SignBits(AsFloat(IAnd(fits_low, fits_high))) != 15) continue;
            const CF8 magic = {12582912.0f, 12582912.0f, 12582912.0f, 12582912.0f,
                               12582912.0f, 12582912.0f, 12582912.0f, 12582912.0f};
            CI8 whole = __builtin_convertvector((scaled + magic) - magic, CI8);
            const CI8 zero_i8 = {};
            whole = whole < zero_i8 ? zero_i8 : whole;
            whole = whole8 < whole ? whole8 : whole;
            std::memcpy(covers + i, &whole, sizeof(whole));
            covered = true;
          }
        }
        // The end cells (at most three a side), four at a time; cells wholly inside that come
        // along come to 256 again.
        auto end_coverage4 = [&](int32_t from) {
          const CF4 cl = Add(F4(static_cast<float>(from)), steps4);
          const CF4 cr = Add(cl, one);
          const CF4 part = Sub(Min(cover_right, cr), Max(cover_left, cl));
          const CF4 band_part = Mul(half, Sub(Min(hi4, cr), Max(lo4, cl)));
          const CF4 scaled = Mul(Select(LessEq(part, CF4{}), band_part, part), F4(256.0f));
          CI4 cover4;
          if (SignBits(Less(And(scaled, AsFloat(I4(0x7FFFFFFF))), F4(4194304.0f))) == 15) {
            const CI4 whole = Trunc(Sub(Add(scaled, F4(12582912.0f)), F4(12582912.0f)));
            const CI4 low = Select(ILess(whole, zero_i), zero_i, whole);
            cover4 = Select(IGreater(low, I4(256)), I4(256), low);
          } else {
            alignas(16) int32_t c[4];
            for (int32_t j = 0; j < 4; ++j) c[j] = end_coverage(from + j);
            cover4 = Load(c);
          }
          Store(covers + (from - x), cover4);
        };
        if (short_row) {
          if (!covered) {
            end_coverage4(x);
            if (n > 4) end_coverage4(x + 4);
          }
        } else {
          for (int32_t from = x, to = std::min(end, k0); from < to; from += 4) end_coverage4(from);
          for (int32_t from = std::max(x, k1 + 1); from < end; from += 4) end_coverage4(from);
        }
        const CGrainTap* column = grain_taps_.Columns(x);
        int32_t* grains = run.grain + k;
        if (unit_grain && short_depth) {
          // One texel a cell, every column's weight 0: the texels run on along the grain rows
          // until they wrap. The blend a x 256 x 256 + (b - a) x 256 x fy over 2^16 is
          // a x (256 - fy) + b x fy over 2^8, which stays within 16 bits.
          const CI4 fy_pair = I4(((gfy & 0xFFFF) << 16) | ((256 - gfy) & 0xFFFF));
          auto four = [&](const uint8_t* a, const uint8_t* b, int32_t* to) {
            int32_t wa, wb;
            std::memcpy(&wa, a, 4);
            std::memcpy(&wb, b, 4);
            // The pairs (a, b) of each cell as 16-bit lanes, blended in one multiply-add.
            const CB16 a16 = (CB16)CI4{wa, 0, 0, 0}, b16 = (CB16)CI4{wb, 0, 0, 0};
            const CB16 ab = LM_SHUFFLE2(a16, b16, CB16, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
            const CS8 pair = (CS8)LM_SHUFFLE2(ab, (CB16{}), CB16, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
            const CI4 blend = __builtin_ia32_pmaddwd128(pair, (CS8)fy_pair) >> 8;
            const CS8 d = __builtin_ia32_packssdw128(blend, blend) - bias16;
            // The low halves of the products wrap, as pmullw's do.
            const CS8 low = (CS8)((CW8)d * (CW8)depth16), high = __builtin_ia32_pmulhw128(d, depth16);
            Store(to, (CI4)LM_SHUFFLE2(low, high, CS8, 0, 8, 1, 9, 2, 10, 3, 11) >> 8);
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
        const CAddress2 two_cells = {2 * sizeof(CPaintCell), 2 * sizeof(CPaintCell)};
        for (int32_t i = 0; i < n; i += 4) {
          const CAddress2 next = pair + two_cells;
          std::memcpy(out + i, &pair, sizeof(pair));
          std::memcpy(out + i + 2, &next, sizeof(next));
          pair = next + two_cells;
        }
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
