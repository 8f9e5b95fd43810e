// The compositor: the paint cells and papers of a canvas's layers into its picture, row by row
// and only where the dirty rows say, with relief heights gathered through the stack and lit by
// the renderer's lights. Per layer and row the blend and the relief combiner are chosen once and
// run over the span. Enough rows are split into bands over the shared worker pool, each band in
// storage of its own; a band works out the relief of the two rows above it again. A preview may
// compose one column in a few: their cells are picked from the rows, the relief rows stay whole.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/worker_pool.h"
#include "imaging/image_nav.h"
#include "paint/canvas/canvas.h"
#include "paint/canvas/canvas_input.h"
#include "paint/compose/cell_transform.h"
#include "paint/compose/compositor_rows.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_blend.h"
#include "paint/compose/linear_light.h"
#include "paint/cells/paint_cell_nav.h"
#include "paint/compose/renderer.h"
#include "paint/lanes.h"

namespace {

using compose::CPaperOver;

inline int32_t RoundInt(float v) { return static_cast<int32_t>(std::nearbyint(v)); }

// The heights of a span of one paint layer's row: (heights, cells or null, count, p255, k256).
using CHeightSpanFn = void (*)(uint32_t*, const CPaintCell*, int32_t, int32_t, int32_t);

// The stencil mask mixes cells in blocks of this many.
constexpr int32_t kMixBlock = 128;

// What a call knows of one stack entry before the rows start.
struct CLayerPlan {
  CLayerBase* layer;
  CLayer* paint;
  int32_t kind;
  int32_t takes_part;
  int32_t blend;
  int32_t width;
  // Paint layers only.
  int32_t p255;
  int32_t step;
  int32_t depth;
  CPixel paper;
  uint32_t gloss_pair;
  CHeightSpanFn height_span;
  // The paper's constants, made when it is partly transparent.
  compose::CPaperOverPart* part;
  const uint8_t* grain;
  int64_t grain_stride;
  int32_t grain_width;
  int32_t grain_height;
  int32_t masked;
  // Group heads with a row of their own: its number among the band's group rows, else -1.
  int32_t group_row;
  // The paint is read through the view record (paint layers only).
  int32_t moved;
};

// Rows go to the workers in bands of at least this many; fewer stay on the calling thread.
constexpr int32_t kBandRows = 16;
constexpr int32_t kBandsPerWorker = 4;

// Working storage kept between calls, made on the calling thread: the plans of the stack, shared
// by every band, ...
struct CComposeWork {
  CMemBlockT<CLayerPlan> plans;
  CMemBlockT<compose::CPaperOverPart> parts;
  // Composing one column in a few: the canvas columns left of, at and right of each composed
  // column.
  CMemBlockT<int32_t> columns;
};
CComposeWork gWork;

// ... and what one band writes: its rows, the relief ring and the state of the groups it walks.
struct CBandWork {
  CMemBlockT<uint8_t> opened;
  CMemBlockT<CPixel> out;
  CMemBlockT<CPixel> group_rows;
  CMemBlockT<CPixel*> row_pointers;
  CMemBlockT<float> running;
  // A row of a layer's paint read through the view record.
  CMemBlockT<CPaintCell> moved;
  // Composing one column in a few: the row composed, the cells of the layer's and the scratch
  // layer's columns, the stencil mask's, and the heights and grains the lighting reads.
  CMemBlockT<CPixel> picked_row;
  CMemBlockT<CPaintCell> picked;
  CMemBlockT<CPaintCell> picked_scratch;
  CMemBlockT<uint8_t> picked_mask;
  CMemBlockT<uint32_t> picked_relief;
  // The three-row rings of heights and grains and the gloss row: the renderer's rows on the
  // calling thread, a worker's own storage on the workers.
  CMemBlockT<uint32_t> rings;
  uint32_t* heights[3] = {};
  uint32_t* grains[3] = {};
  uint32_t* gloss = nullptr;
};
// The calling thread's band when it works alone, and one for each slot of the pool.
CBandWork gCallerWork;
std::unique_ptr<CBandWork[]> gWorkerWork;
int32_t gWorkerWorkCount = 0;

template <class T>
bool Grow(CMemBlockT<T>& block, int64_t count) {
  if (count > INT32_MAX) return false;
  return block.GetCount() >= count || block.Resize(static_cast<int32_t>(count), 1);
}

bool Reserve(CComposeWork& work, int32_t layers) { return Grow(work.plans, layers) && Grow(work.parts, layers); }

// A band's storage for rows `width` wide, with rings of its own or not, and for `picked` columns.
bool ReserveBand(CBandWork& band, int32_t layers, int32_t groups, int32_t width, bool own_rings, int32_t picked) {
  if (!Grow(band.opened, layers) || !Grow(band.out, width) || !Grow(band.row_pointers, layers) ||
      !Grow(band.running, layers) || !Grow(band.group_rows, static_cast<int64_t>(groups) * width) ||
      !Grow(band.moved, width))
    return false;
  if (picked > 0 && (!Grow(band.picked_row, picked) || !Grow(band.picked, picked) ||
                     !Grow(band.picked_scratch, picked) || !Grow(band.picked_mask, picked) ||
                     !Grow(band.picked_relief, static_cast<int64_t>(picked) * 8)))
    return false;
  if (!own_rings) return true;
  if (!Grow(band.rings, static_cast<int64_t>(width) * 7)) return false;
  uint32_t* rows = band.rings.GetData();
  for (int32_t i = 0; i < 3; ++i) {
    band.heights[i] = rows + static_cast<int64_t>(width) * i;
    band.grains[i] = rows + static_cast<int64_t>(width) * (3 + i);
  }
  band.gloss = rows + static_cast<int64_t>(width) * 6;
  return true;
}

// One band for each slot of the pool.
bool ReserveWorkerBands(int32_t slots, int32_t layers, int32_t groups, int32_t width, int32_t picked) {
  if (gWorkerWorkCount < slots) {
    gWorkerWork.reset(new (std::nothrow) CBandWork[static_cast<size_t>(slots)]);
    gWorkerWorkCount = gWorkerWork ? slots : 0;
    if (!gWorkerWork) return false;
  }
  for (int32_t i = 0; i < slots; ++i) {
    if (!ReserveBand(gWorkerWork[static_cast<size_t>(i)], layers, groups, width, true, picked)) return false;
  }
  return true;
}

// Calls visit(x, n, cells) over columns x0..x1 of row y of a map, tile span by tile span; cells is
// null where the tile is missing (and for columns or rows outside the map).
template <class Visit>
void ForCellSpans(CPaintCellNav& nav, int32_t y, int32_t x0, int32_t x1, Visit visit) {
  const int32_t w = nav.GetWidth();
  const bool row_inside = y >= 0 && y < nav.GetHeight();
  int32_t x = x0;
  while (x <= x1) {
    if (!row_inside || x >= w) {
      visit(x, x1 - x + 1, static_cast<const CPaintCell*>(nullptr));
      return;
    }
    int32_t count = 0;
    const CPaintCell* cells = nav.Span(y, x, false, &count);
    count = std::min(count, x1 - x + 1);
    if (count <= 0) {
      visit(x, x1 - x + 1, static_cast<const CPaintCell*>(nullptr));
      return;
    }
    visit(x, count, cells);
    x += count;
  }
}

// ForCellSpans over a layer's own cells: through the view record, one span of the band's row.
template <class Visit>
void ForLayerSpans(const CCellTransform* transform, CPaintCell* moved, CPaintCellNav& nav, int32_t y, int32_t x0,
                   int32_t x1, Visit visit) {
  if (!transform || y < 0 || y >= nav.GetHeight()) {
    ForCellSpans(nav, y, x0, x1, visit);
    return;
  }
  if (x0 > x1) return;
  transform->ReadRow(nav, y, x0, x1, moved + x0);
  visit(x0, x1 - x0 + 1, static_cast<const CPaintCell*>(moved + x0));
}

// ForCellSpans over picked columns: calls visit(j, n, cells) over columns j0..j1 of row y of a
// map, cols[j] the canvas column of j (ascending), tile by tile where a tile is there (cells
// their copies in picked[j..]) and in one run where tiles are missing (cells null, as for columns
// or rows outside the map).
template <class Visit>
void ForPickedSpans(CPaintCellNav& nav, int32_t y, const int32_t* cols, int32_t j0, int32_t j1, CPaintCell* picked,
                    Visit visit) {
  const int32_t w = nav.GetWidth();
  const bool row_inside = y >= 0 && y < nav.GetHeight();
  // The first picked column of the run of missing tiles not yet visited.
  int32_t missing = j0;
  int32_t j = j0;
  while (j <= j1) {
    const int32_t x = cols[j];
    int32_t count = 0;
    const CPaintCell* span = row_inside && x < w ? nav.Span(y, x, false, &count) : nullptr;
    if (count <= 0) span = nullptr;
    // The picked columns within the tile span (all that are left when there is none).
    int32_t end = j1 + 1;
    if (count > 0) {
      const int32_t last = x + count - 1;
      end = j + 1;
      while (end <= j1 && cols[end] <= last) ++end;
    }
    if (span) {
      if (j > missing) visit(missing, j - missing, static_cast<const CPaintCell*>(nullptr));
      for (int32_t k = j; k < end; ++k) picked[k] = span[cols[k] - x];
      visit(j, end - j, static_cast<const CPaintCell*>(picked + j));
      missing = end;
    }
    j = end;
  }
  if (j1 >= missing) visit(missing, j1 - missing + 1, static_cast<const CPaintCell*>(nullptr));
}

// The cell under the stencil mask: the layer's and the scratch layer's cells mixed by the mask
// value m (1..254) for the colour pass; an empty cell where neither exists.
struct CMixedCell {
  CPixel colour;
  uint32_t pair;
};

inline CMixedCell MixForColour(const CPaintCell* own, const CPaintCell* scratch, int32_t m) {
  CMixedCell r{own ? own->colour : 0u, own ? (static_cast<uint32_t>(own->attr1) << 16 | own->attr2) : 0u};
  if (m < 1 || m > 254 || !scratch) return r;
  const CPixel lc = own ? own->colour : 0u;
  const CPixel sc = scratch->colour;
  const uint32_t la = lc >> 24;
  const uint32_t sa = sc >> 24;
  if (la != 0 && sa != 0) {
    CPixel out = 0;
    for (int s = 0; s < 32; s += 8) {
      const int32_t l = static_cast<int32_t>((lc >> s) & 0xFF);
      const int32_t v = static_cast<int32_t>((sc >> s) & 0xFF);
      out |= static_cast<uint32_t>((l + (((v - l) * m) >> 8)) & 0xFF) << s;
    }
    r.colour = out;
  } else if (la != 0) {
    r.colour = (lc & 0x00FFFFFF) | (((la * static_cast<uint32_t>(256 - m)) >> 8) << 24);
  } else if (sa != 0) {
    r.colour = (sc & 0x00FFFFFF) | (((sa * static_cast<uint32_t>(m)) >> 8) << 24);
  }
  const int32_t g = own ? own->attr1 : 0;
  const int32_t a2 = own ? own->attr2 : 0;
  const int32_t g1 = g + (((scratch->attr1 - g) * (m + 1)) >> 8);
  const int32_t a21 = a2 + (((scratch->attr2 - a2) * (m + 1)) >> 8);
  r.pair = static_cast<uint32_t>(g1 & 0xFF) << 16 | static_cast<uint32_t>(a21 & 0xFF);
  return r;
}

// The heights of a span: in vector lanes where the processor has them, the same sums.
template <int32_t Mode, bool Paper>
void HeightSpanAny(uint32_t* height, const CPaintCell* cells, int32_t n, int32_t p255, int32_t k256) {
  const bool lanes = compose::ProcessorHasLanes();
  if (cells && lanes) {
    compose::HeightSpanLanes<Mode, Paper>(height, cells, n, p255, k256);
  } else {
    compose::HeightSpan<Mode, Paper>(height, cells, n, p255, k256);
  }
}

CHeightSpanFn HeightSpanFor(int32_t mode, bool paper) {
  if (mode == eReliefMix) return paper ? HeightSpanAny<eReliefMix, true> : HeightSpanAny<eReliefMix, false>;
  if (mode == eReliefAdd) return paper ? HeightSpanAny<eReliefAdd, true> : HeightSpanAny<eReliefAdd, false>;
  return paper ? HeightSpanAny<eReliefMax, true> : HeightSpanAny<eReliefMax, false>;
}

// The paper a colour pass lays paint over, and its gloss pair.
struct CSpanPaper {
  const compose::CPaperOver* over;
  const compose::CPaperOverPart* part;
  uint32_t pg;
};

enum : int32_t { kPaperClear = 0, kPaperOther = 1, kPaperPart = 2 };

// The colour pass over a block of cells split into colours and gloss pairs, `over` holding each
// colour laid over the paper: the gloss pairs moved and the paint's alpha scaled by k. With a fully
// transparent paper an empty cell shows the bare paper and leaves the gloss.
template <bool Clear, bool Full>
[[gnu::always_inline]] inline void PaintFieldsBody(const CPixel* colour, const uint32_t* pair, const CPixel* over,
                                                   int32_t n, CPixel bare, uint32_t pg, uint32_t k256, CPixel* out,
                                                   uint32_t* gloss) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t ca = colour[i] >> 24;
    const CPixel o = over[i];
    const uint32_t wa = compose::Weight256(ca);
    const uint32_t oa = o >> 24;
    const uint32_t wo = Full ? (oa * 257 + oa / 2) >> 8 : ((oa * 257 + oa / 2) * k256) >> 16;
    const uint32_t v = pg + (((pair[i] - pg) * wa) >> 8);
    const uint32_t moved = compose::MovePair(gloss[i], v, wo);
    const CPixel shown = Full ? o : compose::ScaleAlpha(o, k256);
    if constexpr (Clear) {
      gloss[i] = ca == 0 ? gloss[i] : moved;
      out[i] = ca == 0 ? bare : shown;
    } else {
      gloss[i] = moved;
      out[i] = shown;
    }
  }
}
template <bool Clear, bool Full>
LM_WIDE void PaintFieldsWide(const CPixel* colour, const uint32_t* pair, const CPixel* over, int32_t n, CPixel bare,
                             uint32_t pg, uint32_t k256, CPixel* out, uint32_t* gloss) {
  PaintFieldsBody<Clear, Full>(colour, pair, over, n, bare, pg, k256, out, gloss);
}
template <bool Clear, bool Full>
void PaintFields(const CPixel* colour, const uint32_t* pair, const CPixel* over, int32_t n, CPixel bare, uint32_t pg,
                 uint32_t k256, CPixel* out, uint32_t* gloss) {
  if (lanes::Active()) {
    PaintFieldsWide<Clear, Full>(colour, pair, over, n, bare, pg, k256, out, gloss);
  } else {
    PaintFieldsBody<Clear, Full>(colour, pair, over, n, bare, pg, k256, out, gloss);
  }
}

