// The canvas's compositing, export and resize operations: what connects the canvas with the
// compositor, the undo recorder and the view.

#include <algorithm>
#include <climits>
#include <cmath>

#include "foundation/application_services.h"
#include "foundation/command_messages.h"
#include "foundation/files/file_types.h"
#include "foundation/progress.h"
#include "foundation/resources/string_table.h"
#include "imaging/codecs/codecs.h"
#include "paint/canvas/canvas.h"
#include "paint/canvas/canvas_units.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_undo.h"
#include "paint/compose/cell_transform.h"
#include "paint/compose/renderer.h"
#include "widgets/region.h"
#include "widgets/widget.h"

namespace {

constexpr uint32_t kExportTitleString = 3000000262u;
// Must stay in ascending order: StepZoom takes the first entry above the current zoom when going
// in and the last one below it when going out.
constexpr float kZoomSteps[] = {0.05f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f};
// The canvas rotation is held in turns; multiplying by this gives radians.
constexpr float kTwoPiF = 6.2831855f;

// What a layer looks like to the render operations, kept to be put back: opacity, visibility,
// paper opacity (paint layers) and the appearance flag, which the temporary changes must not
// raise.
class CLayerLook {
 public:
  // Reads the state before anything is changed. The layer must not be null and must outlive this
  // object, because the destructor writes to it.
  explicit CLayerLook(CLayerBase* layer) : layer_(layer), paint_(dynamic_cast<CLayer*>(layer)) {
    opacity_ = layer->GetOpacity();
    visible_ = layer->GetVisible();
    paper_ = paint_ && paint_->GetKind() == kLayerKindPaint ? paint_->GetPaperOpacity() : 1.0f;
    changed_ = gLayersChanged;
  }
  // The flag goes back last, since the setters before it may raise it. A paint layer also gets its
  // paper opacity back; for other kinds the stored 1.0 is not used.
  ~CLayerLook() {
    layer_->SetOpacity(opacity_);
    layer_->SetVisible(visible_);
    if (IsPaint()) paint_->SetPaperOpacity(paper_);
    gLayersChanged = changed_;
  }
  CLayerLook(const CLayerLook&) = delete;
  CLayerLook& operator=(const CLayerLook&) = delete;

  bool IsPaint() const { return paint_ && paint_->GetKind() == kLayerKindPaint; }
  // Makes the layer fully visible for one composition. Paper opacity is raised only on request, so
  // a layer can also be drawn with its paper as it is.
  void Show(bool opaque_paper) {
    layer_->SetOpacity(1.0f);
    layer_->SetVisible(1);
    if (opaque_paper && IsPaint()) paint_->SetPaperOpacity(1.0f);
  }

 private:
  CLayerBase* layer_;
  CLayer* paint_;
  float opacity_ = 1.0f;
  int32_t visible_ = 1;
  float paper_ = 1.0f;
  int32_t changed_ = 0;
};

gCString StringText(uint32_t id) {
  CApplicationServices* app = GetApplicationServices();
  return app ? app->GetStringTable().GetText(id, 0) : gCString();
}

}  // namespace

// Null without a canvas core. The callers here take that as nothing to compose and mostly answer
// success.
CLM3Renderer* CCanvas::GetRenderer() {
  CCanvasCore* core = GetCanvasCore();
  return core ? core->GetRenderer() : nullptr;
}

gResult CCanvas::InvalidateLayerRect(const CRect& rect, int32_t refresh) {
  return InvalidateLayerRect(rect, refresh, GetRenderer());
}

