// The head steps of CToolBase: where each step puts the head's edges, the grain range and the
// bounding rectangle of a step; the walk of the swept area that calls the tool's dab per cell is
// sweep_walk.cpp's.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "imaging/image_nav.h"
#include "paint/compose/linear_light.h"
#include "paint/cells/paint_cell_nav.h"
#include "paint/stroke_surface.h"
#include "tools/dab_math.h"
#include "tools/grain_runs.h"
#include "tools/sweep_walk.h"
#include "tools/tool_base.h"

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

float Length(const CPointF& p) { return std::sqrt(p.x * p.x + p.y * p.y); }
// A zero vector comes back unchanged instead of dividing by zero, so edges built from it fall
// together on the head's centre.
CPointF Unit(const CPointF& p) {
  const float len = Length(p);
  return len > 0.0f ? p.Divide(len) : p;
}
CPointF At(const CStrokeSample& s) { return CPointF(s.x, s.y); }
float Cross(const CPointF& a, const CPointF& b) { return a.x * b.y - a.y * b.x; }

bool IsEmpty(const CRect& r) { return r.left == r.right || r.top == r.bottom; }
// Empty rectangles are kept out of the union, since their own corners would otherwise stretch it.
void AddRect(CRect* into, const CRect& r) {
  if (IsEmpty(r)) return;
  *into = IsEmpty(*into) ? r : into->Union(r);
}

// The % operator keeps the sign of g, so a negative position is lifted by one period: -1 becomes
// period - 1.
inline int64_t WrapGrain(int64_t g, int64_t period) {
  g %= period;
  return g < 0 ? g + period : g;
}

}  // namespace

float CToolBase::HalfWidth(const CToolHead& head) { return 0.5f * GetHeadSize(std::min(head.sample.pressure, 1.0f)); }

// Lays the start of the stroke by placing A behind B along the stroke direction, so B's sample,
// direction and normal must be set beforehand. With both half widths 10, a start reach of 1, B at
// (100, 50) and direction (1, 0), A lands at (90, 50) and the sweep runs from there to B.
gResult CToolBase::StepFirst(CStrokeSurface* surface, CRect* rect) {
  const float r1 = HalfWidth(b_);
  // Read before A's sample is overwritten below, so it uses the pressure A held on entry.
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
  gResult r = PickUpStep(surface);
  if (r == kResultSuccess) r = LayDabs(surface, rect);
  if (r != kResultSuccess) return r;
  // Advanced after the dabs, which read travel_ through GetDabStep and so see the value from
  // before this step. A w of 10 adds 16, the tie 15.5 going to the even number.
  travel_ += static_cast<int32_t>(RoundEven(w + 5.5f));
  return kResultSuccess;
}

// Moves B's edges alone; LayDabs then copies them to A, so consecutive calls sweep adjoining
// strips. b_.sample stays put, so the grain range is still centred on the full step's end rather
// than on `p`.
gResult CToolBase::SubStep(CStrokeSurface* surface, const CStrokeSample& p, const CPointF& n, float r,
                           CRect* rect) {
  const CPointF at = At(p);
  b_.left = at.Subtract(n.Scale(r));
  b_.right = at.Add(n.Scale(r));
  gResult result = PickUpStep(surface);
  if (result == kResultSuccess) result = LayDabs(surface, rect);
  return result;
}

