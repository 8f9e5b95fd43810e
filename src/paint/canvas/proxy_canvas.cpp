/*
 * Paints a sample stroke on a small canvas of its own and shows it in a widget. AttachWidget sets
 * the canvas up at the widget's size and installs DrawPreview, which blends the composed picture
 * through the alpha of the widget's image. PaintSample uses the current tool and PaintCrayonSample
 * a crayon made for the call; both prepare the first layer, replay the fixed schedule through
 * RunSchedule and compose the result. The core's colour is shared with the rest of the program, so
 * PreviewState puts it back on each way out.
 */
#include "paint/canvas/proxy_canvas.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/project_info.h"
#include "foundation/command_messages.h"
#include "foundation/math_tables.h"
#include "foundation/wide_string.h"
#include "imaging/image_copy.h"
#include "imaging/image_nav.h"
#include "paint/canvas/canvas_input.h"
#include "paint/canvas/canvas_stroke_surface.h"
#include "paint/layers/layer.h"
#include "paint/cells/paint_cell_nav.h"
#include "paint/compose/renderer.h"
#include "platform/app_base.h"
#include "widgets/backdrop.h"
#include "widgets/image_widget.h"
#include "widgets/widget.h"

namespace {

// The knife's mode setting: 2 and up paint with its flat side.
constexpr int32_t kKnifeMode = static_cast<int32_t>(3000000355u);
constexpr uint32_t kEraserFill = 0x6E242A3C;
// Has no opacity of its own: PrepareLayer sets the top byte row by row.
constexpr uint32_t kKnifeColour = 0x6070A0;
constexpr uint32_t kSampleColour = 0xFF6070A0;
constexpr uint32_t kPencilColour = 0xFF000000;

// One row of the schedule: the call (0 begin, 1 move, 2 end), t and the pressure level relative
// to the base pressure.
struct ScheduleStep {
  int32_t call;
  float t;
  float level;
};
// The table begins and moves the stroke but does not end it; RunSchedule adds the end, whose place
// depends on the tool's size. The pressure holds until t = 20 and then fades to a tenth at t =
// 100.
constexpr ScheduleStep kSchedule[] = {
    {0, 0.0f, 1.0f},   {1, 0.0f, 1.0f},   {1, 3.0f, 1.0f},   {1, 7.0f, 1.0f},    {1, 15.0f, 1.0f}, {1, 20.0f, 1.0f},
    {1, 50.0f, 0.8f},  {1, 77.0f, 0.6f},  {1, 94.0f, 0.4f},  {1, 98.0f, 0.25f},  {1, 100.0f, 0.1f},
};

// Writes `cell` into every column of the map's rows first..last (clamped).
void FillRows(CPaintCellMap* map, int32_t first, int32_t last, const CPaintCell& cell) {
  CPaintCellNav nav(map, nullptr);
  // Clamping both ends means that a range wholly outside the map writes nothing.
  last = std::min(last, nav.GetHeight() - 1);
  for (int32_t y = std::max(first, 0); y <= last; ++y) {
    nav.BeginRow(y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x) nav.Write(cell, true);
  }
}

// What a preview stroke changes of the tool and the core, put back however the stroke ends.
class PreviewState {
 public:
  // The colour is read here, before UseColour can replace it. `keep_tool_state` is false for a
  // tool that is thrown away after the stroke, whose own state need not be kept.
  PreviewState(CCanvasTool* tool, CCanvasCore* core, gCCmdTarget* sender, bool keep_tool_state)
      : tool_(tool), core_(core), sender_(sender), tool_state_(keep_tool_state) {
    if (core_) {
      core_->GetColour(&colour_);
      value_ = core_->GetPaintValue();
    }
    if (!tool_state_) return;
    const int32_t id = tool_->GetToolId();
    flag_ = tool_->GetFlag();
    tool_->SetFlag(id == kToolPencil ? 1 : 0);
    tool_->SetHoverFilled(0);
    tool_->SaveLastPenSample(&last_, &after_);
    if (id == kToolOilPaint) {
      noise_ = tool_->GetNoiseOffset();
      tool_->SetNoiseOffset(0.0f);
    }
    // The state must be read before it is set below, or the tool's own random sequence would be
    // lost.
    tool_->GetRandomState(&random_low_, &random_high_);
    // Every preview stroke is the same.
    tool_->SetRandomState(1, 0);
  }
  // A copy would put the same state back a second time, perhaps over later changes.
  PreviewState(const PreviewState&) = delete;
  PreviewState& operator=(const PreviewState&) = delete;
  // Covers the early returns on errors. The tool and the core must outlive this object.
  ~PreviewState() { Restore(); }