// The colour pass over a span of cells: the paint over its paper, the gloss pairs moved, the
// paint's alpha scaled by k. `Paper`: a fully transparent paper, a partly transparent one or any
// other; `Full`: k is 256.
template <int32_t Paper, bool Full>
void PaintSpan(const CSpanPaper& paper, uint32_t k256, const CPaintCell* cells, int32_t n, CPixel* out, uint32_t* gloss) {
  constexpr int32_t kBlock = 256;
  CPixel colour[kBlock];
  uint32_t pair[kBlock];
  CPixel over[kBlock];
  for (int32_t start = 0; start < n; start += kBlock) {
    const int32_t m = std::min(kBlock, n - start);
    const CPaintCell* block = cells + start;
    const bool lanes = compose::ProcessorHasLanes();
    if (lanes) {
      compose::SplitCells(block, m, colour, pair);
    } else {
      for (int32_t i = 0; i < m; ++i) {
        colour[i] = block[i].colour;
        pair[i] = static_cast<uint32_t>(block[i].attr1) << 16 | block[i].attr2;
      }
    }
    if constexpr (Paper == kPaperClear) {
      PaintFields<true, Full>(colour, pair, colour, m, paper.over->p, paper.pg, k256, out + start, gloss + start);
    } else {
      if (Paper == kPaperPart && paper.part) {
        for (int32_t i = 0; i < m; ++i) over[i] = paper.part->Over(colour[i]);
      } else {
        // Paint over its paper is the alpha base laid over the paper.
        BlendOverAlphaOnto(over, paper.over->p, colour, m);
      }
      PaintFields<false, Full>(colour, pair, over, m, 0, paper.pg, k256, out + start, gloss + start);
    }
  }
}

