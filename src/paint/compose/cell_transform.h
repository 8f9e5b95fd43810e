#pragma once
// CCellTransform: a layer's paint as the view tools' transform record places it: flipped
// (value1 across, value2 up and down), scaled, turned (the way the rotate drag turns), then
// offset, all about the canvas centre. Each cell shows the nearest cell it came from; cells the
// paint does not reach are empty. The compositor reads rows through it while a record is dragged,
// and TransformCellMap makes the layer take it.

#include <cstdint>

#include "foundation/result.h"
#include "paint/cells/paint_cell.h"
#include "paint/compose/renderer.h"

class CPaintCellMap;
class CPaintCellNav;

// Whether the record leaves every cell where it is (the renderer's starting record).
bool IsIdentityRecord(const CViewRecord& record);

class CCellTransform {
 public:
  // The record over a canvas of the size.
  CCellTransform(const CViewRecord& record, int32_t width, int32_t height);

  // The cell whose paint lands on cell (x, y); false when it lies off the canvas.
  bool SourceOf(int32_t x, int32_t y, int32_t* source_x, int32_t* source_y) const;
  // Cells x0..x1 of row y as transformed, read from the map's walk into out[0 .. x1 - x0].
  void ReadRow(CPaintCellNav& nav, int32_t y, int32_t x0, int32_t x1, CPaintCell* out) const;

 private:
  int32_t width_;
  int32_t height_;
  // The source point of a canvas point (X, Y): (X, Y) * (xx, xy; yx, yy) + (x0, y0), cell centres
  // at half-integers.
  double xx_ = 1.0;
  double xy_ = 0.0;
  double yx_ = 0.0;
  double yy_ = 1.0;
  double x0_ = 0.0;
  double y0_ = 0.0;
};

// The map's cells replaced by the record's transform of them (every plane of each cell).
// 0, or kResultOutOfMemory with the map unchanged.
gResult TransformCellMap(CPaintCellMap* map, const CViewRecord& record);
