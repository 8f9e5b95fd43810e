#pragma once
// Command-message ids: commands and queries to the core and the backdrop (0xFF00xxxx), pane and
// control notifications (0xFF0010xx). One list for the whole program, so that ids never clash;
// the records that travel with a message are declared by the subsystem that defines them.

#include <cstdint>

// Recompose the whole canvas and redraw it.
inline constexpr uint32_t MsgRedrawCanvas = 0xFF001001;
// A layer's paper: the CCanvasInfo record travels in the sender argument, the layer index in the
// data; set flag 1 gives the layer the record, 0 fills the record from the layer.
inline constexpr uint32_t MsgLayerPaperSettings = 0xFF001006;
// A layer took a grain texture of its own (layer as sender, the CImage8 as data).
inline constexpr uint32_t MsgPaperTextureAdded = 0xFF001024;
