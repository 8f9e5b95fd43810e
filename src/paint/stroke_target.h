#pragma once
// CStrokeTarget: what the canvas hands every stroke call of a tool: the cells it paints, the paper
// grain it reads and the stencil mask that guards cells. Built at pen down, not owned by the tool.

#include <cstdint>

class CImNav8;
class CPaintCellNav;

struct CStrokeTarget {
  CPaintCellNav* layer = nullptr;         // the target layer's cells
  CPaintCellNav* aux = nullptr;           // a second layer's cells, or null
  CImNav8* grain = nullptr;               // the paper grain; its size wraps the grain coordinates
  CImNav8* stencil_mask = nullptr;        // one byte per cell (255 = fully covered), or null
  int32_t grain_depth = 0;                // layer grain depth x 512
  int32_t grain_step = 0x10000;           // grain cells per canvas cell, 16.16 fixed point
};