using CPaintSpanFn = void (*)(const CSpanPaper&, uint32_t, const CPaintCell*, int32_t, CPixel*, uint32_t*);

CPaintSpanFn PaintSpanFor(int32_t paper, bool full) {
  if (paper == kPaperClear) return full ? PaintSpan<kPaperClear, true> : PaintSpan<kPaperClear, false>;
  if (paper == kPaperPart) return full ? PaintSpan<kPaperPart, true> : PaintSpan<kPaperPart, false>;
  return full ? PaintSpan<kPaperOther, true> : PaintSpan<kPaperOther, false>;
}

// One composing call's state.
class CComposer {
 public:
  // `stride` 2 or more: one column in that many (dirty rows only).
  CComposer(CLM3Renderer* renderer, CCanvas* canvas, CImage* target, int32_t index, bool full, CPaintCell* out_cell,
            bool keep, int32_t stride = 1)
      : renderer_(renderer),
        canvas_(canvas),
        target_(target),
        full_(full),
        out_cell_(out_cell),
        transform_(renderer->ViewRecord(), canvas->GetWidth(), canvas->GetHeight()) {
    stride_ = !full && stride >= 2 ? stride : 1;
    layers_ = &canvas->GetLayerManager().GetLayers();
    count_ = layers_->GetCount();
    single_ = index >= 0 && index < count_;
    last_ = single_ ? index : count_ - 1;
    first_ = single_ && !keep ? index : 0;
    checker_ = index == -1;
    width_ = canvas->GetWidth();
    height_ = canvas->GetHeight();
    lit_ = renderer->relief_on != 0;
    // The document's picture shows the layer (or every layer, -1) the view tools point at where
    // the transform record puts it; previews never move.
    moved_target_ = canvas->IsOffScreen() || IsIdentityRecord(renderer->ViewRecord()) ? -2 : renderer->view_state;
  }

  // The stages: the row images sized and the stack planned, the rows and columns to make, the
  // stale half-size picture blacked out, then row by row the layers bottom to top, the groups a
  // single layer shows through, and the lighting.
  gResult Run();

 private:
  gResult SizeRowImages();
  // Bands for rows y0..y1 on the pool's workers; 0 keeps them on the calling thread.
  int32_t BandCount(const CWorkerPool* pool, int32_t y0, int32_t y1) const;
  // Rows b0..b1 of the rows y0..y1 being made, in work_; the relief ring is primed from the
  // rows above b0.
  void ComposeRows(int32_t y0, int32_t y1, int32_t b0, int32_t b1);
  gResult Plan(bool use_mask);
  // Rows y0..y1 and the columns xlo_..xhi_ that change (everything for a full composition).
  void ChooseRows(int32_t& y0, int32_t& y1);
  // With a stride, the columns composed from the range of the rows y0..y1's spans; false when
  // storage runs out.
  bool PickColumns(int32_t y0, int32_t y1);
  // Whether row k of y0..y1 has a span to compose.
  bool RowComposed(int32_t y0, int32_t y1, int32_t k) const;
  // Visit over the layer's and the scratch layer's cells of row y_ at x0..x1: canvas columns, or
  // picked ones with a stride.
  template <class Visit>
  void LayerSpans(const CLayerPlan& p, CPaintCellNav& nav, int32_t x0, int32_t x1, Visit visit);
  template <class Visit>
  void ScratchSpans(int32_t x0, int32_t x1, Visit visit);
  // The row's blend of src[x .. x + n - 1] onto dest, the dissolve counting from the seed.
  void BlendRun(CPixel* dest, const CPixel* src, int32_t x, int32_t n, int32_t seed) const;
  void BlackOutStaleHalf(CImNav& half, const CRect& bounds, int32_t y0, int32_t y1) const;
  // Row y_'s span xmin_..xmax_ (empty without a target row), cleared with its gloss.
  void BeginRow(CPixel* row, uint32_t* gloss);
  // The columns xlo_..xhi_ of row y_ + 1's relief, cleared.
  void BeginReliefRow(int32_t y0, int32_t y1, uint32_t* heights, uint32_t* grains);
  // Row y_ of every layer from first_ to last_; the running opacity of the pass-through groups
  // left open.
  float ComposeLayers(bool relief, bool span, CPixel* row, uint32_t* heights, uint32_t* grains, uint32_t* gloss);
  // The transform a layer's paint is read through, or null.
  const CCellTransform* Moved(const CLayerPlan& p) const { return p.moved ? &transform_ : nullptr; }
  // A group head's own row in this band (null for a pass-through group).
  CPixel* GroupRow(const CLayerPlan& head) const {
    return head.group_row < 0 ? nullptr : work_->group_rows.GetData() + static_cast<int64_t>(head.group_row) * width_;
  }
  // A group head: its own row, scaled by its opacity, into the row it lies in.
  void CloseGroup(const CLayerBase& head, const CPixel* group, int32_t li, int32_t seed, float running, CPixel* outer);
  // The layer asked for is shown through its enclosing groups.
  void ShowThroughGroups(float running);
  void ReliefPass(const CLayerPlan& plan, int32_t k256, int32_t kp, uint32_t* height, uint32_t* grain);
  void ColourPass(const CLayerPlan& plan, int32_t li, int32_t k256, int32_t seed, CPixel* dest, uint32_t* gloss);
  void FinishRow(CPixel* row, const uint32_t* const heights[3], const uint32_t* const grains[3], const uint32_t* gloss);

