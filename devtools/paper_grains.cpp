/*
 * Draws 8-bit grey pictures by computing a float height at each whole pixel and then mapping the
 * heights to bytes. DrawPaperGrain lets Sample pick the style's formula, fills a row-major float
 * field and hands it to Stretch, so the formulas may return heights of different scales. Tiling
 * rests on the table: a grain's side must divide evenly by its cell and by the finer steps made
 * from it. DrawLightImage computes its bytes directly, without Stretch. Both tables are built on
 * first use and handed out by reference for the life of the program.
 */
#include "devtools/paper_grains.h"

#include <algorithm>
#include <cmath>

#include "imaging/noise/value_noise.h"

namespace devtools {

namespace {

constexpr float kPi = 3.14159265f;

// The slope is zero at both t = 0 and t = 1, so neighbouring lattice cells meet without a visible
// crease. Smooth(0.25) is 0.0625 * 2.5 = 0.15625.
float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Value noise whose lattice repeats every `period` cells, so a field of period x cell pixels
// tiles; 0..1.
float PeriodicNoise(uint32_t seed, float x, float y, int32_t cell, int32_t period) {
  const float fx = x / static_cast<float>(cell);
  const float fy = y / static_cast<float>(cell);
  const int32_t i = static_cast<int32_t>(std::floor(fx));
  const int32_t j = static_cast<int32_t>(std::floor(fy));
  const float tx = Smooth(fx - static_cast<float>(i));
  const float ty = Smooth(fy - static_cast<float>(j));
  auto at = [&](int32_t a, int32_t b) {
    // The last column needs the lattice point past the edge: with period 32, index 32 wraps to 0,
    // which makes the right edge meet the left. Adding the period before the second % turns a
    // negative remainder positive, so -1 becomes 31.
    const int32_t u = ((a % period) + period) % period;
    const int32_t v = ((b % period) + period) % period;
    return static_cast<float>(NoiseLatticeHash(seed, u, v)) / 65535.0f;
  };
  // Blends along x on the lattice rows above and below the point, then blends those two results
  // along y.
  const float top = at(i, j) + (at(i + 1, j) - at(i, j)) * tx;
  const float bottom = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * tx;
  return top + (bottom - top) * ty;
}

// Octaves of halving lattice steps, each `gain` times the one before.
float Fractal(const CPaperGrain& g, float x, float y) {
  float sum = 0.0f;
  float amplitude = 1.0f;
  int32_t cell = g.cell;
  // Each step doubles the period as the cell halves, so every octave still spans the whole side:
  // side 256 and cell 8 give periods 32, 64, 128 and 256. The test on cell stops the loop before
  // g.side / cell could divide by zero when more octaves are asked for than the cell can be
  // halved.
  for (int32_t o = 0; o < g.octaves && cell >= 1; ++o, cell /= 2) {
    // The seed changes with the octave so that the finer lattices don't repeat the values of the
    // coarser ones.
    sum += amplitude * PeriodicNoise(g.seed + static_cast<uint32_t>(o) * 7919u, x, y, cell, g.side / cell);
    amplitude *= g.gain;
  }
  // The sum isn't brought back to 0..1: four octaves at gain 0.55 can reach about 2.02. Stretch
  // removes the difference later.
  return sum;
}

// Over-and-under threads: warp and weft bulge across their width and swap at every crossing.
float Weave(const CPaperGrain& g, float x, float y) {
  const float pitch = static_cast<float>(g.cell);
  const int32_t column = static_cast<int32_t>(std::floor(x / pitch));
  const int32_t row = static_cast<int32_t>(std::floor(y / pitch));
  // Zero at the thread's edges and 1 along its middle; weft does the same for the other direction.
  const float warp = std::sin(kPi * (x / pitch - static_cast<float>(column)));
  const float weft = std::sin(kPi * (y / pitch - static_cast<float>(row)));
  // A checkerboard of crossings. It tiles only if side / cell is even, as with 256 / 8 = 32; an
  // odd count would put two equal crossings side by side at the seam.
  const bool warp_over = ((column + row) & 1) == 0;
  // The upper thread sets the height, and the other one only raises it where they cross. With
  // pitch 8, the point (4, 0) has warp 1 and weft 0 and gives 0.65, while the centre (4, 4) gives
  // 1.0.
  const float thread = warp_over ? 0.65f * warp + 0.35f * weft * warp : 0.65f * weft + 0.35f * warp * weft;
  const float fibre = PeriodicNoise(g.seed, x, y, 2, g.side / 2);
  return thread + 0.15f * fibre;
}

// Close laid lines across, sparse chain lines down, over a fine felt.
float Laid(const CPaperGrain& g, float x, float y) {
  const float laid = 0.5f + 0.5f * std::cos(2.0f * kPi * y / static_cast<float>(g.cell));
  const float chain_pitch = static_cast<float>(g.side) / 4.0f;
  // Distance to the nearest chain line, which runs down the middle of each quarter: for side 256
  // at x = 32, 96, 160 and 224. The next line fades it out within 1.5 pixels, so a line is three
  // pixels wide with strengths 1/3, 1 and 1/3.
  const float d = std::fabs(std::fmod(x, chain_pitch) - chain_pitch / 2.0f);
  const float chain = d < 1.5f ? 1.0f - d / 1.5f : 0.0f;
  const float felt = PeriodicNoise(g.seed, x, y, 4, g.side / 4) + 0.5f * PeriodicNoise(g.seed + 1, x, y, 2, g.side / 2);
  return 0.55f * laid + 0.4f * chain + 0.35f * felt;
}

float Sample(const CPaperGrain& g, float x, float y) {
  switch (g.style) {
    case GrainStyle::kNoise:
      return Fractal(g, x, y);
    case GrainStyle::kBumpy: {
      // Rounded bumps over flat hollows.
      const float v = Fractal(g, x, y);
      // Cubing presses low values down much more than high ones: 0.5 falls to 0.125 while 1.0
      // stays.
      return v * v * v;
    }
    case GrainStyle::kWeave:
      return Weave(g, x, y);
    case GrainStyle::kLaid:
      return Laid(g, x, y);
  }
  return 0.0f;
}

// Maps the 1st..99th percentile onto 8..247.
std::vector<uint8_t> Stretch(const std::vector<float>& values) {
  std::vector<float> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  // For 65536 values these are sorted[655] and sorted[64880]. The input must hold at least one
  // value.
  const float low = sorted[sorted.size() / 100];
  const float high = sorted[sorted.size() - 1 - sorted.size() / 100];
  // A flat field has no range; dividing by 1 instead sends every value to 8.
  const float range = high > low ? high - low : 1.0f;
  std::vector<uint8_t> out(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    const float t = std::clamp((values[i] - low) / range, 0.0f, 1.0f);
    out[i] = static_cast<uint8_t>(std::lround(8.0f + 239.0f * t));
  }
  return out;
}

}  // namespace

// Weave and laid grains read only side, cell and seed, so their octaves and gain stay zero.
const std::vector<CPaperGrain>& PaperGrains() {
  static const std::vector<CPaperGrain> grains = {
      // The grain of a new painting's first layer when its paper names none, and the one the
      // new-canvas dialog starts from, so that its paintings share the first painting's grain.
      {80, "PP_FinePaper", 256, GrainStyle::kNoise, 8, 4, 0.55f, 0x5EED0050u},
      // The grain picker's other two: pressed cotton and a linen weave.
      {81, "PP_CottonPaper", 256, GrainStyle::kBumpy, 8, 4, 0.6f, 0x5EED0051u},
      {82, "PP_LinenPaper", 256, GrainStyle::kWeave, 4, 0, 0.0f, 0x5EED0052u},
      {9500, "Fine Grain", 256, GrainStyle::kNoise, 8, 4, 0.6f, 0x5EED0001u},
      {9501, "Medium Grain", 256, GrainStyle::kNoise, 16, 5, 0.55f, 0x5EED0002u},
      {9502, "Rough Grain", 512, GrainStyle::kNoise, 64, 7, 0.6f, 0x5EED0003u},
      {9503, "Cold Press", 256, GrainStyle::kBumpy, 16, 4, 0.45f, 0x5EED0004u},
      {9504, "Canvas Weave", 256, GrainStyle::kWeave, 8, 0, 0.0f, 0x5EED0005u},
      {9505, "Laid", 256, GrainStyle::kLaid, 4, 0, 0.0f, 0x5EED0006u},
  };
  return grains;
}

// A texture here must equal the name of an entry in PaperGrains, so a grain can't be renamed in
// one table alone.
const std::vector<CPaperPresetDefault>& DefaultPaperPresets() {
  static const std::vector<CPaperPresetDefault> presets = {
      {"Plain Paper", "", 0xFFFFFFFA, 0.5f, 0.5f, 0.3f},
      {"Fine Paper", "Fine Grain", 0xFFFCFBF7, 0.4f, 0.5f, 0.3f},
      {"Medium Paper", "Medium Grain", 0xFFFAF8F2, 0.5f, 0.5f, 0.25f},
      {"Rough Paper", "Rough Grain", 0xFFF7F4EC, 0.8f, 0.5f, 0.2f},
      {"Cold Press", "Cold Press", 0xFFFBFAF5, 0.6f, 0.5f, 0.2f},
      {"Canvas", "Canvas Weave", 0xFFF2EDE1, 0.7f, 0.5f, 0.15f},
      {"Laid Paper", "Laid", 0xFFF8F4E8, 0.45f, 0.5f, 0.25f},
  };
  return presets;
}

std::vector<uint8_t> DrawPaperGrain(const CPaperGrain& grain) {
  std::vector<float> values(static_cast<size_t>(grain.side) * grain.side);
  for (int32_t y = 0; y < grain.side; ++y) {
    for (int32_t x = 0; x < grain.side; ++x) {
      values[static_cast<size_t>(y) * grain.side + x] = Sample(grain, static_cast<float>(x), static_cast<float>(y));
    }
  }
  return Stretch(values);
}

std::vector<uint8_t> DrawLightImage() {
  std::vector<uint8_t> out(static_cast<size_t>(kLightImageSide) * kLightImageSide);
  // For side 64 the centre is 31.5, between the four middle pixels. Border pixels lie at least
  // 31.5 away, so r reaches 1 there and the light ends in black before the picture does.
  const float centre = (kLightImageSide - 1) / 2.0f;
  for (int32_t y = 0; y < kLightImageSide; ++y) {
    for (int32_t x = 0; x < kLightImageSide; ++x) {
      const float r = std::hypot(static_cast<float>(x) - centre, static_cast<float>(y) - centre) / centre;
      const float v = r >= 1.0f ? 0.0f : Smooth(1.0f - r);
      out[static_cast<size_t>(y) * kLightImageSide + x] = static_cast<uint8_t>(std::lround(255.0f * v));
    }
  }
  return out;
}

}  // namespace devtools
