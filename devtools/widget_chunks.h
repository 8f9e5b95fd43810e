#pragma once
// Widget records and gradients written from the manifest: a widget's data block from its list of
// chunks, each chunk typed by the tables of the widget's class and the classes it derives from,
// and a 'grad' record's points.
//   {"type": "cowg", "id": 5, "name": "Swatch", "chunks": [["vsbl", 1], ["xsiz", 40.0],
//     ["colr", "0xFF3C3C3E"], ["usrd", "3|real|0.5"], ["hier", [["Child", "wdgt"]]]]}
//   {"type": "imwg", "id": 7, "name": "Knob", "chunks": [["imag", "knob"], ["stim", 1],
//     ["shad", {"slot": 0, "colour": "0xFF000000", "radius": 7.0, "x": 3, "y": 3, "opacity": 128,
//               "clip": 0, "layer": 0}]]}
//   {"type": "txwg", "id": 8, "name": "Title", "chunks": [["tex+", [3000000100, 0]]]}
//   {"type": "grad", "id": 6, "name": "Sky", "points": [["0xFF000000", 0.0], ["0xFFFFFFFF", 1.0]]}
// Effect blocks give every field by name: 'shad' and 'glow' slot, colour, radius, x, y, opacity,
// clip, layer; 'ctot' the same but clip; 'brde' slot, top, left, right, bottom (colours),
// top_active, left_active, right_active, bottom_active, style, width, opacity, layer; 'grdf' slot,
// angle, blend, type, cx, cy, points, opacity, layer. Slots are 0-3, layers 0 (behind), 1 (front)
// or 2 (over).
// Colours are whole numbers or "0xAARRGGBB"; 'hier' lists children back to front, as the program
// builds them.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "devtools/tool_support.h"

namespace devtools {

// A record another record's chunk names, checked once every record is known.
struct CRecordReference {
  std::string record;  // the one naming it, for the message
  std::string chunk;
  // The record type wanted (0: any widget record) and its name.
  int32_t tag = 0;
  std::string name;
  // A picture that a widget shows only while its frame keeps the picture's size: the frame's
  // size in pixels (-1 for an axis that follows the parent).
  bool fits_frame = false;
  float frame_width = -1.0f;
  float frame_height = -1.0f;
};

// The widget classes the factory builds from records, by their record type.
bool IsWidgetRecordType(int32_t tag);
// The data block: its byte count, then the chunks. False with `error` naming the chunk and the
// rule it breaks.
// The records its chunks name ('hier', 'curs', 'grad', 'imag', 'imls', 'txls') go to
// `references`; what packs but will not show as written goes to `warnings`.
bool EncodeWidgetChunks(int32_t tag, const nlohmann::json& chunks, Bytes& payload, std::string& error,
                        std::vector<CRecordReference>* references = nullptr, const std::string& record = "",
                        std::vector<std::string>* warnings = nullptr);
// A 'grad' payload: the point count, then each point's colour and position (0 to 1).
bool EncodeGradientPoints(const nlohmann::json& points, Bytes& payload, std::string& error);
// The manifest's text for a widget record's chunks or a gradient's points, as the encoders read
// it back; false with `text` saying where the payload is damaged.
bool DescribeWidgetChunks(int32_t tag, const Bytes& payload, std::string& text);
bool DescribeGradientPoints(const Bytes& payload, std::string& text);

}  // namespace devtools
