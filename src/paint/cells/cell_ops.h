#pragma once
// Whole-area operations on paint cells through their navigators: fill, pictures to cells (same size
// or resampled), cell copies and resampling. Each answers 0, or kResultOutOfMemory when a tile it
// needed could not be made (the cells written before stay). Areas are the navigators' rectangles;
// copies and same-size pictures cover the overlap of the two sizes.

#include "foundation/result.h"
#include "paint/cells/paint_cell.h"

class CImNav;
class CPaintCellNav;

// Stores `cell` (the empty cell for null) into every cell; a missing tile is made only when the
// value has paint in its alpha, thickness or attributes (a wetness-only value goes into existing
// tiles only).
gResult FillCells(CPaintCellNav* nav, const CPaintCell* cell);
// Each cell gets the pixel as its colour and 0 in its other fields; missing tiles are made for
// pixels with alpha only.
gResult ImageToCells(CPaintCellNav* nav, CImNav* image);
// The picture resampled to the navigator's size (box average when reducing by more than 2, else
// bilinear), stored as ImageToCells does.
gResult ImageToCellsScaled(CPaintCellNav* nav, CImNav* image);
// Every cell of the overlap; a missing source tile reads as empty cells, which are dropped where
// the destination tile is missing.
gResult CopyCells(CPaintCellNav* destination, CPaintCellNav* source);
// All five fields resampled to the destination's size; `linear` picks linear weights over
// smoothstep ones for the bilinear case.
gResult ScaleCells(CPaintCellNav* destination, CPaintCellNav* source, int32_t linear);
