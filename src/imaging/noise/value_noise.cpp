/*
 * Blends hashed lattice values into smooth noise and sums five octaves of it. Both fractal
 * functions start from that sum and differ only in how they map it to a result. No state is kept
 * between calls.
 */
#include "imaging/noise/value_noise.h"

#include "foundation/random.h"

namespace {

constexpr uint32_t kProfile[17] = {255, 180, 165, 170, 128, 120, 128, 160, 255,
                                   115, 118, 0,   70,  160, 180, 245, 255};

// The five octaves weighted 16, 8, 4, 2, 1 (sum 31), accumulated from the coarsest down.
uint32_t OctaveSum(uint32_t seed, int32_t x, int32_t y) {
  uint32_t sum = 0;
  for (int shift = 4; shift >= 0; --shift) sum = ValueNoise2D(seed, x >> shift, y >> shift) + 2 * sum;
  return sum;
}

}  // namespace

uint32_t NoiseSeedOf(const CRandom& generator) { return generator.GetWord0(); }

uint32_t ValueNoise2D(uint32_t seed, int32_t x, int32_t y) {
  // The arithmetic shift floors, so x = -1 falls in column -1 with fraction 65535 and the field
  // stays continuous across zero.
  const int32_t ix = x >> 16;
  const int32_t iy = y >> 16;
  const uint32_t sx = NoiseSmoothStep(static_cast<uint32_t>(x) & 0xFFFFu);
  const uint32_t sy = NoiseSmoothStep(static_cast<uint32_t>(y) & 0xFFFFu);
  const uint32_t a = NoiseLerp(NoiseLatticeHash(seed, ix, iy), NoiseLatticeHash(seed, ix, iy + 1), sy);
  const uint32_t b = NoiseLerp(NoiseLatticeHash(seed, ix + 1, iy), NoiseLatticeHash(seed, ix + 1, iy + 1), sy);
  return NoiseLerp(a, b, sx);
}

uint32_t FractalNoise16(uint32_t seed, int32_t x, int32_t y) { return (OctaveSum(seed, x, y) * 17u) >> 9; }

uint32_t FractalNoiseLookup(uint32_t seed, int32_t x, int32_t y) {
  const uint32_t h = OctaveSum(seed, x, y) >> 1;
  // The octave sum is at most 31 * 65535, so k is at most 15 and k + 1 stays inside the table.
  const uint32_t k = h >> 16;
  const uint32_t w = NoiseSmoothStep(h & 0xFFFFu);
  return ((65536u - w) * kProfile[k] + w * kProfile[k + 1]) >> 8;
}
