// Pictures into paint layers: the import and the five placements of the tracing image, the
// wet-paint finish (CLayer::MakePaint) and the layer resizes that keep the stack at the canvas
// size.

#include <algorithm>
#include <cmath>

#include "foundation/command_messages.h"
#include "foundation/array.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/pixel.h"
#include "paint/cells/cell_ops.h"
#include "paint/layers/image_place.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_blend.h"
#include "paint/layers/layer_manager.h"
#include "paint/layers/layer_undo.h"
#include "paint/compose/linear_light.h"
#include "paint/cells/paint_cell_nav.h"
#include "paint/layers/transparent_corners.h"

namespace {

// Lays a picture over the current paint layer and turns a fully covered result into wet paint.
// ComputePlacement yields a 16.16 origin and step; AxisAt turns each cell position into picture
// columns or rows, Sample blends four pixels there, and LaySample puts the colour on the cell.
// Both PlaceImage and PlaceImageMode take their layer from PlacementTarget and end in
// FinishPlacement, which runs MakePaint before compacting and refreshing. A cell navigator on the
// layer is closed before that step, because MakePaint opens its own over the same cells. The
// resize methods at the end bring the entries and the scratch layer to one size.
constexpr int64_t kOne = 65536;

// One axis of a sample: the two picture columns (rows), the weight 0..255 and the edge fade
// (65536 = none); false when the position lies more than a pixel outside the picture.
struct Axis {
  // For a position of 2.5 pixels (163840), first is 2, second is 3 and weight is 128.
  int32_t first = 0;
  int32_t second = 0;
  uint32_t weight = 0;
  int64_t fade = kOne;
};

// The remainder of a negative position is negative in C++, so one period is added: with a size of
// 4, -0.5 pixel becomes 3.5. The size must not be 0, since it is the divisor.
int64_t WrapPosition(int64_t position, int32_t size) {
  const int64_t period = static_cast<int64_t>(size) * kOne;
  position %= period;
  return position < 0 ? position + period : position;
}

bool AxisAt(int64_t position, int32_t size, bool wrap, Axis* axis) {
  if (wrap) {
    position = WrapPosition(position, size);
    axis->first = static_cast<int32_t>(position >> 16);
    // The last column blends with the first, so tiles join without a seam: at 3.5 in a picture 4
    // wide, columns 3 and 0 are mixed half and half.
    axis->second = axis->first + 1 == size ? 0 : axis->first + 1;
    axis->weight = static_cast<uint32_t>((position >> 8) & 0xFF);
    axis->fade = kOne;
    return true;
  }
  const int64_t last = static_cast<int64_t>(size - 1) * kOne;
  // Just outside the picture the edge pixel is repeated and fades out over one pixel. At -0.25 the
  // fade is 49152, which turns an alpha of 255 into 191; at a full pixel away the axis answers
  // false.
  if (position < 0) {
    if (-position >= kOne) return false;
    *axis = {0, 0, 0, kOne + position};
    return true;
  }
  if (position > last) {
    if (position - last >= kOne) return false;
    *axis = {size - 1, size - 1, 0, kOne - (position - last)};
    return true;
  }
  axis->first = static_cast<int32_t>(position >> 16);
  // Clamped because a position exactly on the last pixel has no neighbour to its right; its weight
  // is 0 there anyway.
  axis->second = std::min(axis->first + 1, size - 1);
  axis->weight = static_cast<uint32_t>((position >> 8) & 0xFF);
  axis->fade = kOne;
  return true;
}

uint32_t Sample(const CImNav& picture, const Axis& x, const Axis& y) {
  uint32_t p[4] = {picture.Row(y.first)[x.first], picture.Row(y.first)[x.second], picture.Row(y.second)[x.first],
                   picture.Row(y.second)[x.second]};
  // A 0 here is a fully transparent sample, which LaySample takes as leaving colour, height and
  // attributes as they were.
  if (!FillTransparent(p)) return 0;
  uint32_t colour = BilerpPixel(p[0], p[1], p[2], p[3], x.weight, y.weight);
  if (x.fade != kOne || y.fade != kOne) {
    // The two fades multiply, so a corner thins faster than an edge: alpha 255 with both fades at
    // 32768 gives 127 and then 63. Only alpha is scaled; the colour channels stay unscaled.
    const uint64_t alpha = (static_cast<uint64_t>(colour >> 24) * static_cast<uint64_t>(x.fade) >> 16) * static_cast<uint64_t>(y.fade) >> 16;
    colour = (colour & kPixelRGB) | (static_cast<uint32_t>(alpha) << 24);
  }
  return colour;
}

// The sample laid on a cell: its colour goes over the cell's in linear light; the paint's
// height and attributes give way by the sample's coverage, and the cell is wet.
CPaintCell LaySample(CPaintCell cell, uint32_t sample) {
  const uint32_t a = sample >> 24;
  const uint32_t below = cell.colour >> 24;
  // No blend is needed when the sample is opaque or when nothing lies below it; the sample's
  // colour and alpha are taken as they are.
  if (a == 255 || (a != 0 && below == 0)) {
    cell.colour = sample;
  } else if (a != 0) {
    CPixel result = 0;
    // The blend is chosen by the cell's own alpha: a translucent cell needs its alpha worked into
    // the result, an opaque one does not.
    if (below < 255) {
      BlendOverAlpha(&result, cell.colour, sample, &gLinearLightTables);
    } else {
      BlendOverOpaque(&result, cell.colour, sample, &gLinearLightTables);
    }
    cell.colour = result;
  }
  // Dividing by 256 with 256 - a keeps the value exactly when a is 0. At a = 128 a height of 60
  // drops to 30, and at a = 255 it drops to 0, so MakePaint later sets the height from its base
  // and grain.
  cell.thickness = static_cast<uint16_t>(cell.thickness * (256 - a) / 256);
  cell.attr1 = static_cast<uint8_t>(cell.attr1 * (256 - a) / 256);
  cell.attr2 = static_cast<uint8_t>(cell.attr2 * (256 - a) / 256);
  cell.wetness = 0xFFFF;
  return cell;
}

// The texture's value at a 16.16 position, bilinear, tiled.
uint32_t TextureAt(const CImNav8& texture, int64_t x, int64_t y) {
  const int32_t w = texture.GetWidth();
  const int32_t h = texture.GetHeight();
  x = WrapPosition(x, w);
  y = WrapPosition(y, h);
  const int32_t x0 = static_cast<int32_t>(x >> 16);
  const int32_t y0 = static_cast<int32_t>(y >> 16);
  const int32_t x1 = x0 + 1 == w ? 0 : x0 + 1;
  const int32_t y1 = y0 + 1 == h ? 0 : y0 + 1;
  const int32_t fx = static_cast<int32_t>((x >> 8) & 0xFF);
  const int32_t fy = static_cast<int32_t>((y >> 8) & 0xFF);
  const uint8_t* upper = texture.Row(y0);
  const uint8_t* lower = texture.Row(y1);
  return static_cast<uint32_t>(BilerpByte(upper[x0], upper[x1], lower[x0], lower[x1], fx, fy));
}

}  // namespace