gResult CToolBase::StepNext(CStrokeSurface* surface, CRect* rect) {
  step_kind_ = kStepOrdinary;
  const float r = HalfWidth(b_);
  const CPointF na = a_.normal;
  const CPointF nb = b_.normal;
  const CPointF sum = na.Add(nb);
  // For unit normals this is 2 + 2cos of the angle between them, so it falls as the path bends.
  // The limits below correspond to 30 and 20 degrees: a sharper bend takes four sub-steps, one
  // between them two, and a gentler one a single step.
  const float h = sum.x * sum.x + sum.y * sum.y;
  const CPointF b = At(b_.sample);
  gResult result = kResultSuccess;
  rect->SetEmpty();
  if (b_.sample.corner) {
    // A corner is laid as two separate pieces. The first pushes B's present edges on along the old
    // direction, past the corner by the corner reach, and still uses the old side.
    step_kind_ = kStepCornerIn;
    const CPointF push = a_.dir.Scale(r * GetCornerReach());
    b_.left = b_.left.Add(push);
    b_.right = b_.right.Add(push);
    result = PickUpStep(surface);
    if (result == kResultSuccess) result = LayDabs(surface, rect);
    if (result != kResultSuccess) return result;
    step_kind_ = kStepCornerOut;
    // Flipped between the two pieces, because GetDabStep reads side_ and the piece leaving the
    // corner belongs to the other side.
    side_ = side_ ? 0 : 1;
    b_.left = b.Subtract(nb.Scale(r));
    b_.right = b.Add(nb.Scale(r));
    const CPointF back = b_.dir.Scale(r * GetCornerReach());
    // Replaces the edges LayDabs has just handed to A, so the second piece starts behind the new
    // position along the new direction and nothing is swept between the two pieces.
    a_.left = b_.left.Subtract(back);
    a_.right = b_.right.Subtract(back);
    // LayDabs empties the rectangle it is given, so the second piece needs its own before the
    // union.
    CRect second;
    result = PickUpStep(surface);
    if (result == kResultSuccess) result = LayDabs(surface, &second);
    if (result != kResultSuccess) return result;
    AddRect(rect, second);
  } else if (h < 3.732051f) {
    const CPointF nm = Unit(sum);
    const CStrokeSample a = a_.sample;
    for (int32_t l = 1; l <= 4; ++l) {
      // Moves from A to B in quarters: x from 100 to 108 gives 102, 104, 106 and 108. The angle
      // stays A's, which does no harm because SubStep uses the position alone.
      const CStrokeSample p = SampleAdd(a, SampleScale(SampleSubtract(b_.sample, a), l / 4.0f));
      // The normals are the halfway one and the two halfway between it and each end. Exactly
      // opposite normals make nm zero: the first sub-step keeps na, the second shrinks the head to
      // a point and the third already has nb.
      const CPointF n = l == 1 ? Unit(nm.Add(na)) : l == 2 ? nm : l == 3 ? Unit(nm.Add(nb)) : nb;
      CRect sub;
      if ((result = SubStep(surface, p, n, r, &sub)) != kResultSuccess) return result;
      AddRect(rect, sub);
    }
  } else if (h < 3.8793852f) {
    const CStrokeSample mid = SampleScale(SampleAdd(a_.sample, b_.sample), 0.5f);
    if ((result = SubStep(surface, mid, Unit(sum), r, rect)) != kResultSuccess) return result;
    CRect sub;
    if ((result = SubStep(surface, b_.sample, nb, r, &sub)) != kResultSuccess) return result;
    AddRect(rect, sub);
  } else {
    if ((result = SubStep(surface, b_.sample, nb, r, rect)) != kResultSuccess) return result;
  }
  // Grows even at zero pressure, by 6; a pressure of 0.5 adds 16.
  travel_ += static_cast<int32_t>(RoundEven(20.0f * b_.sample.pressure + 5.5f));
  return kResultSuccess;
}

gResult CToolBase::StepLast(CStrokeSurface* surface, CRect* rect) {
  // No step since pen down means a tap, which gets a whole stamp of its own instead of an end
  // piece added to a sweep.
  const bool tap = step_count_ == 0;
  if (tap) {
    // A pen that went down and up without moving has raised no peak: its pen-down pressure stands
    // (the marker -10000 would make a head of negative size).
    const float peak = peak_pressure_ < 0.0f ? std::max(b_.sample.pressure, 0.0f) : peak_pressure_;
    // Both records get the same pressure, so the stamp's size comes from the peak and not from the
    // light pressure of the pen leaving.
    a_.sample.pressure = b_.sample.pressure = peak;
    head_travel_ = 10000.0f;
  }
  const float r = HalfWidth(b_);
  const CPointF b = At(b_.sample);
  if (!tap) {
    if (tool_id_ == kToolOilPaint) {
      // Sets the edges afresh, 0.7r forward and 0.7r to each side, so each is about 0.99r from the
      // centre and the end narrows. With r 10, B at the origin, direction (1, 0) and normal (0, 1)
      // they are (7, -7) and (7, 7).
      b_.left = b.Add(a_.dir.Subtract(b_.normal).Scale(0.7f * r));
      b_.right = b.Add(a_.dir.Add(b_.normal).Scale(0.7f * r));
    } else {
      // Here the edges B already holds are carried forward at full width, so the sweep runs from
      // A's edges to the end reach.
      const CPointF push = a_.dir.Scale(r * GetEndReach());
      b_.left = b_.left.Add(push);
      b_.right = b_.right.Add(push);
    }
    step_kind_ = kStepEnd;
  } else {
    float turns = b_.sample.angle;
    // An upright pen has no useful angle of its own, so the stroke direction is used, and the
    // quarter turn makes `d` below equal to it. Direction (1, 0) gives 0.25 turns and d (1, 0); a
    // zero direction does the same, since atan2(0, 0) is 0.
    if ((a_.sample.tilt + b_.sample.tilt) / 2 > 0.95f) turns = std::atan2(b_.dir.y, b_.dir.x) / kTwoPi + 0.25f;
    const float angle = (1.5f - turns) * kTwoPi;
    const CPointF n(std::cos(angle), -std::sin(angle));
    const CPointF d(std::sin(angle), std::cos(angle));
    step_kind_ = kStepTap;
    // Places B's edges ahead of the centre and A's the same distance behind it, so the sweep
    // between them covers the stamp. With r 10, aspect 1, n (1, 0) and d (0, 1) around the origin,
    // B's edges are (-10, 10) and (10, 10) and A's are (-10, -10) and (10, -10).
    const CPointF pp = d.Scale(r * GetTapAspect());
    b_.left = b.Subtract(n.Scale(r)).Add(pp);
    b_.right = b.Add(n.Scale(r)).Add(pp);
    a_.left = b_.left.Subtract(pp.Scale(2.0f));
    a_.right = b_.right.Subtract(pp.Scale(2.0f));
    if (gResult result = PickUpStep(surface); result != kResultSuccess) return result;
  }
  gResult result = PickUpStep(surface);
  if (result == kResultSuccess) result = LayDabs(surface, rect);
  if (result == kResultSuccess) travel_ += 500;
  return result;
}