  // The core's colour for the stroke, told to the tool.
  void UseColour(uint32_t colour) {
    if (core_) core_->SetColour(colour, 0.0f);
    tool_->OnMessage(MsgColourChanged, sender_, colour, 1);
  }
  // Separate from Restore so that PaintSample can give the tool its state back before composing
  // while the sample colour still holds. The flag keeps a later Restore from doing it again.
  void RestoreTool() {
    if (!tool_state_ || tool_restored_) return;
    tool_restored_ = true;
    tool_->RestoreLastPenSample(last_, 0);
    tool_->SetFlag(flag_);
    if (tool_->GetToolId() == kToolOilPaint) tool_->SetNoiseOffset(noise_);
    tool_->SetRandomState(random_low_, random_high_);
  }
  void Restore() {
    if (restored_) return;
    restored_ = true;
    RestoreTool();
    // The paint value returns with the colour, since UseColour set it to 0.
    if (core_) core_->SetColour(colour_, value_);
    tool_->OnMessage(MsgColourChanged, sender_, colour_, 1);
  }

 private:
  CCanvasTool* tool_;
  CCanvasCore* core_;
  gCCmdTarget* sender_;
  bool tool_state_;
  bool tool_restored_ = false;
  bool restored_ = false;
  uint32_t colour_ = 0;
  float value_ = 0.0f;
  int32_t flag_ = 0;
  CPenSample last_;
  int32_t after_ = 0;
  float noise_ = 0.0f;
  uint32_t random_low_ = 0, random_high_ = 0;
};

CBackdrop* MainBackdrop() { return CanvasMainBackdrop(nullptr); }

}  // namespace

float CProxyCanvas::ScaleSamplePressure(float a) {
  // The factor runs from 0.25 at c = 0 through 1 at c = 0.5, where both formulas meet, to 2 at c =
  // 1. So a = 0.4 gives 0.1, 0.4 and 0.8.
  const float c = GetCurvedPressure();
  if (c < 0.5f) return a * (1.5f * c + 0.25f);
  return std::min(1.0f, a * 2.0f * c);
}

gResult CProxyCanvas::Compose(bool full) {
  CLM3Renderer* renderer = GetRenderer();
  // With no renderer or no picture there is nothing to compose, and that is no error.
  if (!renderer || !picture_) return kResultSuccess;
  const gResult result = renderer->ComposeCanvas(-1, picture_, this, full, nullptr, false);
  // Only a full pass by a renderer that is not suspended may mark the picture as composed.
  if (result == kResultSuccess && full && !renderer->suspended) MarkPictureComposed();
  return result;
}

gResult CProxyCanvas::HandleMessage(uint32_t id, gCCmdTarget*, int64_t data, int32_t) {
  switch (id) {
    case MsgNewCanvas: {
      const gResult result = SetupNewCanvas(MessageDataToPointer<CProjectInfo>(data));
      if (result != kResultSuccess) {
        if (CAppBase* app = CAppBase::GetApp()) app->ShowMessageBox(result, gCString(u"CProxyCanvas Failed to set up a new project."));
      }
      return result;
    }
    case MsgSelectTool:
      // Only this kind of preview follows the core's current tool; the others keep the tool they
      // have.
      if (preview_kind_ == 1) {
        CCanvasCore* core = GetCanvasCore();
        current_tool_ = core ? core->GetCurrentTool() : nullptr;
      }
      return kResultSuccess;
    case MsgDropTool:
      // Clears the pointer so that no later sample paints with the dropped tool.
      if (preview_kind_ == 1) current_tool_ = nullptr;
      return kResultSuccess;
    case MsgRedrawCanvas:
      if (picture_ && widget_ && GetRenderer()) {
        const gResult result = Compose(true);
        if (result != kResultSuccess) return result;
        widget_->InvalidateFrame(1);
      }
      return kResultSuccess;
    default:
      return kResultSuccess;
  }
}

