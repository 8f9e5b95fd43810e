#pragma once
// Draws skins over an image widget's picture, sized to the widget: one skin stretched in three
// slices across or down with a tiled middle, or nine slices with tiled edges; or any list of
// pieces copied or tiled from skins. The widget's effects are applied again afterwards.

#include <cstdint>
#include <initializer_list>

#include "foundation/geometry.h"
#include "foundation/result.h"

class CImage;
class CImWidget;

enum class CSkinStretch : int32_t { kAcross, kDown, kNine };

// kResultBadParameter without widget or skin, kResultOutOfMemory when the picture cannot be made.
gResult SkinWidget(CImWidget* widget, CImage* skin, CSkinStretch stretch);

// `src` of `source` copied, or tiled when `tile`, over `dst` of the picture. A null source reads
// the picture being drawn, to repeat what the pieces before it laid.
struct CSkinPiece {
  CImage* source;
  CRect src;
  CRect dst;
  bool tile;
};

// The pieces in order over the widget's cleared picture (its own when it has the widget's size,
// else a new one it is given); empty pieces are skipped, nothing is drawn for an empty widget.
// kResultCreateObject when the picture or a piece cannot be reached; a copy's error.
gResult DrawSkinPieces(CImWidget* widget, std::initializer_list<CSkinPiece> pieces);
