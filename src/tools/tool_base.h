#pragma once
// CToolBase: the base of every tool the user holds over the canvas (ids 4900 to 4915). It owns what
// a stroke needs between the pen samples and the paint cells: the shared settings, the stroke queue
// and curve state, the two head records with the paint the head carries, the head profile, timers
// and the random words. Concrete tools supply sizes, spacing, profile and the dab.
// Stroke code: tool_stroke.cpp; head steps and the dab path: tool_steps.cpp; head paint:
// head_paint.cpp; settings record and messages: tool_base.cpp.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/cmd_target.h"
#include "foundation/geometry.h"
#include "foundation/result.h"
#include "foundation/timer.h"
#include "paint/canvas/canvas_tool.h"
#include "paint/cells/paint_cell.h"
#include "platform/pen_input.h"
#include "tools/grain_runs.h"

class CStrokeSurface;
class gCStream;

inline constexpr int32_t kHeadSamples = 120;

// A pen sample in the stroke queue: the six words and the corner flag (the path turns by more
// than a right angle at the sample before this one).
struct CStrokeSample : CPenSample {
  int32_t corner = 0;
};

// Sample arithmetic on x, y, pressure and tilt. A sum takes the angle of its second operand, a
// difference the angle of the subtrahend; both OR the flags. Scaling copies angle and flags.
CStrokeSample SampleAdd(const CStrokeSample& a, const CStrokeSample& b);
CStrokeSample SampleSubtract(const CStrokeSample& a, const CStrokeSample& b);
CStrokeSample SampleScale(const CStrokeSample& a, float s);
CStrokeSample SampleFromPen(const CPenSample& pen);
// A point used in sample arithmetic: pressure 0, tilt 1, angle 0, flags 0.
CStrokeSample SampleFromPoint(float x, float y);

// The paint on one of the 120 head samples; alpha below 0x01000000 is no paint.
struct CHeadPaint {
  uint32_t colour = 0;
  uint16_t thickness = 0;
  uint16_t wetness = 0;
  uint32_t attr1 = 0;
  uint32_t attr2 = 0;
};

// A head record: the pose of one step and the paint on the head.
struct CToolHead {
  CStrokeSample sample;
  CPointF left;
  CPointF right;
  CPointF dir;
  CPointF normal;
  CHeadPaint paint[kHeadSamples];
  // The paper-grain range (low, high) of the cells under the head at this step.
  int32_t grain_low = -1;
  int32_t grain_high = -1;
};

// One run the walk hands to the dab at once: up to kDabRun cells of one tile, in walk order, each
// with its grain, coverage 0..256, (u, v) and the head width there. The walk fills the cells four
// and the values eight at a time, so their arrays have room for three and seven more.
inline constexpr int32_t kDabRun = 128;
struct CDabRun {
  int32_t count = 0;
  CPaintCell* cell[kDabRun + 3];
  int32_t grain[kDabRun];
  int32_t coverage[kDabRun + 7];
  float u[kDabRun + 7];
  float v[kDabRun + 7];
  float width[kDabRun + 7];
};

// Where one layer column (or row) falls on the paper grain at the stroke's grain step: the texel,
// the next one (wrapping round) and the next one's weight 0..255.
struct CGrainTap {
  int32_t texel = 0;
  int32_t next = 0;
  int32_t weight = 0;
};

// The grain taps of every column and row of the layer, worked out once for a grain size, a step
// and a layer rectangle, and shared by the grain range and the walk of every step.
class CGrainTaps {
 public:
  // kResultOutOfMemory when the tables cannot grow (they are then empty).
  gResult Prepare(int32_t grain_width, int32_t grain_height, int64_t step, const CRect& bounds);
  // Unchecked: x and y lie inside the rectangle given to Prepare.
  const CGrainTap* Columns(int32_t x) const { return columns_.GetItems() + (x - left_); }
  const CGrainTap& Row(int32_t y) const { return rows_[y - top_]; }

 private:
  CArrayT<CGrainTap> columns_;
  CArrayT<CGrainTap> rows_;
  bool ready_ = false;
  int32_t grain_width_ = 0, grain_height_ = 0;
  int64_t step_ = 0;
  int32_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};