gResult CProxyCanvas::AttachWidget(CWidget* widget) {
  if (!widget) return kResultBadParameter;
  CProjectInfo info(widget->GetWidth(), widget->GetHeight(), gCString(), gCString(), nullptr);
  // A preview that could not be set up has nothing to show: its error is the answer.
  const gResult setup = SetupNewCanvas(&info);
  // Returning before `widget_` is set leaves the widget without a callback after a failed setup.
  if (setup != kResultSuccess) return setup;
  widget_ = widget;
  // The callback keeps a bare pointer to this object, so the proxy must live as long as the widget
  // may call it.
  widget->SetRenderCallback(&CProxyCanvas::DrawPreview, this);
  if (picture_ && GetRenderer()) {
    const gResult result = Compose(true);
    if (result != kResultSuccess) return result;
  }
  widget->InvalidateFrame(0);
  return kResultSuccess;
}

gResult CProxyCanvas::PrepareLayer() {
  CLayer* layer = dynamic_cast<CLayer*>(GetLayer(0));
  if (!layer) return kResultSuccess;
  CPaintCellMap* map = layer->GetCellMap();
  // Clears the previous sample, so strokes do not pile up from one preview to the next.
  map->FreeAllTiles();
  const int32_t id = current_tool_ ? current_tool_->GetToolId() : 0;
  // An eraser shows only where there is paint to take away, so the whole layer is filled first.
  if (id == kToolEraser) {
    CPaintCell cell;
    cell.colour = kEraserFill;
    FillRows(map, 0, map->GetHeight() - 1, cell);
  } else if (id == kToolPaletteKnife) {
    const int32_t mode = static_cast<int32_t>(std::lround(current_tool_->GetProperty(kKnifeMode)));
    if (mode >= 2) {
      CPaintCell cell;
      // A band of 20 rows for the flat side; its first and last rows have half opacity to soften
      // the edges.
      for (int32_t row = 20; row <= 39; ++row) {
        cell.colour = ((row == 20 || row == 39 ? 128u : 255u) << 24) | kKnifeColour;
        FillRows(map, row, row, cell);
      }
    } else {
      CPaintCell cell;
      cell.colour = 0xFF000000u | kKnifeColour;
      cell.wetness = 0xFFFF;
      cell.attr1 = 255;
      // A ridge of wet paint for the knife to move. The thickness follows half a sine wave: 0 at
      // row 0, 8 at row 5 and 16 at row 15.
      for (int32_t row = 0; row <= 29; ++row) {
        cell.thickness = static_cast<uint16_t>(std::lround(16.0 * std::sin(M_PI * row / 30.0)));
        FillRows(map, row, row, cell);
      }
    }
  }
  if (picture_ && widget_) {
    if (GetRenderer()) {
      const gResult result = Compose(true);
      if (result != kResultSuccess) return result;
    }
    widget_->InvalidateFrame(0);
  }
  return kResultSuccess;
}

// Replays the schedule on the first layer, with t as the path parameter: a sample lies at (x0 + dx
// * t, y0 + dy * t) with pressure `level * base`, scaled by ScaleSamplePressure. The first call
// that fails ends the run and its result is returned.
gResult CProxyCanvas::RunSchedule(CCanvasTool* tool, float x0, float y0, float dx, float dy, bool knife, float base,
                                  bool use_size, int32_t grain_step) {
  CLayer* layer = dynamic_cast<CLayer*>(GetLayer(0));
  if (!layer) return kResultSuccess;
  CStrokeCells stroke_cells;
  stroke_cells.cells = layer->GetCellMap();
  stroke_cells.grain = layer->GetPaperTexture() ? layer->GetPaperTexture() : &flat_grain_;
  // The depth is passed as a whole number in steps of 1/512: 0.5 becomes 256.
  stroke_cells.grain_depth = static_cast<int32_t>(std::lround(layer->GetGrainDepth() * 512.0f));
  stroke_cells.grain_step = grain_step;
  // A preview records no undo.
  CCanvasStrokeSurface surface(this, nullptr);
  if (gResult opened = surface.Open(stroke_cells); opened != kResultSuccess) return opened;

  const auto sample_at = [&](float t, float level) {
    // The knife goes straight down until t = 20 and only then drifts sideways; at t = 50 with dx =
    // -0.1 it is 5 to the left.
    const float tx = knife && t <= 20.0f ? 0.0f : t;
    CPenSample sample;
    sample.Set(x0 + dx * tx, y0 + dy * t, ScaleSamplePressure(level * base), 1.0f, 0.0f, 0);
    return sample;
  };
  // Drops the head motion left from an earlier stroke before this one begins.
  tool->ClearHeadMotion();
  for (const ScheduleStep& step : kSchedule) {
    const CPenSample sample = sample_at(step.t, step.level);
    const gResult result = step.call == 0 ? tool->StrokeBegin(&surface, sample)
                                          : tool->StrokeContinue(&surface, sample, 0);
    if (result != kResultSuccess) return result;
  }
  // From the last move on the pressure stays at a tenth; a tool larger than 1 ends far outside.
  const float size = use_size ? tool->GetSize() : 0.0f;
  // Without `use_size` the size counts as 0, so such a stroke ends here too, just past the last
  // move.
  if (size <= 1.0f) return tool->StrokeEnd(&surface, sample_at(102.0f, 0.1f));
  // The extra distance grows with the size: 1.5 gives 400, so the last moves are at t = 502 and
  // 503 and the end is at 504.
  const float far = (size - 1.0f) * 800.0f;
  gResult result = tool->StrokeContinue(&surface, sample_at(far + 102.0f, 0.1f), 0);
  if (result == kResultSuccess) result = tool->StrokeContinue(&surface, sample_at(far + 103.0f, 0.1f), 0);
  if (result == kResultSuccess) result = tool->StrokeEnd(&surface, sample_at(far + 104.0f, 0.1f));
  return result;
}

