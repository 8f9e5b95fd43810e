#pragma once
// Process-wide lookup tables (sine and cosine, gamma), the overshoot easing curve, the shared pen
// pressure with its response curve, and the lookup of a tool by id. The tables are valid from
// program load on; BuildGammaTables changes the exponent.

#include <cstdint>


// Entry i holds sin and cos of float(i * 2pi / 7999), i = 0..8000. Readers take the integer part
// of angle * 7999 / 2pi and interpolate towards the next entry, hence one entry past 2pi.
inline constexpr int32_t kSinCosEntries = 8001;
inline constexpr float kSinCosStepsPerRadian = 7999.0f / 6.2831854820251465f;
extern float gSinCosTable[kSinCosEntries][2];
extern uint8_t gGammaTable[256];
extern uint8_t gGammaInverseTable[256];

// The pressure of the current stroke, 0..1; and the response bias, 0..1 (0.5 is linear).
extern float gPenPressure;
extern float gPressureBias;

void BuildSinCosTable();
// Identity for g = 1.0.
void BuildGammaTables(float g);

// Rises from 0 past 1 to 1 + 0.1k at t = 0.8, dips to 1 - 0.05k at t = 0.92, settles at 1 at t = 1.
float EaseOvershoot(float t, float k);

// Stores p limited to 0..1.
void SetPenPressure(float p);
// gPenPressure through Schlick's bias curve with gPressureBias.
float GetCurvedPressure();

// The first of `count` tools whose GetToolId is `id`; null when none is. A template, so that the
// foundation needs no tool class: any type with GetToolId serves (CToolBase in the program).
template <class Tool>
Tool* FindToolById(int32_t id, Tool* const* tools, int32_t count) {
  if (!tools) return nullptr;
  for (int32_t i = 0; i < count; ++i) {
    if (tools[i] && tools[i]->GetToolId() == id) return tools[i];
  }
  return nullptr;
}