  CLM3Renderer* renderer_;
  CCanvas* canvas_;
  CImage* target_;
  const CLayerList* layers_ = nullptr;
  bool full_;
  CPaintCell* out_cell_;
  int32_t count_ = 0;
  bool single_ = false;
  int32_t last_ = -1;
  int32_t first_ = 0;
  bool checker_ = false;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool lit_ = true;
  CCellTransform transform_;
  // The layer moved through the transform: its index, -1 every layer, -2 none.
  int32_t moved_target_ = -2;
  // Row state.
  int32_t y_ = 0;
  int32_t xmin_ = 0;
  int32_t xmax_ = -1;
  int32_t xlo_ = 0;
  int32_t xhi_ = -1;
  const uint8_t* mask_row_ = nullptr;
  const uint8_t* mask_next_ = nullptr;
  CPaintCellNav* scratch_ = nullptr;
  // Set by Run for the rows.
  const CImNav* target_nav_ = nullptr;
  const CImNav8* mask_nav_ = nullptr;
  bool use_mask_ = false;
  int32_t groups_ = 0;
  CBandWork* work_ = nullptr;
  // One column in stride_ (1: every column): n_ of them, cols_, from cx0_ within cx0_..cx1_. The
  // rows composed hold them one after another; the relief rows stay the canvas's.
  int32_t stride_ = 1;
  int32_t n_ = 0;
  int32_t cx0_ = 0;
  int32_t cx1_ = -1;
  const int32_t* cols_ = nullptr;
  CLayerBlendRowFn dissolve_row_ = nullptr;
};

gResult CComposer::Plan(bool use_mask) {
  CLayerPlan* plans = gWork.plans.GetData();
  const int32_t current = canvas_->GetLayerManager().GetCurrentIndex();
  for (int32_t li = 0; li < count_; ++li) {
    CLayerPlan& p = plans[li];
    std::memset(&p, 0, sizeof(p));
    CLayerBase* layer = (*layers_)[li];
    p.layer = layer;
    if (!layer) continue;
    p.kind = layer->GetKind();
    if (p.kind < kLayerKindPaint || p.kind > kLayerKindGroupEnd) continue;
    p.takes_part = (layer->GetInheritedVisible() && layer->GetInheritedOpacity() != 0.0f) || (single_ && li == last_);
    p.blend = layer->GetBlendMode();
    p.width = layer->GetWidth();
    p.group_row = -1;
    if (IsGroupHead(p.kind) && p.blend != eBlendPassThrough) {
      // A group composes its members into a row of its own in each band. The head keeps the
      // canvas's width, which seeds its dissolve.
      if (layer->CLayerBase::GetWidth() < width_ &&
          layer->CLayerBase::Resize(width_, layer->CLayerBase::GetHeight()) != kResultSuccess)
        return kResultOutOfMemory;
      p.group_row = groups_++;
    }
    if (p.kind != kLayerKindPaint) continue;
    auto* paint = dynamic_cast<CLayer*>(layer);
    if (!paint) {
      p.takes_part = 0;
      continue;
    }
    p.paint = paint;
    p.moved = moved_target_ == -1 || moved_target_ == li ? 1 : 0;
    const compose::CLayerPaper paper(*paint);
    p.p255 = paper.p255;
    p.step = GrainStepForScale(paint->GetGrainScale());
    p.depth = RoundInt(paint->GetGrainDepth() * 512.0f);
    p.paper = paper.colour;
    p.gloss_pair = paper.gloss_pair;
    p.masked = li == current && use_mask ? 1 : 0;
    p.height_span = HeightSpanFor(layer->GetReliefMode(), p.p255 > 0);
    const uint32_t paper_alpha = p.paper >> 24;
    // Without vector lanes a partly transparent paper's divisions are made once for the call.
    if (paper_alpha > 0 && paper_alpha < 255 && p.takes_part && li >= first_ && li <= last_ &&
        !LinearLightLanesActive()) {
      p.part = gWork.parts.GetData() + li;
      p.part->Set(p.paper);
    }
    if (lit_ && p.p255 > 0 && p.takes_part && li >= first_ && li <= last_) {
      CImage8* grain = paint->GetPaperTexture();
      if (!grain) grain = canvas_->GetFlatGrain();
      uint8_t* first = nullptr;
      if (!grain || grain->GetWidth() < 1 || grain->GetHeight() < 1 || grain->LockAll(&first) != kResultSuccess || !first)
        return kResultOutOfMemory;
      p.grain = first;
      p.grain_stride = grain->GetByteStride();
      p.grain_width = grain->GetWidth();
      p.grain_height = grain->GetHeight();
      grain->UnlockAll();
    }
  }
  return kResultSuccess;
}

template <class Visit>
void CComposer::LayerSpans(const CLayerPlan& p, CPaintCellNav& nav, int32_t x0, int32_t x1, Visit visit) {
  if (!cols_) {
    ForLayerSpans(Moved(p), work_->moved.GetData(), nav, y_, x0, x1, visit);
    return;
  }
  CPaintCell* picked = work_->picked.GetData();
  if (!Moved(p) || y_ < 0 || y_ >= nav.GetHeight()) {
    ForPickedSpans(nav, y_, cols_, x0, x1, picked, visit);
    return;
  }
  if (x0 > x1) return;
  for (int32_t j = x0; j <= x1; ++j) transform_.ReadRow(nav, y_, cols_[j], cols_[j], picked + j);
  visit(x0, x1 - x0 + 1, static_cast<const CPaintCell*>(picked + x0));
}

template <class Visit>
void CComposer::ScratchSpans(int32_t x0, int32_t x1, Visit visit) {
  if (cols_) {
    ForPickedSpans(*scratch_, y_, cols_, x0, x1, work_->picked_scratch.GetData(), visit);
  } else {
    ForCellSpans(*scratch_, y_, x0, x1, visit);
  }
}

void CComposer::BlendRun(CPixel* dest, const CPixel* src, int32_t x, int32_t n, int32_t seed) const {
  if (cols_ && gLayerBlendRow == dissolve_row_) {
    // The dissolve's noise goes by the canvas column.
    for (int32_t i = x; i < x + n; ++i) {
      gDissolveCounter = static_cast<int32_t>(static_cast<uint32_t>(seed) + static_cast<uint32_t>(cols_[i]));
      gLayerBlendRow(dest + i, dest + i, src + i, 1, &gLinearLightTables);
    }
    return;
  }
  gDissolveCounter = static_cast<int32_t>(static_cast<uint32_t>(seed) + static_cast<uint32_t>(x));
  gLayerBlendRow(dest + x, dest + x, src + x, n, &gLinearLightTables);
}