gResult CProxyCanvas::PaintSample(int32_t refresh) {
  if (layer_manager_.GetCount() == 0) return kResultSuccess;
  CCanvasTool* tool = current_tool_;
  if (!tool) return kResultBadParameter;
  stroke_pressure_ = 0.0f;
  gResult result = PrepareLayer();
  if (result != kResultSuccess) return result;

  const float bias = tool->GetPressureBias();
  // The added 0.2 keeps some pressure even at a bias of 0. A bias of 0.5 gives 0.95, and the sum
  // stops at 1.2.
  const float base = std::min(1.0f, 1.5f * bias) + 0.2f;
  SetPenPressure(bias);
  const int32_t id = tool->GetToolId();
  const bool knife = id == kToolPaletteKnife;
  {
    // Held through a pointer so that it can be released before the end of the block. On an early
    // return `state` is destroyed first, so the colour is put back while the lock still holds.
    std::unique_ptr<CRefreshLock> lock = std::make_unique<CRefreshLock>(MainBackdrop());
    PreviewState state(tool, GetCanvasCore(), this, true);
    state.UseColour(id == kToolPencil ? kPencilColour : kSampleColour);
    // The knife runs down from (40, 0) across the rows that PrepareLayer filled. The other tools
    // go diagonally from (68, 25) to (10, 120) at t = 100.
    result = knife ? RunSchedule(tool, 40.0f, 0.0f, -0.1f, 1.2f, true, base, true, 0x10000)
                   : RunSchedule(tool, 68.0f, 25.0f, -0.58f, 0.95f, false, base, true, 0x10000);
    if (result != kResultSuccess) return result;
    state.RestoreTool();
    const gResult composed = Compose(false);
    // The lock is released before the invalidation, so that the request is not made while
    // refreshes are still held back.
    lock.reset();
    if (widget_) widget_->InvalidateFrame(refresh);
    state.Restore();
    return composed;
  }
}

gResult CProxyCanvas::PaintCrayonSample(float x, float y, CImage* output, uint32_t colour) {
  if (layer_manager_.GetCount() == 0) return kResultSuccess;
  stroke_pressure_ = 0.0f;
  gResult result = PrepareLayer();
  if (result != kResultSuccess) return result;
  CCrayonFactory factory = GetCrayonFactory();
  // The crayon belongs to this call and is deleted on return. A missing factory and a factory that
  // yields nothing end in the same error.
  std::unique_ptr<CCanvasTool> crayon(factory ? factory() : nullptr);
  if (!crayon) return kResultCreateObject;
  crayon->SetReloadFlag(1);
  // The head profile is built here because this tool is new; it must be ready before the stroke
  // begins.
  crayon->BuildHeadProfile();
  const float bias = crayon->GetPressureBias();
  const float base = std::min(1.0f, 1.5f * bias);
  CLayer* layer = dynamic_cast<CLayer*>(GetLayer(0));
  // Without a usable layer, a grain scale of 0.5 is assumed.
  const int32_t step = GrainStepForScale(layer ? layer->GetGrainScale() : 0.5f);
  SetPenPressure(bias);
  CRefreshLock lock(MainBackdrop());
  // Declared after the crayon and therefore destroyed before it, so the restoring message still
  // reaches a living tool.
  PreviewState state(crayon.get(), GetCanvasCore(), this, false);
  state.UseColour(colour);
  crayon->SetHoverFilled(0);
  // Chosen so that t = 100 lies 50 below the canvas: with a height of 200 and y = 10 the slope is
  // 2.4, which gives 10 + 240 = 250. The stroke thus runs off the bottom edge.
  const float dy = (static_cast<float>(height_ + 50) - y) / 100.0f;
  result = RunSchedule(crayon.get(), x, y, -0.58f, dy, false, base, false, step);
  if (result != kResultSuccess) return result;
  // Composed in full, since the whole picture may be copied out below.
  const gResult composed = GetRenderer() ? Compose(true) : kResultSuccess;
  state.Restore();
  if (composed != kResultSuccess) return composed;
  if (!output || !picture_) return kResultSuccess;
  // The copy takes the whole picture, so it must be complete first; if that fails, `output` is
  // left untouched.
  const gResult made = EnsureWholePicture();
  return made != kResultSuccess ? made : CopyImage(output, picture_);
}