// Two straight pieces over the squared control that meet at 1: control 0 gives 0.5, 0.25 gives
// 0.625, 0.5 gives 1 and 1 gives 4. The control is not clamped, so values above 1 scale beyond 4.
double PlacementScaleFactor(double control) {
  const double s = control * control;
  return s < 0.25 ? 2.0 * s + 0.5 : 1.0 + 3.0 * (s - 0.25) / 0.75;
}

CPlacement ComputePlacement(int32_t mode, int32_t picture_width, int32_t picture_height, int32_t width, int32_t height,
                            float scale_control, CPoint offset) {
  CPlacement placement;
  const int64_t pw = static_cast<int64_t>(picture_width) * kOne;
  const int64_t ph = static_cast<int64_t>(picture_height) * kOne;
  // Picture pixels per cell, so a larger step shows the picture smaller. An empty layer gets a
  // step of 1 instead of a division by zero.
  const int64_t stretch_x = width > 0 ? pw / width : kOne;
  const int64_t stretch_y = height > 0 ? ph / height : kOne;
  switch (mode) {
    case kPlaceStretch:
      placement.step_x = stretch_x;
      placement.step_y = stretch_y;
      return placement;
    case kPlaceFit:
    case kPlaceFill: {
      // Fit takes the larger step so that both sides go in; fill takes the smaller so that no cell
      // is left bare. A 200 x 100 picture on a 100 x 100 layer fits with step 2 and origin_y -50,
      // leaving 25 rows free above and below; filled, it has step 1 and origin_x 50.
      const int64_t step = mode == kPlaceFit ? std::max(stretch_x, stretch_y) : std::min(stretch_x, stretch_y);
      placement.step_x = placement.step_y = step;
      placement.origin_x = (pw - width * step) / 2;
      placement.origin_y = (ph - height * step) / 2;
      return placement;
    }
    default: {
      // The step is the inverse of the scale: a factor of 2 moves half a picture pixel per cell.
      const int64_t step = std::llround(65536.0 / PlacementScaleFactor(scale_control));
      placement.step_x = placement.step_y = step;
      // The offset counts in cells, hence the multiplication by step. It is subtracted because
      // moving the picture right means the left cell reads further left in it.
      placement.origin_x = (pw - width * step) / 2 - step * offset.x;
      placement.origin_y = (ph - height * step) / 2 - step * offset.y;
      if (mode == kPlaceTiled) {
        // Needs a picture with both sides above 0, which PlaceImageMode checks before calling.
        placement.origin_x = WrapPosition(placement.origin_x, picture_width);
        placement.origin_y = WrapPosition(placement.origin_y, picture_height);
        placement.wrap = true;
      }
      return placement;
    }
  }
}

