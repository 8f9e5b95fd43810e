/*
 * Checks integer value noise on a lattice whose points lie 65536 position units apart, so
 * positions are 16.16 fixed point. Pinned outputs hold the exact arithmetic, while the other tests
 * check properties: lattice points, continuity across zero, dependence on the seed, and output
 * ranges. Calls that take a generator must agree with calls given its first seed word directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "foundation/random.h"
#include "imaging/noise/value_noise.h"

namespace {

TEST(ValueNoise, PinnedValuesForSeedZero) {
  EXPECT_EQ(ValueNoise2D(0u, 0, 0), 17236u);
  EXPECT_EQ(ValueNoise2D(0u, 65536, 0), 62336u);
  EXPECT_EQ(ValueNoise2D(0u, 32768, 32768), 29541u);
  EXPECT_EQ(FractalNoise16(0u, 0, 0), 17740u);
  EXPECT_EQ(FractalNoise16(0u, 100000, 200000), 20780u);
  EXPECT_EQ(FractalNoiseLookup(0u, 0, 0), 32733u);
}

TEST(ValueNoise, LatticePointsGiveTheirHash) {
  for (uint32_t seed : {0u, 77u, 0xDEADBEEFu}) {
    for (int32_t i : {-3, -1, 0, 1, 1000}) {
      for (int32_t j : {-2, 0, 5}) {
        EXPECT_EQ(ValueNoise2D(seed, i * 65536, j * 65536), NoiseLatticeHash(seed, i, j)) << i << "," << j;
      }
    }
  }
}

// x = -1 is the last position of cell -1, right against lattice point 0, not a far-away cell.
TEST(ValueNoise, NegativeCoordinatesShiftArithmetically) {
  for (int32_t y : {0, 12345, -70000}) {
    // Position -1 shifted right by 16 gives cell -1 with fraction 65535, so it is almost at
    // lattice point 0. Division that truncates toward zero would put it in cell 0 and make the
    // field jump here.
    const auto atZero = static_cast<int32_t>(ValueNoise2D(0u, 0, y));
    const auto justBefore = static_cast<int32_t>(ValueNoise2D(0u, -1, y));
    EXPECT_LE(std::abs(atZero - justBefore), 2) << y;
  }
  EXPECT_EQ(ValueNoise2D(0u, -65536, 0), NoiseLatticeHash(0u, -1, 0));
}

TEST(ValueNoise, SeedSelectsTheField) {
  int differing = 0;
  for (int32_t k = 0; k < 50; ++k) {
    const int32_t x = k * 40503 - 900000;
    const int32_t y = k * 77777;
    EXPECT_EQ(ValueNoise2D(5u, x, y), ValueNoise2D(5u, x, y));
    if (ValueNoise2D(5u, x, y) != ValueNoise2D(6u, x, y)) ++differing;
  }
  EXPECT_GE(differing, 48);
}

// The seed is the generator's first state word, read without advancing it.
TEST(ValueNoise, GeneratorGivesItsFirstWord) {
  CRandom generator;
  generator.Seed(0xCAFE1234u, 99);
  EXPECT_EQ(NoiseSeedOf(generator), 0xCAFE1234u);
  EXPECT_EQ(ValueNoise2D(generator, 3000, -4000), ValueNoise2D(0xCAFE1234u, 3000, -4000));
  EXPECT_EQ(FractalNoise16(generator, 3000, -4000), FractalNoise16(0xCAFE1234u, 3000, -4000));
  EXPECT_EQ(FractalNoiseLookup(generator, 3000, -4000), FractalNoiseLookup(0xCAFE1234u, 3000, -4000));
  CRandom copy = generator;
  EXPECT_EQ(copy.Next(), generator.Next());
}

TEST(ValueNoise, ResultsStayInTheirRanges) {
  uint32_t highest = 0;
  for (int32_t k = 0; k < 4000; ++k) {
    // Spread over the whole coordinate range, wrapping like the 16.16 positions themselves.
    const auto x = static_cast<int32_t>(static_cast<uint32_t>(k) * 1234567u);
    const auto y = static_cast<int32_t>(static_cast<uint32_t>(k) * 7654321u);
    EXPECT_LE(ValueNoise2D(1u, x, y), 65535u);
    const uint32_t fractal = FractalNoise16(1u, x, y);
    // The fractal sum may pass 65535, so storing it in 16 bits could wrap a bright value to a dark
    // one.
    EXPECT_LE(fractal, 67455u);
    highest = std::max(highest, fractal);
    EXPECT_LE(FractalNoiseLookup(1u, x, y), 65280u);
  }
  // Without a lower bound on the peak, a function stuck near zero would pass the range checks
  // above.
  EXPECT_GT(highest, 50000u);
}

TEST(ValueNoise, SmoothStepEndsAndMiddle) {
  EXPECT_EQ(NoiseSmoothStep(0), 0u);
  // The curve is symmetric about its middle, so half maps to exactly half.
  EXPECT_EQ(NoiseSmoothStep(32768), 32768u);
  EXPECT_EQ(NoiseSmoothStep(65535), 65535u);
}

}  // namespace
