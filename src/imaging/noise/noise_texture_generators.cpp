#include "imaging/noise/noise_texture_generators.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "imaging/noise/value_noise.h"

CRandom gNoiseGenerator;
CPoint gNoiseUnitVectors[kNoiseUnitVectorCount];

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// Conversions from single precision: values that no int32 holds (and NaN) give INT32_MIN, as the
// processor's own conversion does, instead of undefined behaviour.
bool FitsInt32(float v) { return v >= -2147483648.0f && v < 2147483648.0f; }
int32_t Round(float v) { return FitsInt32(v) ? static_cast<int32_t>(std::nearbyint(v)) : INT32_MIN; }
int32_t Trunc(float v) { return FitsInt32(v) ? static_cast<int32_t>(v) : INT32_MIN; }
int32_t Floor(float v) { return Trunc(std::floor(v)); }
// Integer sums of lattice indices wrap like the unsigned arithmetic of the hashes.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

uint32_t Seed() { return NoiseSeedOf(gNoiseGenerator); }
uint32_t Hash(int32_t i, int32_t j) { return NoiseLatticeHash(Seed(), i, j); }
uint32_t Noise(int32_t x, int32_t y) { return ValueNoise2D(Seed(), x, y); }
uint32_t Smooth(uint32_t f) { return NoiseSmoothStep(f); }

// a + floor((b - a) w / 65536) on signed values, unmasked.
int64_t Lerp(int64_t a, int64_t b, uint32_t w) { return a + (((b - a) * w) >> 16); }

// Values outside 0 .. limit fold back through the bitwise complement.
int32_t FoldComplement(int32_t v, int32_t limit) { return v >= 0 && v <= limit ? v : ~v; }

// ---- cellular search and bombing ----

// A 13-bit offset of a feature point inside its cell, in 1/8192 of a cell.
int32_t FoldOffset(uint32_t t) { return static_cast<int32_t>(((t ^ (t >> 16)) >> 3) & 0x1FFFu); }

constexpr int32_t kCellOrder[9][2] = {{0, 0}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};

// Calls visit(cell i, cell j, dx, dy) for the point's cell and its eight neighbours in the fixed
// order, with (dx, dy) the point's offset in 1/8192 of a cell from the far corner of that cell: a
// feature (ox, oy) back from that corner lies at the squared distance (dx + ox)^2 + (dy + oy)^2.
template <class F>
void ForEachNeighbourCell(float x, float y, float scaleX, float scaleY, F&& visit) {
  const float cx = scaleX * x;
  const float cy = scaleY * y;
  const int32_t i = Wrap(static_cast<int64_t>(Trunc(cx)) - (cx < 0.0f ? 1 : 0));
  const int32_t j = Wrap(static_cast<int64_t>(Trunc(cy)) - (cy < 0.0f ? 1 : 0));
  // Within -8192 .. 0 for every finite point; infinities and NaN are held there too.
  const int64_t fx = std::clamp<int64_t>(Round((cx - static_cast<float>(i) - 1.0f) * 8192.0f), -8192, 0);
  const int64_t fy = std::clamp<int64_t>(Round((cy - static_cast<float>(j) - 1.0f) * 8192.0f), -8192, 0);
  for (const auto& offset : kCellOrder) {
    visit(Wrap(int64_t{i} + offset[0]), Wrap(int64_t{j} + offset[1]), fx - 8192 * offset[0], fy - 8192 * offset[1]);
  }
}

// The feature point of cell (i, j); object k of a bombing cell uses inputs advanced k + 1 times
// by fixed odd steps, so no object repeats the cell's own hash.
constexpr int64_t kObjectStepI = 157;
constexpr int64_t kObjectStepJ = 499;

struct CFeature {
  int64_t dx;
  int64_t dy;
  int64_t q;  // squared distance
};

CFeature FeatureOf(int32_t i, int32_t j, int32_t object, int64_t dx, int64_t dy) {
  const int32_t a = Wrap(int64_t{i} + 33 + object * kObjectStepI);
  const int32_t b = Wrap(int64_t{j} + 77 + object * kObjectStepJ);
  const uint32_t seed = Seed();
  const int64_t ox = dx + FoldOffset(NoiseHashWord(seed, a, b));
  const int64_t oy = dy + FoldOffset(NoiseHashWord(seed, b, a));
  return {ox, oy, ox * ox + oy * oy};
}