gResult CLayer::MakePaint(int32_t base_thickness) {
  const int32_t w = GetWidth();
  const int32_t h = GetHeight();
  if (w <= 0 || h <= 0) return kResultSuccess;
  // Only a layer that is covered everywhere becomes paint.
  {
    // Every cell is checked before the first is changed, so a layer with a missing tile or an
    // alpha below 253 is left exactly as it was, and that counts as success.
    CPaintCellNav nav(&cells_, nullptr);
    for (int32_t y = 0; y < h; ++y) {
      int32_t count = 0;
      for (int32_t x = 0; x < w; x += count) {
        const CPaintCell* cells = nav.Span(y, x, false, &count);
        if (!cells || count <= 0) return kResultSuccess;
        for (int32_t i = 0; i < count; ++i) {
          if ((cells[i].colour >> 24) < 0xFD) return kResultSuccess;
        }
      }
    }
  }
  CImNav8 texture(paper_texture_);
  // An empty texture must not count as grain, because TextureAt divides by its width and height.
  const bool grain = paper_texture_ && texture.IsLocked() && !texture.IsEmpty();
  int64_t step = kOne;
  int32_t e = 0;
  int32_t top = base_thickness;
  if (grain) {
    step = std::llround(65536.0 / PlacementScaleFactor(grain_scale_));
    e = static_cast<int32_t>(std::lround(grain_depth_ * 512.0));
    uint32_t most = 0;
    // For positive depth the brightest texel sinks to base_thickness and darker ones stand higher.
    // Depth 0.5 gives e = 256; with a brightest value of 200 and a base of 60, top is 260, so
    // texel 200 yields 60 and texel 0 yields 260. Negative depth needs no search: its q is never
    // above 0, so relief starts at the base and only rises.
    if (e >= 0) {
      for (int32_t y = 0; y < texture.GetHeight(); ++y) {
        const uint8_t* row = texture.Row(y);
        for (int32_t x = 0; x < texture.GetWidth(); ++x) most = std::max<uint32_t>(most, row[x]);
      }
    }
    top = base_thickness + ((e * static_cast<int32_t>(most)) >> 8);
  }
  CPaintCellNav nav(&cells_, nullptr);
  for (int32_t y = 0; y < h; ++y) {
    int32_t count = 0;
    for (int32_t x = 0; x < w; x += count) {
      CPaintCell* cells = nav.Span(y, x, false, &count);
      if (!cells || count <= 0) return kResultOutOfMemory;
      for (int32_t i = 0; i < count; ++i) {
        CPaintCell& cell = cells[i];
        const uint32_t alpha = cell.colour >> 24;
        int32_t relief = base_thickness;
        if (grain) {
          const int32_t v = static_cast<int32_t>(TextureAt(texture, (x + i) * step, y * step));
          const int32_t q = e >= 0 ? e * v : (255 - v) * e;
          relief = std::clamp(top - (q >> 8), 0, 0xFFFF);
        }
        // Below 253 cannot occur after the coverage check; kept for callers that relax it.
        if (alpha < 253) {
          cell.attr1 = static_cast<uint8_t>(alpha * 250 >> 8);
        } else {
          // Paint that is already higher than the relief keeps its height.
          cell.thickness = static_cast<uint16_t>(std::max<int32_t>(cell.thickness, relief));
          cell.attr1 = 250;
        }
        cell.attr2 = 0;
        cell.wetness = 0xFFFF;
      }
    }
  }
  return kResultSuccess;
}

// A null layer with a success answer means there is nothing to do; only an entry that is not a
// paint layer gives an error. Callers return the answer unchanged in both cases.
CLayer* CLayerManager::PlacementTarget(CImage* image, gResult* answer) const {
  *answer = kResultSuccess;
  if (!image || current_ < 0 || current_ >= layers_.GetCount()) return nullptr;
  CLayerBase* entry = layers_[current_];
  if (!entry) return nullptr;
  // The kind is tested as well as the type, because group heads and end markers are CLayer objects
  // too.
  auto* layer = entry->GetKind() == kLayerKindPaint ? dynamic_cast<CLayer*>(entry) : nullptr;
  if (!layer) {
    *answer = kResultBadParameter;
    return nullptr;
  }
  if (layer->GetWidth() <= 0 || layer->GetHeight() <= 0) return nullptr;
  return layer;
}

