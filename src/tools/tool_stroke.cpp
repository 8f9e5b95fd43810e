// The stroke machinery of CToolBase: pen down, moves and up, the gate and queue of samples, the
// curve through them and the walk to each dab position, and the hover pose.

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

#include "host/clock.h"
#include "paint/stroke_surface.h"
#include "tools/tool_base.h"

namespace {

constexpr uint32_t kGateMs = 18;
constexpr uint32_t kDabBudgetMs = 30;
// FitCurve compares this with the time since it last found a dab position. Once that is exceeded,
// a segment that ends without a dab still gets one.
constexpr uint32_t kDwellMs = 3;
constexpr uint32_t kFlushRedrawMs = 100;

// The distance stays squared, so callers compare it with squared limits: 25.0f stands for a move
// of 5 units.
float Dist2(const CStrokeSample& a, const CStrokeSample& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return dx * dx + dy * dy;
}

float Length(const CPointF& p) { return std::sqrt(p.x * p.x + p.y * p.y); }

CPointF Normal(const CPointF& d) { return CPointF(-d.y, d.x); }

// The curve passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only bend it. With x values 0,
// 1, 2, 3 and t = 0.5 the result is 1.5. Only the position comes from here; callers interpolate
// pressure and tilt linearly.
CPointF CatmullRom(const CStrokeSample& p0, const CStrokeSample& p1, const CStrokeSample& p2,
                   const CStrokeSample& p3, float t) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  auto axis = [&](float a, float b, float c, float d) {
    return 0.5f * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
  };
  return CPointF(axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y));
}

bool IsEmpty(const CRect& r) { return r.left == r.right || r.top == r.bottom; }

// The first non-empty rectangle replaces the collected one instead of joining it, so the
// coordinates of an empty rectangle never stretch the union.
void Collect(CRect* collected, const CRect& r) {
  if (IsEmpty(r)) return;
  *collected = IsEmpty(*collected) ? r : collected->Union(r);
}

}  // namespace

void CToolBase::QueueSample(const CStrokeSample& sample) { queue_.Append(sample); }

gResult CToolBase::StrokeBegin(CStrokeSurface* surface, const CPenSample& pen) {
  walking_ = 0;
  // The hover update runs before the stroke state is reset, so the pen-down move still turns
  // b_.dir, which the first dab may use as its direction.
  if (gResult r = TrackHover(surface->Zoom(), pen); r != kResultSuccess) return r;
  // This lies far below any real pressure, so the first move's pressure becomes the peak.
  peak_pressure_ = -10000.0f;
  step_count_ = 0;
  move_count_ = 0;
  head_travel_ = 0.0f;
  curve_position_ = 0.0f;
  since_dab_ = 0.0f;
  a_.grain_low = -1;
  a_.grain_high = -1;
  grain_runs_.Forget();
  previous_centre_ = CPointF(-2000000000.0f, 0.0f);

  queue_.SetCount(0);
  // Guiding stencils move a pen put down on them out to their edge; the stroke starts there.
  CPenSample snapped = pen;
  if (surface->GuidesOn()) surface->PenDown(&snapped);
  const CStrokeSample s = SampleFromPen(snapped);
  QueueSample(s);
  last_ = s;
  before_last_ = s;
  // All three curve positions start on the pen-down sample, so a tap that never yields a dab
  // position still leaves StrokeEnd a valid curve_[2] to draw.
  curve_[0] = curve_[1] = curve_[2] = s;

  a_.left = a_.right = CPointF(-10000.0f, -10000.0f);

  // Between strokes the head keeps its paint; it is emptied only when the stroke count is zero or
  // a reload was requested. This must precede ResetPaintLoad, or the clearing would wipe what that
  // call puts into b_.
  if (stroke_count_ == 0 || reload_) {
    for (CHeadPaint& p : b_.paint) p = CHeadPaint{};
  }
  ResetPaintLoad(surface);
  reload_ = 0;
  std::copy(std::begin(b_.paint), std::end(b_.paint), std::begin(a_.paint));
  return kResultSuccess;
}