// Takes a rectangle whose right and bottom are still inside it. The dirty rows, not the rectangle,
// tell the compositor what to redo, so the caller must have marked them first. Then the area is
// added to the pending invalidation, scaled to the view, and noted on the current paint layer.
gResult CCanvas::InvalidateLayerRect(const CRect& rect, int32_t refresh, CLM3Renderer* renderer) {
  // Paint over a picture still partly composed for a followed change: the whole picture first.
  if (follow_pending_) {
    const gResult settled = SettleFollowing();
    if (settled != kResultSuccess) return settled;
  }
  // Lit relief reads the cells around a pixel, so the pixels next to a change change too.
  const int32_t reach = renderer && renderer->relief_on ? 1 : 0;
  const CRect changed(rect.left - reach, rect.top - reach, rect.right + reach, rect.bottom + reach);
  // The caller's marks cover only the change itself, so the one-pixel border for the relief is
  // added to the dirty rows here.
  if (reach > 0) {
    for (int32_t y = changed.top; y <= changed.bottom; ++y) WidenDirtyRow(y, changed.left, changed.right);
    WidenDirtyRange(changed.left, changed.right);
  }
  if (renderer && picture_) {
    const gResult result = renderer->ComposeCanvas(-1, picture_, this, false, nullptr, false);
    if (result != kResultSuccess) return result;
  }
  // Turns the inclusive rectangle into one with open right and bottom edges. A change of (10, 10,
  // 19, 19) becomes (10, 10, 20, 20), or (9, 9, 21, 21) with relief on.
  const CRect grown(changed.left, changed.top, changed.right + 1, changed.bottom + 1);
  // With a count of 0 the old rectangle has no meaning, so the first change replaces it and later
  // ones are joined to it.
  invalidated_ = invalidate_count_ == 0 ? grown : invalidated_.Union(grown);
  ++invalidate_count_;
  const double z = zoom_;
  // Rounds outwards so that partly covered view pixels are redrawn: at zoom 0.25 the span 10 to 20
  // becomes 2 to 5.
  const CRect zoomed(static_cast<int32_t>(std::floor(grown.left * z)), static_cast<int32_t>(std::floor(grown.top * z)),
                     static_cast<int32_t>(std::ceil(grown.right * z)), static_cast<int32_t>(std::ceil(grown.bottom * z)));
  InvalidateCanvasRect(zoomed, refresh);
  ClampCurrentLayerIndex();
  CLayerBase* current = GetCurrentLayer();
  if (current && current->GetKind() == kLayerKindPaint) {
    if (auto* paint = dynamic_cast<CLayer*>(current)) paint->AddDirtyRect(grown);
  }
  return kResultSuccess;
}

// Index -1 is the whole stack, made lazily by tiles; other negative values compose at once with
// index -2, which the export uses for types that keep transparency; 0 and up draw one layer. A
// layer drawn alone is shown at full opacity even when hidden, and its look is put back after the
// composition.
gResult CCanvas::RenderLayers(int32_t index, int32_t keep) {
  CLM3Renderer* renderer = GetRenderer();
  if (!renderer || !picture_) return kResultSuccess;
  if (index == -1) {
    // The stack's picture is made tile by tile as it is read: now only what the view shows.
    if (renderer->suspended) return kResultSuccess;
    // Marking comes first, as EnsurePictureRect composes only stale tiles. Tiles outside the view
    // stay stale until something reads them.
    MarkPictureStale();
    return widget_ ? EnsurePictureRect(PictureRectUnder(CRect(0, 0, widget_->GetWidth(), widget_->GetHeight())))
                   : kResultSuccess;
  }
  if (index < 0) return ComposeWholePicture(-2, false);
  CLayerBase* layer = GetLayer(index);
  if (!layer) return kResultBadParameter;
  CLayerLook look(layer);
  look.Show(false);
  return ComposeWholePicture(index, keep != 0);
}

// Composes one layer into the caller's image, so picture_ and its tile marks are not touched. The
// index is clamped: with 3 layers, 7 means layer 2 and -1 means layer 0.
gResult CCanvas::RenderLayerToImage(int32_t index, CImage* image, int32_t with_paper) {
  CLM3Renderer* renderer = GetRenderer();
  const int32_t count = layer_manager_.GetCount();
  if (!renderer || !image || count == 0) return kResultSuccess;
  const int32_t at = std::clamp(index, 0, count - 1);
  CLayerBase* layer = GetLayer(at);
  if (!layer) return kResultSuccess;
  CLayerLook look(layer);
  look.Show(with_paper != 0);
  return renderer->ComposeCanvas(at, image, this, true, nullptr, false);
}

