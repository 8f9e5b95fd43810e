#include "foundation/math_tables.h"

#include <cmath>


float gSinCosTable[kSinCosEntries][2];
uint8_t gGammaTable[256];
uint8_t gGammaInverseTable[256];
float gPenPressure = 0.5f;
float gPressureBias = 0.5f;

void BuildSinCosTable() {
  for (int32_t i = 0; i < kSinCosEntries; ++i) {
    const float a = static_cast<float>(i * 6.2831854820251465 / 7999);
    gSinCosTable[i][0] = static_cast<float>(std::sin(static_cast<double>(a)));
    gSinCosTable[i][1] = static_cast<float>(std::cos(static_cast<double>(a)));
  }
}

void BuildGammaTables(float g) {
  for (int32_t i = 0; i < 256; ++i) {
    const float x = static_cast<float>(i / 255.0);
    const float forward = static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(g)));
    const float inverse = static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(1.0f / g)));
    gGammaTable[i] = static_cast<uint8_t>(std::lround(forward * 255.0f));
    gGammaInverseTable[i] = static_cast<uint8_t>(std::lround(inverse * 255.0f));
  }
}

namespace {

// Built before main so that code running without an application object finds valid tables; the
// application base builds them again in its constructor.
const bool gTablesBuilt = (BuildSinCosTable(), BuildGammaTables(1.0f), true);

float Smoothstep(float u) { return (3.0f - 2.0f * u) * u * u; }

}  // namespace

float EaseOvershoot(float t, float k) {
  const float peak = 1.0f + 0.1f * k;
  const float dip = 1.0f - 0.05f * k;
  if (t < 0.8f) return peak * Smoothstep(t / 0.8f);
  if (t < 0.92f) return peak + (dip - peak) * Smoothstep((t - 0.8f) / 0.12f);
  return dip + (1.0f - dip) * Smoothstep((t - 0.92f) / 0.08f);
}

void SetPenPressure(float p) { gPenPressure = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p); }

float GetCurvedPressure() {
  const double p = gPenPressure;
  // The curve passes through 0 and 1 for every bias, but at bias 0 or 1 the formula gives 0/0
  // there; answer the end points directly.
  if (p <= 0.0) return 0.0f;
  if (p >= 1.0) return 1.0f;
  const double b = gPressureBias;
  return static_cast<float>(p / ((1.0 / b - 2.0) * (1.0 - p) + 1.0));
}