struct CCellular {
  uint32_t nearest = 0x1FFFFFFF;
  uint32_t second = 0x1FFFFFFF;
  int32_t cellI = 0;
  int32_t cellJ = 0;
};

CCellular SearchCells(float x, float y, float scale) {
  CCellular found;
  ForEachNeighbourCell(x, y, scale, scale, [&](int32_t i, int32_t j, int64_t dx, int64_t dy) {
    const int64_t q = FeatureOf(i, j, 0, dx, dy).q;
    if (q < found.nearest) {
      found.second = found.nearest;
      found.nearest = static_cast<uint32_t>(q);
      found.cellI = i;
      found.cellJ = j;
    } else if (q < found.second) {
      found.second = static_cast<uint32_t>(q);
    }
  });
  return found;
}

constexpr int64_t kBombReach = int64_t{8192} * 8192;

// Calls hit(cell i, cell j, object number, feature) for every object of the nine cells, the
// object count of a cell coming from count(i, j); each pattern decides how far its objects reach.
template <class Count, class Hit>
void ForEachBomb(float x, float y, float scaleX, float scaleY, Count&& count, Hit&& hit) {
  ForEachNeighbourCell(x, y, scaleX, scaleY, [&](int32_t i, int32_t j, int64_t dx, int64_t dy) {
    const int32_t objects = count(i, j);
    for (int32_t k = 0; k < objects; ++k) hit(i, j, k, FeatureOf(i, j, k + 1, dx, dy));
  });
}

// The density value of a cell in the first three bombing patterns.
uint32_t CellDensity(int32_t i, int32_t j) {
  return Noise(Wrap((int64_t{i} + 33) * 28672), Wrap((int64_t{j} + 77) * 28672));
}
// The cell hash of the last two bombing patterns: its low four bits give the object count.
uint32_t CellHash(int32_t i, int32_t j) { return Hash(Wrap(int64_t{i} + 33), Wrap(int64_t{j} + 77)); }
int32_t CorpuscleCount(int32_t i, int32_t j) {
  const uint32_t n = CellHash(i, j) & 15u;
  return n < 3 ? static_cast<int32_t>(n) + 1 : 0;
}

// ---- generators ----

int32_t Checkers(float x, float y) {
  const uint32_t cx = static_cast<uint32_t>(Trunc(x / 200.0f)) - (x < 0.0f ? 1u : 0u);
  const uint32_t cy = static_cast<uint32_t>(Trunc(y / 200.0f)) - (y < 0.0f ? 1u : 0u);
  return ((cx + cy) & 1u) != 0 ? 65535 : 0;
}

int32_t EggCarton(float x, float y) { return Round((std::sin(0.02f * x) * std::cos(0.02f * y) + 1.0f) * 32767.0f); }

int32_t SimpleNoise(float x, float y) { return static_cast<int32_t>(Noise(Round(1024.0f * x), Round(1024.0f * y))); }

int32_t CloudNoise(float x, float y) {
  return static_cast<int32_t>(FractalNoise16(Seed(), Round(5024.0f * x), Round(5024.0f * y)));
}

int32_t Turbulence(float x, float y) { return FoldComplement(2 * CloudNoise(x, y) - 65536, 65536); }

int32_t MarbleNoise(float x, float y) {
  return static_cast<int32_t>(FractalNoiseLookup(Seed(), Round(5024.0f * x), Round(5024.0f * y)));
}

// The two displacements of the swirl patterns, from noise along the diagonals.
void SwirlDisplacement(float x, float y, float scale, uint32_t& a, uint32_t& b) {
  const float u = x + y;
  const float w = y - x;
  a = NoiseValue1D(static_cast<int32_t>(Noise(Round((u + 30000.0f) * scale), Round((w + 30000.0f) * scale))));
  b = NoiseValue1D(static_cast<int32_t>(Noise(Round((w + 30000.5f) * scale), Round((u + 30000.5f) * scale))));
}

