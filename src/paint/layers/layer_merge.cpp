// The layer merge: a contiguous range of the stack composed into one paint layer's cells, colour
// with papers, blend modes, opacity and groups, and the relief, wetness and gloss carried along.
// Also the colour-only row of one paint layer that the merge lays under the range inside an
// enclosing pass-through group.

#include "paint/layers/layer_merge.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/command_messages.h"
#include "foundation/progress.h"
#include "foundation/worker_pool.h"
#include "imaging/image_copy.h"
#include "imaging/image_nav.h"
#include "paint/canvas/canvas_input.h"
#include "paint/compose/compositor_rows.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_blend.h"
#include "paint/compose/linear_light.h"
#include "paint/cells/paint_cell_nav.h"

namespace {

using compose::CPaperOver;

using compose::OpacityFactor;

inline int32_t RoundInt(float v) { return static_cast<int32_t>(std::nearbyint(v)); }

inline CPixel Over(CPixel lower, CPixel upper) {
  CPixel out = 0;
  BlendOverAlpha(&out, lower, upper, &gLinearLightTables);
  return out;
}

// The cell at column x of a row span list, null where the tile is missing.
class CRowCells {
 public:
  CRowCells(CPaintCellMap* map, int32_t y) : nav_(map, nullptr), y_(y) {}
  const CPaintCell* At(int32_t x) {
    if (y_ < 0 || y_ >= nav_.GetHeight() || x >= nav_.GetWidth()) return nullptr;
    if (x >= span_end_ || x < span_start_) {
      int32_t count = 0;
      span_ = nav_.Span(y_, x, false, &count);
      span_start_ = x;
      span_end_ = x + std::max(count, 1);
    }
    return span_ ? span_ + (x - span_start_) : nullptr;
  }

 private:
  CPaintCellNav nav_;
  int32_t y_;
  const CPaintCell* span_ = nullptr;
  int32_t span_start_ = 0;
  int32_t span_end_ = 0;
};

// The smallest value of a texture; 255 for none.
uint8_t GrainMinimum(CImage8* texture, bool* locked) {
  *locked = true;
  if (!texture) return 255;
  CImNav8 nav(texture);
  if (!nav.IsLocked()) {
    *locked = false;
    return 255;
  }
  uint8_t low = 255;
  for (int32_t y = 0; y < texture->GetHeight(); ++y) {
    const uint8_t* row = nav.Row(y);
    for (int32_t x = 0; x < texture->GetWidth(); ++x) low = std::min(low, row[x]);
  }
  return low;
}

// A texture the target may keep: a pooled one is shared, any other copied (two layers never own
// one picture).
CImage8* TextureForTarget(CImage8* texture) {
  if (!texture || texture->IsPooled()) return texture;
  auto* copy = new CImage8(texture->GetWidth(), texture->GetHeight());
  gResult result = kResultOutOfMemory;
  if (copy->HasPixels()) {
    CImNav8 to(copy);
    CImNav8 from(texture);
    result = CopyImNav(&to, &from);
  }
  if (result == kResultSuccess) return copy;
  delete copy;
  return nullptr;
}

struct CMergeCell {
  int32_t thickness;
  uint16_t wetness;
  uint32_t pair;
};

// What one row of the merge is made in: its colour over the backdrop, its cells, and the heads
// whose end marker the row has walked.
struct CMergeRows {
  bool Reserve(int32_t width, int32_t layers) {
    return colour.Resize(width, 1) && backdrop.Resize(width, 1) && cells.Resize(width, 1) && opened.Resize(layers, 1);
  }
  CMemBlockT<CPixel> colour;
  CMemBlockT<CPixel> backdrop;
  CMemBlockT<CMergeCell> cells;
  CMemBlockT<uint8_t> opened;
};

// Rows come in bands of whole tile rows, so that no two bands touch one tile.
constexpr int32_t kMergeBandRows = kCellTileSide;

// One merge.
class CMerge {
 public:
  CMerge(CLayer* target, const CLayerList& layers, int32_t start, int32_t end, gCProgress* progress)
      : target_(target), layers_(layers), start_(start), end_(end), progress_(progress) {}
  gResult Run();

