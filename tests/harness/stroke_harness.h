#pragma once
// The stroke harness: a test canvas with one paint layer and a paper grain, the stroke surface the
// canvas builds at pen down, stroke scripts replayed under the manual clock, a recording tool of
// any tool id, and a hash of the five cell planes. Shared by the tools suite and the benchmarks; it
// needs nothing above the tools.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/cmd_target.h"
#include "host/clock.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "paint/canvas/canvas.h"
#include "paint/canvas/canvas_core.h"
#include "paint/canvas/canvas_stroke_surface.h"
#include "paint/layers/layer.h"
#include "paint/cells/paint_cell_nav.h"
#include "tools/tool_base.h"

namespace harness {

// One scripted sample: when it arrives and what it carries.
struct ScriptSample {
  uint32_t t_ms = 0;
  CPenSample pen;
};
using StrokeScript = std::vector<ScriptSample>;

// Lines "t_ms x y pressure tilt angle flags"; '#' starts a comment. False on a malformed line.
bool ParseScript(const std::string& text, StrokeScript* script);
// Samples every `dt_ms` along a straight line, or a sine wave of the given amplitude and period.
StrokeScript LineScript(float x0, float y0, float x1, float y1, int32_t samples, uint32_t dt_ms, float pressure,
                        int32_t tablet);
StrokeScript SineScript(float x0, float y, float length, float amplitude, float period, int32_t samples,
                        uint32_t dt_ms, float pressure, int32_t tablet);

// The core as the canvas sees it, with a settable colour and paint value; no renderer, no tools.
class FakeCore : public gCCmdTarget, public CCanvasCore {
 public:
  CLM3Renderer* GetRenderer() override { return nullptr; }
  CCanvasTool* GetCurrentTool() override { return nullptr; }
  gResult GetColour(uint32_t* out) override {
    *out = colour;
    return kResultSuccess;
  }
  float GetPaintValue() override { return paint_value; }
  void SetColour(uint32_t c, float value) override {
    colour = c;
    paint_value = value;
  }

  uint32_t colour = 0xFF6060FF;
  float paint_value = 0.0f;
};

// Registers a FakeCore as the core target for its lifetime.
class ScopedCore {
 public:
  ScopedCore() { gCCmdTarget::SetCoreTarget(&core); }
  ~ScopedCore() { gCCmdTarget::SetCoreTarget(nullptr); }
  FakeCore core;
};

struct CanvasOptions {
  int32_t width = 200;
  int32_t height = 200;
  float zoom = 1.0f;
  // 0: flat grain (every byte `flat_value`); otherwise the seed of a noise texture.
  uint32_t grain_seed = 0;
  uint8_t flat_value = 128;
  int32_t grain_side = 64;
  float grain_depth = 0.5f;
  int32_t grain_step = 65536;
  bool stencil_mask = false;
};

// The harness's stroke surface: the canvas's own, also keeping every rectangle handed to undo.
class Surface : public CCanvasStrokeSurface {
 public:
  using CCanvasStrokeSurface::CCanvasStrokeSurface;
  gResult MarkUndo(const CRect& rect) override {
    marks.push_back(rect);
    return CCanvasStrokeSurface::MarkUndo(rect);
  }
  std::vector<CRect> marks;
};

// A canvas set up as a new painting (one paint layer), its grain, the stencil mask when asked for
// and the stroke surface as the canvas builds it at pen down, with the core's undo recorder.
class StrokeCanvas {
 public:
  explicit StrokeCanvas(const CanvasOptions& options = CanvasOptions());
  // A surface made afresh, as at the next pen down (it finds the core and the widget's root anew).
  void NewSurface();
  CCanvas canvas;
  CLayer* layer = nullptr;
  CImage8 grain;
  std::unique_ptr<Surface> surface;
  // The mask byte at a cell (needs options.stencil_mask).
  void SetMask(int32_t x, int32_t y, uint8_t value) { surface->StencilMask()->Row(y)[x] = value; }

 private:
  CStrokeCells cells_;
};

// Replays a script on a new surface: the first sample is pen down, the last pen up, the rest
// paced moves, with the clock set to each sample's time; the core's cell record is opened and
// closed around it.
gResult RunStroke(CToolBase* tool, StrokeCanvas* canvas, const StrokeScript& script, host::ManualClock* clock);

// One ApplyDab call.
struct DabCall {
  int32_t x = 0, y = 0;
  int32_t grain = 0;
  float u = 0, v = 0, width = 0;
  int32_t coverage = 0;
  int32_t step_kind = 0;
};

// One laid step.
struct StepRecord {
  int32_t kind = 0;
  CPointF a_left, a_right, b_left, b_right;
  int32_t step_count = 0;
  CStrokeSample a, b;
};

// A tool of any id with settable sizes and flags that logs its steps and dabs and paints a mark
// into every cell it is given (alpha 255, thickness = step number + 1).
class RecordingTool : public CToolBase {
 public:
  explicit RecordingTool(int32_t id = 4901) : CToolBase(id) {}
  void BuildHeadProfile() override {}
  float GetMinSize() override { return min_size; }
  float GetMaxSize() override { return max_size; }
  float GetSpacing(float head) override { return spacing >= 0 ? spacing : head / 4 + 1; }
  int32_t StepsFinely() override { return fine; }
  int32_t IgnoresDwell() override { return ignores_dwell; }
  int32_t PicksUpPaint() override { return picks_up; }
  gResult LayDabs(CStrokeSurface* surface, CRect* rect) override;
  gResult WriteDabsToLayer(CStrokeSurface* surface, int32_t kind, const CPointF& crossing) override;
  gResult ApplyDab(CPaintCell* cell, int32_t grain, const CPointF& uv, float width, int32_t coverage) override;
  void PickUpHook(const CPaintCell* cell, CHeadPaint* entry, int32_t index) override;

  // Test access to the protected state.
  CToolHead& HeadA() { return a_; }
  CToolHead& HeadB() { return b_; }
  void SetStepCount(int32_t n) { step_count_ = n; }
  void SetPeak(float p) { peak_pressure_ = p; }
  float (*Profile())[2] { return profile_; }

  float min_size = 1.0f;
  float max_size = 21.0f;
  float spacing = -1.0f;
  int32_t fine = 0;
  int32_t ignores_dwell = 0;
  int32_t picks_up = 0;
  bool paint = true;
  // Advances this clock by `ms_per_dab` in every ApplyDab, for the time budget.
  host::ManualClock* clock = nullptr;
  int64_t us_per_dab = 0;
  std::vector<StepRecord> steps;
  std::vector<DabCall> dabs;
  std::vector<int32_t> hook_null;  // entries the pick-up passed no cell for
  std::vector<std::pair<int32_t, CPaintCell>> hooks;

 private:
  CPaintCellMap* map_ = nullptr;
};

// Every cell of a rectangle set to one value, and one cell read back (a missing tile reads empty).
void FillCells(CPaintCellMap* map, const CRect& rect, const CPaintCell& value);
CPaintCell CellAt(CPaintCellMap* map, int32_t x, int32_t y);

// FNV-1a over the five planes of every cell, row by row (missing tiles read as empty).
uint64_t HashPlanes(CPaintCellMap* map);

}  // namespace harness