// Gates one pen sample into the queue, then draws the dabs FitCurve finds. With guides on, it
// calls itself for each constrained point but the last, which the outer call handles itself.
gResult CToolBase::StrokeContinue(CStrokeSurface* surface, const CPenSample& pen, int32_t paced) {
  CStrokeSample s = SampleFromPen(pen);
  peak_pressure_ = std::max(peak_pressure_, s.pressure);
  // Until the first dab, every waiting sample is raised to the highest pressure seen, so a light
  // touch-down doesn't thin the start. Pressures 0.1, 0.3, 0.2 all become 0.3.
  if (step_count_ == 0) {
    s.pressure = last_.pressure = peak_pressure_;
    for (CStrokeSample& c : curve_) c.pressure = peak_pressure_;
    for (int32_t i = 0; i < queue_.GetCount(); ++i) queue_[i].pressure = peak_pressure_;
  }

  if (surface->GuidesOn() && !walking_) {
    // The flag keeps nested calls from constraining their points again, which would recurse
    // without end. It is cleared on both the failing and the normal path.
    walking_ = 1;
    CArrayT<CPointF> points;
    gResult r = surface->Constrain(&points, pen);
    if (r != kResultSuccess) {
      walking_ = 0;
      return r;
    }
    const int32_t n = points.GetCount();
    // A copy is needed because the nested calls move last_. With four points, the first three get
    // 1/4, 2/4 and 3/4 of the way from this sample to s in pressure and tilt, while x and y come
    // from the guide.
    const CStrokeSample from = last_;
    for (int32_t k = 1; k <= n && r == kResultSuccess; ++k) {
      CStrokeSample p = SampleAdd(from, SampleScale(SampleSubtract(s, from), static_cast<float>(k) / n));
      p.x = points[k - 1].x;
      p.y = points[k - 1].y;
      if (k < n) {
        r = StrokeContinue(surface, p, paced);
      } else {
        s.x = p.x;
        s.y = p.y;
        s.pressure = p.pressure;
        s.tilt = p.tilt;
      }
    }
    walking_ = 0;
    if (r != kResultSuccess) return r;
    // When the guides yield no point, the move ends here: nothing is queued or drawn and
    // move_count_ stays as it was.
    if (n == 0) return kResultSuccess;
  }

  // Samples that don't come from a tablet are smoothed to halfway from the last one: 10 then 20
  // gives 15. The angle stays the new sample's own, and the flag is reset because the sum involves
  // last_, which may have it set.
  if (!s.from_tablet) {
    const float angle = s.angle;
    s = SampleScale(SampleAdd(last_, s), 0.5f);
    s.angle = angle;
    s.from_tablet = 0;
  }
  s.corner = 0;

  const float d2 = Dist2(last_, s);
  // Unpaced and guided samples always pass. A paced one needs 18 ms since the last that passed,
  // or, from a tablet, a move of more than 5 units.
  const bool pass = walking_ || (paced && pacing_timer_.GetElapsedMilliseconds() >= kGateMs) ||
                    (s.from_tablet && d2 > 25.0f) || !paced;
  if (pass) {
    pacing_timer_.Restart();
    // The limit applies to the squared distance, so at zoom 4 it is 0.25, a move of half a unit.
    const bool far_enough = d2 > 1.0f / surface->Zoom();
    const bool keep = walking_ || far_enough || (StepsFinely() == 1 && IgnoresDwell() == 0);
    if (keep && queue_.GetCount() < kMaxQueued) {
      if (queue_.GetCount() >= 2) {
        const float far2 = Dist2(s, before_last_);
        // The squared distances show an angle below 90 degrees at last_, meaning the pen doubled
        // back. From (0,0) to (10,0) to (5,2): 29 < 100 + 29, a corner. The flag goes on the
        // sample after the turn, which FitCurve relies on. An exact return to before_last_ is not
        // marked.
        if (far2 < Dist2(last_, before_last_) + d2 && far2 > 0.0f) s.corner = 1;
      }
      QueueSample(s);
    }
    // Both advance even if the sample was too close or the queue was full, so the next distance is
    // measured from the last sample that passed the gate.
    before_last_ = last_;
    last_ = s;
    last_.corner = 0;
  }

  // Dab loop: at most about 30 ms of dabs per move; the rest of the queue waits.
  CTimer budget;
  CRect collected;
  // The clock is read before FitCurve because FitCurve advances the curve; in the other order, a
  // position found after the budget ran out would go undrawn.
  while (budget.GetElapsedMilliseconds() <= kDabBudgetMs && FitCurve(surface->Zoom())) {
    // NewDabPosition, inside FitCurve, still needs the previous dab in b_.sample, so the shift
    // comes after it. The dab uses curve_[0], the oldest of three positions, so drawing trails the
    // curve by two positions until StrokeEnd.
    a_.sample = b_.sample;
    b_.sample = curve_[0];
    CRect rect;
    gResult r = step_count_ == 0 ? StepFirst(surface, &rect) : StepNext(surface, &rect);
    if (r != kResultSuccess) return r;
    ++step_count_;
    if (!IsEmpty(rect)) {
      surface->MarkDirty(rect);
      Collect(&collected, rect);
    }
  }
  if (paced) host::GetClock().YieldTimeSlice();

  if (!surface->IsOffScreen() && !walking_) surface->FollowPen(pen, IsEmpty(collected) ? 1 : 0);
  if (!IsEmpty(collected)) {
    if (gResult r = surface->Present(collected); r != kResultSuccess) return r;
  }
  ++move_count_;
  return kResultSuccess;
}