 private:
  gResult Check();
  // Every row, on the pool's workers where the range holds paint layers only (groups keep their
  // row state in the layers), with the progress told and asked on this thread.
  gResult AllRows();
  // Rows y0..y1 made and written into the target.
  gResult ComposeRows(int32_t y0, int32_t y1, CMergeRows& rows) const;
  void Row(int32_t y, CMergeRows& rows) const;
  // Lays `c` into the destination at x against the backdrop.
  static void LayInto(const CMergeRows& rows, CPixel* dest, int32_t x, CPixel c);
  void PaintRow(CLayer* layer, int32_t li, int32_t y, CPixel* dest, int32_t k, CMergeRows& rows) const;
  bool Bandable() const;
  CLayer* PaintAt(int32_t li) const {
    CLayerBase* l = layers_[li];
    return l && l->GetKind() == kLayerKindPaint ? dynamic_cast<CLayer*>(l) : nullptr;
  }

  CLayer* target_;
  const CLayerList& layers_;
  int32_t start_;
  int32_t end_;
  gCProgress* progress_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t first_ = 0;
  bool base_ = false;
  int32_t kept_ = 0;
  CMemBlockT<uint8_t> grain_min_;
  // The made constants of the range's partly transparent papers; has_part_ says which are made.
  CMemBlockT<compose::CPaperOverPart> parts_;
  CMemBlockT<uint8_t> has_part_;
  CMergeRows rows_;
};

gResult CMerge::Check() {
  const int32_t count = layers_.GetCount();
  CLayerBase* top = layers_[end_];
  if (!top) return kResultGenericFailure;
  first_ = start_;
  for (int32_t h = top->GetGroupHead(); h != -1;) {
    if (h <= end_ || h >= count || !layers_[h] || !IsGroupHead(layers_[h]->GetKind())) return kResultGenericFailure;
    CLayerBase* head = layers_[h];
    if (head->GetBlendMode() == eBlendPassThrough) {
      int32_t marker = -1;
      for (int32_t i = start_; i >= 0 && marker < 0; --i) {
        if (layers_[i] && layers_[i]->GetKind() == kLayerKindGroupEnd && layers_[i]->GetGroupHead() == h) marker = i;
      }
      if (marker < 0) return kResultGenericFailure;
      first_ = marker;
      break;
    }
    h = head->GetGroupHead();
  }
  return kResultSuccess;
}

gResult CMerge::Run() {
  const gResult checked = Check();
  if (checked != kResultSuccess) return checked;
  width_ = target_->GetWidth();
  height_ = target_->GetHeight();
  // Grain minimums of the range; 255 (none) counts as 0.
  const int32_t n = end_ - start_ + 1;
  if (!grain_min_.Resize(n, 1) || !parts_.Resize(n, 1) || !has_part_.Resize(n, 1)) return kResultOutOfMemory;
  for (int32_t i = 0; i < n; ++i) {
    CLayer* paint = PaintAt(start_ + i);
    bool locked = true;
    const uint8_t low = paint ? GrainMinimum(paint->GetPaperTexture(), &locked) : 255;
    if (!locked) return kResultOutOfMemory;
    grain_min_[i] = low == 255 ? 0 : low;
    const CPixel paper = paint ? compose::CLayerPaper(*paint).colour : 0u;
    has_part_[i] = (paper >> 24) > 0 && (paper >> 24) < 255 ? 1 : 0;
    // The divisions of the scalar paper step; the lanes lay paint over its paper without them.
    if (has_part_[i] && !LinearLightLanesActive()) parts_[i].Set(paper);
  }
  // The base: an opaque bottom layer (or one without paper) whose paper the result keeps, when
  // nothing above it that shows brings paper or another blend.
  CLayer* bottom = PaintAt(start_);
  base_ = start_ == 0 && bottom && (bottom->GetOpacity() == 1.0f || bottom->GetPaperOpacity() == 0.0f);
  for (int32_t i = start_ + 1; base_ && i <= end_; ++i) {
    CLayer* l = PaintAt(i);
    if (l && (l->GetPaperOpacity() > 0.0f || l->GetBlendMode() != 0) && l->GetInheritedOpacity() > 0.0f &&
        l->GetInheritedVisible())
      base_ = false;
  }
  CLayerBase* top = layers_[end_];
  CLayerBase* low = layers_[start_];
  if (end_ == start_ + 1 && !base_ && bottom && PaintAt(end_) && bottom->GetBlendMode() == top->GetBlendMode()) {
    kept_ = bottom->GetBlendMode();
    first_ = start_;
  }
  if ((top->GetKind() == kLayerKindClosedGroup || (top->GetKind() == kLayerKindOpenGroup && !base_)) && low &&
      low->GetKind() == kLayerKindGroupEnd && low->GetGroupHead() == end_) {
    kept_ = top->GetBlendMode() == eBlendPassThrough ? 0 : top->GetBlendMode();
    first_ = start_;
  }
  if (width_ <= 0 || height_ <= 0) return kResultSuccess;
  if (!rows_.Reserve(width_, layers_.GetCount())) return kResultOutOfMemory;
  // Every group visited composes into a row of the target's width.
  for (int32_t i = first_; i <= end_; ++i) {
    CLayerBase* l = layers_[i];
    if (l && IsGroupHead(l->GetKind()) && l->CLayerBase::GetWidth() < width_ &&
        l->CLayerBase::Resize(width_, l->CLayerBase::GetHeight()) != kResultSuccess)
      return kResultOutOfMemory;
  }
  const gResult made = AllRows();
  if (made != kResultSuccess) return made;
  // The papers: kept from the base, else baked into the cells.
  if (base_) {
    uint32_t paper = 0;
    bottom->GetPaperColour(&paper);
    if (target_ != bottom) {
      target_->SetPaperColour(paper);
      target_->SetPaperGloss(bottom->GetPaperGloss());
      target_->SetGrainDepth(bottom->GetGrainDepth());
      target_->SetPaperAttribute2(bottom->GetPaperAttribute2());
      target_->SetGrainScale(bottom->GetGrainScale());
      target_->SetPaperValue(bottom->GetPaperValue());
      target_->SetPaperOpacity(bottom->GetPaperOpacity());
      target_->SetPaperFlag(bottom->GetPaperFlag());
      target_->SetPaperTexture(TextureForTarget(bottom->GetPaperTexture()));
    }
  } else {
    target_->SetPaperOpacity(0.0f);
  }
  if (IsGroupHead(top->GetKind())) {
    target_->SetName(top->GetName());
  } else if (bottom) {
    target_->SetName(bottom->GetName());
  }
  target_->SetBlendMode(kept_);
  target_->SetVisible(1);
  target_->SetOpacity(1.0f);
  target_->AddDirtyRect(CRect(0, 0, width_, height_));
  target_->GetCellMap()->Compact();
  target_->RefreshThumbnail(static_cast<float>(width_), static_cast<float>(height_));
  return kResultSuccess;
}

bool CMerge::Bandable() const {
  for (int32_t i = first_; i <= end_; ++i) {
    if (layers_[i] && layers_[i]->GetKind() != kLayerKindPaint) return false;
  }
  return true;
}

gResult CMerge::AllRows() {
  CWorkerPool* pool = Bandable() ? SharedWorkerPool() : nullptr;
  const int32_t workers = pool ? pool->GetSlotCount() : 0;
  if (workers <= 1 || height_ < 2 * kMergeBandRows) {
    for (int32_t y = 0; y < height_; ++y) {
      if (progress_) {
        progress_->Add(1);
        if (progress_->IsCancelled()) return kResultCancelled;
      }
      const gResult made = ComposeRows(y, y, rows_);
      if (made != kResultSuccess) return made;
    }
    return kResultSuccess;
  }
  auto* bands = new (std::nothrow) CMergeRows[static_cast<size_t>(workers)];
  auto* results = new (std::nothrow) gResult[static_cast<size_t>(workers)];
  gResult result = bands && results ? kResultSuccess : kResultOutOfMemory;
  for (int32_t i = 0; result == kResultSuccess && i < workers; ++i) {
    results[i] = kResultSuccess;
    if (!bands[i].Reserve(width_, layers_.GetCount())) result = kResultOutOfMemory;
  }
  // A few bands per worker at a time; the progress counts their rows first, as one row at a time
  // would, and a cancel keeps the rows before it.
  const int32_t chunk = kMergeBandRows * workers * 2;
  for (int32_t top = 0; result == kResultSuccess && top < height_; top += chunk) {
    int32_t end = std::min(height_, top + chunk);
    for (int32_t y = top; progress_ && y < end; ++y) {
      progress_->Add(1);
      if (progress_->IsCancelled()) {
        result = kResultCancelled;
        end = y;
      }
    }
    const int32_t count = (end - top + kMergeBandRows - 1) / kMergeBandRows;
    auto band = [&](int32_t index, int32_t worker) {
      const int32_t y0 = top + index * kMergeBandRows;
      const gResult made = ComposeRows(y0, std::min(end, y0 + kMergeBandRows) - 1, bands[worker]);
      if (made != kResultSuccess) results[worker] = made;
    };
    pool->Run(count, band);
    for (int32_t i = 0; i < workers; ++i) {
      if (results[i] != kResultSuccess && result == kResultSuccess) result = results[i];
    }
  }
  delete[] bands;
  delete[] results;
  return result;
}

gResult CMerge::ComposeRows(int32_t y0, int32_t y1, CMergeRows& rows) const {
  for (int32_t y = y0; y <= y1; ++y) {
    Row(y, rows);
    // The row is written: cells that hold anything, tiles made only for them.
    CPaintCellNav nav(target_->GetCellMap(), nullptr);
    nav.BeginRow(y);
    const CPixel* colour = rows.colour.GetData();
    const CMergeCell* cells = rows.cells.GetData();
    for (int32_t x = 0; x < width_; ++x) {
      const CMergeCell& m = cells[x];
      CPaintCell cell;
      cell.colour = colour[x];
      cell.thickness = static_cast<uint16_t>(std::clamp(m.thickness, 0, 0xFFFF));
      cell.wetness = m.wetness;
      cell.attr1 = static_cast<uint8_t>((m.pair >> 16) & 0xFF);
      cell.attr2 = static_cast<uint8_t>(m.pair & 0xFF);
      if (!nav.Write(cell, CellCreatesTile(cell))) return kResultOutOfMemory;
    }
  }
  return kResultSuccess;
}

void CMerge::LayInto(const CMergeRows& rows, CPixel* dest, int32_t x, CPixel c) {
  const CPixel v = Over(rows.backdrop[x], dest[x]);
  CPixel r = 0;
  gLayerBlend(&r, v, c, &gLinearLightTables);
  const uint32_t ra = r >> 24;
  if (ra == 0) return;
  const uint32_t da = dest[x] >> 24;
  dest[x] = ra < 255 && da > 0 && da < 255 ? Over(dest[x], r) : r;
}

void CMerge::PaintRow(CLayer* layer, int32_t li, int32_t y, CPixel* dest, int32_t k, CMergeRows& rows) const {
  const bool is_base = base_ && li == start_;
  const compose::CLayerPaper layer_paper(*layer);
  const int32_t pp = layer_paper.p255;
  const CPixel raw_paper = layer_paper.raw;
  const CPaperOver over(is_base ? 0u : layer_paper.colour);
  const compose::CPaperOverPart* part = !is_base && has_part_[li - start_] ? &parts_[li - start_] : nullptr;
  const int32_t seed = DissolveRowSeed(layer->GetWidth(), y, li);
  // Grain, for a layer whose paper shows and has a texture.
  CImage8* texture = layer->GetPaperTexture();
  const bool grained = pp > 0 && texture && !is_base;
  CImNav8 grain_nav(grained ? texture : nullptr);
  compose::CGrainRows grain{};
  uint64_t wrap = 0, step = 0, u = 0;
  int64_t depth = 0;
  const int32_t low = grain_min_[li - start_];
  const int32_t ps = RoundInt(layer->GetPaperOpacity() * 256.0f);
  const uint32_t paper_pair = layer_paper.gloss_pair;
  if (grained && grain_nav.IsLocked()) {
    const int32_t s = GrainStepForScale(layer->GetGrainScale());
    grain = compose::GrainRowsAt(grain_nav.Row(0), texture->GetByteStride(), texture->GetWidth(), texture->GetHeight(),
                                 static_cast<int64_t>(y) + 1, s);
    wrap = static_cast<uint64_t>(texture->GetWidth()) << 16;
    step = static_cast<uint64_t>(s) % wrap;
    depth = RoundInt(layer->GetGrainDepth() * 512.0f);
  }
  const bool use_grain = grained && grain_nav.IsLocked();
  SelectReliefCombiner(layer->GetReliefMode());
  const CReliefCombineFn combine = gReliefCombine;
  CRowCells row(layer->GetCellMap(), y);
  CMergeCell* merged = rows.cells.GetData();
  CPixel* backdrop = rows.backdrop.GetData();
  // A block of the row at a time: the paint over its paper and scaled, laid into the destination
  // by whole-row blends, then the relief, wetness and gloss cell by cell.
  constexpr int32_t kBlock = 256;
  const CPaintCell* cell_at[kBlock];
  CPixel colour[kBlock], over_paper[kBlock], out[kBlock], under[kBlock], blended[kBlock], over_dest[kBlock];
  const CLayerBlendRowFn over_row = GetLayerBaseRowFunction(BlendOverAlpha);
  for (int32_t x0 = 0; x0 < width_; x0 += kBlock) {
    const int32_t n = std::min(kBlock, width_ - x0);
    for (int32_t i = 0; i < n; ++i) {
      cell_at[i] = row.At(x0 + i);
      colour[i] = cell_at[i] ? cell_at[i]->colour : 0u;
    }
    if (part && !LinearLightLanesActive()) {
      for (int32_t i = 0; i < n; ++i) over_paper[i] = part->Over(colour[i]);
    } else {
      // Paint over its paper is the alpha base laid over the paper.
      BlendOverAlphaOnto(over_paper, over.p, colour, n);
    }
    bool any = false;
    for (int32_t i = 0; i < n; ++i) {
      out[i] = compose::ScaleAlpha(over_paper[i], static_cast<uint32_t>(k));
      if (out[i] >> 24) {
        any = true;
        if (is_base) backdrop[x0 + i] = raw_paper;
      }
    }
    if (any) {
      // As LayInto: the destination over the backdrop, the blend, and the result laid over a
      // partly transparent destination.
      CPixel* d = dest + x0;
      over_row(under, backdrop + x0, d, n, &gLinearLightTables);
      gDissolveCounter = static_cast<int32_t>(static_cast<uint32_t>(seed) + static_cast<uint32_t>(x0));
      gLayerBlendRow(blended, under, out, n, &gLinearLightTables);
      over_row(over_dest, d, blended, n, &gLinearLightTables);
      for (int32_t i = 0; i < n; ++i) {
        const uint32_t ra = blended[i] >> 24;
        if ((out[i] >> 24) == 0 || ra == 0) continue;
        const uint32_t da = d[i] >> 24;
        d[i] = ra < 255 && da > 0 && da < 255 ? over_dest[i] : blended[i];
      }
    }
    for (int32_t i = 0; i < n; ++i) {
      const int32_t x = x0 + i;
      const CPaintCell* cell = cell_at[i];
      const CPixel c = colour[i];
      const CPixel o = over_paper[i];
      CMergeCell& m = merged[x];
      if (use_grain) {
        int64_t value = grain.Sample(u);
        u += step;
        if (u >= wrap) u -= wrap;
        const int64_t g = depth < 0 ? (depth * (value - 255)) >> 8 : (depth * (value - low)) >> 8;
        if (cell) {
          const int32_t a = static_cast<int32_t>(c >> 24);
          const int32_t wa = static_cast<int32_t>(compose::Weight256(static_cast<uint32_t>(a)));
          const int64_t candidate = ((g * ps) >> 8) + cell->thickness;
          const int32_t coverage = (k * ((((255 - pp) * wa) >> 8) + pp)) >> 8;
          m.thickness = combine(m.thickness, static_cast<int32_t>(candidate), coverage);
          if (k > 127) m.wetness = cell->wetness;
          const uint32_t pair = static_cast<uint32_t>(cell->attr1) << 16 | cell->attr2;
          const uint32_t v = compose::MovePair(paper_pair, pair, static_cast<uint32_t>(wa));
          const uint32_t oa = o >> 24;
          m.pair = compose::MovePair(m.pair, v, (static_cast<uint32_t>(k) * (oa * 257 + oa / 2)) >> 16);
        } else {
          const int32_t coverage = (k * pp) >> 8;
          m.thickness = combine(m.thickness, static_cast<int32_t>((g * ps) >> 8), coverage);
          if (k > 127) m.wetness = 0;
          m.pair = compose::MovePair(m.pair, paper_pair, static_cast<uint32_t>(coverage));
        }
      } else if (cell) {
        if (k > 127) m.wetness = cell->wetness;
        const int32_t coverage = (k * static_cast<int32_t>(c >> 24)) >> 8;
        m.thickness = combine(m.thickness, (static_cast<int32_t>(cell->thickness) * k) >> 8, coverage);
        const uint32_t w = (static_cast<uint32_t>(coverage) * 257 + static_cast<uint32_t>(coverage) / 2) >> 8;
        m.pair = compose::MovePair(m.pair, static_cast<uint32_t>(cell->attr1) << 16 | cell->attr2, w);
      }
    }
  }
}

void CMerge::Row(int32_t y, CMergeRows& rows) const {
  CPixel* colour = rows.colour.GetData();
  std::memset(colour, 0, sizeof(CPixel) * static_cast<size_t>(width_));
  std::memset(rows.backdrop.GetData(), 0, sizeof(CPixel) * static_cast<size_t>(width_));
  std::memset(static_cast<void*>(rows.cells.GetData()), 0, sizeof(CMergeCell) * static_cast<size_t>(width_));
  uint8_t* opened = rows.opened.GetData();
  std::memset(opened, 0, static_cast<size_t>(rows.opened.GetCount()));
  float running = 1.0f;
  CPixel* dest = colour;
  CPixel* back = rows.backdrop.GetData();
  for (int32_t li = first_; li <= end_; ++li) {
    CLayerBase* layer = layers_[li];
    if (!layer) continue;
    const int32_t kind = layer->GetKind();
    SelectLayerBlend(2, layer->GetBlendMode());
    if (li < start_) {
      // Members of the enclosing pass-through group below the range: backdrop only.
      if (kind == kLayerKindPaint) {
        if (auto* paint = dynamic_cast<CLayer*>(layer)) paint->CompositePaintRow(li, y, back, running);
      } else {
        layer->CompositePixelRow(layers_, li, y, back, running);
      }
      continue;
    }
    const int32_t seed = DissolveRowSeed(layer->GetWidth(), y, li);
    if (kind == kLayerKindGroupEnd) {
      if (!GroupHeadOfMarker(layers_, li)) continue;
      opened[layer->GetGroupHead()] = 1;
      layer->CompositePixelRow(layers_, li, y, dest, running);
      continue;
    }
    if (IsGroupHead(kind)) {
      // A head whose marker was not walked (it lies below the visited part) has nothing to close.
      if (!opened[li]) continue;
      if (layer->GetBlendMode() == eBlendPassThrough) {
        running = layer->GetRunningOpacity();
        continue;
      }
      CPixel* outer = layer->GetRowPointer();
      if (!outer) continue;
      const int32_t k = OpacityFactor(layer->GetOpacity(), running);
      const CPixel* group = layer->GetPixelRow();
      if (k != 0 && layer->GetVisible()) {
        for (int32_t x = 0; x < width_; ++x) {
          const CPixel c = compose::ScaleAlpha(group[x], static_cast<uint32_t>(k));
          if ((c >> 24) == 0) continue;
          if (layer->GetBlendMode() == eBlendDissolve)
            gDissolveCounter = static_cast<int32_t>(static_cast<uint32_t>(seed) + static_cast<uint32_t>(x));
          LayInto(rows, outer, x, c);
        }
      }
      dest = outer;
      continue;
    }
    auto* paint = dynamic_cast<CLayer*>(layer);
    if (!paint || kind != kLayerKindPaint) continue;
    const int32_t k = OpacityFactor(paint->GetOpacity(), running);
    if (k == 0 || !paint->GetVisible()) continue;
    PaintRow(paint, li, y, dest, k, rows);
  }
}

}  // namespace

