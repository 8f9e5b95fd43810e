// The tool-head outlines: their pixels against a slow model of the band, the clip and the image
// border, the turn with the pen, and the redraw marks covering every pixel a pose change alters.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "foundation/math_tables.h"
#include "paint/canvas/canvas_tool.h"
#include "paint/compose/renderer.h"
#include "tools/head_outline.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr uint32_t kGuard = 0x12345678;

CHeadLights OneLight() {
  static const CLightRecord light;
  return {&light, 1};
}

// A w x h picture of varied paint inside a frame of guard pixels.
struct Picture {
  // Red follows x and green follows y, so no two pixels of a picture up to 256 wide and high share
  // a colour, and a blend that read the wrong pixel would show. At (40, 10) red is 280 & 0xFF =
  // 0x18 and green 0x32, giving 0xFF183240.
  Picture(int32_t w, int32_t h, int32_t border = 6) : width(w), height(h), b(border), stride(w + 2 * border) {
    pixels.assign(static_cast<size_t>(stride * (h + 2 * border)), kGuard);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) At(x, y) = 0xFF000000u | static_cast<uint32_t>((x * 7) & 0xFF) << 16 | static_cast<uint32_t>((y * 5) & 0xFF) << 8 | 0x40u;
  }
  uint32_t& At(int32_t x, int32_t y) { return pixels[static_cast<size_t>((y + b) * stride + x + b)]; }
  CHeadTarget Target() { return {&At(0, 0), stride, width, height}; }
  CClipI All() const { return {0, 0, width, height}; }
  int32_t GuardsTouched() const {
    int32_t n = 0;
    for (int32_t y = 0; y < height + 2 * b; ++y)
      for (int32_t x = 0; x < stride; ++x) {
        const bool inside = x >= b && x < b + width && y >= b && y < b + height;
        n += !inside && pixels[static_cast<size_t>(y * stride + x)] != kGuard;
      }
    return n;
  }
  int32_t width, height, b, stride;
  std::vector<uint32_t> pixels;
};

