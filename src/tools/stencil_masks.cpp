// The two stencil masks: the paint mask (canvas cells, the canvas's) keeps paint off what shown
// stencils of mode 0 and 1 cover; the edge mask (view pixels, the root's) guides strokes along
// shown stencils of mode 1 and 2. Both are rebuilt over the rectangles a change touches only.

#include <algorithm>
#include <cmath>

#include "imaging/image_nav.h"
#include "paint/canvas/canvas.h"
#include "paint/cells/paint_cell_map.h"
#include "paint/layers/layer.h"
#include "tools/frisket_widget.h"
#include "tools/stencil_geometry.h"
#include "tools/stencil_manager.h"
#include "widgets/region.h"

namespace {

// Must stay in step with the shift by 7 in CommitPaintMask, which divides by this size.
constexpr int32_t kTileSide = 128;

// A stencil of mode 1 passes both tests, and a hidden one passes neither; removing a stencil
// relies on that.
bool EntersPaintMask(const CFrisketWidget* s) { return s->IsVisible() && (s->GetMode() == 0 || s->GetMode() == 1); }
bool EntersEdgeMask(const CFrisketWidget* s) { return s->IsVisible() && (s->GetMode() == 1 || s->GetMode() == 2); }

// The stencil's widget-image alpha over `cells` (mask coordinates), whose pixel (x, y) lies at
// (x, y) + `offset` of the image, into the mask by maximum.
gResult TakeAlpha(CImage* image, const CImNav8& mask, const CRect& cells, CPoint offset) {
  if (!image || !image->HasPixels()) return kResultSuccess;
  // Moves the rectangle into image coordinates and clips it there. With a frame starting at 90 the
  // offset is -90, so mask pixel 100 reads image column 10.
  const CRect source = cells.AddPoint(offset).Intersect(CRect(0, 0, image->GetWidth(), image->GetHeight()));
  if (IsEmptyRect(source)) return kResultSuccess;
  CImNav in(image, &source);
  if (!in.IsLocked()) return kResultOutOfMemory;
  const CRect& locked = mask.GetRect();
  for (int32_t y = 0; y < in.GetHeight(); ++y) {
    const CPixel* row = in.Row(y);
    // Rows of a partly locked mask count from the locked corner, so the offset is taken back and
    // that corner subtracted: column 10 is mask pixel 100 again, or 4 when the lock starts at 96.
    // `cells` must lie inside the locked rectangle.
    uint8_t* out = mask.Row(source.top + y - offset.y - locked.top) + (source.left - offset.x - locked.left);
    for (int32_t x = 0; x < in.GetWidth(); ++x) {
      const uint8_t a = static_cast<uint8_t>(PixelAlpha(row[x]));
      // Keeping the larger value makes overlapping stencils independent of their order: 100 and
      // 200 give 200 either way.
      if (a && a > out[x]) out[x] = a;
    }
  }
  return kResultSuccess;
}

// Clears the mask over `a` and over what of `b` lies outside it, within `bounds`, and has
// fill(mask, rect) draw each cleared piece again.
template <class Fill>
gResult RedrawPieces(CImage8* image, const CRect& a, const CRect& b, const CRect& bounds, Fill&& fill) {
  // One place for `a` and four for the rest of `b`, since cutting one rectangle out of another
  // leaves at most four pieces.
  CRect pieces[5];
  pieces[0] = a;
  const int32_t count = 1 + RectDifference(b, a, pieces + 1);
  for (int32_t k = 0; k < count; ++k) {
    const CRect rect = pieces[k].Intersect(bounds);
    if (IsEmptyRect(rect)) continue;
    // Only the piece is locked, so the fill clears nothing outside it, and `fill` must keep its
    // drawing within the same rectangle.
    CImNav8 mask(image, &rect);
    if (!mask.IsLocked()) return kResultOutOfMemory;
    mask.Fill(0);
    if (const gResult result = fill(mask, rect); result != kResultSuccess) return result;
  }
  return kResultSuccess;
}

}  // namespace

