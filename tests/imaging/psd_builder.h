#pragma once
// Layered PSD files built byte by byte for the reader's tests: layer records with their raw
// channels, masks, blending ranges and extra blocks as given, the version information resource
// with its merged-image flag, and a merged image of one colour.

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/pixel.h"

namespace psdtest {

inline std::string BE16(uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
inline std::string BE32(uint32_t v) { return BE16(v >> 16) + BE16(v); }

// An additional block: signature, key, length and the data.
inline std::string Block(const char* key, const std::string& data) {
  return std::string("8BIM") + key + BE32(static_cast<uint32_t>(data.size())) + data;
}

struct Layer {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<CPixel> pixels;  // width x height, rows top first
  const char* blend = "norm";
  uint8_t opacity = 255;
  uint8_t clipping = 0;
  uint8_t flags = 8;  // 2: hidden
  std::string mask;    // the layer mask data after its length
  std::string ranges;  // the blending ranges after their length
  std::string blocks;  // additional blocks after the name
  uint16_t compression = 0;  // of every channel; its rows are raw whatever it says
};

// A layer of one colour; `pixel(x, y)` may vary it.
template <class F>
Layer MakeLayer(int32_t left, int32_t top, int32_t width, int32_t height, F pixel) {
  Layer layer;
  layer.left = left;
  layer.top = top;
  layer.width = width;
  layer.height = height;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) layer.pixels.push_back(pixel(x, y));
  return layer;
}

enum class Merged { kNoInfo, kReal, kNotReal };

struct Document {
  int32_t width = 8;
  int32_t height = 6;
  uint32_t mode = 3;
  std::vector<Layer> layers;
  Merged merged = Merged::kNotReal;
  CPixel merged_colour = 0xFFFFFFFF;  // the placeholder a writer leaves: white
  bool merged_alpha = true;           // a negative layer count and an alpha plane
};

// The version information: version, the merged-image flag, writer and reader names, file version.
inline std::string VersionInfo(bool real) {
  std::string data = BE32(1) + std::string(1, real ? 1 : 0) + BE32(4) + std::string("\0T\0e\0s\0t", 8) + BE32(4) +
                     std::string("\0T\0e\0s\0t", 8) + BE32(1);
  if (data.size() % 2) data += '\0';
  return "8BIM" + BE16(1057) + BE16(0) + BE32(static_cast<uint32_t>(data.size())) + data;
}

inline std::string ChannelPlane(const Layer& layer, int shift) {
  std::string plane = BE16(layer.compression);
  for (const CPixel p : layer.pixels) plane += static_cast<char>((p >> shift) & 255);
  return plane;
}

inline std::string BuildDocument(const Document& d) {
  const bool grey = d.mode == 1;
  const std::vector<std::pair<int16_t, int>> channels =
      grey ? std::vector<std::pair<int16_t, int>>{{-1, 24}, {0, 16}} : std::vector<std::pair<int16_t, int>>{{-1, 24}, {0, 16}, {1, 8}, {2, 0}};
  const uint32_t colours = grey ? 1 : 3;
  const uint32_t planes = colours + (d.merged_alpha ? 1 : 0);
  std::string b = "8BPS" + BE16(1) + std::string(6, '\0') + BE16(planes) + BE32(static_cast<uint32_t>(d.height)) +
                  BE32(static_cast<uint32_t>(d.width)) + BE16(8) + BE16(d.mode) + BE32(0);
  const std::string resources = d.merged == Merged::kNoInfo ? "" : VersionInfo(d.merged == Merged::kReal);
  b += BE32(static_cast<uint32_t>(resources.size())) + resources;
  std::string records, data;
  for (const Layer& l : d.layers) {
    records += BE32(static_cast<uint32_t>(l.top)) + BE32(static_cast<uint32_t>(l.left)) + BE32(static_cast<uint32_t>(l.top + l.height)) +
               BE32(static_cast<uint32_t>(l.left + l.width)) + BE16(static_cast<uint32_t>(channels.size()));
    for (const auto& [id, shift] : channels) {
      const std::string plane = ChannelPlane(l, shift);
      records += BE16(static_cast<uint16_t>(id)) + BE32(static_cast<uint32_t>(plane.size()));
      data += plane;
    }
    std::string extra = BE32(static_cast<uint32_t>(l.mask.size())) + l.mask + BE32(static_cast<uint32_t>(l.ranges.size())) + l.ranges +
                        std::string("\x03" "lay", 4) + l.blocks;
    records += std::string("8BIM") + l.blend + static_cast<char>(l.opacity) + static_cast<char>(l.clipping) +
               static_cast<char>(l.flags) + '\0' + BE32(static_cast<uint32_t>(extra.size())) + extra;
  }
  const int16_t count = static_cast<int16_t>(d.layers.size());
  std::string info = d.layers.empty() ? "" : BE16(static_cast<uint16_t>(d.merged_alpha ? -count : count)) + records + data;
  if (info.size() % 2) info += '\0';
  const std::string section = BE32(static_cast<uint32_t>(info.size())) + info + BE32(0);
  b += BE32(static_cast<uint32_t>(section.size())) + section + BE16(0);
  const int shifts[] = {16, 8, 0};
  for (uint32_t p = 0; p < planes; ++p) {
    const int shift = p == colours ? 24 : shifts[p];
    b += std::string(static_cast<size_t>(d.width) * d.height, static_cast<char>((d.merged_colour >> shift) & 255));
  }
  return b;
}

}  // namespace psdtest