int32_t Swirls(float x, float y) {
  uint32_t a = 0, b = 0;
  SwirlDisplacement(x, y, 502.0f, a, b);
  return static_cast<int32_t>(Noise(Wrap(int64_t{Round(524.0f * x)} + 3 * a), Wrap(int64_t{Round(524.0f * y)} + 3 * b)));
}

int32_t Bunched(float x, float y) {
  uint32_t a = 0, b = 0;
  SwirlDisplacement(x, y, 102.0f, a, b);
  return static_cast<int32_t>(Noise(static_cast<int32_t>(30 * a), static_cast<int32_t>(30 * b)));
}

int32_t BubblesWithShift(float x, float y, int shift) {
  return std::max(65535 - static_cast<int32_t>(SearchCells(x, y, 0.01f).nearest >> shift), 0);
}
int32_t Bubbles(float x, float y) { return BubblesWithShift(x, y, 10); }
int32_t SparseBubbles(float x, float y) { return BubblesWithShift(x, y, 9); }

int32_t Dimples(float x, float y) {
  const int32_t g = Round(std::sqrt(static_cast<float>(SearchCells(x, y, 0.01f).nearest)) * 7.0f);
  return g < 65536 ? static_cast<int32_t>(Smooth(static_cast<uint32_t>(g))) : 65535;
}

// The cell and the squared distance from its centre of the dot patterns.
struct CDot {
  int32_t cellI;
  int32_t cellJ;
  int64_t distance;
};
CDot DotAt(float x, float y) {
  const auto cx = static_cast<uint32_t>(Round(480.0f * x));
  const auto cy = static_cast<uint32_t>(Round(480.0f * y));
  const int64_t dx = static_cast<int64_t>(cx & 0xFFFFu) - 32767;
  const int64_t dy = static_cast<int64_t>(cy & 0xFFFFu) - 32767;
  return {static_cast<int32_t>(cx >> 16), static_cast<int32_t>(cy >> 16), dx * dx + dy * dy};
}

int32_t Circles(float x, float y) {
  const CDot dot = DotAt(x, y);
  return dot.distance < 0x3FFFFFFF ? static_cast<int32_t>(Hash(dot.cellI, dot.cellJ)) : 0;
}

int32_t PerlinClouds(float x, float y) {
  const int32_t sum = 16 * PerlinNoise2D(x, y) + 8 * PerlinNoise2D(2 * x, 2 * y) + 4 * PerlinNoise2D(4 * x, 4 * y) +
                      2 * PerlinNoise2D(8 * x, 8 * y) + PerlinNoise2D(16 * x, 16 * y);
  return sum >> 5;
}

int32_t PerlinTurbulence(float x, float y) {
  const int32_t detail = (8 * PerlinNoise2D(2 * x, 2 * y) + 4 * PerlinNoise2D(4 * x, 4 * y) +
                          2 * PerlinNoise2D(8 * x, 8 * y) + PerlinNoise2D(16 * x, 16 * y)) >>
                         4;
  return FoldComplement(PerlinNoise2D(x, y) + detail - 65535, 65535);
}

int32_t PerlinMarbleStripe(float x, float y) {
  const auto c = static_cast<float>(PerlinClouds(x, y));
  return Round(std::cos(c / 2550.0f + x / 20.0f) * 32767.0f + 32767.0f);
}

int32_t PerlinPerlin(float x, float y) {
  return PerlinNoise2D(static_cast<float>(PerlinNoise2D(x, y)) / 50.0f,
                       static_cast<float>(PerlinNoise2D(2 * y, 2 * x)) / 57.0f);
}

// Spirals: each cell of 230.5 units winds one spiral round its centre; `logarithmic` winds by the
// logarithm of the squared radius instead of five times the radius.
int32_t SpiralAt(float x, float y, bool logarithmic) {
  const float cx = x / 230.5f;
  const float cy = y / 230.5f;
  const int32_t i = Floor(cx);
  const int32_t j = Floor(cy);
  const float u = cx - static_cast<float>(i) - 0.5f;
  const float v = cy - static_cast<float>(j) - 0.5f;
  const uint32_t w = Hash(i, j);
  float a = (std::atan2(v, u) + kPi) / kTwoPi;
  if ((w & 3u) == 3u) a = 1.0f - a;
  const float squared = u * u + v * v;
  const float winding = logarithmic ? std::log(squared) : 5.0f * std::sqrt(squared);
  auto value = static_cast<uint32_t>(Round(winding * static_cast<float>(w) + 65536.0f * a)) & 0xFFFFu;
  if ((w & 1u) == 0) value ^= 0xFFFFu;
  return static_cast<int32_t>(value);
}
int32_t Spirals(float x, float y) { return SpiralAt(x, y, false); }
int32_t LogSpirals(float x, float y) { return SpiralAt(x, y, true); }