// Hands the old direction to a_ and makes d the unit direction of b_: (3,4) gives (0.6,0.8) with
// normal (-0.8,0.6). A zero d keeps the old direction, and an unset a_ direction takes the new
// one.
void CToolBase::UpdateDirection(const CPointF& d) {
  const CPointF old_dir = b_.dir;
  a_.dir = old_dir;
  const float len = Length(d);
  if (len > 0.0f) b_.dir = d.Divide(len);
  if (a_.dir.x == 0.0f && a_.dir.y == 0.0f) a_.dir = b_.dir;
  a_.normal = Normal(a_.dir);
  b_.normal = Normal(b_.dir);
}

// Shifts a position into curve_, whose newest entry here is curve_[2], then sets the direction for
// the dab at curve_[0]. b_.sample must still be the previous dab.
void CToolBase::NewDabPosition(const CStrokeSample& n, bool keep_corner) {
  curve_[0] = curve_[1];
  curve_[1] = curve_[2];
  curve_[2] = n;
  if (!keep_corner) curve_[2].corner = 0;
  CStrokeSample& s0 = curve_[0];
  CStrokeSample& s1 = curve_[1];
  CStrokeSample& s2 = curve_[2];
  if (Dist2(s2, s0) < Dist2(s1, s0) + Dist2(s2, s1) && step_count_ > 0) s2.corner = 1;

  const CStrokeSample& b = b_.sample;
  CPointF d;
  // Near a corner neither smoothing nor inertia applies, so the stroke turns sharply instead of
  // rounding it off.
  if (s0.corner || s1.corner || s2.corner) {
    d = CPointF(s0.x - b.x, s0.y - b.y);
  } else {
    if (!walking_) {
      const int32_t flags = s0.from_tablet | s1.from_tablet | s2.from_tablet;
      s1 = SampleScale(SampleAdd(s0, s2), 0.5f);
      s1.from_tablet = flags;
      s1.corner = 0;
    }
    if (step_count_ > 0) {
      // The old direction is added at the length of the inertia, damping turns. With an inertia of
      // 8, direction (1,0) and a move of (0,4) give (8,4), so short moves turn the head less than
      // long ones.
      d = CPointF(s0.x - b.x, s0.y - b.y).Add(b_.dir.Scale(GetDirectionInertia()));
    } else if (StepsFinely() == 0) {
      s0 = s1;
      const int32_t flags = s0.from_tablet | s2.from_tablet;
      s1 = SampleScale(SampleAdd(s0, s2), 0.5f);
      s1.from_tablet = flags;
      s1.corner = 0;
      d = CPointF(s2.x - s0.x, s2.y - s0.y);
      UpdateDirection(d);
      // This overrides the older direction UpdateDirection put in a_, so the first dab starts
      // without a turn.
      a_.dir = b_.dir;
      a_.normal = Normal(a_.dir);
      return;
    } else {
      d = b_.dir;
    }
  }
  UpdateDirection(d);
}

