#include "tools/dab_math.h"

#include <cmath>

float gBellTable[kBellEntries + 2];

namespace {

// Fills the bell's table while the program loads; nothing asks for it before main.
struct CBellTableBuilder {
  CBellTableBuilder() {
    for (int32_t i = 0; i < kBellEntries + 2; ++i) {
      gBellTable[i] = static_cast<float>(std::exp(-0.5 * static_cast<double>(i) / kBellSteps));
    }
  }
};

const CBellTableBuilder gBuildBellTable;

}  // namespace