void CComposer::ReliefPass(const CLayerPlan& p, int32_t k256, int32_t kp, uint32_t* height, uint32_t* grain) {
  const int32_t yn = y_ + 1;
  const int32_t x0 = xlo_;
  const int32_t x1 = xhi_;
  if (x0 > x1) return;
  // A paper weight of 0 leaves the grain as it is.
  if (p.p255 > 0 && p.grain && kp != 0) {
    const compose::CGrainRows rows = compose::GrainRowsAt(p.grain, p.grain_stride, p.grain_width, p.grain_height, yn, p.step);
    const uint64_t wrap = static_cast<uint64_t>(p.grain_width) << 16;
    const uint64_t step = static_cast<uint64_t>(p.step) % wrap;
    uint64_t u = (static_cast<uint64_t>(x0) * static_cast<uint64_t>(p.step)) % wrap;
    const int32_t depth = p.depth;
    const int32_t base = depth < 0 ? 255 : 0;
    const bool lanes = compose::ProcessorHasLanes();
    // The texture's values are sampled a block at a time, then laid into the grain.
    constexpr int32_t kBlock = 256;
    int32_t value[kBlock];
    const bool whole = (step & 0xFFFF) == 0;
    const int32_t tw = p.grain_width;
    const int32_t cs = static_cast<int32_t>(step >> 16);
    int32_t c = static_cast<int32_t>(u >> 16);
    for (int32_t start = x0; start <= x1; start += kBlock) {
      const int32_t n = std::min(kBlock, x1 - start + 1);
      if (whole && cs == 1 && lanes) {
        // Column after column: runs up to the texture's edge.
        for (int32_t i = 0; i < n;) {
          const int32_t m = std::min(n - i, tw - c);
          compose::LerpColumns(rows.r0 + c, rows.r1 + c, rows.fy, base, m, value + i);
          i += m;
          c += m;
          if (c >= tw) c -= tw;
        }
      } else if (whole) {
        // Whole-column steps: every sample falls on a column, so it is the two texture rows' lerp.
        for (int32_t i = 0; i < n; ++i) {
          const int32_t a0 = rows.r0[c];
          value[i] = ((a0 + ((rows.fy * (rows.r1[c] - a0)) >> 8)) & 255) - base;
          c += cs;
          if (c >= tw) c -= tw;
        }
      } else {
        for (int32_t i = 0; i < n; ++i) {
          value[i] = rows.Sample(u) - base;
          u += step;
          if (u >= wrap) u -= wrap;
        }
      }
      if (lanes) {
        compose::GrainMixLanes(grain + start, value, n, depth, kp);
      } else {
        compose::GrainMix(grain + start, value, n, depth, kp);
      }
    }
  }
  const int32_t p255 = p.p255;
  CPaintCellNav nav(p.paint->GetCellMap(), nullptr);
  if (!p.masked || !mask_next_) {
    ForLayerSpans(Moved(p), work_->moved.GetData(), nav, yn, x0, x1,
                 [&](int32_t x, int32_t n, const CPaintCell* cells) { p.height_span(height + x, cells, n, p255, k256); });
    return;
  }
  // Under the stencil mask the layer's cells are mixed with the scratch layer's into a block of
  // their own, which is then laid as any other span.
  CPaintCell mixed[kMixBlock];
  ForLayerSpans(Moved(p), work_->moved.GetData(), nav, yn, x0, x1, [&](int32_t x, int32_t n, const CPaintCell* cells) {
    ForCellSpans(*scratch_, yn, x, x + n - 1, [&](int32_t sx, int32_t sn, const CPaintCell* scells) {
      for (int32_t b = 0; b < sn; b += kMixBlock) {
        const int32_t nb = std::min(kMixBlock, sn - b);
        for (int32_t i = 0; i < nb; ++i) {
          const int32_t cx = sx + b + i;
          const CPaintCell* own = cells ? cells + (cx - x) : nullptr;
          const CPaintCell* other = scells ? scells + b + i : nullptr;
          const int32_t m = mask_next_[cx];
          CPaintCell& c = mixed[i];
          c = own ? *own : CPaintCell();
          if (m < 1 || m > 254) continue;
          if (other) {
            int32_t a = static_cast<int32_t>(c.colour >> 24);
            int32_t t = c.thickness;
            a += ((static_cast<int32_t>(other->colour >> 24) - a + 1) * m) >> 8;
            t += ((static_cast<int32_t>(other->thickness) - t + 1) * m) >> 8;
            c.colour = static_cast<uint32_t>(a & 0xFF) << 24;
            c.thickness = static_cast<uint16_t>(t);
          } else if (!own && p255 == 0) {
            // No paint on either side: the height keeps only its low three bytes.
            height[cx] &= 0x00FFFFFF;
          }
        }
        p.height_span(height + sx + b, mixed, nb, p255, k256);
      }
    });
  });
}

void CComposer::ColourPass(const CLayerPlan& p, int32_t li, int32_t k256, int32_t seed, CPixel* dest, uint32_t* gloss) {
  const int32_t x0 = xmin_;
  const int32_t x1 = xmax_;
  CPixel* out = work_->out.GetData();
  const CPaperOver paper(p.paper);
  const uint32_t pg = p.gloss_pair;
  // Where a tile is missing the cells are empty: the gloss moves towards the paper's as over an
  // empty cell, by the paper's weight, so that making a tile changes nothing on screen.
  const uint32_t pa = p.paper >> 24;
  const uint32_t paper_w = ((pa * 257 + pa / 2) * static_cast<uint32_t>(k256)) >> 16;
  // The paper alone, as laid over nothing: its alpha scaled.
  const CPixel bare = compose::ScaleAlpha(p.paper, static_cast<uint32_t>(k256));
  const CPaintSpanFn span = PaintSpanFor(pa == 0 ? kPaperClear : p.part ? kPaperPart : kPaperOther, k256 == 256);
  const CSpanPaper span_paper{&paper, p.part, pg};
  CPaintCellNav nav(p.paint->GetCellMap(), nullptr);
  // Laid onto the destination tile span by tile span; where a missing tile shows no paper the
  // layer adds nothing and the blend is skipped.
  auto blend_span = [&](int32_t x, int32_t n) { BlendRun(dest, out, x, n, seed); };
  if (!p.masked || !mask_row_) {
    // Neighbouring tile spans that lay something are blended as one run.
    int32_t run = x0;
    int32_t run_end = x0;
    LayerSpans(p, nav, x0, x1, [&](int32_t x, int32_t n, const CPaintCell* cells) {
      if (cells) {
        span(span_paper, static_cast<uint32_t>(k256), cells, n, out + x, gloss + x);
      } else if (pa != 0) {
        for (int32_t i = x; i < x + n; ++i) gloss[i] = compose::MovePair(gloss[i], pg, paper_w);
        std::fill_n(out + x, n, bare);
      } else {
        std::fill_n(out + x, n, bare);
        if (!single_ && run_end > run) blend_span(run, run_end - run);
        run = x + n;
        run_end = x + n;
        return;
      }
      run_end = x + n;
    });
    if (!single_) {
      if (run_end > run) blend_span(run, run_end - run);
      return;
    }
  } else {
    // The mixed cells of a block; where neither layer has a cell the block holds an empty one,
    // which lays the paper as a missing cell does.
    CPaintCell mixed[kMixBlock];
    LayerSpans(p, nav, x0, x1, [&](int32_t x, int32_t n, const CPaintCell* cells) {
      ScratchSpans(x, x + n - 1, [&](int32_t sx, int32_t sn, const CPaintCell* scells) {
        for (int32_t b = 0; b < sn; b += kMixBlock) {
          const int32_t nb = std::min(kMixBlock, sn - b);
          for (int32_t i = 0; i < nb; ++i) {
            const int32_t cx = sx + b + i;
            const CMixedCell c = MixForColour(cells ? cells + (cx - x) : nullptr, scells ? scells + b + i : nullptr, mask_row_[cx]);
            mixed[i].colour = c.colour;
            mixed[i].attr1 = static_cast<uint8_t>(c.pair >> 16);
            mixed[i].attr2 = static_cast<uint8_t>(c.pair);
          }
          span(span_paper, static_cast<uint32_t>(k256), mixed, nb, out + sx + b, gloss + sx + b);
        }
      });
    });
  }
  if (single_) {
    if (li != last_) return;
    for (int32_t x = x0; x <= x1; ++x) {
      if (out[x] >> 24) dest[x] = out[x];
    }
    return;
  }
  blend_span(x0, x1 - x0 + 1);
}