gResult CLM3FrisketManager::CommitPaintMask() {
  // With the stencils off there is no mask to apply, so the scratch layer is left as it is.
  if (!canvas_ || !canvas_->GetStencilsOn() || !canvas_->GetStencilMask()) return kResultSuccess;
  CLayer* layer = dynamic_cast<CLayer*>(canvas_->GetCurrentLayer());
  CLayer* scratch = canvas_->GetLayerManager().GetScratchLayer();
  if (!layer || layer->GetKind() != 0 || !scratch) return kResultSuccess;
  CPaintCellMap* from = scratch->GetCellMap();
  CPaintCellMap* to = layer->GetCellMap();
  if (!from->IsSized() || !to->IsSized()) return kResultSuccess;
  // Tiles are numbered row by row. Bounds 300 wide give 2 + 1 = 3 columns, so tile 4 is column 1
  // of row 1 and covers (128, 128)-(256, 256).
  const int32_t across = ((from->GetBounds().right - from->GetBounds().left) >> 7) + 1;
  const int32_t count = std::min(from->GetTileCount(), to->GetTileCount());
  for (int32_t i = 0; i < count; ++i) {
    CPaintCellMap::CPaintCellTile* source = from->TileAt(i);
    CPaintCellMap::CPaintCellTile* target = to->TileAt(i);
    if (!source || !target) continue;
    const CRect square(kTileSide * (i % across), kTileSide * (i / across), kTileSide * (i % across) + kTileSide,
                       kTileSide * (i / across) + kTileSide);
    CImNav8 mask(canvas_->GetStencilMask(), &square);
    if (!mask.IsLocked()) continue;
    source->BlendMasked(target, &mask);
  }
  // The paint now lies in the layer, so the scratch tiles are dropped; otherwise the next commit
  // would blend it a second time.
  from->FreeAllTiles();
  return kResultSuccess;
}

gResult CLM3FrisketManager::RebuildPaintMask(const CRect& a, const CRect& b) {
  // Paint made so far belongs under the old mask, so it is settled before any of the mask is
  // redrawn.
  const gResult result = CommitPaintMask();
  if (result != kResultSuccess || !canvas_ || !canvas_->GetStencilMask()) return result;
  CImage8* image = canvas_->GetStencilMask();
  const CRect bounds(0, 0, image->GetWidth(), image->GetHeight());
  // With no turn and zoom 1 a view pixel is exactly one cell, so the alpha of the widget's image
  // can be copied directly.
  const bool plain = canvas_->GetRotation() == 0.0f && canvas_->GetZoom() == 1.0f;
  const CPoint view = canvas_->GetViewRect().TopLeft();
  int32_t on = 0;
  for (int32_t i = 0; i < stencils_.GetCount() && !on; ++i) {
    const CFrisketWidget* s = stencils_[i];
    if (!EntersPaintMask(s)) continue;
    on = plain ? RectsOverlap(s->GetFrame(), bounds.AddPoint(view)) : RectsOverlap(s->GetOutlineRect(), bounds);
  }
  // Set only after the commit above, which reads this flag to decide whether the old mask applies.
  canvas_->SetStencilsOn(on);

  return RedrawPieces(image, a, b, bounds, [&](const CImNav8& mask, const CRect& rect) -> gResult {
    for (int32_t i = 0; i < stencils_.GetCount(); ++i) {
      CFrisketWidget* s = stencils_[i];
      if (!EntersPaintMask(s)) continue;
      gResult drawn = kResultSuccess;
      if (plain) {
        const CRect cells = s->GetFrame().SubtractPoint(view).Intersect(rect);
        if (IsEmptyRect(cells)) continue;
        // With the view starting at 30 and the frame at 130, the stencil begins at cell 100 and
        // the offset is -100, so that cell reads image column 0.
        const CPoint offset(view.x - s->GetFrame().left, view.y - s->GetFrame().top);
        drawn = TakeAlpha(s->GetImage(), mask, cells, offset);
      } else {
        const CRect cells = s->GetOutlineRect().Intersect(rect);
        if (!IsEmptyRect(cells)) drawn = s->RasteriseRuler(image, cells);
      }
      if (drawn != kResultSuccess) return drawn;
    }
    return kResultSuccess;
  });
}