// One control of the tool settings panel. The asker of MsgGetToolControls owns the records.
class CToolProperty : public gCCmdTarget {
 public:
  enum : int32_t { kDial = 0, kToggle = 2, kButton = 3, kImageSelector = 4 };
  CToolProperty(int32_t name_id, int32_t kind, int32_t count = 0, int32_t first_id = 0, int32_t last_id = 0)
      : name_id_(name_id), kind_(kind), count_(count), first_id_(first_id), last_id_(last_id) {}
  int32_t name_id_;
  int32_t kind_;
  int32_t count_;     // an image selector's segment count
  int32_t first_id_;  // an image selector's menu text-list id (0: no menu)
  int32_t last_id_;   // an image selector's image-list id
};

// The list MsgGetToolControls fills.
using CToolPropertyList = CArrayT<CToolProperty*>;

// The record MsgToolSetting carries.
struct CToolSettingRecord {
  int32_t string_id = 0;
  float value = 0.0f;
};

class CToolBase : public gCCmdTarget, public CCanvasTool {
 public:
  // Step kinds, set before each LayDabs.
  enum : int32_t { kStepFirst = 0, kStepOrdinary = -1, kStepCornerIn = 2, kStepCornerOut = 3, kStepEnd = 1, kStepTap = 4 };
  static constexpr int32_t kMaxQueued = 40;

  explicit CToolBase(int32_t tool_id);
  ~CToolBase() override = default;

  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;

  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  virtual void ResetSettings();
  virtual void ResetStrokeCount() { stroke_count_ = 0; }
  virtual void SettingsChanged();
  int32_t GetToolId() const override { return tool_id_; }
  virtual void SetSize(float size);
  float GetSize() const override { return size_; }
  virtual float GetHeadSize(float pressure);
  // Fills the head with the surface's paint colour at pen down.
  virtual void ResetPaintLoad(CStrokeSurface* surface);
  virtual float GetPressureLevel() const { return pressure_level_; }
  virtual void SetPressureLevel(float level) { pressure_level_ = level; }
  virtual int32_t CanClean() const { return 0; }
  virtual int32_t GetAutoClean() const { return auto_clean_; }
  virtual void SetAutoClean(int32_t flag);
  virtual float GetTapAspect() const { return 1.0f; }
  virtual gResult SetStrokeCount(int32_t count) {
    stroke_count_ = count;
    return kResultSuccess;
  }
  virtual int32_t GetStrokeCount() const { return stroke_count_; }
  virtual int32_t GetStepCount() const { return step_count_; }
  virtual int32_t GetSide() const { return side_; }
  virtual void SetSide(int32_t side) { side_ = side; }
  virtual gResult WriteSettings(gCStream* stream);
  virtual gResult WriteExtraSettings(gCStream*) { return kResultSuccess; }
  // Reads one record; `limit` is the position the record must end by (the enclosing chunk's end),
  // negative for the stream's end. 16 for another tool's record (nothing read past the id); 17
  // for a record whose lengths leave it or whose floats are not finite, the tool unchanged.
  virtual gResult ReadSettings(gCStream* stream, int64_t limit = -1);
  virtual gResult ReadExtraSettings(gCStream*, int32_t) { return kResultSuccess; }
  void BuildHeadProfile() override = 0;
  virtual float GetMinSize() = 0;
  virtual float GetMaxSize() = 0;
  virtual float GetSpacing(float head_size) = 0;
  virtual int32_t StepsFinely() { return 0; }
  virtual int32_t IgnoresDwell() { return 0; }
  virtual float GetCornerReach() { return 1.0f; }
  virtual float GetEndReach() { return 1.0f; }
  virtual float GetStartReach() { return 1.0f; }
  virtual int32_t PicksUpPaint() { return 0; }
  // Whether the dabs read the paper-grain band under the head (the records' grain range); the
  // tools whose paint ignores the grain skip working it out at every step.
  virtual bool ReadsGrainBand() const { return true; }
  virtual gResult PickUpPaint(CStrokeSurface* surface);
  virtual void PickUpHook(const CPaintCell*, CHeadPaint*, int32_t) {}
  virtual gResult StepFirst(CStrokeSurface* surface, CRect* rect);
  virtual gResult StepNext(CStrokeSurface* surface, CRect* rect);
  virtual gResult StepLast(CStrokeSurface* surface, CRect* rect);
  // cell, grain, (u, v), head width there, coverage 0..256.
  virtual gResult ApplyDab(CPaintCell* cell, int32_t grain, const CPointF& uv, float width, int32_t coverage) = 0;
  // The cells of one run (see CDabRun: inside one tile, possibly over several rows), in walk
  // order: ApplyDab on each unless a tool lays them in one go; the first failure ends the run.
  virtual gResult ApplyDabRun(const CDabRun& run);
  virtual void BeforePickUp() {}
  virtual gResult PickUpStep(CStrokeSurface* surface);
  virtual void SmoothPaintLoad();
  virtual void SampleProfile(float* first, float* second, float position, float width);
  virtual void SamplePaint(CPaintCell* cell, float* weight, float mix, float position, float width);
  virtual float SampleTable(const float* table, float position, float width);
  virtual gResult LayDabs(CStrokeSurface* surface, CRect* rect);
  virtual gResult WriteDabsToLayer(CStrokeSurface* surface, int32_t crossing_kind, const CPointF& crossing);
  virtual int32_t FitCurve(float zoom);
  virtual float GetDirectionInertia() { return 3.0f; }
  virtual gResult ListProperties(CToolPropertyList*) { return kResultSuccess; }
  virtual gResult SetProperty(int32_t, float) { return kResultSuccess; }
  float GetProperty(int32_t) override { return 0.0f; }
  gResult StrokeBegin(CStrokeSurface* surface, const CPenSample& sample) override;
  gResult StrokeContinue(CStrokeSurface* surface, const CPenSample& sample, int32_t paced) override;
  gResult StrokeEnd(CStrokeSurface* surface, const CPenSample& sample) override;
  gResult TrackHover(float zoom, const CPenSample& sample) override;
  virtual void SetTravel(int32_t travel) { travel_ = travel; }
  virtual int32_t GetTravel() const { return travel_; }