// Returns 1 once the next dab position is in curve_, or 0 when fewer than four samples remain. The
// whole part of curve_position_ picks the queue segment, the fraction the place in it; since_dab_
// carries distance across segments and calls.
int32_t CToolBase::FitCurve(float zoom) {
  if (move_count_ <= 3 && queue_.GetCount() < 4) return 0;
  int32_t result = 0;
  while (result == 0) {
    if (queue_.GetCount() < 4) return result;
    const int32_t last = queue_.GetCount() - 1;
    if (curve_position_ < static_cast<float>(last)) {
      const int32_t b = static_cast<int32_t>(curve_position_);
      const float f = curve_position_ - static_cast<float>(b);
      CStrokeSample p0 = queue_[std::max(b - 1, 0)];
      const CStrokeSample p1 = queue_[b];
      const CStrokeSample p2 = queue_[std::min(b + 1, last)];
      CStrokeSample p3 = queue_[std::min(b + 2, last)];
      // A corner flag on p2 means the turn is at p1. Mirroring p2 through p1 makes the curve leave
      // p1 straight towards p2: p1 (10,0) and p2 (10,8) give p0 (10,-8). The p3 case does the same
      // for arriving at p2. Guided points get both, hence a straight line.
      if (p2.corner || walking_) {
        p0 = SampleSubtract(SampleScale(p1, 2.0f), p2);
        p0.corner = 0;
      }
      if (p3.corner || walking_) {
        p3 = SampleSubtract(SampleScale(p2, 2.0f), p1);
        p3.corner = 0;
      }
      const float len = std::sqrt(Dist2(p2, p1));
      const float pressure = std::clamp(p2.pressure + f * (p1.pressure - p2.pressure), 0.0f, 1.0f);
      float spacing = GetSpacing(GetHeadSize(pressure));

      if (StepsFinely() == 0) {
        if (zoom > 1.0f) {
          const float m1 = tool_id_ == kToolOilPaint ? 0.6f : tool_id_ == kToolPaletteKnife ? 1.1f : 0.5f;
          const float m2 = tool_id_ == kToolOilPaint || tool_id_ == kToolPaletteKnife ? 1.1f : 0.5f;
          // Above zoom 1 the spacing is divided by the zoom twice, each time with a lower limit: 8
          // at zoom 2 becomes 4, then 2.
          const float t = std::max(spacing / zoom, m1);
          spacing = std::max(t / zoom, m2);
        }
        // Either the whole segment is too short to reach the spacing, or it has no length, which
        // would divide by zero below. Only the part past f counts as travelled.
        if (spacing > since_dab_ + len || len <= 0.0f) {
          since_dab_ += (1.0f - f) * len;
          curve_position_ = static_cast<float>(b + 1);
        } else {
          // u is the dab's distance from the segment start. Spacing 3, since_dab_ 1, f 0.25 and
          // length 8 give 3 - 1 + 2 = 4, so fp is 0.5. It can be negative if the spacing has
          // shrunk below since_dab_, hence the clamp.
          const float u = spacing - since_dab_ + f * len;
          if (u >= len) {
            // The rest of the segment adds to the distance since the last dab. (Adding u - len
            // instead would let the next dab fall closer than the spacing.)
            since_dab_ += (1.0f - f) * len;
            curve_position_ = static_cast<float>(b + 1);
          } else {
            const float fp = std::max(0.0f, u / len);
            curve_position_ = static_cast<float>(b) + fp;
            since_dab_ = 0.0f;
            const CPointF q = CatmullRom(p0, p1, p2, p3, fp);
            CStrokeSample n;
            n.Set(q.x, q.y, p1.pressure + fp * (p2.pressure - p1.pressure), p1.tilt + fp * (p2.tilt - p1.tilt),
                  p2.angle, (p1.from_tablet || p2.from_tablet) ? 1 : 0);
            NewDabPosition(n, false);
            result = 1;
          }
        }
      } else {
        const CPointF c1 = CatmullRom(p0, p1, p2, p3, 0.3751f);
        const CPointF c0 = CatmullRom(p0, p1, p2, p3, 0.375f);
        // This is the length covered by a t step of 0.0001, so k is t per unit of length and ds
        // advances about 1/40 unit at zoom 1. With speed 0.001, k is 0.1 and ds 0.0025.
        const float speed = Length(c1.Subtract(c0));
        const float k = speed > 0.0f ? 0.0001f / speed : 1000000.0f;
        const float ds = k / (40.0f * zoom);
        // On a segment of almost no length the walk starts just before 1, so it takes a single
        // step.
        const float t0 = len < 0.0002f ? std::max(0.0f, 1.0f - 0.9f * ds) : f;
        CPointF u = CatmullRom(p0, p1, p2, p3, t0);
        bool dabbed = false;
        for (float t = t0; t < 1.0f; t += ds) {
          const CPointF q = CatmullRom(p0, p1, p2, p3, t);
          since_dab_ += Length(q.Subtract(u));
          u = q;
          if (since_dab_ >= spacing) {
            curve_position_ = static_cast<float>(b) + t;
            CStrokeSample n;
            n.Set(q.x, q.y, p1.pressure + t * (p2.pressure - p1.pressure), p1.tilt + t * (p2.tilt - p1.tilt),
                  p2.angle, 0);
            since_dab_ = 0.0f;
            NewDabPosition(n, false);
            result = 1;
            dabbed = true;
            break;
          }
        }
        if (!dabbed) {
          curve_position_ = static_cast<float>(b + 1);
          // A slow or resting pen still gets a dab at the segment's end. p2 is a real queued
          // sample, so its corner flag is kept.
          if (IgnoresDwell() == 0 && !walking_ && dab_timer_.GetElapsedMilliseconds() > kDwellMs) {
            since_dab_ = 0.0f;
            NewDabPosition(p2, true);
            result = 1;
          }
        }
      }
    }
    // Dropping the oldest sample and subtracting 1 leaves the same point on the curve: 2.3 becomes
    // 1.3. The segment keeps a real neighbour before it, and the queue can drain.
    if (curve_position_ >= 2.0f) {
      queue_.RemoveAt(0);
      curve_position_ -= 1.0f;
    }
  }
  // Reached only when a position was found; running out of samples returns earlier and leaves the
  // timer running.
  dab_timer_.Restart();
  return result;
}