gResult CLM3FrisketManager::RebuildEdgeMask(const CRect& a, const CRect& b) {
  CImage8* image = root_ ? root_->GetEdgeMask() : nullptr;
  if (!canvas_ || !image || !image->HasPixels()) return kResultSuccess;
  const CRect bounds(0, 0, image->GetWidth(), image->GetHeight());
  const CRect canvas_cells(0, 0, canvas_->GetWidth(), canvas_->GetHeight());
  int32_t on = 0;
  for (int32_t i = 0; i < stencils_.GetCount() && !on; ++i) {
    const CFrisketWidget* s = stencils_[i];
    // The flag is judged in canvas cells, by the outline, although the mask itself is drawn from
    // frames in view pixels.
    on = EntersEdgeMask(s) && RectsOverlap(s->GetOutlineRect(), canvas_cells);
  }
  canvas_->SetEdgeMaskHasContent(on);

  return RedrawPieces(image, a, b, bounds, [&](const CImNav8& mask, const CRect& rect) -> gResult {
    for (int32_t i = 0; i < stencils_.GetCount(); ++i) {
      CFrisketWidget* s = stencils_[i];
      if (!EntersEdgeMask(s)) continue;
      const CRect pixels = s->GetFrame().Intersect(rect);
      if (IsEmptyRect(pixels)) continue;
      const gResult result = TakeAlpha(s->GetImage(), mask, pixels, CPoint(-s->GetFrame().left, -s->GetFrame().top));
      if (result != kResultSuccess) return result;
    }
    return kResultSuccess;
  });
}

gResult CFrisketWidget::RasteriseRuler(CImage8* mask, const CRect& clip) const {
  if (kind_ != kStencilRuler || !manager_ || !mask) return kResultSuccess;
  const float z = manager_->Zoom();
  // The minimum size holds in view pixels, then is turned into cells. At scale 1, zoom 0.5 gives
  // 32.5 / 0.5 = 65 cells, while zoom 0.02 is raised to 2 pixels and gives 100.
  const float thickness = RulerThicknessPixels(z, scale_) / z;
  const float length = RulerLengthPixels(z, scale_, length_) / z;
  // A rectangle looks the same after half a turn, so 0.75 becomes 0.25 and -0.1 becomes 0.4.
  // Values next to either end snap to 0, which keeps a level ruler exactly level.
  float r = std::fmod(rotation_, 0.5f);
  if (r < 0) r += 0.5f;
  if (r >= 0.49999f || r < 0.00001f) r = 0;
  const CPointF centre = manager_->CanvasCentre();
  const CPointF c(centre.x + position_.x, centre.y + position_.y);
  // The bounding box of the turned rectangle, grown by 2.
  const float a = kStencilTwoPi * r;
  const float ex = std::fabs(length * 0.5f * std::cos(a)) + std::fabs(thickness * 0.5f * std::sin(a));
  const float ey = std::fabs(thickness * 0.5f * std::cos(a)) + std::fabs(length * 0.5f * std::sin(a));
  const CRect box(static_cast<int32_t>(std::lround(c.x - ex - 2)), static_cast<int32_t>(std::lround(c.y - ey - 2)),
                  static_cast<int32_t>(std::lround(c.x + ex + 2)), static_cast<int32_t>(std::lround(c.y + ey + 2)));
  const CRect area = box.Intersect(clip).Intersect(CRect(0, 0, mask->GetWidth(), mask->GetHeight()));
  if (IsEmptyRect(area)) return kResultSuccess;
  CImNav8 nav(mask, &area);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  // Coverage from the cell centre's distance inside the nearest edge, one cell of ramp.
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    uint8_t* row = nav.Row(y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      const CPointF p(static_cast<float>(area.left + x) + 0.5f - c.x, static_cast<float>(area.top + y) + 0.5f - c.y);
      // Turning the cell back by the ruler's angle lets the distance be measured along its own
      // length and thickness.
      const CPointF uv = Turned(p, -a);
      const float d = std::min(length * 0.5f - std::fabs(uv.x), thickness * 0.5f - std::fabs(uv.y));
      // The distance is negative outside: -0.5 or less gives 0, an edge through the cell centre
      // gives 128, 0.25 inside gives 191, and 0.5 or more gives 255.
      const int32_t cover = static_cast<int32_t>(std::lround(std::clamp(d + 0.5f, 0.0f, 1.0f) * 255.0f));
      if (cover > row[x]) row[x] = static_cast<uint8_t>(cover);
    }
  }
  return kResultSuccess;
}