  // Record B's sample without its corner flag, and its direction.
  CPenSample GetLastPenSample() const { return b_.sample; }
  CPointF GetStrokeDirection() const { return b_.dir; }
  // A tool switch hands the old tool's last pen sample over, so the head overlay keeps its pose.
  void TakeLastPenSample(const CPenSample& sample);

  // Read access for the overlay, the dabs and tests.
  const CToolHead& GetHeadA() const { return a_; }
  const CToolHead& GetHeadB() const { return b_; }
  int32_t GetStepKind() const { return step_kind_; }
  int32_t GetMoveCount() const { return move_count_; }
  float GetPeakPressure() const { return peak_pressure_; }
  float GetHeadTravel() const { return head_travel_; }
  // The overlay's size query of a fresh head sets it for a moment.
  void SetHeadTravel(float travel) { head_travel_ = travel; }
  int32_t GetReloadFlag() const { return reload_; }
  const CArrayT<CStrokeSample>& GetQueue() const { return queue_; }
  const CStrokeSample& GetCurveSample(int32_t i) const { return curve_[i]; }
  const float* GetProfile() const { return &profile_[0][0]; }
  uint32_t GetRandomLow() const { return random_[0]; }
  uint32_t GetRandomHigh() const { return random_[1]; }

  // --- What the canvas and its preview strokes ask besides the stroke calls (canvas_tool.h):
  // neutral unless a tool keeps the state. The flag word is the side word of the settings.
  float GetPressureBias() override { return pressure_level_; }
  int32_t GetFlag() override { return side_; }
  void SetFlag(int32_t value) override { side_ = value; }
  float GetNoiseOffset() override { return 0.0f; }
  void SetNoiseOffset(float) override {}
  void SaveLastPenSample(CPenSample* sample, int32_t* after) override {
    sample->Assign(b_.sample);
    *after = b_.sample.corner;
  }
  void RestoreLastPenSample(const CPenSample& sample, int32_t after) override {
    b_.sample.Assign(sample);
    b_.sample.corner = after;
  }
  void GetRandomState(uint32_t* low, uint32_t* high) override {
    *low = random_[0];
    *high = random_[1];
  }
  void SetRandomState(uint32_t low, uint32_t high) override {
    random_[0] = low;
    random_[1] = high;
  }
  void SetHoverFilled(int32_t filled) override { hover_primed_ = filled; }
  void SetReloadFlag(int32_t reload) override { reload_ = reload; }
  void ClearHeadMotion() override {
    a_.dir = b_.dir = CPointF();
    a_.normal = b_.normal = CPointF();
  }

