#pragma once
// Records that travel with the layer messages (foundation/command_messages.h), shared with the
// panes. Pointers travel whole.

#include <cstdint>

class gCString;
class CImage8;
class CLayer;
class CWidget;

// The index form: a layer index (clamped to the stack) and the value a message sets or a query
// fills: an integer (string ids, flags, a second size word), a float (opacity, visibility) or a
// name.
struct CLayerIndexRecord {
  int32_t index = 0;
  int32_t value = 0;
  float number = 0.0f;
  gCString* text = nullptr;
};

// MsgCountGroupLayers: from a group head (or -1, the top level) downwards.
struct CCountGroupLayersRecord {
  int32_t index = -1;
  int32_t paint_only = 0;
  int32_t direct_only = 0;
  int32_t count = 0;
};

// The move and merge operations: first and second index.
struct CLayerPairRecord {
  int32_t first = 0;
  int32_t second = 0;
};

// MsgDrawLayerThumbnail: the widget to draw into and the layer (-1 the current one); for the
// current layer of a masked canvas the manager fills in its scratch layer and the canvas's mask.
struct CLayerThumbnailRecord {
  CWidget* widget = nullptr;
  int32_t index = -1;
  int32_t reserved = 0;
  CLayer* scratch = nullptr;
  CImage8* mask = nullptr;
};