// Writes the stack's picture directly when some layer already makes it opaque. Otherwise it
// composes a version suited to the file type into picture_, writes that, and then returns picture_
// to the normal stack.
gResult CCanvas::ExportImage(gCStream* stream, int32_t type) {
  const int32_t count = layer_manager_.GetCount();
  // A painting without layers has nothing to write: reporting success would leave no file.
  if (count == 0 || !picture_ || !stream) return kResultBadParameter;
  for (int32_t i = 0; i < count; ++i) {
    auto* paint = dynamic_cast<CLayer*>(GetLayer(i));
    if (!paint || paint->GetKind() != kLayerKindPaint) continue;
    // One visible layer with full opacity and full paper covers everything below it, so the normal
    // picture has no transparent parts. Tiles may still be stale, hence EnsureWholePicture before
    // writing.
    if (paint->GetVisible() && paint->GetInheritedVisible() && paint->GetOpacity() == 1.0f && paint->GetPaperOpacity() == 1.0f) {
      const gResult made = EnsureWholePicture();
      return made != kResultSuccess ? made : WriteImageByTypeId(stream, picture_, type);
    }
  }
  gCFTypeEntry entry;
  gResult result = GetFileTypeEntry(type, entry);
  if (result != kResultSuccess) return result;
  gCString name = entry.name;
  CanonicalTypeName(name);
  const bool transparent = name == gCString(u"psd") || name == gCString(u"png");
  gCProgress progress(3, StringText(kExportTitleString), gCProgress::kDisplayProgressPane);
  if (transparent) {
    result = RenderLayers(-2, 1);
  } else {
    // The lowest layer that shows becomes an opaque base.
    int32_t base = count - 1;
    for (int32_t i = 0; i < count; ++i) {
      CLayerBase* layer = GetLayer(i);
      if (layer && layer->GetVisible() && layer->GetOpacity() > 0.0f) {
        base = i;
        break;
      }
    }
    CLayerBase* layer = GetLayer(base);
    if (!layer) return kResultBadParameter;
    {
      // The inner block matters: the look must be put back before the second UpdateGroups, so that
      // the groups are first worked out for the changed layer and then again for the restored one.
      CLayerLook look(layer);
      look.Show(true);
      layer_manager_.UpdateGroups();
      // Written at once, in this look: the whole picture now.
      result = ComposeWholePicture(-1, false);
    }
    layer_manager_.UpdateGroups();
  }
  if (result != kResultSuccess) return result;
  progress.Add(1);
  const gResult written = WriteImageByTypeId(stream, picture_, type);
  progress.Add(1);
  // picture_ holds the export version now, so the stack is rendered again even after a failed
  // write. The write's error takes precedence over one from this step.
  result = RenderLayers(-1, 1);
  progress.Add(1);
  return written != kResultSuccess ? written : result;
}

// Redraws what a change to this layer can affect. A layer with visible paper, or one that is not a
// paint layer, reaches the whole canvas; a paint layer without paper shows only where it has
// tiles, so just those are composed.
gResult CCanvas::RenderRegion(CLayerBase* layer) {
  if (!layer) return kResultBadParameter;
  auto* paint = dynamic_cast<CLayer*>(layer);
  const bool has_paper = !paint || paint->GetKind() != kLayerKindPaint || paint->GetPaperOpacity() > 0.0f;
  if (has_paper) {
    SendToCore(MsgRedrawCanvas, this, 0);
  } else if (picture_) {
    CRegion region;
    paint->AddTilesToRegion(&region);
    const CRect bounds = picture_->GetBounds();
    for (int32_t i = 0; i < region.GetRectCount(); ++i) {
      const CRect r = region.GetRect(i).Intersect(bounds);
      if (r.left >= r.right || r.top >= r.bottom) continue;
      // Each rectangle gets dirty rows of its own; gathered together, two distant tiles in the
      // same rows would also compose everything between them.
      ClearDirtyRows();
      for (int32_t y = r.top; y < r.bottom; ++y) WidenDirtyRow(y, r.left, r.right - 1);
      WidenDirtyRange(r.left, r.right - 1);
      // Region rectangles have open right and bottom edges while InvalidateLayerRect includes
      // them, hence the -1: 0 to 64 is passed as 0 to 63.
      const gResult result = InvalidateLayerRect(CRect(r.left, r.top, r.right - 1, r.bottom - 1), 0);
      if (result != kResultSuccess) return result;
    }
    SendToBackdrop(MsgRedrawCanvas, this, 0);
  }
  if (paint) paint->AddDirtyRect(CRect(0, 0, paint->GetWidth(), paint->GetHeight()));
  return kResultSuccess;
}

// Opens the undo record for the current layer's cell blocks; EndStroke must follow a success. An
// off-screen canvas records nothing, and both calls test for that in the same way.
gResult CCanvas::BeginStroke() {
  const int32_t index = ClampCurrentLayerIndex();
  if (IsOffScreen()) return kResultSuccess;
  CLayerUndo* undo = GetLayerUndo();
  return undo ? undo->BeginBlocks(kCellBlocksRecord, index) : kResultSuccess;
}

