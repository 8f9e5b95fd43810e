/*
 * Builds pen scripts from text or formulas and plays them through a paint tool onto a canvas with
 * reproducible grain, so that a stroke can be checked step by step. A script's samples become one
 * begin, some continues and one end on a manual clock. The recording tool overrides the stages a
 * stroke passes through: it keeps the cell map and logs each step before the base class runs,
 * while its dab stage replaces the base one. The cell helpers then fill, read or hash the
 * resulting map.
 */
#include "stroke_harness.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "app/project_info.h"
#include "paint/layers/layer_undo.h"

namespace harness {

// Appends to the script, so samples read before a malformed line stay in it when this returns
// false. Text after a # and blank lines are skipped, and anything after the seventh field is
// ignored.
bool ParseScript(const std::string& text, StrokeScript* script) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::istringstream fields(line);
    ScriptSample s;
    if (!(fields >> s.t_ms >> s.pen.x >> s.pen.y >> s.pen.pressure >> s.pen.tilt >> s.pen.angle >> s.pen.from_tablet))
      return false;
    script->push_back(s);
  }
  return true;
}

StrokeScript LineScript(float x0, float y0, float x1, float y1, int32_t samples, uint32_t dt_ms, float pressure,
                        int32_t tablet) {
  StrokeScript script;
  for (int32_t i = 0; i < samples; ++i) {
    // Five samples give t = 0, 0.25, 0.5, 0.75 and 1, so both ends are hit exactly; a single
    // sample stays at the start instead of dividing by zero.
    const float t = samples > 1 ? static_cast<float>(i) / (samples - 1) : 0.0f;
    ScriptSample s;
    s.t_ms = static_cast<uint32_t>(i) * dt_ms;
    s.pen.Set(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, pressure, 1.0f, 0.0f, tablet);
    script.push_back(s);
  }
  return script;
}

StrokeScript SineScript(float x0, float y, float length, float amplitude, float period, int32_t samples,
                        uint32_t dt_ms, float pressure, int32_t tablet) {
  StrokeScript script;
  for (int32_t i = 0; i < samples; ++i) {
    // With length 100, period 100 and five samples, the second has x = 25, a quarter period, and
    // so lies at y + amplitude. The period must not be zero.
    const float x = length * static_cast<float>(i) / std::max(samples - 1, 1);
    ScriptSample s;
    s.t_ms = static_cast<uint32_t>(i) * dt_ms;
    s.pen.Set(x0 + x, y + amplitude * std::sin(6.2831853f * x / period), pressure, 1.0f, 0.0f, tablet);
    script.push_back(s);
  }
  return script;
}

StrokeCanvas::StrokeCanvas(const CanvasOptions& o) : grain(o.grain_side, o.grain_side) {
  CProjectInfo info(o.width, o.height, gCString(), gCString(), 0);
  canvas.SetupNewCanvas(&info);
  canvas.SetZoom(o.zoom);
  layer = dynamic_cast<CLayer*>(canvas.GetLayer(0));
  if (layer) layer->SetGrainDepth(o.grain_depth);
  {
    CImNav8 fill(&grain);
    uint32_t state = o.grain_seed;
    for (int32_t y = 0; y < fill.GetHeight(); ++y) {
      uint8_t* row = fill.Row(y);
      for (int32_t x = 0; x < fill.GetWidth(); ++x) {
        if (o.grain_seed == 0) {
          row[x] = o.flat_value;
        } else {
          // The unsigned product wraps at 32 bits, and the top byte becomes the grain value, so
          // equal seeds and sizes give equal grain. Seed 0 selects the flat value instead.
          state = state * 1664525u + 1013904223u;
          row[x] = static_cast<uint8_t>(state >> 24);
        }
      }
    }
  }
  if (o.stencil_mask && canvas.GetStencilMask()) {
    CImNav8(canvas.GetStencilMask()).Fill(0);
    cells_.stencil_mask = canvas.GetStencilMask();
  }
  cells_.cells = layer ? layer->GetCellMap() : nullptr;
  cells_.grain = &grain;
  // Depth as a fixed-point integer with 512 for 1.0: a depth of 0.5 becomes 256.
  cells_.grain_depth = static_cast<int32_t>(std::nearbyint(o.grain_depth * 512.0f));
  cells_.grain_step = o.grain_step;
  NewSurface();
}

void StrokeCanvas::NewSurface() {
  // The old surface must go before the new one is built; assignment alone would construct the new
  // one while the old still existed.
  surface.reset();
  surface = std::make_unique<Surface>(&canvas, GetLayerUndo());
  surface->Open(cells_);
}

