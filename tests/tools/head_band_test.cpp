// The embossed band of the tool-head outlines, drawn into small images.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/math_tables.h"
#include "tools/head_band.h"

namespace {

constexpr uint32_t kGuard = 0x12345678;

// A light from the upper left, as the canvas's default light.
CHeadLights OneLight() {
  // Static, because the returned record holds this light's address, which must stay valid after
  // the call.
  static const CLightRecord light;
  return {&light, 1};
}

// A w x h image inside a frame of guard pixels, `border` wide.
struct Framed {
  Framed(int32_t w, int32_t h, uint32_t fill, int32_t border = 4)
      : width(w), height(h), b(border), stride(w + 2 * border), pixels(static_cast<size_t>(stride * (h + 2 * border)), kGuard) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) At(x, y) = fill;
  }
  // Takes image coordinates and skips the frame: in a 32 x 32 image with a border of 4 the stride
  // is 40, so (0, 0) is entry 4 x 40 + 4 = 164.
  uint32_t& At(int32_t x, int32_t y) { return pixels[static_cast<size_t>((y + b) * stride + x + b)]; }
  // The target starts at the image's own first pixel, so a write just past an edge lands in the
  // frame, still inside the vector, where GuardsTouched finds it.
  CHeadTarget Target() { return {&At(0, 0), stride, width, height}; }
  int32_t GuardsTouched() const {
    int32_t n = 0;
    for (int32_t y = 0; y < height + 2 * b; ++y)
      for (int32_t x = 0; x < stride; ++x) {
        const bool inside = x >= b && x < b + width && y >= b && y < b + height;
        if (!inside && pixels[static_cast<size_t>(y * stride + x)] != kGuard) ++n;
      }
    return n;
  }
  // Members are initialised in this order, whatever the constructor's list says: stride must stay
  // ahead of pixels, whose size is computed from it.
  int32_t width, height, b, stride;
  std::vector<uint32_t> pixels;
};

class HeadBandTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildSinCosTable(); }
};

TEST_F(HeadBandTest, CentreLineReplacesThePixelAndTheEdgeLeavesIt) {
  // For 0xFF8040C0 the grey is 64 + 120 = 184, 32 + 120 = 152 and 96 + 128 = 224, so 0xFFB898E0.
  // White gives at most 127 + 128 = 255, so no channel spills into the next.
  for (uint32_t pixel : {0xFF000000u, 0xFFFFFFFFu, 0xFF8040C0u}) {
    // Grey halfway: red and green c/2 + 120, blue c/2 + 128; on the centre line the band faces
    // the viewer.
    const uint32_t r = ((pixel >> 16) & 0xFF) / 2 + 120, g = ((pixel >> 8) & 0xFF) / 2 + 120, b = (pixel & 0xFF) / 2 + 128;
    const uint32_t grey = 0xFF000000 | (r << 16) | (g << 8) | b;
    const uint32_t facing = ShadeWithLights(OneLight().lights, 1, grey, CNormal{0.0f, 0.0f, -1.0f}, 0);
    EXPECT_EQ(BandPixel(pixel, 0.0f, 1.0f, 0.0f, OneLight()), facing);
    EXPECT_EQ(BandPixel(pixel, 2.75f, 1.0f, 0.0f, OneLight()), pixel);
    EXPECT_EQ(BandPixel(pixel, -2.75f, 0.0f, 1.0f, OneLight()), pixel);
  }
  // The two slopes of the band catch the light differently: it reads embossed.
  EXPECT_NE(BandPixel(0xFF808080, 1.5f, -0.7071f, -0.7071f, OneLight()),
            BandPixel(0xFF808080, -1.5f, -0.7071f, -0.7071f, OneLight()));
}

TEST_F(HeadBandTest, RingChangesOnlyItsBand) {
  Framed image(48, 48, 0xFF606060);
  DrawRingBand(image.Target(), CClipI{0, 0, 48, 48}, 24.0f, 24.0f, 12.0f, OneLight());
  int32_t changed = 0;
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 48; ++x) {
      // Signed distance from the circle: (36, 24) lies on it with t = 0, while (39, 24) has t = 3
      // and must keep its fill.
      const float t = std::hypot(static_cast<float>(x) - 24.0f, static_cast<float>(y) - 24.0f) - 12.0f;
      if (std::fabs(t) >= 2.75f) {
        EXPECT_EQ(image.At(x, y), 0xFF606060u) << x << "," << y;
      } else if (image.At(x, y) != 0xFF606060u) {
        ++changed;
      }
    }
  // Most of the annulus' 2 pi x 12 x 5.5 pixels change.
  EXPECT_GT(changed, 300);
  EXPECT_EQ(image.GuardsTouched(), 0);
}

TEST_F(HeadBandTest, HeadsAcrossTheBorderOrTheClipWriteNothingOutside) {
  struct Case {
    float cx, cy, radius;
    CClipI clip;
  };
  // Centres on a corner and past an edge, a radius of 40 whose ring passes outside the whole
  // image, and a clip larger than the image, which must not let writes reach the frame.
  const Case cases[] = {
      {0.0f, 0.0f, 10.0f, {0, 0, 32, 32}},      {31.0f, 31.0f, 10.0f, {0, 0, 32, 32}},
      {16.0f, 16.0f, 40.0f, {0, 0, 32, 32}},    {16.0f, 16.0f, 12.0f, {-10, -10, 100, 100}},
      {-5.0f, 40.0f, 20.0f, {0, 0, 32, 32}},
  };
  for (const Case& c : cases) {
    Framed image(32, 32, 0xFF202020);
    DrawRingBand(image.Target(), c.clip, c.cx, c.cy, c.radius, OneLight());
    DrawSprayBand(image.Target(), c.clip, c.cx, c.cy, CSprayEllipse{c.radius, 0.5f, TableSinCos(1.0f)}, OneLight());
    EXPECT_EQ(image.GuardsTouched(), 0) << c.cx << "," << c.cy;
  }
  // A clip inside the image keeps the rest unchanged.
  Framed image(32, 32, 0xFF202020);
  DrawRingBand(image.Target(), CClipI{0, 0, 16, 32}, 16.0f, 16.0f, 10.0f, OneLight());
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 16; x < 32; ++x) EXPECT_EQ(image.At(x, y), 0xFF202020u);
  // (6, 16) is 10 left of the centre, on the ring's centre line and inside the clip, so drawing
  // nothing at all fails the test.
  EXPECT_NE(image.At(6, 16), 0xFF202020u);
}

TEST_F(HeadBandTest, SprayBandFollowsItsEllipse) {
  const CSprayEllipse e{14.0f, 0.5f, TableSinCos(0.8f)};
  Framed image(64, 64, 0xFF909090);
  DrawSprayBand(image.Target(), CClipI{0, 0, 64, 64}, 30.0f, 30.0f, e, OneLight());
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const float t = SprayEllipseDistance(e, static_cast<float>(x) - 30.0f, static_cast<float>(y) - 30.0f) - 14.0f;
      if (std::fabs(t) >= 2.75f) {
        EXPECT_EQ(image.At(x, y), 0xFF909090u) << x << "," << y;
      }
      // Near the centre line the band must show; from 0.2 up to 2.75 neither outcome is asserted.
      if (std::fabs(t) < 0.2f) {
        EXPECT_NE(image.At(x, y), 0xFF909090u) << x << "," << y;
      }
    }
}

}  // namespace