gResult CCanvas::EndStroke() {
  if (IsOffScreen()) return kResultSuccess;
  CLayerUndo* undo = GetLayerUndo();
  return undo ? undo->EndBlocks() : kResultSuccess;
}

// Moves to the next table entry rather than by a factor: from 1.5 inwards gives 2 and outwards
// gives 1. At 8 or more going in, and at 0.05 or less going out, nothing happens.
gResult CCanvas::StepZoom(int32_t inwards) {
  const float z = zoom_;
  float zoom = z;
  if (inwards) {
    if (z >= 8.0f) return kResultSuccess;
    if (z < 0.05f) {
      zoom = 0.05f;
    } else if (z < 0.1f) {
      zoom = 0.1f;
    } else {
      for (float step : kZoomSteps) {
        if (step > z) {
          zoom = step;
          break;
        }
      }
    }
  } else {
    if (z <= 0.05f) return kResultSuccess;
    if (z > 7.0f) {
      zoom = 7.0f;
    } else {
      // No break here: the table ascends, so the last smaller entry is the nearest one below.
      for (float step : kZoomSteps) {
        if (step < z) zoom = step;
      }
    }
  }
  // The two MsgViewChanging messages bracket the zoom, and the closing one is sent even when the
  // zoom fails. The zoom travels as the address of a local, valid only during the call.
  SendToCore(MsgViewChanging, this, 0);
  const gResult result = SendToCore(MsgCanvasZoom, this, PointerToMessageData(&zoom));
  SendToCore(MsgViewChanging, this, 1);
  return result;
}

// The motion is the whole way since the drag began, added to the offset held at that moment. It is
// turned back by the canvas rotation and divided by the zoom: at zoom 2 without rotation, motion
// (40, 10) from (5, 5) gives (25, 10). With a quarter turn, motion (40, 0) adds (0, -20) instead.
gResult CCanvas::DragTransformOffset(CPointF motion, CPointF start) {
  CLM3Renderer* renderer = GetRenderer();
  if (renderer && zoom_ != 0.0f) {
    const double a = -static_cast<double>(rotation_) * kTwoPiF;
    const double c = std::cos(a);
    const double s = std::sin(a);
    CViewRecord& record = renderer->ViewRecord();
    record.offset_x = static_cast<float>((motion.x * c - motion.y * s) / zoom_ + start.x);
    record.offset_y = static_cast<float>((motion.x * s + motion.y * c) / zoom_ + start.y);
  }
  return ShowTransformRecord();
}

// Uses only the part of the motion along the canvas's x axis, and 1000 canvas pixels add 1 to the
// scale: 500 pixels from 1.0 give 1.5. The limits keep the scale from reaching zero or turning
// negative.
gResult CCanvas::DragTransformScale(CPointF motion, float start_scale) {
  CLM3Renderer* renderer = GetRenderer();
  if (renderer && zoom_ != 0.0f) {
    const double a = -static_cast<double>(rotation_) * kTwoPiF;
    const double k = (motion.x * std::cos(a) - motion.y * std::sin(a)) / zoom_;
    renderer->ViewRecord().scale = std::clamp(static_cast<float>(k / 1000.0 + start_scale), 0.05f, 20.0f);
  }
  return ShowTransformRecord();
}

gResult CCanvas::SetTransformAngle(float angle) {
  if (CLM3Renderer* renderer = GetRenderer()) renderer->ViewRecord().angle = angle;
  return ShowTransformRecord();
}

// Common end of the transform calls: the picture is marked stale, its visible part is composed
// with the current record, and the view is redrawn even if that failed.
gResult CCanvas::ShowTransformRecord() {
  const gResult result = RenderLayers(-1, 0);
  RedrawView(1);
  return result;
}

