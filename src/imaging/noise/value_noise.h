#pragma once
// Value noise: random values on an integer lattice from a seeded integer hash, blended with a
// smoothstep curve, in 16.16 coordinates (one lattice step is 65536). Pure integer functions of
// the seed and the point: repeatable, allocation-free and cheap enough to call per pixel or dab.
// The seed is the first state word of the caller's CRandom, so advancing it changes the field.

#include <cstdint>

class CRandom;

constexpr uint32_t kNoisePhi = 0x9E3779B9u;
constexpr uint32_t kNoiseMix = 0xD5B132B9u;

// The seed word of a generator (its first state word); reading it leaves the generator alone.
uint32_t NoiseSeedOf(const CRandom& generator);

// The column and row factors of the lattice hash; only the column one is seeded.
inline uint32_t NoiseHashX(uint32_t seed, int32_t i) {
  const auto u = static_cast<uint32_t>(i);
  return (u * 214013u + seed + kNoisePhi) * (u + kNoisePhi) * kNoiseMix;
}
inline uint32_t NoiseHashY(int32_t j) {
  const auto u = static_cast<uint32_t>(j);
  return (u * 214013u + kNoisePhi) * (u + kNoisePhi);
}
// The unfolded hash word of a lattice point.
inline uint32_t NoiseHashWord(uint32_t seed, int32_t i, int32_t j) {
  const uint32_t hx = NoiseHashX(seed, i);
  return (hx * NoiseHashY(j)) ^ hx;
}
// The 16-bit lattice value of (i, j).
inline uint32_t NoiseLatticeHash(uint32_t seed, int32_t i, int32_t j) {
  const uint32_t t = NoiseHashWord(seed, i, j);
  return (t ^ (t >> 16)) & 0xFFFFu;
}
// 65536 (3t^2 - 2t^3) for t = f / 65536, in 32-bit unsigned arithmetic.
inline uint32_t NoiseSmoothStep(uint32_t f) { return (((f * f) >> 16) * (0x18000u - f) * 2u) >> 16; }
// a + floor((b - a) w / 65536), kept to 16 bits.
inline uint32_t NoiseLerp(uint32_t a, uint32_t b, uint32_t w) {
  const int64_t delta = static_cast<int64_t>(b) - static_cast<int64_t>(a);
  return static_cast<uint32_t>(static_cast<int64_t>(a) + ((delta * w) >> 16)) & 0xFFFFu;
}

// 0..65535.
uint32_t ValueNoise2D(uint32_t seed, int32_t x, int32_t y);
// Five octaves, the coarsest weighing most, scaled to 0..67455 (a little over 16 bits).
uint32_t FractalNoise16(uint32_t seed, int32_t x, int32_t y);
// The same octaves through a fixed 17-entry profile: an 8.8 value 0..65280.
uint32_t FractalNoiseLookup(uint32_t seed, int32_t x, int32_t y);

inline uint32_t ValueNoise2D(const CRandom& generator, int32_t x, int32_t y) {
  return ValueNoise2D(NoiseSeedOf(generator), x, y);
}
inline uint32_t FractalNoise16(const CRandom& generator, int32_t x, int32_t y) {
  return FractalNoise16(NoiseSeedOf(generator), x, y);
}
inline uint32_t FractalNoiseLookup(const CRandom& generator, int32_t x, int32_t y) {
  return FractalNoiseLookup(NoiseSeedOf(generator), x, y);
}