// The largest of three values minus the second largest.
int32_t TopGap(int32_t d, int32_t f, int32_t g) {
  int32_t v[3] = {d, f, g};
  std::sort(v, v + 3);
  return v[2] - v[1];
}

int32_t Caustics(float x, float y) {
  const float shifted = y + 100000.0f;
  const int32_t m = 3 * TopGap(PerlinNoise2D(x, shifted), PerlinNoise2D(x + y, shifted - x),
                               PerlinNoise2D(2 * shifted, 2 * x));
  return m < 65536 ? 65535 - m : 0;
}

int32_t SineCaustics(float x, float y) {
  const float shifted = y + 100000.0f;
  auto perlin = [](float px, float py) { return static_cast<float>(PerlinNoise2D(px, py)); };
  const int32_t d = EggCarton(perlin(x, y) / 50.0f, perlin(y, x) / 57.0f);
  const int32_t f = EggCarton(perlin(x + y, shifted - x) / 50.0f, perlin(shifted - x, x + y) / 57.0f);
  const int32_t m = TopGap(d, f, PerlinNoise2D(2 * shifted, 2 * x));
  return m < 65536 ? 65535 - m : 0;
}

// Zebresque: noise-displaced bands of 131072 across y, each holding one stripe between a lower
// edge in its first half and an upper edge in its second. Each edge is hashed per band and per
// run of 16384 in x and eased between runs with the smoothstep, so it curves along x; across the
// stripe the value is a triangle wave shaped with the smoothstep, 0 outside it.
uint32_t StripeEdge(int32_t edge, int32_t x) {
  const int32_t run = x >> 14;
  const uint32_t ease = Smooth((static_cast<uint32_t>(x) & 0x3FFFu) << 2);
  return static_cast<uint32_t>(Lerp(Hash(edge, run), Hash(edge, Wrap(int64_t{run} + 1)), ease));
}

int32_t Zebresque(float x, float y) {
  const int32_t cx = Round(104.0f * x);
  const int32_t cy = Round(104.0f * y);
  const uint32_t e = (Noise(cx, cy) + 8u * static_cast<uint32_t>(cy)) & 0xFFFFFu;
  const auto band = static_cast<int32_t>(e >> 17);
  const int64_t p = e & 0x1FFFFu;
  const int64_t low = StripeEdge(2 * band, cx);
  const int64_t high = 65536 + StripeEdge(2 * band + 1, cx);
  if (p < low || p >= high) return 0;
  const int64_t across = ((p - low) << 17) / (high - low);
  const int64_t triangle = std::min<int64_t>(across < 65536 ? across : 131072 - across, 65535);
  return static_cast<int32_t>(Smooth(static_cast<uint32_t>(triangle)));
}

int32_t Voronoi(float x, float y) { return static_cast<int32_t>(Smooth(SearchCells(x, y, 0.005f).nearest >> 11)); }

int32_t VoronoiPlates(float x, float y) {
  const CCellular found = SearchCells(x, y, 0.005f);
  return static_cast<int32_t>(Hash(Wrap(int64_t{found.cellI} + 33), Wrap(int64_t{found.cellJ} + 77)));
}