void CComposer::FinishRow(CPixel* row, const uint32_t* const heights[3], const uint32_t* const grains[3],
                          const uint32_t* gloss) {
  if (xmin_ > xmax_) return;
  if (checker_) {
    const int32_t y = y_ + height_ / 2;
    const bool lanes = compose::ProcessorHasLanes();
    for (int32_t x = xmin_; x <= xmax_; ++x) {
      // Opaque pixels keep their colour: runs of them are stepped over.
      if (lanes) {
        x += compose::OpaqueLead(row + x, xmax_ - x + 1);
        if (x > xmax_) break;
      }
      const CPixel c = row[x];
      const uint32_t a = c >> 24;
      if (a == 255) continue;
      const int32_t cx = cols_ ? cols_[x] : x;
      const CPixel k = (((cx + width_ / 2) ^ y) & 8) ? 0xFFF0F0F0u : 0xFFE0E0E0u;
      if (a == 0) {
        row[x] = k;
        continue;
      }
      CPixel mixed = 0xFF000000u;
      for (int s = 0; s < 24; s += 8) {
        const int32_t kc = static_cast<int32_t>((k >> s) & 0xFF);
        const int32_t cc = static_cast<int32_t>((c >> s) & 0xFF);
        mixed |= static_cast<uint32_t>((kc + (((cc - kc + 1) * static_cast<int32_t>(a)) >> 8)) & 0xFF) << s;
      }
      row[x] = mixed;
    }
  }
  if (lit_ && cols_) {
    // The relief the lighting reads, picked from the rows: left and right of the columns in the
    // own row, at them in the rows above and below.
    uint32_t* picked = work_->picked_relief.GetData();
    uint32_t* h[4];
    uint32_t* g[4];
    for (int32_t i = 0; i < 4; ++i) {
      h[i] = picked + static_cast<int64_t>(n_) * i;
      g[i] = picked + static_cast<int64_t>(n_) * (4 + i);
    }
    const int32_t* left = gWork.columns.GetData();
    const int32_t* right = left + 2 * static_cast<int64_t>(n_);
    for (int32_t j = 0; j < n_; ++j) {
      h[0][j] = heights[1][left[j]];
      g[0][j] = grains[1][left[j]];
      h[1][j] = heights[1][right[j]];
      g[1][j] = grains[1][right[j]];
      h[2][j] = heights[0][cols_[j]];
      g[2][j] = grains[0][cols_[j]];
      h[3][j] = heights[2][cols_[j]];
      g[3][j] = grains[2][cols_[j]];
    }
    const uint32_t* const hp[4] = {h[0], h[1], h[2], h[3]};
    const uint32_t* const gp[4] = {g[0], g[1], g[2], g[3]};
    renderer_->LightColumns(hp, gp, gloss, row, n_);
  } else if (lit_) {
    renderer_->LightRow(heights, grains, gloss, row, width_, xmin_, xmax_);
  } else if (out_cell_) {
    out_cell_->colour = row[xmin_];
    out_cell_->attr2 = static_cast<uint8_t>(gloss[xmin_] & 0xFF);
  }
  if (!cols_) return;
  // Each picked column's pixel stands in for the columns up to the next.
  CPixel* target = target_nav_->Row(y_);
  for (int32_t j = 0; j < n_; ++j) {
    const int32_t x = cols_[j];
    std::fill_n(target + x, std::min(stride_, cx1_ - x + 1), row[j]);
  }
}

gResult CComposer::Run() {
  if (width_ < 1 || height_ < 1) return kResultSuccess;
  if (target_->GetWidth() < width_ || target_->GetHeight() < height_) return kResultBadParameter;
  const gResult sized = SizeRowImages();
  if (sized != kResultSuccess) return sized;

  CImNav target(target_);
  CImNav heights(&renderer_->height_rows);
  CImNav grains(&renderer_->grain_rows);
  CImNav gloss_nav(&renderer_->gloss_row);
  CImage* half = canvas_->GetHalfPicture();
  CImNav half_nav(half);
  if (!target.IsLocked() || !heights.IsLocked() || !grains.IsLocked() || !gloss_nav.IsLocked() || !half_nav.IsLocked())
    return kResultOutOfMemory;
  CLayer* scratch_layer = canvas_->GetLayerManager().GetScratchLayer();
  if (!scratch_layer || !scratch_layer->GetCellMap()) return kResultOutOfMemory;
  CPaintCellNav scratch(scratch_layer->GetCellMap(), nullptr);
  scratch_ = &scratch;
  CImage8* mask = canvas_->GetStencilsOn() ? canvas_->GetStencilMask() : nullptr;
  CImNav8 mask_nav(mask);
  if (mask && !mask_nav.IsLocked()) return kResultOutOfMemory;
  const bool use_mask = mask && mask->GetWidth() >= width_ && mask->GetHeight() >= height_;
  const gResult planned = Plan(use_mask);
  if (planned != kResultSuccess) return planned;

  int32_t y0 = 0;
  int32_t y1 = height_ - 1;
  ChooseRows(y0, y1);
  if (y0 > y1) return kResultSuccess;
  if (lit_) BlackOutStaleHalf(half_nav, half->GetBounds(), y0, y1);
  if (stride_ > 1 && !PickColumns(y0, y1)) return kResultOutOfMemory;
  if (stride_ > 1 && n_ == 0) return kResultSuccess;

  target_nav_ = &target;
  mask_nav_ = &mask_nav;
  use_mask_ = use_mask;
  CWorkerPool* pool = SharedWorkerPool();
  const int32_t bands = BandCount(pool, y0, y1);
  if (bands == 0) {
    CBandWork& own = gCallerWork;
    if (!ReserveBand(own, count_, groups_, width_, false, n_)) return kResultOutOfMemory;
    for (int32_t i = 0; i < 3; ++i) {
      own.heights[i] = heights.Row(i);
      own.grains[i] = grains.Row(i);
    }
    own.gloss = gloss_nav.Row(0);
    work_ = &own;
    ComposeRows(y0, y1, y0, y1);
    return kResultSuccess;
  }
  if (!ReserveWorkerBands(pool->GetSlotCount(), count_, groups_, width_, n_)) return kResultOutOfMemory;
  const int64_t rows = static_cast<int64_t>(y1) - y0 + 1;
  auto band = [&](int32_t index, int32_t worker) {
    CComposer part = *this;
    part.work_ = &gWorkerWork[static_cast<size_t>(worker)];
    // A walk holds a tile locked: each band walks the scratch layer with its own.
    CPaintCellNav band_scratch(scratch_layer->GetCellMap(), nullptr);
    part.scratch_ = &band_scratch;
    const auto first = static_cast<int32_t>(y0 + rows * index / bands);
    const auto last = static_cast<int32_t>(y0 + rows * (index + 1) / bands - 1);
    part.ComposeRows(y0, y1, first, last);
  };
  pool->Run(bands, band);
  return kResultSuccess;
}

int32_t CComposer::BandCount(const CWorkerPool* pool, int32_t y0, int32_t y1) const {
  // The out cell is the last row's: one walk of the rows keeps it so.
  if (!pool || out_cell_) return 0;
  const int32_t bands = std::min((y1 - y0 + 1) / kBandRows, pool->GetSlotCount() * kBandsPerWorker);
  return bands >= 2 ? bands : 0;
}