 protected:
  // r(record): half the head size at the record's pressure (at most 1).
  float HalfWidth(const CToolHead& head);
  void QueueSample(const CStrokeSample& sample);
  // The direction update at a new dab position (FitCurve step 2.6 and the airbrush hover).
  void UpdateDirection(const CPointF& d);
  // Pen-up steps: marks and collects the rectangle of one step.
  gResult RunStep(CStrokeSurface* surface, int32_t last, CRect* collected);
  gResult Redraw(CStrokeSurface* surface, CRect* collected);
  // Records one dab position of the curve (FitCurve step 2.6).
  void NewDabPosition(const CStrokeSample& n, bool keep_corner);
  // The per-step sub-step of StepNext: edges at P along N, pick-up, dabs.
  gResult SubStep(CStrokeSurface* surface, const CStrokeSample& p, const CPointF& n, float r, CRect* rect);
  // The head-centre bookkeeping of LayDabs step 3 (every tool but the tube).
  void TrackHeadCentre();
  // What the wet-paint dabs read of their step, taken once for a run of cells.
  struct CDabStep {
    uint32_t seed;
    int32_t travel;
    int32_t kind;
    int32_t side;
  };
  CDabStep GetDabStep() const { return {random_[0], travel_, step_kind_, side_}; }
  // The head's paint at (s, t) of the dab into `paint`, answering the head's weight there: t runs
  // the other way on the second side and, on a tap, is shaken by the noise.
  float SampleDabPaint(const CDabStep& step, CPaintCell* paint, float s, float t, float width);
  // Weight c at a step that is not ordinary, faded over the head: a bell along s from the step's
  // open end plus noise across it (noise_scale x t x width), so strokes start and end ragged.
  static float FadeStepEnd(const CDabStep& step, float c, float s, float t, float width, float noise_scale);
  // One step of the two random words; answers 16 random bits.
  uint32_t NextRandom() {
    random_[0] = (random_[0] & 0xFFFFu) * 36969u + (random_[0] >> 16) + 214013u;
    random_[1] = (random_[1] & 0xFFFFu) * 18000u + (random_[1] >> 16) + 0x9E3779B9u;
    return (random_[0] ^ random_[1]) & 0xFFFFu;
  }
  // The grain range of LayDabs step 2; kResultOutOfMemory when the grain taps cannot be built.
  gResult GrainRange(CStrokeSurface* surface);
  // The walk of WriteDabsToLayer.
  gResult WalkSweep(CStrokeSurface* surface, int32_t kind, const CPointF& crossing);

  int32_t tool_id_;
  float size_ = 0.5f;
  int32_t side_ = 0;
  float pressure_level_ = 0.5f;
  float profile_[kHeadSamples][2] = {};
  int32_t auto_clean_ = 0;
  int32_t step_count_ = 0;
  int32_t stroke_count_ = 0;
  int32_t hover_primed_ = 0;
  int32_t reload_ = 0;
  float peak_pressure_ = 0.0f;
  int32_t walking_ = 0;
  CToolHead a_;
  CToolHead b_;
  CStrokeSample last_;
  CStrokeSample before_last_;
  int32_t move_count_ = 0;
  float curve_position_ = 0.0f;
  float since_dab_ = 0.0f;
  float head_travel_ = 0.0f;
  CTimer pacing_timer_;
  CTimer dab_timer_;
  int32_t step_kind_ = kStepFirst;
  CArrayT<CStrokeSample> queue_;
  CStrokeSample curve_[3];
  uint32_t random_[2] = {0, 0};
  int32_t travel_ = 0;
  float centre_distance_ = 0.0f;
  CPointF previous_centre_;
  CPointF current_centre_;
  CGrainTaps grain_taps_;
  CGrainRuns grain_runs_;
};
