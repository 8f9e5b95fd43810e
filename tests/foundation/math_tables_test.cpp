/*
 * Pins the numeric helpers to fixed results: the sine and cosine table, the gamma tables, an
 * easing curve, the pen pressure curve, the random generator and a tool search. The tables and the
 * pen pressure live in globals, so a test fills or sets them before it reads, and the pressure
 * tests put theirs back afterwards. The random sequences are pinned number by number, which means
 * that any change to the generator's steps or seeding shows up here.
 */
#include "foundation/math_tables.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/random.h"
#include "support/test_host.h"

namespace {

TEST(MathTablesTest, SinCosTableAtPinnedEntries) {
  BuildSinCosTable();
  EXPECT_EQ(gSinCosTable[0][0], 0.0f);
  EXPECT_EQ(gSinCosTable[0][1], 1.0f);
  // A quarter turn, a half turn, a whole turn and the entry past it.
  EXPECT_FLOAT_EQ(gSinCosTable[2000][0], 1.0f);
  // The whole turn is spread over 7999 steps, not 8000, so entry 2000 lies slightly past the
  // quarter turn and its cosine is just below zero. Entry 7999 completes the turn and entry 8000
  // is one step into the next.
  EXPECT_NEAR(gSinCosTable[2000][1], -0.00019638141f, 1e-9f);
  EXPECT_NEAR(gSinCosTable[4000][0], -0.0003927628f, 1e-9f);
  EXPECT_FLOAT_EQ(gSinCosTable[4000][1], -1.0f);
  EXPECT_NEAR(gSinCosTable[7999][0], 1.7484555e-07f, 1e-12f);
  EXPECT_EQ(gSinCosTable[7999][1], 1.0f);
  EXPECT_NEAR(gSinCosTable[8000][0], 0.00078552554f, 1e-9f);
  EXPECT_FLOAT_EQ(gSinCosTable[8000][1], 0.9999997f);
}

// The forward table is 255 * (i / 255) ^ gamma, rounded to the nearest integer, and the inverse
// uses 1 / gamma. For 128 at 2.2 that gives about 55.98, so 56, and 186 the other way.
TEST(MathTablesTest, GammaTables) {
  BuildGammaTables(2.2f);
  const int kIndex[] = {0, 1, 64, 128, 200, 255};
  const int kForward[] = {0, 0, 12, 56, 149, 255};
  const int kInverse[] = {0, 21, 136, 186, 228, 255};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(gGammaTable[kIndex[i]], kForward[i]) << kIndex[i];
    EXPECT_EQ(gGammaInverseTable[kIndex[i]], kInverse[i]) << kIndex[i];
  }
  // Building again replaces the old values, and a gamma of 1 maps every entry to itself.
  BuildGammaTables(1.0f);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(gGammaTable[i], i);
    ASSERT_EQ(gGammaInverseTable[i], i);
  }
}

// With an overshoot of 1 the curve climbs to 1.1 at 0.8, drops to 0.95 at 0.92 and ends at 1. The
// point 0.86 lies halfway down the drop and gives 1.025.
TEST(MathTablesTest, EaseOvershoot) {
  EXPECT_EQ(EaseOvershoot(0, 1), 0);
  EXPECT_EQ(EaseOvershoot(0, 3), 0);
  EXPECT_FLOAT_EQ(EaseOvershoot(0.4f, 0), 0.5f);
  EXPECT_FLOAT_EQ(EaseOvershoot(0.8f, 1), 1.1f);
  EXPECT_FLOAT_EQ(EaseOvershoot(0.92f, 1), 0.95f);
  EXPECT_NEAR(EaseOvershoot(1, 1), 1, 1e-6f);
  EXPECT_NEAR(EaseOvershoot(0.86f, 1), 1.025f, 1e-6f);
  // Without overshoot the curve stays flat after 0.8.
  EXPECT_FLOAT_EQ(EaseOvershoot(0.85f, 0), 1);
  EXPECT_FLOAT_EQ(EaseOvershoot(0.95f, 0), 1);
}

// Both values are globals, so they are put back to one half after each test; the first test below
// relies on that default.
class PenPressureTest : public testing::Test {
 protected:
  void TearDown() override {
    gPenPressure = 0.5f;
    gPressureBias = 0.5f;
  }
};

TEST_F(PenPressureTest, StartsAtHalfAndClamps) {
  EXPECT_EQ(gPenPressure, 0.5f);
  EXPECT_EQ(gPressureBias, 0.5f);
  SetPenPressure(1.5f);
  EXPECT_EQ(gPenPressure, 1.0f);
  SetPenPressure(-0.2f);
  EXPECT_EQ(gPenPressure, 0.0f);
  SetPenPressure(0.3f);
  EXPECT_EQ(gPenPressure, 0.3f);
}