gResult CToolBase::Redraw(CStrokeSurface* surface, CRect* collected) {
  if (IsEmpty(*collected)) return kResultSuccess;
  const gResult r = surface->Present(*collected);
  // Emptied even when Present fails, so the same area is not presented again.
  collected->SetEmpty();
  return r;
}

gResult CToolBase::RunStep(CStrokeSurface* surface, int32_t last, CRect* collected) {
  CRect rect;
  const gResult r = last ? StepLast(surface, &rect) : StepNext(surface, &rect);
  if (r != kResultSuccess) return r;
  ++step_count_;
  if (!IsEmpty(rect)) {
    surface->MarkDirty(rect);
    Collect(collected, rect);
  }
  return kResultSuccess;
}

// Drains the queue, then draws the two positions still held in curve_, the final one through
// StepLast. That step runs even if no dab came before, so a tap leaves its mark.
gResult CToolBase::StrokeEnd(CStrokeSurface* surface, const CPenSample& pen) {
  float m = 1.0f;
  gResult r = kResultSuccess;
  const bool guided = surface->GuidesOn() && queue_.GetCount() > 0;
  if (guided && (r = StrokeContinue(surface, pen, 0)) != kResultSuccess) return r;
  const bool oil = tool_id_ == kToolOilPaint;
  CRect collected;
  if (step_count_ > 0) {
    m = 0.95f;
    CStrokeSample s = SampleFromPen(pen);
    // A guided stroke ends where the stencils let the pen go, not at the pen itself.
    if (guided) {
      s.x = last_.x;
      s.y = last_.y;
    }
    // Two copies are needed because FitCurve stops below four samples; with one, the segment
    // leading to this sample would never be walked.
    QueueSample(s);
    QueueSample(s);
    CTimer flush;
    while (FitCurve(surface->Zoom())) {
      a_.sample = b_.sample;
      b_.sample = curve_[0];
      // Oil pressure tapers over the last samples. m goes 0.95, 0.9499, 0.9497 and falls faster
      // with each step; each factor applies to a fresh sample, so the factors don't multiply up.
      if (queue_.GetCount() <= 4 && oil) {
        b_.sample.pressure *= m;
        m *= m + 0.0499f;
      }
      if (b_.dir.x != 0.0f || b_.dir.y != 0.0f) {
        CRect rect;
        if ((r = StepNext(surface, &rect)) != kResultSuccess) return r;
        if (!IsEmpty(rect)) {
          surface->MarkDirty(rect);
          Collect(&collected, rect);
        }
      }
      ++step_count_;
      if (flush.GetElapsedMilliseconds() > kFlushRedrawMs && !IsEmpty(collected)) {
        if ((r = Redraw(surface, &collected)) != kResultSuccess) return r;
        flush.Restart();
      }
    }
    if ((r = Redraw(surface, &collected)) != kResultSuccess) return r;
  }

  // Must run before b_.sample is replaced, so that a_ holds the previous dab as the start of the
  // next step.
  auto settle_pose = [&]() {
    a_.dir = b_.dir;
    a_.normal = Normal(a_.dir);
    b_.normal = Normal(b_.dir);
    a_.sample = b_.sample;
  };
  if (move_count_ > 3 && step_count_ > 1 && IgnoresDwell() == 0 && !walking_) {
    settle_pose();
    b_.sample = curve_[1];
    if (oil) {
      b_.sample.pressure *= m;
      m *= m + 0.0499f;
    }
    if ((r = RunStep(surface, 0, &collected)) != kResultSuccess) return r;
  }
  settle_pose();
  b_.sample = curve_[2];
  // A tap that drew nothing yet uses the highest pressure seen, since the sample in curve_ may
  // hold only the light touch-down.
  if (IgnoresDwell() == 1 && step_count_ == 0) {
    b_.sample.pressure = peak_pressure_;
  } else if (oil) {
    b_.sample.pressure *= m;
  }
  if ((r = RunStep(surface, 1, &collected)) != kResultSuccess) return r;
  if ((r = Redraw(surface, &collected)) != kResultSuccess) return r;

  if (tool_id_ != kToolAirbrush) queue_.SetCount(0);
  // The wrap to 0 avoids signed overflow; StrokeBegin then clears the head paint as for a first
  // stroke.
  stroke_count_ = stroke_count_ == INT32_MAX ? 0 : stroke_count_ + 1;
  random_[0] = static_cast<uint32_t>(stroke_count_);
  random_[1] = stroke_count_ < 0 ? 0xFFFFFFFFu : 0u;
  head_travel_ = 0.0f;
  return kResultSuccess;
}