// Turns the previewed record into a real change of the cells, for one layer or, with target -1,
// for all paint layers. An identity record changes nothing and leaves no undo step.
gResult CCanvas::CommitTransform(int32_t target) {
  CLM3Renderer* renderer = GetRenderer();
  if (!renderer || IsIdentityRecord(renderer->ViewRecord())) return kResultSuccess;
  const CLayerList& layers = layer_manager_.GetLayers();
  const int32_t count = layers.GetCount();
  auto paint_at = [&](int32_t index) {
    auto* paint = dynamic_cast<CLayer*>(layers[index]);
    return paint && paint->GetKind() == kLayerKindPaint ? paint : nullptr;
  };
  // Checked before the record is cleared, so a wrong target leaves the preview as it was.
  if (target < -1 || target >= count) return kResultBadParameter;
  const CViewRecord record = renderer->ViewRecord();
  // The record goes first, so that the picture composed below shows the cells alone.
  renderer->ViewRecord() = CViewRecord();
  // A group's record moved nothing on screen: nothing changes.
  if (target >= 0 && !paint_at(target)) return ShowTransformRecord();
  // Undo has to be recorded before TransformCellMap overwrites the cells. One layer is stored as
  // cell blocks over its full area; for all layers the record itself goes along as the operation.
  if (CLayerUndo* undo = GetLayerUndo()) {
    if (target >= 0) {
      CLayer* paint = paint_at(target);
      RecordCellBlocks(undo, target, paint->GetCellMap(), CRect(0, 0, paint->GetWidth(), paint->GetHeight()));
    } else {
      // The record is the operation, which a redo repeats.
      static_assert(sizeof(CViewRecord) == kLayerOperationRecordSize, "the transform record is the operation record");
      uint8_t operation[kLayerOperationRecordSize];
      std::copy_n(reinterpret_cast<const uint8_t*>(&record), sizeof record, operation);
      undo->RecordAllLayers(&layers, operation);
    }
  }
  // With target -1 this covers every index, otherwise just the target.
  for (int32_t i = target < 0 ? 0 : target; i <= (target < 0 ? count - 1 : target); ++i) {
    CLayer* paint = paint_at(i);
    if (!paint) continue;
    // A layer that fails keeps its cells; the undo step holds every layer.
    const gResult result = TransformCellMap(paint->GetCellMap(), record);
    if (result != kResultSuccess) {
      ShowTransformRecord();
      return result;
    }
    paint->AddDirtyRect(CRect(0, 0, paint->GetWidth(), paint->GetHeight()));
  }
  SendToCore(MsgSetModified, this, 0);
  return ShowTransformRecord();
}

gResult CCanvas::OpenTransformPanel() {
  const int32_t index = ClampCurrentLayerIndex();
  RedrawView(1);
  if (widget_) {
    if (auto* host = dynamic_cast<CCanvasHost*>(widget_->GetRoot())) host->ShowViewTransformPanel(index);
  }
  return kResultSuccess;
}

// Records undo first, so a failure there leaves the canvas as it was. SetSize comes before the
// layers: if the new pictures cannot be made, the layers are not resized.
gResult CCanvas::ResizeWithProgress(const CResizeRecord& record, bool record_undo) {
  if (layer_manager_.GetCount() == 0) return kResultSuccess;
  gCProgress progress(100, gCString(), gCProgress::kDisplayProgressPane);
  if (record_undo) {
    if (CLayerUndo* undo = GetLayerUndo()) {
      const gResult result = undo->RecordCanvasResize(&layer_manager_.GetLayers(), record, &progress);
      if (result != kResultSuccess) return result;
    }
  }
  SendToCore(MsgViewChanging, this, 0);
  CResizeRecord sent = record;
  SendToBackdrop(MsgStencilsCanvasResized, this, PointerToMessageData(&sent));
  gResult result = SetSize(record.width, record.height);
  if (result == kResultSuccess) result = layer_manager_.ResizeLayers(record);
  // The view hears that the change is over on every path.
  SendToCore(MsgViewChanging, this, 1);
  if (result != kResultSuccess) return result;
  SendToCore(MsgRedrawCanvas, this, 1);
  return kResultSuccess;
}

