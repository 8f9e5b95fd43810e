#pragma once
// The pattern generators of the noise textures: 38 pure functions from a point (x, y) to a value
// whose low 16 bits are the pattern, most of them built on value noise, Perlin gradient noise, a
// cellular (Voronoi) search, a Julia set or scattered "bombs". They share one process-wide seed
// generator and one table of unit vectors (user-interface thread only).

#include <cstdint>

#include "foundation/geometry.h"
#include "foundation/random.h"

using NoiseGenerator = int32_t (*)(float x, float y);

inline constexpr int32_t kNoiseTypeCount = 38;
inline constexpr int32_t kNoiseUnitVectorCount = 4096;

// The seed of every generator is this generator's first state word; only the second-generator
// draw of blend mode 11 advances it.
extern CRandom gNoiseGenerator;
// Unit vectors scaled to 32767, all (0, 0) until the first noise texture fills them.
extern CPoint gNoiseUnitVectors[kNoiseUnitVectorCount];

// Fills the unit vectors from a generator seeded (10000, 0), unless they are filled already.
void FillNoiseUnitVectors();
// The generator of type 0 .. 37; null for anything else.
NoiseGenerator GetNoiseGeneratorOfType(int32_t type);
// The name of type t for t in 0 .. 37, "No Noise" for -1 and "Noise Count" for 38; null otherwise.
const char* GetNoiseTypeName(int32_t type);

// Shared primitives, seeded like the generators.
// H(i, j) / 65535.
float NoiseHash01(int32_t i, int32_t j);
// Smoothstep interpolation between the hashes of the lattice columns either side of a 16.16 value.
uint32_t NoiseValue1D(int32_t a);
// Gradient noise with 204 units to the unit, 0 .. 65535.
int32_t PerlinNoise2D(float x, float y);
// The difference of the two smallest squared feature distances (1/8192 cell units) of the
// cellular search with 0.005 cells to the unit, at most 0x1FFFFFFF.
uint32_t NoiseCellularGap(float x, float y);
// The brightness 0 .. 1 of the point (u, v) in a Julia set turned by r and zoomed by z.
float NoiseJulia(float u, float v, float r, float z);