// The expected values fit p / ((1 / bias - 2) * (1 - p) + 1). A bias of 0.25 with a pressure of
// 0.8 gives 0.8 / (2 * 0.2 + 1) = 0.8 / 1.4, and a bias of 0.5 leaves the pressure as it is.
TEST_F(PenPressureTest, CurveAtPinnedValues) {
  struct Case {
    float bias, pressure, expected;
  } const kCases[] = {
      {0.5f, 0.3f, 0.3f},  {0.5f, 0.9f, 0.9f},  {0.25f, 0.5f, 0.25f},
      {0.75f, 0.5f, 0.75f}, {0.25f, 0.8f, 0.8f / 1.4f},
  };
  for (const Case& c : kCases) {
    gPressureBias = c.bias;
    SetPenPressure(c.pressure);
    EXPECT_FLOAT_EQ(GetCurvedPressure(), c.expected) << c.bias << " " << c.pressure;
  }
}

// The outer biases are the hard ones: in that formula a bias of 0 divides by zero, and a bias of 1
// at pressure 0 becomes 0 / 0. Both must still give exact ends.
TEST_F(PenPressureTest, CurveKeepsItsEndsForEveryBias) {
  for (float bias : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f}) {
    gPressureBias = bias;
    SetPenPressure(0);
    EXPECT_EQ(GetCurvedPressure(), 0.0f) << bias;
    SetPenPressure(1);
    EXPECT_EQ(GetCurvedPressure(), 1.0f) << bias;
  }
}

TEST(RandomTest, PinnedSequences) {
  CRandom random;
  random.Seed(0, 0);
  const uint32_t kFromZero[] = {14916, 49413, 54392, 44519, 43827, 28697, 27502, 36437};
  for (uint32_t expected : kFromZero) EXPECT_EQ(random.Next(), expected);

  random.Seed(12345, 67890);
  const uint32_t kFromSeed[] = {7684, 6741, 51611, 17189};
  for (uint32_t expected : kFromSeed) EXPECT_EQ(random.Next(), expected);

  // Seeding again restarts the sequence, so the float is the first number of kFromZero divided by
  // 65535.
  random.Seed(0, 0);
  EXPECT_FLOAT_EQ(random.NextFloat(), 14916 / 65535.0f);
}

TEST(RandomTest, StaysInRange) {
  CRandom random;
  random.Seed(0xDEADBEEF, 0xFFFFFFFF);
  for (int i = 0; i < 100000; ++i) {
    ASSERT_LE(random.Next(), 65535u);
    const float f = random.NextFloat();
    ASSERT_GE(f, 0.0f);
    // The upper end is included, because a draw of 65535 gives exactly 1. Code that scales the
    // float to an index has to allow for that.
    ASSERT_LE(f, 1.0f);
  }
}

// With the clock held at a set time the seed is the same on every run, and so are the numbers.
TEST(RandomTest, SeedFromTimeUsesTheCalendarClock) {
  host::ManualClock& clock = lmtest::TestClock();
  clock.SetMs(0);
  clock.SetEpoch(1700000000);
  CRandom random;
  random.SeedFromTime();
  const uint32_t kExpected[] = {52913, 50098, 53358, 26212};
  for (uint32_t expected : kExpected) EXPECT_EQ(random.Next(), expected);
}

class FakeTool {
 public:
  explicit FakeTool(int32_t id) : id_(id) {}
  virtual ~FakeTool() = default;
  virtual int32_t GetToolId() const { return id_; }

 private:
  int32_t id_;
};

TEST(FindToolByIdTest, FirstMatchOrNull) {
  FakeTool pencil(4901), eraser(4906), second_pencil(4901);
  // An empty slot before the match must be skipped, and of the two tools with id 4901 the earlier
  // one wins.
  FakeTool* tools[] = {&eraser, nullptr, &pencil, &second_pencil};
  EXPECT_EQ(FindToolById(4901, tools, 4), &pencil);
  EXPECT_EQ(FindToolById(4906, tools, 4), &eraser);
  EXPECT_EQ(FindToolById(4912, tools, 4), nullptr);
  // The count limits the search: the pencil sits at index 2, just outside the first two slots.
  EXPECT_EQ(FindToolById(4901, tools, 2), nullptr);
  // The type is spelled out because it cannot be deduced from nullptr.
  EXPECT_EQ(FindToolById<FakeTool>(4901, nullptr, 0), nullptr);
}

}  // namespace