void CComposer::ComposeRows(int32_t y0, int32_t y1, int32_t b0, int32_t b1) {
  uint32_t* const* ring_h = work_->heights;
  uint32_t* const* ring_g = work_->grains;
  uint32_t* gloss = work_->gloss;
  int32_t prev = 0, cur = 0, next = 0, slot = 0;
  for (int32_t y = std::max(b0 - 2, -1); y <= b1; ++y) {
    y_ = y;
    mask_row_ = use_mask_ && y >= 0 ? mask_nav_->Row(y) : nullptr;
    mask_next_ = use_mask_ && y + 1 < height_ ? mask_nav_->Row(y + 1) : nullptr;
    const bool composing = y >= b0;
    CPixel* row = !composing ? nullptr : cols_ ? work_->picked_row.GetData() : target_nav_->Row(y);
    BeginRow(row, gloss);
    if (cols_ && mask_row_) {
      uint8_t* picked = work_->picked_mask.GetData();
      for (int32_t j = 0; j < n_; ++j) picked[j] = mask_row_[cols_[j]];
      mask_row_ = picked;
    }
    prev = cur;
    cur = next;
    // The relief of row y + 1 goes into the next slot of the three-row ring.
    const bool relief = y < height_ - 1 && lit_;
    if (relief) {
      next = slot;
      slot = (slot + 1) % 3;
      BeginReliefRow(y0, y1, ring_h[next], ring_g[next]);
    }
    const bool span = composing && xmin_ <= xmax_;
    const float running = ComposeLayers(relief, span, row, ring_h[next], ring_g[next], gloss);
    if (single_ && span && last_ >= 0 && gWork.plans.GetData()[last_].layer) ShowThroughGroups(running);
    if (composing) {
      const uint32_t* hrows[3] = {ring_h[prev], ring_h[cur], ring_h[next]};
      const uint32_t* grows[3] = {ring_g[prev], ring_g[cur], ring_g[next]};
      FinishRow(row, hrows, grows, gloss);
    }
  }
}

gResult CComposer::SizeRowImages() {
  if (renderer_->height_rows.GetWidth() < width_ || renderer_->height_rows.GetHeight() < 3) {
    gResult result = renderer_->height_rows.SetSize(width_, 3);
    if (result == kResultSuccess) result = renderer_->gloss_row.SetSize(width_, 1);
    if (result == kResultSuccess) result = renderer_->grain_rows.SetSize(width_, 3);
    if (result != kResultSuccess) return result;
  }
  return Reserve(gWork, count_) ? kResultSuccess : kResultOutOfMemory;
}

void CComposer::ChooseRows(int32_t& y0, int32_t& y1) {
  xlo_ = 0;
  xhi_ = width_ - 1;
  if (full_) return;
  y0 = std::max(canvas_->GetDirtyFirstRow(), 0);
  y1 = std::min(canvas_->GetDirtyLastRow(), height_ - 1);
  // The column range covers every row's span, whoever widened what.
  int32_t lo = canvas_->GetDirtyFirstColumn();
  int32_t hi = canvas_->GetDirtyLastColumn();
  for (int32_t y = y0; y <= y1; ++y) {
    if (canvas_->GetRowMinX(y) > canvas_->GetRowMaxX(y)) continue;
    lo = std::min(lo, canvas_->GetRowMinX(y));
    hi = std::max(hi, canvas_->GetRowMaxX(y));
  }
  xlo_ = std::max(lo == INT_MAX ? INT_MAX : lo - 1, 0);
  xhi_ = std::min(hi + 1, width_ - 1);
}

bool CComposer::PickColumns(int32_t y0, int32_t y1) {
  int32_t lo = INT_MAX;
  int32_t hi = INT_MIN;
  for (int32_t y = y0; y <= y1; ++y) {
    const int32_t a = std::max(canvas_->GetRowMinX(y), 0);
    const int32_t b = std::min(canvas_->GetRowMaxX(y), width_ - 1);
    if (a > b) continue;
    lo = std::min(lo, a);
    hi = std::max(hi, b);
  }
  n_ = lo <= hi ? (hi - lo) / stride_ + 1 : 0;
  if (n_ == 0) return true;
  cx0_ = lo;
  cx1_ = hi;
  if (!Grow(gWork.columns, static_cast<int64_t>(n_) * 3)) return false;
  int32_t* left = gWork.columns.GetData();
  int32_t* at = left + n_;
  int32_t* right = at + n_;
  for (int32_t j = 0; j < n_; ++j) {
    at[j] = lo + j * stride_;
    left[j] = std::max(at[j] - 1, 0);
    right[j] = std::min(at[j] + 1, width_ - 1);
  }
  cols_ = at;
  dissolve_row_ = GetLayerBlendRowFunction(eBlendDissolve);
  return true;
}

void CComposer::BlackOutStaleHalf(CImNav& half, const CRect& bounds, int32_t y0, int32_t y1) const {
  CRect black = full_ ? CRect(-3, -3, width_ / 2 + 4, height_ / 2 + 4)
                      : CRect(xlo_ / 2 - 3, y0 / 2 - 3, xhi_ / 2 + 4, y1 / 2 + 4);
  black = black.Intersect(bounds);
  for (int32_t y = black.top; y < black.bottom; ++y) std::fill_n(half.Row(y) + black.left, black.Width(), 0xFF000000u);
}

void CComposer::BeginRow(CPixel* row, uint32_t* gloss) {
  if (!row) {
    xmin_ = 0;
    xmax_ = -1;
    return;
  }
  if (full_) {
    xmin_ = 0;
    xmax_ = width_ - 1;
  } else {
    xmin_ = std::max(canvas_->GetRowMinX(y_), 0);
    xmax_ = std::min(canvas_->GetRowMaxX(y_), width_ - 1);
    if (cols_ && xmin_ <= xmax_) {
      xmin_ = 0;
      xmax_ = n_ - 1;
    }
  }
  if (xmin_ <= xmax_) {
    std::fill_n(row + xmin_, xmax_ - xmin_ + 1, 0u);
    std::fill_n(gloss + xmin_, xmax_ - xmin_ + 1, 0u);
  }
}

bool CComposer::RowComposed(int32_t y0, int32_t y1, int32_t k) const {
  return k >= y0 && k <= y1 && std::max(canvas_->GetRowMinX(k), 0) <= std::min(canvas_->GetRowMaxX(k), width_ - 1);
}

void CComposer::BeginReliefRow(int32_t y0, int32_t y1, uint32_t* heights, uint32_t* grains) {
  if (cols_) {
    // A composed row reads its own relief one column either side of its columns, its
    // neighbours' at them. The relief rows are made over the whole range: streaming the cells
    // costs less than picking the columns, which reads every cache line of them all the same.
    const int32_t r = y_ + 1;
    const bool own = RowComposed(y0, y1, r);
    const bool near = RowComposed(y0, y1, r - 1) || RowComposed(y0, y1, r + 1);
    xlo_ = std::max(own ? cx0_ - 1 : near ? cx0_ : INT_MAX, 0);
    xhi_ = std::min(own ? cx1_ + 1 : near ? cx1_ : -1, width_ - 1);
  } else if (!full_) {
    // The lighting reads row y + 1 one column either side of its own span and at the spans of
    // the rows above and below it: only those columns are made.
    const int32_t r = y_ + 1;
    int32_t lo = INT_MAX;
    int32_t hi = INT_MIN;
    for (int32_t k = r - 1; k <= r + 1; ++k) {
      if (k < y0 || k > y1) continue;
      const int32_t a = std::max(canvas_->GetRowMinX(k), 0);
      const int32_t b = std::min(canvas_->GetRowMaxX(k), width_ - 1);
      if (a > b) continue;
      const int32_t margin = k == r ? 1 : 0;
      lo = std::min(lo, a - margin);
      hi = std::max(hi, b + margin);
    }
    xlo_ = std::max(lo, 0);
    xhi_ = std::min(hi, width_ - 1);
  }
  if (xlo_ <= xhi_) {
    std::fill_n(heights + xlo_, xhi_ - xlo_ + 1, 0u);
    std::fill_n(grains + xlo_, xhi_ - xlo_ + 1, 0u);
  }
}