// Fissures and crackles: Julia sets on the cells of 1000 units whose i + j is odd, each turned by
// a hash of its cell and zoomed by z (a second hash of the cell, its index offset by 7, when
// `hashedZoom`).
int32_t JuliaCells(float x, float y, bool hashedZoom) {
  const float u = x / 1000.0f;
  const float v = y / 1000.0f;
  const int32_t i = Trunc(u + 0.5f);
  const int32_t j = Trunc(v + 0.5f);
  static constexpr int32_t kDiagonal[5][2] = {{0, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  static constexpr int32_t kEdge[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  const bool odd = ((static_cast<uint32_t>(i) + static_cast<uint32_t>(j)) & 1u) != 0;
  const int32_t(*cells)[2] = odd ? kDiagonal : kEdge;
  const int count = odd ? 5 : 4;
  float best = 0.0f;
  for (int c = 0; c < count; ++c) {
    const int32_t ci = Wrap(int64_t{i} + cells[c][0]);
    const int32_t cj = Wrap(int64_t{j} + cells[c][1]);
    const float zoom = hashedZoom ? 4.0f + 4.0f * NoiseHash01(Wrap(int64_t{ci} + 7), Wrap(int64_t{cj} + 7)) : 1.0f;
    best = std::max(best, NoiseJulia(u - static_cast<float>(ci), v - static_cast<float>(cj), NoiseHash01(ci, cj), zoom));
  }
  return Round(65535.0f * best);
}
int32_t Fissures(float x, float y) { return JuliaCells(x, y, true); }
int32_t Crackles(float x, float y) { return JuliaCells(x, y, false); }

int32_t Weave(float x, float y) {
  const uint32_t across = Noise(Round(4096.0f * x), Round(205.0f * y));
  const uint32_t down = Noise(Round(4096.0f * y), Round(205.0f * x));
  return static_cast<int32_t>((across * down) >> 16);
}

int32_t CircularWave(float x, float y) {
  return Round(std::cos(std::sqrt((x * x + y * y) / 2000.0f)) * 32767.0f + 32767.0f);
}

int32_t SineWave(float x, float /*y*/) { return Round(std::sin(x / 50.0f) * 32767.0f + 32767.0f); }

// The distance of a 16-bit position from the middle of its brick, 0 .. 65535 at the mortar.
uint32_t BrickEdge(uint32_t position) {
  const uint32_t d = position & 0xFFFFu;
  return d >= 32768 ? 2 * d - 65535 : 65534 - 2 * d;
}

int32_t Bricks(float x, float y) {
  const auto row = static_cast<uint32_t>(Trunc(512.0f * y));
  auto column = static_cast<uint32_t>(Trunc(256.0f * x));
  if ((row & 0x10000u) != 0) column += 32767;
  return 65535 - static_cast<int32_t>(Smooth(std::max(BrickEdge(column), BrickEdge(row))));
}

int32_t Facets(float x, float y) {
  const int32_t v = Trunc(6.0f * std::sqrt(static_cast<float>(NoiseCellularGap(x, y))));
  return v < 65536 ? v : 65535;
}

int32_t SmoothFacets(float x, float y) {
  const uint32_t g = NoiseCellularGap(x, y) >> 10;
  return g >= 65536 ? 65535 : static_cast<int32_t>(Smooth(g));
}

int32_t SoftObject(float x, float y) {
  int64_t sum = 0;
  ForEachBomb(
      x, y, 0.005f, 0.005f,
      [](int32_t i, int32_t j) {
        const uint32_t n = CellDensity(i, j);
        return n >= 32768 ? static_cast<int32_t>(n / 8192) + 1 : 0;
      },
      [&](int32_t, int32_t, int32_t, const CFeature& f) {
        if (f.q >= kBombReach) return;
        const float distance = std::sqrt(static_cast<float>(f.q));
        sum += Round(2816.0f * std::cos(kPi * distance / 8192.0f) + 2816.0f);
      });
  return static_cast<int32_t>(std::min<int64_t>(sum, 65535));
}

int32_t CaramelBomb(float x, float y) {
  int64_t sum = 0;
  ForEachBomb(
      x, y, 0.005f, 0.005f,
      [](int32_t i, int32_t j) {
        const uint32_t n = CellDensity(i, j) >> 14;
        return n < 3 ? static_cast<int32_t>(n) + 1 : 0;
      },
      [&](int32_t, int32_t, int32_t, const CFeature& f) {
        if (f.q >= kBombReach) return;
        const int64_t k = Round(65535.0f * std::exp(-static_cast<float>(f.q) / 8000000.0f));
        sum = std::abs(sum - k);
      });
  return static_cast<int32_t>(sum);
}

int32_t TendrilBomb(float x, float y) {
  const int32_t baseX = Round(9024.0f * x);
  const int32_t baseY = Round(8023.0f * y);
  int64_t sum = 0;
  ForEachBomb(
      x, y, 0.005f, 0.003f,
      [](int32_t i, int32_t j) {
        const uint32_t n = CellDensity(i, j);
        return n <= 32767 ? static_cast<int32_t>(n / 8192) + 1 : 0;
      },
      [&](int32_t, int32_t, int32_t object, const CFeature& f) {
        if (f.q >= kBombReach) return;
        const uint32_t c = FractalNoise16(Seed(), Wrap(baseX + f.dx), Wrap(baseY + f.dy));
        const int64_t strength = (object & 1) != 0 ? c >> 2 : c >> 1;
        sum = std::abs(sum - ((strength * (65535 - (f.q >> 10))) >> 16));
      });
  return static_cast<int32_t>(sum);
}

int32_t Corpuscles(float x, float y) {
  int64_t sum = 0;
  ForEachBomb(x, y, 0.005f, 0.005f, CorpuscleCount, [&](int32_t i, int32_t j, int32_t object, const CFeature& f) {
    const int64_t radius = ((CellHash(i, j) >> 4) & 0xFFFu) | 0x1000u;
    const int64_t squared = radius * radius;
    if (f.q >= squared) return;
    const int64_t t = Round(static_cast<float>(f.q) / static_cast<float>(squared) * 65536.0f);
    int64_t k = ((65536 - t) * t) >> 17;
    if ((object & 1) != 0) k >>= 1;
    sum += ((65535 - sum) * k) >> 16;
  });
  return static_cast<int32_t>(sum);
}

// Rain: ripples round each drop on a mid-grey ground, kept within 16 bits.
int32_t RainBomb(float x, float y) {
  int64_t sum = 32767;
  ForEachBomb(x, y, 0.005f, 0.005f, CorpuscleCount, [&](int32_t i, int32_t j, int32_t, const CFeature& f) {
    const int64_t radius = ((CellHash(i, j) >> 3) & 0x1FFFu) + 4096;
    const int64_t squared = radius * radius;
    if (f.q >= squared) return;
    const auto r = static_cast<float>(radius);
    const int64_t t = Round(static_cast<float>(f.q) / static_cast<float>(squared) * 65536.0f);
    const int64_t h = ((65536 - t) * (65536 - t)) >> 16;
    const int64_t wave = Round(std::sin((r - std::sqrt(static_cast<float>(f.q))) / 256.0f) * 134213632.0f / r);
    sum += (h * ((h * wave * t) >> 32)) >> 15;
  });
  return static_cast<int32_t>(std::clamp<int64_t>(sum, 0, 65535));
}

int32_t Balls(float x, float y) {
  const CDot dot = DotAt(x, y);
  if (dot.distance >= 0x40000000) return 0;
  return static_cast<int32_t>(((65536 - (dot.distance >> 14)) * Hash(dot.cellI, dot.cellJ)) >> 16);
}

constexpr NoiseGenerator kGenerators[kNoiseTypeCount] = {
    Checkers, EggCarton, SimpleNoise, CloudNoise, Turbulence, MarbleNoise, Swirls, Bunched,
    Bubbles, SparseBubbles, Dimples, Circles, PerlinNoise2D, PerlinClouds, PerlinTurbulence,
    PerlinMarbleStripe, PerlinPerlin, Spirals, LogSpirals, Caustics, SineCaustics, Zebresque,
    Voronoi, VoronoiPlates, Fissures, Crackles, Weave, CircularWave, SineWave, Bricks, Facets,
    SmoothFacets, SoftObject, CaramelBomb, TendrilBomb, Corpuscles, RainBomb, Balls,
};

// Index t + 1 names type t.
constexpr const char* kNames[kNoiseTypeCount + 2] = {
    "No Noise", "Checkers", "Egg Carton", "Simple Noise", "Cloud Noise", "Turbulence", "Marble Noise",
    "Swirls", "Bunched", "Bubbles", "Sparse Bubbles", "Dimples", "Circles", "Perlin Noise",
    "Perlin Clouds", "Perlin Turbulence", "Perlin Marble Stripe", "Perlin Perlin", "Spirals",
    "Log Spirals", "Caustics", "Sine Caustics", "Zebresque", "Voronoi", "Voronoi Plates", "Fissures",
    "Crackles", "Weave", "Circular Wave", "Sine Wave", "Bricks", "Facets", "Smooth Facets",
    "Soft Object", "Caramel Bomb", "Tendril Bomb", "Corpuscles", "Rain Bomb", "Balls", "Noise Count",
};

}  // namespace

void FillNoiseUnitVectors() {
  if (!(gNoiseUnitVectors[0] == CPoint{})) return;
  static CRandom tableGenerator;
  tableGenerator.Seed(10000, 0);
  for (CPoint& vector : gNoiseUnitVectors) {
    const float angle = (static_cast<float>(tableGenerator.Next()) / 65535.0f) * kTwoPi;
    vector = CPoint(Round(std::sin(angle) * 32767.0f), Round(std::cos(angle) * 32767.0f));
  }
}

NoiseGenerator GetNoiseGeneratorOfType(int32_t type) {
  return type >= 0 && type < kNoiseTypeCount ? kGenerators[type] : nullptr;
}

const char* GetNoiseTypeName(int32_t type) {
  return type >= -1 && type <= kNoiseTypeCount ? kNames[type + 1] : nullptr;
}

float NoiseHash01(int32_t i, int32_t j) { return static_cast<float>(Hash(i, j)) / 65535.0f; }

uint32_t NoiseValue1D(int32_t a) {
  const int32_t i = a >> 16;
  auto column = [seed = Seed()](int32_t c) {
    const uint32_t h = NoiseHashX(seed, c);
    return (h ^ (h >> 16)) & 0xFFFFu;
  };
  return NoiseLerp(column(i), column(Wrap(int64_t{i} + 1)), Smooth(static_cast<uint32_t>(a) & 0xFFFFu));
}

int32_t PerlinNoise2D(float x, float y) {
  const int32_t px = Round(204.0f * x);
  const int32_t py = Round(204.0f * y);
  const int32_t i = px >> 15;
  const int32_t j = py >> 15;
  const int32_t fx = px & 0x7FFF;
  const int32_t fy = py & 0x7FFF;
  auto corner = [](int32_t ci, int32_t cj, int32_t dx, int32_t dy) -> int64_t {
    const CPoint& g = gNoiseUnitVectors[Hash(ci, cj) & (kNoiseUnitVectorCount - 1)];
    return ((g.x * dx + g.y * dy) >> 15) + 32767;
  };
  const int32_t i1 = Wrap(int64_t{i} + 1);
  const int32_t j1 = Wrap(int64_t{j} + 1);
  const uint32_t sx = Smooth(static_cast<uint32_t>(2 * fx));
  const uint32_t sy = Smooth(static_cast<uint32_t>(2 * fy));
  const int64_t top = Lerp(corner(i, j, fx, fy), corner(i1, j, fx - 32767, fy), sx);
  const int64_t bottom = Lerp(corner(i, j1, fx, fy - 32767), corner(i1, j1, fx - 32767, fy - 32767), sx);
  return static_cast<int32_t>(static_cast<uint64_t>(Lerp(top, bottom, sy)) & 0xFFFFu);
}

uint32_t NoiseCellularGap(float x, float y) {
  const CCellular found = SearchCells(x, y, 0.005f);
  return found.second - found.nearest;
}

float NoiseJulia(float u, float v, float r, float z) {
  const float e = 2.0f * r - 1.0f;
  const float f = 1.0f - std::fabs(e);
  float wr = (f * v + e * u) * z;
  float wi = e * v - f * u;
  auto iterate = [&](int times) {
    for (int n = 0; n < times; ++n) {
      const float next = wr * wr - wi * wi;
      wi = 2.0f * wr * wi + 1.0f;
      wr = next;
    }
  };
  for (int round = 0; round < 4; ++round) {
    if (wr * wr + wi * wi > 4.0f) return 0.0f;
    iterate(3);
  }
  iterate(2);
  const float q = wr * wr + wi * wi;
  if (q <= 2.0f) return 1.0f;
  const float brightness = 1.0f - std::log(std::log(q)) * 0.35621f;
  return brightness > 0.0f ? std::min(brightness, 1.0f) : 0.0f;
}