// The band rule step by step: grey halfway, the half-circle normal, the lights, the opacity.
uint32_t ModelPixel(uint32_t pixel, float t, float ox, float oy) {
  // Written as a negated "less than" so that a t that is not a number also leaves the pixel alone.
  if (!(std::fabs(t) < 2.75f)) return pixel;
  const uint32_t r = ((pixel >> 16) & 0xFF) / 2 + 120, g = ((pixel >> 8) & 0xFF) / 2 + 120, b = (pixel & 0xFF) / 2 + 128;
  const uint32_t grey = (pixel & 0xFF000000u) | r << 16 | g << 8 | b;
  // Maps t from -2.75..2.75 onto -pi/2..pi/2: the normal faces the viewer at the centre line and
  // lies flat in the image plane, along (ox, oy) or against it, at the edges.
  const float q = t * kPi / 5.5f;
  const uint32_t lit = ShadeWithLights(OneLight().lights, 1, grey, CNormal{std::sin(q) * ox, std::sin(q) * oy, -std::cos(q)}, 0);
  // Fully opaque up to 1.75 from the centre line, then a one-pixel ramp: t = 2.25 gives 0.5 x 255,
  // cut to 127.
  const int32_t a = std::min(255, static_cast<int32_t>((2.75f - std::fabs(t)) * 255.0f));
  uint32_t out = pixel & 0xFF000000u;
  for (int32_t shift = 0; shift < 24; shift += 8) {
    const int32_t o = static_cast<int32_t>((lit >> shift) & 0xFF), u = static_cast<int32_t>((pixel >> shift) & 0xFF);
    // Adding 127 rounds the division to the nearest value: 200 over 100 at a = 127 is 38327 / 255
    // = 150. The pixel's own alpha is kept.
    out |= static_cast<uint32_t>((o * a + u * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

// A signed offset t from the centre line, with the unit direction in which t grows; ModelPixel
// tips the normal along that direction.
struct BandAt {
  float t, ox, oy;
};

// At the centre itself there is no direction, so it stays zero instead of dividing by a zero
// length.
BandAt FromCentre(float t, float dx, float dy) {
  const float len = std::sqrt(dx * dx + dy * dy);
  return {t, len > 0 ? dx / len : 0.0f, len > 0 ? dy / len : 0.0f};
}

// Each shape's offset from its centre line at a pixel, as the outline's geometry defines it.
BandAt ModelOffset(const CHeadPart& p, float x, float y) {
  const float dx = x - p.centre.x, dy = y - p.centre.y;
  switch (p.kind) {
    case CHeadPart::kRing:
      return FromCentre(std::sqrt(dx * dx + dy * dy) - p.radius, dx, dy);
    case CHeadPart::kFlat: {
      // The ellipse's radius toward the pixel: a b / |(b cos, a sin)| of the direction.
      const CFlatEllipse& e = p.flat;
      // The offset turned into the ellipse's own axes, u on the `along` axis and v on the `across`
      // one.
      const float u = dx * e.turn.cos + dy * e.turn.sin, v = -dx * e.turn.sin + dy * e.turn.cos;
      const float d = std::sqrt(u * u + v * v);
      const float q = std::sqrt(e.across * e.across * u * u + e.along * e.along * v * v);
      // The offset is measured on the ray from the centre, not square to the curve. On the u axis
      // q is across x d, so the radius comes out as `along`. At the centre q is 0 and the smaller
      // half-axis stands in.
      return FromCentre(d - (q > 0 ? e.along * e.across * d / q : std::min(e.along, e.across)), dx, dy);
    }
    case CHeadPart::kSpray: {
      const CSprayEllipse& e = p.spray;
      // At tilt 1 the shift is 0 and both factors below are 1, which leaves a plain circle. At
      // tilt 0.5 and radius 16 the centre moves 9.6 along the turn, v is scaled by 1.25 and u
      // squared by 0.96875.
      const float shift = (1.0f - e.tilt) * 1.2f * e.radius;
      const float u = dx * e.turn.cos + dy * e.turn.sin - shift;
      const float v = (dx * e.turn.sin - dy * e.turn.cos) * (1.5f - e.tilt / 2.0f);
      const float d = std::sqrt(u * u * (0.9375f + e.tilt / 16.0f) + v * v);
      // The direction starts from the shifted centre, so the shift is taken off again in image
      // axes.
      return FromCentre(d - e.radius, dx - e.turn.cos * shift, dy - e.turn.sin * shift);
    }
    case CHeadPart::kSegment: {
      const float sx = p.end.x - p.centre.x, sy = p.end.y - p.centre.y;
      const float len = std::sqrt(sx * sx + sy * sy);
      // The ends are cut on the axis the segment mostly follows, not square to it: from (10, 10)
      // to (30, 20) that is x, and pixels with x beyond 10..30 get no band.
      const bool level = std::fabs(sy) <= std::fabs(sx);
      const float along = level ? x : y;
      const float lo = level ? std::min(p.centre.x, p.end.x) : std::min(p.centre.y, p.end.y);
      const float hi = level ? std::max(p.centre.x, p.end.x) : std::max(p.centre.y, p.end.y);
      // An offset of 3 is past the band's 2.75, so ModelPixel returns the pixel unchanged.
      if (along < lo || along > hi) return {3.0f, 0.0f, 0.0f};
      // Signed distance from the line through both ends. For a segment running right, the
      // direction is (0, -1) and a pixel 2 rows below has t = -2.
      return {dx * (sy / len) + dy * (-sx / len), sy / len, -sx / len};
    }
  }
  return {3.0f, 0.0f, 0.0f};
}

CHeadOutlinePose Pose(int32_t tool, float cx, float cy, float h, float aspect, float angle, float tilt, int32_t down,
                      int32_t first) {
  // The aspect is multiplied by h here: h = 26 with aspect 0.5 passes 13.
  return CHeadOutlinePose{tool, cx, cy, h, aspect * h, angle, tilt, down, first};
}

class HeadOutlineTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildSinCosTable(); }
};

TEST_F(HeadOutlineTest, ShapesMatchTheModelPixelForPixel) {
  const CHeadOutlinePose poses[] = {
      Pose(kToolPen, 40.5f, 38.0f, 22.0f, 1.0f, 0.0f, 1.0f, 0, 0),           // ring
      Pose(kToolOilPaint, 41.0f, 40.0f, 26.0f, 0.5f, 0.7f, 1.0f, 1, 0),      // flat brush
      Pose(kToolAirbrush, 40.0f, 40.0f, 18.0f, 1.0f, 2.1f, 1.0f, 0, 0),      // upright spray
      Pose(kToolGlitter, 36.0f, 44.0f, 16.0f, 1.0f, 4.0f, 0.5f, 0, 0),       // tilted spray
      Pose(kToolPaletteKnife, 40.0f, 40.0f, 24.0f, 0.1f, 0.4f, 1.0f, 1, 0),  // blade
      Pose(kToolRoller, 40.0f, 40.0f, 26.0f, 0.2f, 1.0f, 1.0f, 1, 0),        // rectangle edges
      Pose(kToolRoller, 40.0f, 40.0f, 26.0f, 0.2f, kPi / 2, 1.0f, 1, 0),     // level edges
  };
  for (const CHeadOutlinePose& pose : poses) {
    const CHeadParts parts = DrawnHeadParts(pose);
    // Without this, a pose that yields no parts would skip the loop and pass.
    ASSERT_GT(parts.count, 0);
    for (int32_t k = 0; k < parts.count; ++k) {
      // Fresh pictures for each part, because overlapping bands would blend over one another.
      // Nothing is drawn into `model`; it supplies the pixel values from before the drawing.
      Picture drawn(80, 80), model(80, 80);
      DrawHeadPart(drawn.Target(), drawn.All(), parts.part[k], OneLight());
      int32_t changed = 0;
      for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 0; x < 80; ++x) {
          const BandAt at = ModelOffset(parts.part[k], static_cast<float>(x), static_cast<float>(y));
          const uint32_t expected = ModelPixel(model.At(x, y), at.t, at.ox, at.oy);
          ASSERT_EQ(drawn.At(x, y), expected) << pose.tool_id << " part " << k << " at " << x << "," << y;
          changed += expected != model.At(x, y);
        }
      EXPECT_GT(changed, 40) << pose.tool_id;
    }
  }
}

TEST_F(HeadOutlineTest, HeadsAtAndAcrossTheBorderWriteNothingOutsideTheImageOrTheClip) {
  const int32_t tools[] = {kToolPen, kToolOilPaint, kToolAirbrush, kToolPaletteKnife, kToolRoller};
  const float places[][2] = {{0, 0}, {31, 31}, {-10, 16}, {16, 45}, {16, 16}};
  for (int32_t tool : tools)
    for (const auto& at : places)
      for (int32_t down : {0, 1}) {
        Picture image(32, 32);
        const CHeadParts parts = DrawnHeadParts(Pose(tool, at[0], at[1], 20.0f, 0.5f, 0.6f, 0.6f, down, 0));
        for (int32_t k = 0; k < parts.count; ++k) DrawHeadPart(image.Target(), image.All(), parts.part[k], OneLight());
        EXPECT_EQ(image.GuardsTouched(), 0) << tool << " at " << at[0] << "," << at[1];
        // A clip of the left half keeps the right half as it was.
        Picture clipped(32, 32), plain(32, 32);
        // The clip's right side is exclusive: column 15 may change, column 16 may not. `plain` is
        // never drawn on and serves as the reference.
        for (int32_t k = 0; k < parts.count; ++k) DrawHeadPart(clipped.Target(), CClipI{0, 0, 16, 32}, parts.part[k], OneLight());
        for (int32_t y = 0; y < 32; ++y)
          for (int32_t x = 16; x < 32; ++x) ASSERT_EQ(clipped.At(x, y), plain.At(x, y)) << tool;
      }
}

TEST_F(HeadOutlineTest, QuarterTurnOfThePenTurnsTheOilAndRollerOutlines) {
  for (int32_t tool : {kToolOilPaint, kToolRoller}) {
    CPointF a[4], b[4];
    const float angle = 0.9f;
    ASSERT_EQ(HeadCornerPoints(Pose(tool, 50, 50, 30, 0.5f, angle, 1, 1, 0), a), 4);
    ASSERT_EQ(HeadCornerPoints(Pose(tool, 50, 50, 30, 0.5f, angle + kPi / 2, 1, 1, 0), b), 4);
    // Every turned corner lands on a corner of the other outline, a quarter turn about the centre.
    for (const CPointF& p : a) {
      // Both quarter turns about (50, 50) are tried, so the test does not depend on which way the
      // angle grows. Corner (60, 53) goes to (47, 60) one way and to (53, 40) the other.
      const float rx = 50 - (p.y - 50), ry = 50 + (p.x - 50);
      const float rx2 = 50 + (p.y - 50), ry2 = 50 - (p.x - 50);
      bool found = false;
      for (const CPointF& q : b) found |= std::hypot(q.x - rx, q.y - ry) < 0.05f || std::hypot(q.x - rx2, q.y - ry2) < 0.05f;
      EXPECT_TRUE(found) << tool << " " << p.x << "," << p.y;
    }
  }
}

TEST_F(HeadOutlineTest, KnifeMarksItsRingAndBladesByThePenState) {
  struct Case {
    int32_t down, first, parts;
  };
  // Up: ring and full blade; first touch: also the 0.6 blade; painting: the full blade.
  for (const Case c : {Case{0, 0, 2}, Case{1, 1, 3}, Case{1, 0, 1}}) {
    // Only the number of parts is compared here, not their shapes.
    EXPECT_EQ(MarkedHeadParts(Pose(kToolPaletteKnife, 50, 50, 20, 0.1f, 0.3f, 1, c.down, c.first)).count, c.parts);
  }
  // Tools without a head shape draw and mark nothing.
  for (int32_t tool : {kToolPencil, kToolSmudge, kToolSampler, kToolMove, kToolRotate, kToolZoom}) {
    EXPECT_EQ(DrawnHeadParts(Pose(tool, 50, 50, 20, 1, 0, 1, 0, 0)).count, 0) << tool;
  }
}

TEST_F(HeadOutlineTest, EveryPixelAPoseChangeAltersLiesInsideTheMarks) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const int32_t tools[] = {kToolOilPaint, kToolPen, kToolCrayon, kToolPaletteKnife, kToolAirbrush, kToolGlitter, kToolRoller};
  // Runs parallel to `tools`: the same index k picks the tool and its aspect, so add or reorder
  // entries in both.
  const float aspects[] = {0.5f, 1.0f, 1.0f, 0.1f, 1.0f, 1.0f, 0.2f};
  auto draw = [](Picture* p, const CHeadOutlinePose& pose) {
    const CHeadParts parts = DrawnHeadParts(pose);
    for (int32_t k = 0; k < parts.count; ++k) DrawHeadPart(p->Target(), p->All(), parts.part[k], OneLight());
  };
  auto mark = [](const CHeadOutlinePose& pose, std::vector<CRect>* rects) {
    const CHeadParts parts = MarkedHeadParts(pose);
    for (int32_t k = 0; k < parts.count; ++k) MarkHeadPart(parts.part[k], rects);
  };
  for (int32_t round = 0; round < 150; ++round) {
    // The factor just below 7 keeps the index within 0..6 after the cut to an integer. Adding a
    // tool means raising it.
    const int32_t k = static_cast<int32_t>(unit(random) * 6.999f);
    auto random_pose = [&](int32_t down, int32_t first) {
      // Centres fall anywhere from 0 to 120, so many heads cross the border; h runs from 8 to 58
      // and tilt from 0.3 to 1. The order in which these draws are made is up to the compiler, so
      // a round number names the same poses only within one build.
      return Pose(tools[k], unit(random) * 120, unit(random) * 120, 8 + unit(random) * 50, aspects[k],
                  unit(random) * 2 * kPi, 0.3f + 0.7f * unit(random), down, first);
    };
    const int32_t old_down = unit(random) < 0.5f, new_down = unit(random) < 0.5f;
    const CHeadOutlinePose before = random_pose(old_down, 0);
    // The first-touch flag is set only when the pen goes from up to down between the two poses.
    const CHeadOutlinePose after = random_pose(new_down, new_down && !old_down);
    Picture shown(120, 120), next(120, 120);
    draw(&shown, before);
    draw(&next, after);
    std::vector<CRect> rects;
    // Marks of both poses count: the old outline has to be painted away and the new one painted
    // in.
    mark(before, &rects);
    mark(after, &rects);
    for (int32_t y = 0; y < 120; ++y)
      for (int32_t x = 0; x < 120; ++x) {
        // Both pictures start from the same paint, so a difference comes only from the outlines.
        // Equal pixels need no redraw and may lie outside the marks.
        if (shown.At(x, y) == next.At(x, y)) continue;
        const bool inside = std::any_of(rects.begin(), rects.end(), [&](const CRect& r) {
          return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        });
        ASSERT_TRUE(inside) << "round " << round << " tool " << tools[k] << " at " << x << "," << y;
      }
  }
}

}  // namespace