float CComposer::ComposeLayers(bool relief, bool span, CPixel* row, uint32_t* heights, uint32_t* grains, uint32_t* gloss) {
  float running = 1.0f;
  CPixel* dest = row;
  const CLayerPlan* plans = gWork.plans.GetData();
  uint8_t* opened = work_->opened.GetData();
  CPixel** outer_rows = work_->row_pointers.GetData();
  float* running_at = work_->running.GetData();
  if (count_ > 0) std::memset(opened, 0, static_cast<size_t>(count_));
  for (int32_t li = first_; li <= last_; ++li) {
    const CLayerPlan& p = plans[li];
    if (!p.layer || !p.takes_part) continue;
    SelectLayerBlend(2, p.blend);
    const int32_t seed = DissolveRowSeed(p.width, y_, li);
    if (p.kind == kLayerKindGroupEnd) {
      CLayerBase* head = GroupHeadOfMarker(*layers_, li);
      if (!head) continue;
      const int32_t hi = p.layer->GetGroupHead();
      opened[hi] = 1;
      if (head->GetBlendMode() == eBlendPassThrough) {
        running_at[hi] = running;
        running *= head->GetOpacity();
      } else {
        outer_rows[hi] = dest;
        dest = GroupRow(plans[hi]);
        if (span && dest) std::fill_n(dest + xmin_, xmax_ - xmin_ + 1, 0u);
      }
      continue;
    }
    if (IsGroupHead(p.kind)) {
      // A head whose end marker was not walked this row has nothing of its own to close.
      if (!opened[li]) continue;
      if (p.blend == eBlendPassThrough) {
        running = running_at[li];
        continue;
      }
      CPixel* outer = outer_rows[li];
      const CPixel* group = GroupRow(p);
      if (span && outer && group) CloseGroup(*p.layer, group, li, seed, running, outer);
      dest = outer;
      continue;
    }
    // A paint layer.
    const float opacity = p.layer->GetOpacity();
    const int32_t k256 = compose::OpacityFactor(opacity, running);
    if (relief) {
      const float paper_opacity = p.paint->GetPaperOpacity();
      const int32_t kp = std::clamp(RoundInt(paper_opacity * 255.0f * opacity * running), 0, 255);
      ReliefPass(p, k256, kp, heights, grains);
    }
    if (span && dest) ColourPass(p, li, k256, seed, dest, gloss);
  }
  return running;
}

void CComposer::CloseGroup(const CLayerBase& head, const CPixel* group, int32_t li, int32_t seed, float running,
                           CPixel* outer) {
  const uint32_t k = static_cast<uint32_t>(compose::OpacityFactor(head.GetOpacity(), running));
  CPixel* scaled = work_->out.GetData();
  for (int32_t x = xmin_; x <= xmax_; ++x) scaled[x] = compose::ScaleAlpha(group[x], k);
  if (single_) {
    if (li == last_) {
      for (int32_t x = xmin_; x <= xmax_; ++x) {
        if (scaled[x] >> 24) outer[x] = scaled[x];
      }
    }
    return;
  }
  BlendRun(outer, scaled, xmin_, xmax_ - xmin_ + 1, seed);
}

void CComposer::ShowThroughGroups(float running) {
  const CLayerPlan* plans = gWork.plans.GetData();
  const uint8_t* opened = work_->opened.GetData();
  CPixel* const* outer_rows = work_->row_pointers.GetData();
  int32_t hi = plans[last_].layer->GetGroupHead();
  for (int32_t steps = 0; hi >= 0 && hi < count_ && steps <= last_; ++steps) {
    CLayerBase* head = plans[hi].layer;
    if (!head) break;
    if (IsGroupHead(plans[hi].kind) && opened[hi]) {
      const CPixel* group = GroupRow(plans[hi]);
      if (plans[hi].blend == eBlendPassThrough) {
        running = work_->running[hi];
      } else if (CPixel* outer = outer_rows[hi]; outer && group) {
        const uint32_t k = static_cast<uint32_t>(compose::OpacityFactor(head->GetOpacity(), running));
        for (int32_t x = xmin_; x <= xmax_; ++x) outer[x] = compose::ScaleAlpha(group[x], k);
      }
    }
    hi = head->GetGroupHead();
  }
}

}  // namespace

gResult CLM3Renderer::ComposeCanvas(int32_t index, CImage* target, CCanvas* canvas, bool full, CPaintCell* out_cell,
                                    bool keep) {
  if (suspended) return kResultSuccess;
  if (!canvas || !target) return kResultBadParameter;
  CComposer composer(this, canvas, target, index, full, out_cell, keep);
  return composer.Run();
}

gResult CLM3Renderer::ComposeColumns(int32_t index, CImage* target, CCanvas* canvas, int32_t stride) {
  if (suspended) return kResultSuccess;
  if (!canvas || !target) return kResultBadParameter;
  CComposer composer(this, canvas, target, index, false, nullptr, false, stride);
  return composer.Run();
}

void CLM3Renderer::SampleCanvas(CPointF point, CCanvas* canvas, CPaintCell* out_cell, CImage* target,
                                bool current_only, bool lit) {
  *out_cell = CPaintCell();
  if (!canvas || !target || target->GetWidth() < 1 || target->GetHeight() < 1) return;
  const int32_t x = std::clamp(RoundInt(point.x), 0, target->GetWidth() - 1);
  const int32_t y = std::clamp(RoundInt(point.y), 0, target->GetHeight() - 1);
  const int32_t current = canvas->ClampCurrentLayerIndex();
  // The 7 x 7 pixels around the point, put back afterwards.
  const CRect block = CRect(x - 3, y - 3, x + 4, y + 4).Intersect(target->GetBounds());
  CPixel saved[49];
  {
    CImNav nav(target);
    if (!nav.IsLocked()) return;
    for (int32_t r = block.top; r < block.bottom; ++r) {
      std::memcpy(saved + (r - block.top) * 7, nav.Row(r) + block.left, sizeof(CPixel) * static_cast<size_t>(block.Width()));
    }
  }
  const int32_t saved_relief = relief_on;
  relief_on = lit ? 1 : 0;
  if (lit) {
    for (int32_t r = block.top; r < block.bottom; ++r) canvas->WidenDirtyRow(r, block.left, block.right - 1);
    canvas->WidenDirtyRange(block.left, block.right - 1);
    if (ComposeCanvas(current_only ? current : -2, target, canvas, false, nullptr, false) == kResultSuccess) {
      CImNav nav(target);
      if (nav.IsLocked()) out_cell->colour = nav.Row(y)[x];
    }
  } else if (current_only) {
    auto* layer = dynamic_cast<CLayer*>(canvas->GetLayer(current));
    if (layer && layer->GetKind() == kLayerKindPaint && x < layer->GetWidth() && y < layer->GetHeight()) {
      CPaintCellNav nav(layer->GetCellMap(), nullptr);
      int32_t count = 0;
      if (const CPaintCell* cell = nav.Span(y, x, false, &count)) *out_cell = *cell;
    }
  } else {
    canvas->WidenDirtyRow(y, x, x);
    canvas->WidenDirtyRange(x, x);
    ComposeCanvas(-2, target, canvas, false, out_cell, false);
  }
  relief_on = saved_relief;
  CImNav nav(target);
  if (!nav.IsLocked()) return;
  for (int32_t r = block.top; r < block.bottom; ++r) {
    std::memcpy(nav.Row(r) + block.left, saved + (r - block.top) * 7, sizeof(CPixel) * static_cast<size_t>(block.Width()));
  }
}
