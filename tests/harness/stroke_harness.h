#pragma once
// The stroke harness: a test canvas with one paint layer and a paper grain, the stroke target the
// canvas builds at pen down, stroke scripts replayed under the manual clock, a recording tool of
// any tool id, and a hash of the five cell planes. Shared by the tools suite and the benchmarks.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/backbone.h"
#include "foundation/cmd_target.h"
#include "host/clock.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "paint/canvas/canvas.h"
#include "app/project_info.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_undo.h"
#include "paint/cells/paint_cell_nav.h"
#include "paint/stroke_target.h"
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

// The core as the harness sees it: the backbone's stand-in, recording the cell record's calls
// and answering a settable colour and paint value.
class FakeCore : public CGSBBackbone {
 public:
  gResult BeginBlocks(int32_t, int32_t) override {
    ++begins;
    return kResultSuccess;
  }
  gResult MarkBlocks(int32_t l, int32_t t, int32_t r, int32_t b) override {
    marks.push_back(CRect(l, t, r, b));
    return kResultSuccess;
  }
  gResult EndBlocks() override {
    ++ends;
    return kResultSuccess;
  }
  gResult GetColour(uint32_t* out) override {
    *out = colour;
    return kResultSuccess;
  }
  float GetPaintValue() override { return paint_value; }

  int32_t begins = 0;
  int32_t ends = 0;
  std::vector<CRect> marks;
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

// A canvas set up as a new painting (one paint layer), its grain, the stencil mask when asked for
// and the stroke target as the canvas builds it at pen down.
class StrokeCanvas {
 public:
  explicit StrokeCanvas(const CanvasOptions& options = CanvasOptions());
  CCanvas canvas;
  CLayer* layer = nullptr;
  CImage8 grain;
  std::unique_ptr<CPaintCellNav> layer_nav;
  std::unique_ptr<CImNav8> grain_nav;
  std::unique_ptr<CImNav8> mask_nav;
  CStrokeTarget target;
  // The mask byte at a cell (needs options.stencil_mask).
  void SetMask(int32_t x, int32_t y, uint8_t value) { mask_nav->Row(y)[x] = value; }
};

// Replays a script: the first sample is pen down, the last pen up, the rest paced moves, with the
// clock set to each sample's time; the core's cell record is opened and closed around it.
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
  gResult LayDabs(CCanvas* canvas, CStrokeTarget* target, CRect* rect) override;
  gResult WriteDabsToLayer(CStrokeTarget* target, int32_t kind, const CPointF& crossing) override;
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
