#pragma once
// The paper grain textures and default paper presets that the program ships, as papermake draws
// and writes them: tileable 8-bit height fields of periodic value noise and thread patterns.
#include <cstdint>
#include <string>
#include <vector>

namespace devtools {

enum class GrainStyle { kNoise, kBumpy, kWeave, kLaid };

struct CPaperGrain {
  int32_t id;
  std::string name;  // the resource name, which the presets give as their texture path
  int32_t side;      // pixels; the lattice periods divide it, so the picture tiles
  GrainStyle style;
  int32_t cell;      // the coarsest lattice step in pixels
  int32_t octaves;
  float gain;        // amplitude of each octave relative to the one before
  uint32_t seed;
};

struct CPaperPresetDefault {
  std::string name;
  std::string texture;  // empty: plain paper
  uint32_t colour;
  float grain_depth;
  float grain_scale;
  float paper_gloss;
};

// The image the relief lights come with (resource 10): a soft round light.
inline constexpr int32_t kLightImageId = 10;
inline constexpr int32_t kLightImageSide = 64;

const std::vector<CPaperGrain>& PaperGrains();
const std::vector<CPaperPresetDefault>& DefaultPaperPresets();
// side x side grey levels, rows top to bottom, stretched to use most of 0..255.
std::vector<uint8_t> DrawPaperGrain(const CPaperGrain& grain);
std::vector<uint8_t> DrawLightImage();

}  // namespace devtools
