/*
 * Works out the outline, bounds and pose of the heads drawn over the canvas. The spray ellipse
 * functions share one frame, u along the head and v across it, and the same two tilt scales, so
 * the distance measure, the outline points and the bounding box agree with one another.
 * PoseHeadTurn picks tilt and angle in turns, and HeadAngle converts such an angle to the view's
 * radians.
 */
#include "tools/tool_head_shapes.h"

#include <algorithm>
#include <cmath>

#include "foundation/math_tables.h"
#include "paint/canvas/canvas_tool.h"

namespace {

constexpr float kTwoPi = 6.2831854820251465f;
constexpr float kUpright = 0.95f;

// Turns reduced to 0..1.
float WrapTurns(float turns) {
  // A tiny negative input such as -1e-9 rounds to exactly 1 after the subtraction, so that case is
  // folded to 0.
  float t = turns - std::floor(turns);
  return t >= 1.0f ? 0.0f : t;
}

bool StandsUprightWhilePainting(int32_t tool_id) {
  return tool_id == kToolRoller || tool_id == kToolPaletteKnife || tool_id == kToolOilPaint;
}

bool Sprays(int32_t tool_id) { return tool_id == kToolAirbrush || tool_id == kToolGlitter; }

// Across the head the outline is narrowed by this factor; along it, by AlongScale.
float AcrossScale(float tilt) { return 1.5f - tilt / 2.0f; }
// This factor multiplies u squared while AcrossScale multiplies v itself, which is why the
// semi-axis along the head divides by its square root. Both are 1 at tilt 1, giving a circle.
float AlongScale(float tilt) { return 0.9375f + tilt / 16.0f; }

}  // namespace

CSinCos TableSinCos(float radians) {
  // fmod keeps the sign of its argument, so a negative angle needs one more full turn to land in
  // the table.
  float a = std::fmod(radians, kTwoPi);
  if (a < 0.0f) a += kTwoPi;
  const float p = a * kSinCosStepsPerRadian;
  // A non-finite angle, or one rounding onto the table's end, stays inside the table.
  const int32_t i = std::isfinite(p) ? std::clamp(static_cast<int32_t>(p), 0, kSinCosEntries - 2) : 0;
  const float f = std::isfinite(p) ? p - static_cast<float>(i) : 0.0f;
  return {gSinCosTable[i][0] + (gSinCosTable[i + 1][0] - gSinCosTable[i][0]) * f,
          gSinCosTable[i][1] + (gSinCosTable[i + 1][1] - gSinCosTable[i][1]) * f};
}

float SprayEllipseDistance(const CSprayEllipse& e, float dx, float dy) {
  const float u = dx * e.turn.cos + dy * e.turn.sin - SprayEllipseShift(e);
  const float v = (dx * e.turn.sin - dy * e.turn.cos) * AcrossScale(e.tilt);
  return std::sqrt(u * u * AlongScale(e.tilt) + v * v);
}

float SprayEllipseShift(const CSprayEllipse& e) { return (1.0f - e.tilt) * 1.2f * e.radius; }

// Inverts SprayEllipseDistance: undoing the shift and both scales leaves radius times (cos, sin),
// so the distance of the point is the radius for any `a`.
CPointF SprayEllipsePoint(const CSprayEllipse& e, float a) {
  const CSinCos p = TableSinCos(a);
  const float u = SprayEllipseShift(e) + e.radius / std::sqrt(AlongScale(e.tilt)) * p.cos;
  const float v = e.radius / AcrossScale(e.tilt) * p.sin;
  return CPointF{u * e.turn.cos + v * e.turn.sin, u * e.turn.sin - v * e.turn.cos};
}

CBoxF SprayEllipseBounds(const CSprayEllipse& e, float grow) {
  // Semi-axes along the head, (cos, sin), and across it, (sin, -cos).
  const float along = e.radius / std::sqrt(AlongScale(e.tilt));
  const float across = e.radius / AcrossScale(e.tilt);
  const float c = e.turn.cos, s = e.turn.sin;
  const float half_w = std::sqrt(along * along * c * c + across * across * s * s) + grow;
  const float half_h = std::sqrt(along * along * s * s + across * across * c * c) + grow;
  const float cx = c * SprayEllipseShift(e), cy = s * SprayEllipseShift(e);
  return {cx - half_w, cy - half_h, cx + half_w, cy + half_h};
}

// The order matters: the forced upright tilt comes before the threshold test so those tools take
// the stroke direction, and the spray tilt comes after it so a spray tool held upright keeps that
// direction even when the spray setting lays it over. A spray of 0.8 caps the tilt at 0.5.
CHeadTurn PoseHeadTurn(const CHeadTurnInput& in) {
  CHeadTurn out{in.pen_tilt, in.pen_angle};
  if (in.down_travelled && StandsUprightWhilePainting(in.tool_id)) out.tilt = 1.0f;
  if (out.tilt > kUpright) {
    // atan2 gives -0.5 to 0.5 turns, so the sum is at most 1.25 and one subtraction is enough:
    // direction (1, 0) gives 0.75 and (-1, 0) gives 0.25.
    out.angle = std::atan2(in.dir_y, in.dir_x) / kTwoPi + 0.75f;
    if (out.angle > 1.0f) out.angle -= 1.0f;
  }
  if (Sprays(in.tool_id)) {
    out.tilt = std::min(out.tilt, 1.0f - in.spray / 1.6f);
    if (out.tilt > kUpright) out.angle = WrapTurns(out.angle + (in.side ? 0.75f : 0.25f));
  }
  return out;
}

float HeadAngle(float angle_turns, float view_turns) {
  return WrapTurns(1.5f - angle_turns - view_turns) * kTwoPi;
}

CBoxF SegmentBounds(CPointF p, CPointF q, float grow) {
  return {std::min(p.x, q.x) - grow, std::min(p.y, q.y) - grow, std::max(p.x, q.x) + grow, std::max(p.y, q.y) + grow};
}

CPointF TurnPoint(float x, float y, CSinCos turn, float cx, float cy) {
  return CPointF{x * turn.cos - y * turn.sin + cx, x * turn.sin + y * turn.cos + cy};
}

// Looser than the ellipse's own box: with both semi-axes 10 at 45 degrees the half width is about
// 14.1, not 10.
CBoxF FlatEllipseBounds(const CFlatEllipse& e, float grow) {
  const float c = std::fabs(e.turn.cos), s = std::fabs(e.turn.sin);
  const float half_w = e.along * c + e.across * s + grow, half_h = e.along * s + e.across * c + grow;
  return {-half_w, -half_h, half_w, half_h};
}