// Each stroke gets a fresh surface, but the canvas keeps its earlier paint. A failing step ends
// the stroke without StrokeEnd, yet the undo blocks are still closed.
gResult RunStroke(CToolBase* tool, StrokeCanvas* c, const StrokeScript& script, host::ManualClock* clock) {
  if (script.empty()) return kResultBadParameter;
  c->NewSurface();
  CLayerUndo* undo = GetLayerUndo();
  if (undo) undo->BeginBlocks(0, 0);
  clock->SetMs(script.front().t_ms);
  gResult r = tool->StrokeBegin(c->surface.get(), script.front().pen);
  // Stops short of the last sample, which belongs to StrokeEnd: five samples make three continues.
  // A one-sample script begins and ends on that same sample.
  for (size_t i = 1; r == kResultSuccess && i + 1 < script.size(); ++i) {
    // Dabs may have advanced the clock past the sample's time, so the later of the two is used and
    // time never runs back within the stroke.
    clock->SetMs(std::max(script[i].t_ms, clock->Milliseconds()));
    r = tool->StrokeContinue(c->surface.get(), script[i].pen, 1);
  }
  if (r == kResultSuccess) {
    clock->SetMs(std::max(script.back().t_ms, clock->Milliseconds()));
    r = tool->StrokeEnd(c->surface.get(), script.back().pen);
  }
  if (undo) undo->EndBlocks();
  return r;
}

gResult RecordingTool::WriteDabsToLayer(CStrokeSurface* surface, int32_t kind, const CPointF& crossing) {
  // Kept for ApplyDab, which receives only a cell pointer and needs the map to turn it into
  // coordinates.
  map_ = surface && surface->Cells() ? surface->Cells()->GetMap() : nullptr;
  return CToolBase::WriteDabsToLayer(surface, kind, crossing);
}

gResult RecordingTool::LayDabs(CStrokeSurface* surface, CRect* rect) {
  StepRecord s;
  s.kind = step_kind_;
  s.a_left = a_.left;
  s.a_right = a_.right;
  s.b_left = b_.left;
  s.b_right = b_.right;
  s.step_count = step_count_;
  s.a = a_.sample;
  s.b = b_.sample;
  // Logged before the base class lays the dabs, so steps.size() already counts this step while
  // they are laid.
  steps.push_back(s);
  return CToolBase::LayDabs(surface, rect);
}

gResult RecordingTool::ApplyDab(CPaintCell* cell, int32_t grain, const CPointF& uv, float width, int32_t coverage) {
  DabCall d;
  d.grain = grain;
  d.u = uv.x;
  d.v = uv.y;
  d.width = width;
  d.coverage = coverage;
  d.step_kind = step_kind_;
  // Stays -1 when there is no map or no tile holds the cell.
  d.x = d.y = -1;
  // Finds the cell's position from its tile.
  if (map_) {
    for (int32_t i = 0; i < map_->GetTileCount(); ++i) {
      CPaintCellTile* tile = map_->TileAt(i);
      if (!tile || !tile->GetCells()) continue;
      const CPaintCell* first = tile->GetCells();
      if (cell >= first && cell < first + kCellTileCells) {
        const int32_t offset = static_cast<int32_t>(cell - first);
        // Tile index gives the tile's column and row, and the offset's low and high bits the place
        // inside it. With four tiles across, tile 5 is column 1, row 1.
        d.x = (i % map_->GetTilesAcross()) * kCellTileSide + (offset & kCellTileMask);
        d.y = (i / map_->GetTilesAcross()) * kCellTileSide + (offset >> kCellTileShift);
        break;
      }
    }
  }
  dabs.push_back(d);
  if (paint) {
    // Opaque colour carrying the low nine bits of coverage: 256 gives 0xFF000100. Thickness takes
    // the step count, so a cell shows which step wrote it last.
    cell->colour = 0xFF000000u | (static_cast<uint32_t>(coverage) & 0x1FF);
    cell->thickness = static_cast<uint16_t>(steps.size());
  }
  if (clock && us_per_dab) clock->AdvanceUs(us_per_dab);
  return kResultSuccess;
}

void RecordingTool::PickUpHook(const CPaintCell* cell, CHeadPaint*, int32_t index) {
  if (!cell) {
    hook_null.push_back(index);
  } else {
    hooks.emplace_back(index, *cell);
  }
}

void FillCells(CPaintCellMap* map, const CRect& rect, const CPaintCell& value) {
  CPaintCellNav nav(map, &rect);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    nav.BeginRow(y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x) nav.Write(value, true);
  }
}

CPaintCell CellAt(CPaintCellMap* map, int32_t x, int32_t y) {
  const CRect one(x, y, x + 1, y + 1);
  CPaintCellNav nav(map, &one);
  // A position that leaves the navigator no cell yields a default cell instead of a read.
  if (nav.GetWidth() < 1 || nav.GetHeight() < 1) return CPaintCell();
  nav.BeginRow(0);
  return nav.Read();
}

// Mixes field by field, one whole plane after another, so padding in the cell never enters the
// hash. Bytes are taken in memory order, which ties the value to the machine's endianness.
uint64_t HashPlanes(CPaintCellMap* map) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  CPaintCellNav nav(map, nullptr);
  for (int32_t plane = 0; plane < 5; ++plane) {
    for (int32_t y = 0; y < nav.GetHeight(); ++y) {
      nav.BeginRow(y);
      for (int32_t x = 0; x < nav.GetWidth(); ++x) {
        const CPaintCell c = nav.Read();
        switch (plane) {
          case 0: mix(&c.colour, 4); break;
          case 1: mix(&c.thickness, 2); break;
          case 2: mix(&c.wetness, 2); break;
          case 3: mix(&c.attr1, 1); break;
          default: mix(&c.attr2, 1); break;
        }
      }
    }
  }
  return h;
}

}  // namespace harness