gResult CProxyCanvas::RefreshRect(CRect* rect) {
  const gResult result = Compose(false);
  if (result != kResultSuccess) return result;
  // The caller's rectangle itself is widened by one to the right and below, even without a widget.
  // A failed compose leaves it as it was.
  rect->right += 1;
  rect->bottom += 1;
  if (widget_) widget_->InvalidateInFrame(*rect, 1);
  return kResultSuccess;
}

gResult CProxyCanvas::DrawPreview(void* user, CWidget* widget, const CRect* rect, CImage* target, int32_t opacity) {
  CProxyCanvas* proxy = static_cast<CProxyCanvas*>(user);
  if (!proxy || !widget || !rect || !target) return kResultSuccess;
  // Without a picture the widget draws itself as usual.
  if (!proxy->picture_) return widget->Draw(*rect, target, opacity);
  auto* image_widget = dynamic_cast<CImWidget*>(widget);
  CImage* shape = image_widget ? image_widget->GetImage() : nullptr;
  if (!shape) return kResultOutOfMemory;
  // The part of the rectangle that all three pictures hold.
  const CPoint origin = target->GetOrigin();
  // Moves the target's bounds by its origin, so that all the rectangles are intersected in the
  // same coordinates.
  const CRect target_area = target->GetBounds().AddPoint(CPoint(-origin.x, -origin.y));
  const CRect area = rect->Intersect(proxy->picture_->GetBounds()).Intersect(shape->GetBounds()).Intersect(target_area);
  if (area.Width() <= 0 || area.Height() <= 0) return kResultSuccess;
  // Must come before the picture is read below, so that this area is up to date.
  proxy->EnsurePictureRect(area);
  CImNav out(target, &area);
  const CRect local_area = area;
  CImNav picture(proxy->picture_, &local_area);
  CImNav mask(shape, &local_area);
  if (!out.IsLocked() || !picture.IsLocked() || !mask.IsLocked()) return kResultOutOfMemory;
  // The smallest common size keeps the loops inside all three images, even if one covers less than
  // was asked for.
  const int32_t w = std::min({out.GetWidth(), picture.GetWidth(), mask.GetWidth()});
  const int32_t h = std::min({out.GetHeight(), picture.GetHeight(), mask.GetHeight()});
  for (int32_t y = 0; y < h; ++y) {
    CPixel* d = out.Row(y);
    const CPixel* s = picture.Row(y);
    const CPixel* m = mask.Row(y);
    for (int32_t x = 0; x < w; ++x) {
      const int32_t alpha = static_cast<int32_t>(m[x] >> 24);
      if (alpha == 0) continue;
      // Full opacity copies the whole pixel, alpha included; the blend below keeps the target's
      // alpha instead.
      if (alpha == 255) {
        d[x] = s[x];
        continue;
      }
      CPixel mixed = d[x] & 0xFF000000u;
      for (int32_t shift = 0; shift <= 16; shift += 8) {
        const int32_t dc = static_cast<int32_t>((d[x] >> shift) & 0xFF);
        const int32_t sc = static_cast<int32_t>((s[x] >> shift) & 0xFF);
        // Moves the channel towards the source by alpha / 256. The 1 added makes up for rounding
        // down: 0 towards 255 at alpha 128 gives 128, and equal values stay unchanged. The result
        // does not leave the range between the two values.
        const int32_t moved = dc + (((sc - dc + 1) * alpha) >> 8);
        mixed |= static_cast<CPixel>(moved & 0xFF) << shift;
      }
      d[x] = mixed;
    }
  }
  return kResultSuccess;
}