// Keeps position and direction current while the pen hovers. Unlike in NewDabPosition, the newest
// entry here is curve_[0].
gResult CToolBase::TrackHover(float zoom, const CPenSample& pen) {
  const CStrokeSample s = SampleFromPen(pen);
  if (tool_id_ != kToolAirbrush) {
    if (!hover_primed_) {
      curve_[0] = curve_[1] = curve_[2] = s;
      hover_primed_ = 1;
    }
    CPointF d(s.x - b_.sample.x, s.y - b_.sample.y);
    if (Length(d) * zoom > 0.901f) {
      a_.sample = b_.sample;
      a_.dir = b_.dir;
      curve_[2] = curve_[1];
      curve_[1] = curve_[0];
      curve_[0] = SampleFromPoint(s.x, s.y);
      // The limit is just above the diagonal of a one-unit step. For two such small steps the
      // direction spans both: (0,0), (1,0), (1,1) gives (1,1) instead of a jump between axes.
      if (std::sqrt(Dist2(curve_[2], curve_[1])) < 1.42f && std::sqrt(Dist2(curve_[1], curve_[0])) < 1.42f) {
        curve_[1] = SampleScale(SampleAdd(curve_[0], curve_[2]), 0.5f);
        d = CPointF(curve_[0].x - curve_[2].x, curve_[0].y - curve_[2].y);
      }
      const CPointF dir = d.Add(a_.dir.Scale(8.0f));
      const float len = Length(dir);
      if (len > 0.0f) b_.dir = dir.Divide(len);
    }
    // Updated even for moves under the limit, so tiny moves don't add up to a direction change.
    b_.sample = s;
    b_.sample.corner = 0;
    return kResultSuccess;
  }

  // The airbrush keeps the whole curve state while it hovers.
  if (!hover_primed_) {
    curve_[0] = curve_[1] = curve_[2] = last_ = before_last_ = s;
    queue_.SetCount(0);
    QueueSample(s);
    hover_primed_ = 1;
  }
  // Compared with a squared distance: at zoom 4 the limit is half a unit, and below zoom 1 it
  // stays at one unit.
  const float threshold = zoom > 1.0f ? 1.0f / zoom : 1.0f;
  const float d2 = Dist2(s, last_);
  if (d2 > threshold) {
    a_.sample = b_.sample;
    a_.dir = b_.dir;
    CStrokeSample c = s;
    const float far2 = Dist2(s, before_last_);
    c.corner = far2 < Dist2(last_, before_last_) + d2 && far2 > 0.0f ? 1 : 0;
    curve_[2] = curve_[1];
    curve_[1] = curve_[0];
    curve_[0] = c;
    before_last_ = last_;
    last_ = s;
    CStrokeSample& s0 = curve_[0];
    CStrokeSample& s1 = curve_[1];
    CStrokeSample& s2 = curve_[2];
    if (Dist2(s2, s0) < Dist2(s1, s0) + Dist2(s2, s1) && step_count_ > 0) s2.corner = 1;
    CPointF d;
    if (s0.corner || s1.corner || s2.corner) {
      d = CPointF(s0.x - b_.sample.x, s0.y - b_.sample.y);
    } else {
      // As a new dab position of the curve: the middle sample is smoothed between its neighbours.
      const int32_t flags = s0.from_tablet | s1.from_tablet | s2.from_tablet;
      s1 = SampleScale(SampleAdd(s0, s2), 0.5f);
      s1.from_tablet = flags;
      s1.corner = 0;
      d = CPointF(s0.x - b_.sample.x, s0.y - b_.sample.y).Add(b_.dir.Scale(8.0f));
    }
    UpdateDirection(d);
    b_.sample = s0;
    if (b_.sample.corner) side_ = side_ ? 0 : 1;
    // The newest queued sample is copied before the queue is emptied. The queue then holds it
    // twice, followed by s, so it stays at three samples however long the hover lasts.
    CStrokeSample keep[2] = {queue_.GetCount() > 0 ? queue_[queue_.GetCount() - 1] : s, s};
    queue_.SetCount(0);
    QueueSample(keep[0]);
    QueueSample(keep[0]);
    QueueSample(keep[1]);
  }
  return kResultSuccess;
}