// A partly covered layer passes through MakePaint unchanged and is still compacted, shown and
// marked dirty.
gResult CLayerManager::FinishPlacement(CLayer* layer) {
  const gResult result = layer->MakePaint(kPlacedThickness);
  if (result != kResultSuccess) return result;
  layer->Compact();
  layer->SetVisible(1);
  layer->AddDirtyRect(CRect(0, 0, layer->GetWidth(), layer->GetHeight()));
  UpdateGroups();
  return kResultSuccess;
}

gResult CLayerManager::PlaceImage(CImage* image) {
  gResult answer = kResultSuccess;
  CLayer* layer = PlacementTarget(image, &answer);
  if (!layer) return answer;
  CImNav picture(image);
  if (!picture.IsLocked()) return kResultOutOfMemory;
  SendToBackdrop(MsgLayersChanged, this, 0);
  CPaintCellNav nav(layer->GetMap(), nullptr);
  gResult result = kResultSuccess;
  if (picture.GetWidth() == layer->GetWidth() && picture.GetHeight() == layer->GetHeight()) {
    result = ImageToCells(&nav, &picture);
  } else {
    result = FillCells(&nav, nullptr);
    if (result == kResultSuccess) result = ImageToCellsScaled(&nav, &picture);
  }
  // Released before FinishPlacement, which walks and compacts the same cells.
  nav.Unlock();
  if (result != kResultSuccess) return result;
  return FinishPlacement(layer);
}

gResult CLayerManager::PlaceImageMode(CImage* image, int32_t mode, float scale_control, CPoint offset) {
  gResult answer = kResultSuccess;
  CLayer* layer = PlacementTarget(image, &answer);
  if (!layer) return answer;
  CImNav picture(image);
  if (!picture.IsLocked()) return kResultOutOfMemory;
  const int32_t w = layer->GetWidth();
  const int32_t h = layer->GetHeight();
  // Must come before the first write, while the cells still hold what undo has to bring back.
  if (CLayerUndo* undo = GetLayerUndo()) RecordCellBlocks(undo, current_, layer->GetCellMap(), CRect(0, 0, w, h));
  const int32_t pw = picture.GetWidth();
  const int32_t ph = picture.GetHeight();
  if (pw > 0 && ph > 0) {
    const CPlacement placement = ComputePlacement(mode, pw, ph, w, h, scale_control, offset);
    CMemBlockT<CPaintCell> row(w, 0);
    CMemBlockT<uint32_t> samples(w, 0);
    CMemBlockT<Axis> columns(w, 0);
    CMemBlockT<uint8_t> inside(w, 0);
    if (!row.GetData() || !samples.GetData() || !columns.GetData() || !inside.GetData()) return kResultOutOfMemory;
    for (int32_t x = 0; x < w; ++x) {
      // A column's place in the picture is the same in every row, so it is worked out once per
      // call.
      inside[x] = AxisAt(placement.origin_x + x * placement.step_x, pw, placement.wrap, &columns[x]) ? 1 : 0;
    }
    CPaintCellNav nav(layer->GetMap(), nullptr);
    for (int32_t y = 0; y < h; ++y) {
      Axis rows;
      // Rows outside the picture are skipped whole and keep their paint.
      if (!AxisAt(placement.origin_y + y * placement.step_y, ph, placement.wrap, &rows)) continue;
      nav.BeginRow(y);
      // The old cells are read into a buffer first, then the row is started again for writing.
      for (int32_t x = 0; x < w; ++x) row[x] = nav.Read();
      nav.BeginRow(y);
      for (int32_t x = 0; x < w; ++x) {
        if (!inside[x]) {
          nav.Skip();
          continue;
        }
        const uint32_t sample = Sample(picture, columns[x], rows);
        if (!nav.Write(LaySample(row[x], sample), (sample >> 24) != 0)) return kResultOutOfMemory;
      }
    }
  }
  return FinishPlacement(layer);
}

gResult CLayerManager::PrepareScratchLayer(int32_t width, int32_t height) {
  if (scratch_ && scratch_->GetWidth() == width && scratch_->GetHeight() == height) {
    scratch_->Clear();
    return kResultSuccess;
  }
  delete scratch_;
  scratch_ = new CLayer;
  if (!scratch_) return kResultOutOfMemory;
  return scratch_->Resize(width, height);
}

gResult CLayerManager::ResizeLayers(const CResizeRecord& record) {
  SetLayerSize(record.width, record.height);
  gResult first = kResultSuccess;
  // A failing entry does not stop the loop, so the others still reach the new size. The first
  // error is the one returned, and the scratch layer's counts only when there was none.
  for (int32_t i = 0; i < layers_.GetCount(); ++i) {
    const gResult result = layers_[i]->ResizeContent(record);
    if (first == kResultSuccess) first = result;
  }
  const gResult scratch = PrepareScratchLayer(record.width, record.height);
  return first != kResultSuccess ? first : scratch;
}