// Builds the new pictures and grows the row and tile tables while the old canvas is still whole;
// only after that are the old pictures deleted and the new size taken over. The layers are not
// touched here, so ResizeWithProgress resizes them next.
gResult CCanvas::SetSize(int32_t width, int32_t height) {
  if (widget_) widget_->InvalidateFrame(0);
  if ((width < 1 && height < 1) || width < 0 || height < 0) return kResultBadParameter;
  // Everything new is made before anything old goes.
  auto* picture = new CImage(width, height);
  auto* half = new CImage(width / 2 + 2, height / 2 + 2);
  auto* half2 = new CImage(width / 2 + 2, height / 2 + 2);
  auto* mask = new CImage8(width, height);
  if (!picture->HasPixels() || !half->HasPixels() || !half2->HasPixels() || !mask->HasPixels()) {
    delete picture;
    delete half;
    delete half2;
    delete mask;
    return kResultCreateObject;
  }
  // The row blocks and the tile map only grow here, so a failure leaves them fit for the old size.
  const int32_t rows = std::max(height, row_min_x_.GetCount());
  // The division rounds up, so a side one pixel past a tile border gets one more tile. The product
  // is held in 64 bits so that the INT32_MAX test below sees the true count.
  const int64_t tiles = static_cast<int64_t>((width - 1) / kPictureTile + 1) * ((height - 1) / kPictureTile + 1);
  if ((row_min_x_.GetCount() < rows && !row_min_x_.Resize(rows, 0)) ||
      (row_max_x_.GetCount() < rows && !row_max_x_.Resize(rows, 0)) || tiles > INT32_MAX ||
      (picture_tiles_.GetCount() < tiles && !picture_tiles_.Resize(static_cast<int32_t>(tiles), 1))) {
    delete picture;
    delete half;
    delete half2;
    delete mask;
    return kResultOutOfMemory;
  }
  // Shrinking waits until nothing can fail any more, because the old size may still have needed
  // these rows.
  if (row_min_x_.GetCount() > height) row_min_x_.Resize(height, 0);
  if (row_max_x_.GetCount() > height) row_max_x_.Resize(height, 0);
  DeletePictures();
  picture_ = picture;
  half_picture_ = half;
  half_picture2_ = half2;
  stencil_mask_ = mask;
  rotation_ = 0.0f;
  width_ = width;
  height_ = height;
  // The tile table has been grown above, so this only sets the tile counts and marks the tiles as
  // composed.
  SizePictureTiles(width, height);
  // An empty row has its minimum at INT_MAX and its maximum at -1, so the first widening sets both
  // ends and a row without changes spans nothing. The overall ranges below follow the same rule.
  std::fill_n(row_min_x_.GetData(), height, INT_MAX);
  std::fill_n(row_max_x_.GetData(), height, -1);
  dirty_first_row_ = INT_MAX;
  dirty_last_row_ = -1;
  dirty_first_column_ = INT_MAX;
  dirty_last_column_ = -1;
  if (widget_) {
    // Fits the picture into the widget without enlarging it: 1600 x 900 in an 800 x 600 widget
    // gives the smaller of 0.5 and 0.667, and a picture smaller than the widget is shown at 1.
    const float zw = static_cast<float>(widget_->GetWidth()) / static_cast<float>(width);
    const float zh = static_cast<float>(widget_->GetHeight()) / static_cast<float>(height);
    SetZoom(std::min(1.0f, std::min(zw, zh)));
  }
  return kResultSuccess;
}

// Resolution is in pixels per inch: 210 mm at 300 gives 2480.3 and so 2480 pixels. Halves round to
// even under the default rounding mode. An unknown unit or a result that is not finite gives 0,
// and the clamp comes before the cast because converting an out-of-range double is undefined.
int32_t UnitsToPixels(int32_t unit, float value, float resolution) {
  double pixels = 0.0;
  switch (unit) {
    case kUnitPixels:
      pixels = value;
      break;
    case kUnitInches:
      pixels = static_cast<double>(value) * resolution;
      break;
    case kUnitMillimetres:
      pixels = (static_cast<double>(resolution) / 2.54) * (static_cast<double>(value) / 10.0);
      break;
    case kUnitCentimetres:
      pixels = static_cast<double>(value) * (static_cast<double>(resolution) / 2.54);
      break;
    default:
      return 0;
  }
  if (!std::isfinite(pixels)) return 0;
  return static_cast<int32_t>(std::clamp(std::nearbyint(pixels), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// The reverse of UnitsToPixels, apart from its rounding: 2480 pixels at 300 come back as about
// 209.97 mm, not 210. Except for pixels, the units divide by the resolution, which must be nonzero
// for a finite answer.
float PixelsToUnits(int32_t unit, int32_t pixels, float resolution) {
  const double p = pixels;
  switch (unit) {
    case kUnitPixels:
      return static_cast<float>(p);
    case kUnitInches:
      return static_cast<float>(p / resolution);
    case kUnitMillimetres:
      return static_cast<float>(p / resolution * 25.4);
    case kUnitCentimetres:
      return static_cast<float>(p / resolution * 2.54);
    default:
      return 0.0f;
  }
}