void CLayer::CompositePaintRow(int32_t index, int32_t y, CPixel* row, float running) {
  if (!row || GetKind() != kLayerKindPaint || !GetVisible() || !GetInheritedVisible() || GetInheritedOpacity() == 0.0f)
    return;
  const int32_t k = OpacityFactor(GetOpacity(), running);
  if (k == 0) return;
  const int32_t width = GetWidth();
  const int32_t seed = DissolveRowSeed(width, y, index);
  SelectLayerBlend(2, GetBlendMode());
  const bool dissolve = GetBlendMode() == eBlendDissolve;
  const CPaperOver over(compose::CLayerPaper(*this).colour);
  CRowCells cells(GetCellMap(), y);
  for (int32_t x = 0; x < width; ++x) {
    const CPaintCell* cell = cells.At(x);
    const CPixel out = compose::ScaleAlpha(over.Over(cell ? cell->colour : 0u), static_cast<uint32_t>(k));
    if ((out >> 24) == 0) continue;
    if (dissolve) gDissolveCounter = static_cast<int32_t>(static_cast<uint32_t>(seed) + static_cast<uint32_t>(x));
    gLayerBlend(&row[x], row[x], out, &gLinearLightTables);
  }
}

gResult MergeLayerRange(CLayer* target, const CLayerList& layers, int32_t start, int32_t end, gCProgress* progress) {
  const int32_t count = layers.GetCount();
  if (count <= 1 || !target) return kResultSuccess;
  if (start > end) std::swap(start, end);
  start = std::clamp(start, 0, count - 1);
  end = std::clamp(end, 0, count - 1);
  if (start == end) return kResultSuccess;
  target->SendToBackdrop(MsgLayersChanged, target, 0);
  CMerge merge(target, layers, start, end, progress);
  return merge.Run();
}
