/*
 * Fills the painting lookup tables at load, through a static object whose constructor runs both
 * builders. Building the gamma pair also records whether its exponent matches the lanes' curves,
 * and that flag gates their use.
 */
#include "paint/compose/linear_light.h"

#include <cmath>

#include "paint/compose/linear_light_lanes.h"

uint16_t gLinear[256];
uint8_t gGamma[4096];
float gFalloff[10000];

const CLinearLightTables gLinearLightTables = {gLinear, gGamma};

namespace {
// The tables hold the load-time exponent's values, which the lanes compute.
bool gLanesActive = false;
}  // namespace

bool LinearLightLanesActive() { return gLanesActive && lanes::Active(); }

// Only whole blocks of eight are converted: a count of 12 leaves the last four outputs unwritten.
LM_LANES void LinearByLanes(const int32_t* in, int32_t* out, int32_t count) {
  for (int32_t i = 0; i + 8 <= count; i += 8) lanes::Store(out + i, lanes::Linear(lanes::Load(in + i)));
}

LM_LANES void GammaByLanes(const int32_t* in, int32_t* out, int32_t count) {
  for (int32_t i = 0; i + 8 <= count; i += 8) lanes::Store(out + i, lanes::Gamma(lanes::Load(in + i)));
}

void BuildLinearLightTables(double exponent) {
  // std::nearbyint rounds in the default mode, halves to even.
  for (int i = 0; i < 256; ++i) gLinear[i] = static_cast<uint16_t>(std::nearbyint(std::pow(i / 255.0, exponent) * 4095.0));
  // At exponent 1.7, level 1 becomes 0.33 in gLinear, rounds to 0 and returns from here as 0.
  for (int j = 0; j < 4096; ++j) gGamma[j] = static_cast<uint8_t>(std::nearbyint(std::pow(j / 4095.0, 1.0 / exponent) * 255.0));
  // Rebuilding with another exponent turns the lanes off, since their results would no longer
  // match the tables.
  gLanesActive = exponent == kLinearLightExponent;
}

void BuildFalloffTable() {
  const double a = 3.5 / (std::sqrt(10000.0) * 1.2);
  // The Gaussian's height at index 9999, about 0.0142, subtracted below so the dab fades out
  // without a step.
  const double end = std::exp(-(a * std::sqrt(9999.0)) * (a * std::sqrt(9999.0)) / 2.0);
  for (int i = 0; i < 10000; ++i) {
    const float d = static_cast<float>(a * std::sqrt(static_cast<double>(i)));
    gFalloff[i] = static_cast<float>((std::exp(-static_cast<double>(d) * d / 2.0) - end) / (1.0 - end));
  }
}

namespace {

// Every user, tests included, finds the tables built.
struct TablesAtLoad {
  TablesAtLoad() {
    BuildLinearLightTables(kLinearLightExponent);
    BuildFalloffTable();
  }
} tables_at_load;

}  // namespace
