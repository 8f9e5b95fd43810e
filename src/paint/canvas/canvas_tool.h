#pragma once
// CCanvasTool: what the canvas and the preview canvas ask of a painting tool (the tool base
// implements it): its id and settings, the three stroke calls and hover, its colour message, and
// the state a preview stroke saves, sets and puts back. Also the hook through which the tools
// library lets the preview canvas make a crayon of its own.

#include <cstdint>

#include "foundation/cmd_target.h"
#include "foundation/result.h"
#include "platform/pen_input.h"

class CStrokeSurface;

// The tool ids, 4900 to 4915; the sampler and the three view tools do not paint.
inline constexpr int32_t kToolOilPaint = 4900;
inline constexpr int32_t kToolPencil = 4901;
inline constexpr int32_t kToolCrayon = 4902;
inline constexpr int32_t kToolChalk = 4903;
inline constexpr int32_t kToolPen = 4904;
inline constexpr int32_t kToolPaletteKnife = 4905;
inline constexpr int32_t kToolEraser = 4906;
inline constexpr int32_t kToolSmudge = 4907;
inline constexpr int32_t kToolTube = 4908;
inline constexpr int32_t kToolSampler = 4909;
inline constexpr int32_t kToolMove = 4910;
inline constexpr int32_t kToolRotate = 4911;
inline constexpr int32_t kToolZoom = 4912;
inline constexpr int32_t kToolGlitter = 4913;
inline constexpr int32_t kToolAirbrush = 4914;
inline constexpr int32_t kToolRoller = 4915;

class CCanvasTool {
 public:
  virtual ~CCanvasTool() = default;

  virtual int32_t GetToolId() const = 0;
  // The tool's pressure value, which becomes the shared pen pressure at pen down.
  virtual float GetPressureBias() = 0;
  // The size control, 0.01..10.
  virtual float GetSize() const = 0;
  // The value of a setting (by its string id) as a float; 0 for one the tool does not have.
  virtual float GetProperty(int32_t string_id) = 0;
  virtual gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) = 0;

  // Pen down, move and up of a stroke on the surface the canvas made at pen down; 0 or an error
  // that ends the stroke.
  virtual gResult StrokeBegin(CStrokeSurface* surface, const CPenSample& sample) = 0;
  virtual gResult StrokeContinue(CStrokeSurface* surface, const CPenSample& sample, int32_t paced) = 0;
  virtual gResult StrokeEnd(CStrokeSurface* surface, const CPenSample& sample) = 0;
  // The pen moving over the canvas without a stroke, at the canvas's zoom.
  virtual gResult TrackHover(float zoom, const CPenSample& sample) = 0;
  virtual void BuildHeadProfile() = 0;

  // --- State saved with the settings and touched by preview strokes.
  // The first flag word of the settings.
  virtual int32_t GetFlag() = 0;
  virtual void SetFlag(int32_t value) = 0;
  // The running offset into the tool's noise.
  virtual float GetNoiseOffset() = 0;
  virtual void SetNoiseOffset(float value) = 0;
  // The head's current sample and the word kept after it.
  virtual void SaveLastPenSample(CPenSample* sample, int32_t* after) = 0;
  virtual void RestoreLastPenSample(const CPenSample& sample, int32_t after) = 0;
  // The random generator's two words.
  virtual void GetRandomState(uint32_t* low, uint32_t* high) = 0;
  virtual void SetRandomState(uint32_t low, uint32_t high) = 0;
  // Cleared: the next stroke starts without hover history.
  virtual void SetHoverFilled(int32_t filled) = 0;
  // Set: the next stroke starts with cleared carried paint.
  virtual void SetReloadFlag(int32_t reload) = 0;
  // Clears the current and previous motion direction of both head records.
  virtual void ClearHeadMotion() = 0;
};

// Makes a crayon with its default settings; the tools library installs it. Null while none is
// installed.
using CCrayonFactory = CCanvasTool* (*)();
void SetCrayonFactory(CCrayonFactory factory);
CCrayonFactory GetCrayonFactory();