// Keeps the tables while the grain size, step and rectangle are unchanged, so repeated calls
// during a stroke cost one comparison.
gResult CGrainTaps::Prepare(int32_t grain_width, int32_t grain_height, int64_t step, const CRect& bounds) {
  if (ready_ && grain_width == grain_width_ && grain_height == grain_height_ && step == step_ && bounds.left == left_ &&
      bounds.top == top_ && bounds.right == right_ && bounds.bottom == bottom_)
    return kResultSuccess;
  // Cleared before the tables are resized, so a failure cannot leave the old key vouching for
  // freed tables.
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
    // With the stride reduced below one period, the running position passes the end at most once
    // per cell and a single subtraction brings it back.
    const int64_t stride = WrapGrain(step, period);
    int64_t g = WrapGrain(step * first, period);
    for (int32_t i = 0; i < count; ++i) {
      // The upper bits are the texel and the next eight its neighbour's weight: a step of 0x8000
      // at cell 3 gives 0x18000, so texel 1, next 2 and weight 128.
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

// Estimates the lowest and highest grain under the head, with cells near the centre counting most.
// The cells are folded in one after another, row by row from left to right, so the result depends
// on that order.
gResult CToolBase::GrainRange(CStrokeSurface* surface) {
  CImNav8* grain = surface->Grain();
  CPaintCellNav* layer = surface->Cells();
  const CRect& bounds = layer->GetRect();
  if (gResult r = grain_taps_.Prepare(grain->GetWidth(), grain->GetHeight(), surface->GrainStep(), bounds);
      r != kResultSuccess)
    return r;
  // The taps are built before this exit because WalkSweep passes them to the walk even for a tool
  // that ignores the band.
  if (!ReadsGrainBand()) return kResultSuccess;
  grain_runs_.Prepare(bounds, surface->GrainDepth(), surface, grain->Row(0), surface->GrainStep());
  // A inherits the range B had at the previous call, so the two records hold the grain at both
  // ends of the sweep.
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
  // Scales distances so the head's edge is at 100 and its square at 10000, which bounds the
  // falloff index. A head of r 20 has k 5, and a cell 12 away gets 60, squared 3600. Heads below r
  // 1 use the scale of r 1, which also avoids dividing by zero.
  const float k = 100.0f / std::max(r, 1.0f);
  const int32_t depth = surface->GrainDepth();
  const int32_t bias = depth < 0 ? 255 : 0;
  const uint16_t* weights = grain_runs_.Weights();
  for (int32_t y = y0; y <= y1; ++y) {
    const float dy = (static_cast<float>(y) - centre.y) * k;
    const float dy2 = dy * dy;
    // Rows outside the circle are dropped here, which also keeps the square root below positive.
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
    auto value = [&](int32_t x) { return GrainAt(g0, g1, row.weight, *grain_taps_.Columns(x), bias, depth); };
    for (int32_t x = in0; x <= in1;) {
      // A run whose grain lies inside the range cannot move it (once a cell has set it, a zero
      // range stays zero only over zero grain).
      const int32_t run_end = std::min(in1 + 1, grain_runs_.NextRun(x));
      if (counted) {
        const CGrainExtremes* e = grain_runs_.Find(x, y, value);
        if (e && (high != 0 ? e->lo >= low && e->hi <= high : e->hi == 0 && e->lo == 0 && low == 0)) {
          x = run_end;
          continue;
        }
      }
      for (; x < run_end; ++x) {
        const int32_t v = value(x);
        counted = true;
        // A high of 0 stands for a range not set yet, so the first cell sets both ends, and cells
        // go on replacing both until one has non-zero grain.
        if (high == 0) {
          high = low = v;
          continue;
        }
        if (v > high || v < low) {
          const int32_t d2 = static_cast<int32_t>(RoundEven(distance(x)));
          const int32_t weight =
              weights ? weights[d2] : static_cast<int32_t>(RoundEven(gFalloff[d2] * 256.0f));
          // Each end moves part of the way to the new value: from 100 towards 180 at weight 128 it
          // goes to 140. The shift rounds down, so a small positive change can vanish while a
          // small negative one still lowers `low` by 1.
          if (v > high) high += (weight * (v - high)) >> 8;
          if (v < low) low += (weight * (v - low)) >> 8;
        }
      }
    }
  }
  // Without a cell under the head, the starting value 999999 would otherwise be stored as the low
  // end.
  if (!counted) high = low = 0;
  b_.grain_low = low;
  b_.grain_high = high;
  // On the first step there is no earlier range and A still holds the -1 markers, so both ends of
  // the sweep use this one.
  if (a_.grain_low == -1 && a_.grain_high == -1) {
    a_.grain_low = low;
    a_.grain_high = high;
  }
  return kResultSuccess;
}

void CToolBase::TrackHeadCentre() {
  current_centre_ = b_.left.Add(b_.right).Scale(0.5f);
  // An x of exactly -2000000000 marks that there is no previous centre; adopting the current one
  // makes the first distance 0 instead of a huge jump.
  if (previous_centre_.x == -2000000000.0f) previous_centre_ = current_centre_;
  centre_distance_ = Length(current_centre_.Subtract(previous_centre_));
  head_travel_ += centre_distance_;
  previous_centre_ = current_centre_;
}

// Sweeps the head from A's edges to B's: it finds the grain range, tracks the centre, marks the
// undo area, walks the cells, then hands B's edges to A. Callers must have placed all four edges
// first. `rect` receives the area touched and is empty when nothing was laid.
gResult CToolBase::LayDabs(CStrokeSurface* surface, CRect* rect) {
  rect->SetEmpty();
  const float r = HalfWidth(b_);
  // A head of zero size leaves before any bookkeeping, so the grain range, the head centre and A's
  // edges keep their earlier values.
  if (r == 0.0f) return kResultSuccess;
  if (!surface || !surface->Cells() || !surface->Grain() || !surface->Grain()->IsLocked() || surface->Grain()->IsEmpty())
    return kResultOutOfMemory;
  if (gResult r = GrainRange(surface); r != kResultSuccess) return r;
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
  // A sweep wholly outside the surface succeeds with an empty rectangle and no undo mark.
  if (bounds.right >= 0 && bounds.bottom >= 0 && bounds.left < surface->Width() && bounds.top < surface->Height()) {
    *rect = bounds;
    // The undo area must be marked before the walk changes any cell, and a failure here keeps the
    // walk from running.
    result = surface->MarkUndo(bounds);
    if (result == kResultSuccess) {
      // When the two head lines cross, the swept area is two triangles meeting at the crossing
      // instead of a quadrilateral, and `kind` tells the walk which way round they lie. A from (0,
      // 0) to (10, 0) and B from (0, 5) to (10, -5) meet at (5, 0); the cross product is 25, so
      // kind is 5.
      const CPointF crossing = IntersectSegments(a_.left, a_.right, b_.left, b_.right);
      int32_t kind = -1;
      if (crossing.x != kNoSegmentResult) {
        kind = Cross(a_.right.Subtract(b_.right), crossing.Subtract(b_.right)) < 0.0f ? 6 : 5;
      }
      result = WriteDabsToLayer(surface, kind, crossing);
    }
  }
  // Done for off-surface and failed sweeps too, so the next one starts where the head really is.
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

// The virtual entry to the walk, which lets a tool add work around WalkSweep or replace it.
gResult CToolBase::WriteDabsToLayer(CStrokeSurface* surface, int32_t kind, const CPointF& crossing) {
  return WalkSweep(surface, kind, crossing);
}

gResult CToolBase::WalkSweep(CStrokeSurface* surface, int32_t kind, const CPointF& crossing) {
  if (!surface || !surface->Cells() || !surface->Grain() || !surface->Grain()->IsLocked() || surface->Grain()->IsEmpty())
    return kResultOutOfMemory;
  // LayDabs skips TrackHeadCentre for the tube, so its distance is taken here. Neither
  // head_travel_ nor an already set previous_centre_ is advanced, so the distance is measured from
  // that centre until other code moves it.
  if (tool_id_ == kToolTube) {
    current_centre_ = b_.left.Add(b_.right).Scale(0.5f);
    if (previous_centre_.x == -2000000000.0f) previous_centre_ = current_centre_;
    centre_distance_ = Length(current_centre_.Subtract(previous_centre_));
  }
  return WalkSweptArea(this, surface, &grain_taps_, a_, b_, kind, crossing);
}
