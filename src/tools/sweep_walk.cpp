// The walk of a step's swept area, stage by stage (sweep_walk.h). Every stage is inlined into the
// walk, which is built twice (LM_TWO_WAYS): the stages' values stay locals of one function.

#include "tools/sweep_walk.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "imaging/image_nav.h"
#include "paint/cells/paint_cell_nav.h"
#include "paint/lanes.h"
#include "paint/stroke_surface.h"
#include "tools/dab_math.h"

namespace {

using namespace lanes4;

#define LM_STAGE [[gnu::always_inline]] inline

float Length(const CPointF& p) { return std::sqrt(p.x * p.x + p.y * p.y); }

// One edge of the swept area with the (u, v) of its ends.
struct CSweepEdge {
  CPointF p0, p1;
  CPointF uv0, uv1;
};

// An edge the rows meet (one that is not flat) as the four-row steps take it: its height range and
// its differences in every lane; an end of a span on A's or B's edge is shared with the
// neighbouring step.
struct CEdgeLanes {
  CF4 y_lo, y_hi, x0, y0, dx, dy, u0, v0, du, dv;
  bool shared;
};

// The area of one step: its edges in the order their crossings are looked for, the rows it
// spans, the edges the rows meet, its corners from the top down and the head's width at A and
// B's difference.
struct CSweepArea {
  CSweepEdge edges[4];
  int32_t count = 0;
  float top = 0.0f, bottom = 0.0f;
  int32_t row0 = 0, row1 = -1;
  CEdgeLanes lanes_of[4];
  int32_t live = 0;
  CPointF corners[8];
  int32_t corner_count = 0;
  float width_a = 0.0f, width_d = 0.0f;
};

// What the cells of every row read: the layer and its rectangle, the grain and its taps, the mask.
struct CSweepCells {
  CPaintCellNav* layer;
  CRect bounds;
  CImNav8* grain;
  const CGrainTaps* taps;
  CImNav8* mask;
  int32_t mask_width;
  int32_t depth, bias;
  // At one texel a cell the columns' texels run on by one and their weights are 0.
  bool unit_grain;
  bool short_depth;
  int32_t grain_width;
  CS8 bias16, depth16;
};

// Four rows' spans at once, lane i for row y + i: the cells c0..c1 (none when c0 > c1 or `skip`),
// those wholly inside the span k0..k1, and the values the cells are worked out from.
struct CRowSpans {
  alignas(16) float xl[4], xr[4], lo[4], hi[4], u0[4], du[4], v0[4], dv[4], inv_span[4];
  alignas(16) int32_t c0[4], c1[4], last[4], k0[4], k1[4], shared0[4], shared1[4], skip[4];
};

// The extents of the area at the line above the current four rows, and the first corner not
// above them.
struct CBandWalk {
  CF4 above_lo, above_hi;
  int32_t corner_from = 0;
};

// One row of a span as its cells read it.
struct CSweepRow {
  int32_t y;
  float xl, xr, lo, hi;
  bool shared[2];
  // The span's ends for the coverage (a shared end counts whole) and the band, in every lane.
  CF4 cover_left, cover_right, lo4, hi4;
  float u0, du, v0, dv, inv_span;
  const uint8_t* mask_row;
  const uint8_t* g0;
  const uint8_t* g1;
  int32_t gfy;
  // Cells under a full stencil never reach the dab; the mask ends at its width.
  int32_t open_from;
};

// Cells go to the dab in runs of up to kDabRun, across rows while they stay in one tile: the tile
// is locked by the first cell of a run and the cells after it are found by stepping inside it.
// The dab may use the layer, so each run locks its tile afresh.
static_assert(kDabRun >= kCellTileSide, "a run holds a tile's row");
struct CRunWalk {
  CDabRun run;
  int64_t tile = -1;
  CPaintCell* tile_cells = nullptr;
};

// ---- The area.

// The area's edges: A's edge, B's edge, the left side, the right side. Crossing edges leave one
// triangle.
LM_STAGE void SweepEdges(const CToolHead& a, const CToolHead& b, int32_t kind, const CPointF& crossing,
                         CSweepArea* area) {
  CSweepEdge* edges = area->edges;
  int32_t count = 0;
  const CPointF al = a.left, ar = a.right, bl = b.left, br = b.right;
  if (kind == 5 || kind == 6) {
    const float ea = Length(ar.Subtract(al));
    const float eb = Length(br.Subtract(bl));
    const float va = ea > 0.0f ? Length(crossing.Subtract(al)) / ea : 0.0f;
    const float vb = eb > 0.0f ? Length(crossing.Subtract(bl)) / eb : 0.0f;
    if (kind == 5) {
      edges[count++] = {crossing, ar, CPointF(0, va), CPointF(0, 1)};
      edges[count++] = {crossing, br, CPointF(1, vb), CPointF(1, 1)};
      edges[count++] = {ar, br, CPointF(0, 1), CPointF(1, 1)};
    } else {
      edges[count++] = {al, crossing, CPointF(0, 0), CPointF(0, va)};
      edges[count++] = {bl, crossing, CPointF(1, 0), CPointF(1, vb)};
      edges[count++] = {al, bl, CPointF(0, 0), CPointF(1, 0)};
    }
  } else {
    edges[count++] = {al, ar, CPointF(0, 0), CPointF(0, 1)};
    edges[count++] = {bl, br, CPointF(1, 0), CPointF(1, 1)};
    edges[count++] = {al, bl, CPointF(0, 0), CPointF(1, 0)};
    edges[count++] = {ar, br, CPointF(0, 1), CPointF(1, 1)};
  }
  area->count = count;
  area->width_a = Length(ar.Subtract(al));
  area->width_d = Length(br.Subtract(bl)) - area->width_a;
}

// The edges the rows meet, in every lane.
LM_STAGE void EdgeLanes(CSweepArea* area) {
  area->live = 0;
  for (int32_t i = 0; i < area->count; ++i) {
    const CSweepEdge& e = area->edges[i];
    if (e.p0.y == e.p1.y) continue;
    CEdgeLanes& l = area->lanes_of[area->live++];
    const CPointF duv = e.uv1.Subtract(e.uv0);
    l.y_lo = F4(std::min(e.p0.y, e.p1.y));
    l.y_hi = F4(std::max(e.p0.y, e.p1.y));
    l.x0 = F4(e.p0.x);
    l.y0 = F4(e.p0.y);
    l.dx = F4(e.p1.x - e.p0.x);
    l.dy = F4(e.p1.y - e.p0.y);
    l.u0 = F4(e.uv0.x);
    l.v0 = F4(e.uv0.y);
    l.du = F4(duv.x);
    l.dv = F4(duv.y);
    l.shared = i <= 1;
  }
}

// The area's corners, each once, from the top down (a corner whose height is not a number lies in
// no row).
LM_STAGE void SortedCorners(CSweepArea* area) {
  area->corner_count = 0;
  for (int32_t i = 0; i < area->count; ++i) {
    for (const CPointF& p : {area->edges[i].p0, area->edges[i].p1}) {
      bool seen = !(p.y == p.y);
      for (int32_t j = 0; j < area->corner_count; ++j)
        seen = seen || (area->corners[j].x == p.x && area->corners[j].y == p.y);
      if (seen) continue;
      int32_t j = area->corner_count++;
      for (; j > 0 && p.y < area->corners[j - 1].y; --j) area->corners[j] = area->corners[j - 1];
      area->corners[j] = p;
    }
  }
}

// The area of the step over the rows of `bounds`; false when it covers none of them.
LM_STAGE bool SetUpArea(const CToolHead& a, const CToolHead& b, int32_t kind, const CPointF& crossing,
                        const CRect& bounds, CSweepArea* area) {
  SweepEdges(a, b, kind, crossing, area);
  float top = area->edges[0].p0.y, bottom = area->edges[0].p0.y;
  for (int32_t i = 0; i < area->count; ++i) {
    top = std::min({top, area->edges[i].p0.y, area->edges[i].p1.y});
    bottom = std::max({bottom, area->edges[i].p0.y, area->edges[i].p1.y});
  }
  area->top = top;
  area->bottom = bottom;
  area->row0 = std::max(bounds.top, static_cast<int32_t>(std::floor(top)));
  area->row1 = std::min(bounds.bottom - 1, static_cast<int32_t>(std::ceil(bottom)) - 1);
  if (area->row0 > area->row1) return false;
  EdgeLanes(area);
  SortedCorners(area);
  return true;
}

// ---- The spans of four rows.

// The lowest and highest x where the edges cross the cell lines at four heights.
LM_STAGE void LineExtent(const CSweepArea& area, CF4 line, CF4* lo, CF4* hi) {
  CF4 l = F4(1e30f), h = F4(-1e30f);
  for (int32_t i = 0; i < area.live; ++i) {
    const CEdgeLanes& e = area.lanes_of[i];
    const CF4 away = Or(Less(line, e.y_lo), Greater(line, e.y_hi));
    const CF4 x = Add(e.x0, Div(Mul(e.dx, Sub(line, e.y0)), e.dy));
    l = Select(away, l, Min(x, l));
    h = Select(away, h, Max(x, h));
  }
  *lo = l;
  *hi = h;
}

// The area's extent within each row's band [y, y + 1], for the widening of thin spans: the edges'
// crossings of the band's two lines (the lower one is the next row's upper one) and the corners
// inside it.
LM_STAGE void RowBands(const CSweepArea& area, int32_t y4, CBandWalk* walk, CF4* band_lo, CF4* band_hi) {
  const CF4 y_top = Add(F4(static_cast<float>(y4)), CF4{0.0f, 1.0f, 2.0f, 3.0f});
  const CF4 y_bottom = Add(y_top, F4(1.0f));
  CF4 below_lo, below_hi;
  LineExtent(area, y_bottom, &below_lo, &below_hi);
  const CF4 upper_lo = MoveLow(ShiftUp(below_lo), walk->above_lo);
  const CF4 upper_hi = MoveLow(ShiftUp(below_hi), walk->above_hi);
  walk->above_lo = Last(below_lo);
  walk->above_hi = Last(below_hi);
  CF4 lo = Min(below_lo, upper_lo);
  CF4 hi = Max(below_hi, upper_hi);
  int32_t from = walk->corner_from;
  while (from < area.corner_count && area.corners[from].y < static_cast<float>(y4)) ++from;
  walk->corner_from = from;
  for (int32_t i = from; i < area.corner_count && area.corners[i].y <= static_cast<float>(y4 + 4); ++i) {
    const CF4 cx = F4(area.corners[i].x), cy = F4(area.corners[i].y);
    const CF4 in = And(GreaterEq(cy, y_top), LessEq(cy, y_bottom));
    lo = Select(in, Min(cx, lo), lo);
    hi = Select(in, Max(cx, hi), hi);
  }
  *band_lo = lo;
  *band_hi = hi;
}

// Where each row's centre line meets the area: its ends xl..xr with their (u, v), whether each end
// is shared with the neighbouring step, and `none` where it meets no edge.
struct CSpanEnds {
  CF4 xl, xr, u_first, u_last, v_first, v_last, none;
  CI4 left_shared, right_shared;
};

// The span at each row's centre, held inside the area so that corner rows still find it: the
// first two edges the centre line meets, in edge order. No edge met: the band's extent, when there
// is one. One edge met: a span of no width. An end on A's or B's edge lies on the line the next or
// previous step shares: a cell there goes to the step that holds its centre, so no cell is laid
// twice at part strength (two partial coverages would composite to less than one). Ends on the
// sides keep their share.
LM_STAGE CSpanEnds SpanEnds(const CSweepArea& area, int32_t y4, CF4 band_lo, CF4 band_hi) {
  const CF4 y_top = Add(F4(static_cast<float>(y4)), CF4{0.0f, 1.0f, 2.0f, 3.0f});
  const CF4 centre = Add(y_top, F4(0.5f));
  const CF4 top4 = F4(area.top), bottom4 = F4(area.bottom);
  const CF4 yc = Select(Less(centre, top4), top4, Select(Less(bottom4, centre), bottom4, centre));
  const CI4 zero_i = CI4{}, one_i = I4(1), two_i = I4(2);
  CI4 found = zero_i, shared0 = zero_i, shared1 = zero_i;
  CF4 ex0 = CF4{}, ex1 = ex0, eu0 = ex0, ev0 = ex0, eu1 = ex0, ev1 = ex0;
  for (int32_t i = 0; i < area.live; ++i) {
    const CEdgeLanes& e = area.lanes_of[i];
    const CF4 away = Or(Less(yc, e.y_lo), Greater(yc, e.y_hi));
    const CI4 meets = IAndNot(AsInt(away), ILess(found, two_i));
    const CF4 first = AsFloat(IAnd(meets, IEq(found, zero_i)));
    const CF4 second = AsFloat(IAnd(meets, IEq(found, one_i)));
    const CF4 t = Div(Sub(yc, e.y0), e.dy);
    const CF4 x = Add(e.x0, Mul(e.dx, t));
    const CF4 u = Add(e.u0, Mul(e.du, t));
    const CF4 v = Add(e.v0, Mul(e.dv, t));
    ex0 = Select(first, x, ex0);
    eu0 = Select(first, u, eu0);
    ev0 = Select(first, v, ev0);
    ex1 = Select(second, x, ex1);
    eu1 = Select(second, u, eu1);
    ev1 = Select(second, v, ev1);
    if (e.shared) {
      shared0 = IOr(shared0, AsInt(first));
      shared1 = IOr(shared1, AsInt(second));
    }
    found = ISub(found, meets);
  }
  const CF4 none = AsFloat(IEq(found, zero_i));
  const CF4 single = AsFloat(IEq(found, one_i));
  const CI4 both = IEq(found, two_i);
  ex0 = Select(none, band_lo, ex0);
  ex1 = Select(none, band_hi, ex1);
  eu0 = Select(none, F4(area.edges[0].uv0.x), eu0);
  ev0 = Select(none, F4(area.edges[0].uv0.y), ev0);
  eu1 = Select(none, F4(area.edges[0].uv1.x), eu1);
  ev1 = Select(none, F4(area.edges[0].uv1.y), ev1);
  ex1 = Select(single, ex0, ex1);
  eu1 = Select(single, eu0, eu1);
  ev1 = Select(single, ev0, ev1);
  shared0 = IAnd(shared0, both);
  shared1 = IAnd(shared1, both);
  const CF4 swap = Less(ex1, ex0);
  const CI4 swap_i = AsInt(swap);
  return CSpanEnds{Select(swap, ex1, ex0),         Select(swap, ex0, ex1),        Select(swap, eu1, eu0),
                   Select(swap, eu0, eu1),         Select(swap, ev1, ev0),        Select(swap, ev0, ev1),
                   none,                           Select(swap_i, shared1, shared0), Select(swap_i, shared0, shared1)};
}

// The cells of each row's span: c0..c1 within the band's widening of thin spans and the layer;
// k0..k1 wholly inside the span, with full coverage; the few at its ends (at most three a side)
// need theirs worked out. A cell whose centre lies beyond a shared end belongs to the neighbouring
// step; only end cells can (at most two a side), from the ends inwards. Each is the scalar walk's
// step, taken that many times here and finished per row. True when a row still has a step left.
LM_STAGE bool SpanCells(const CSpanEnds& ends, const CRect& bounds, CF4 band_lo, CF4 band_hi, CRowSpans* spans) {
  const CF4 one = F4(1.0f);
  const CI4 one_i = I4(1);
  const CF4 xl = ends.xl, xr = ends.xr;
  const CI4 left_shared = ends.left_shared, right_shared = ends.right_shared;
  Store(spans->skip, AsInt(And(ends.none, Greater(band_lo, band_hi))));
  const CF4 band = LessEq(band_lo, band_hi);
  const CF4 lo = Select(band, Min(Max(Sub(xl, F4(1.5f)), band_lo), xl), xl);
  const CF4 hi = Select(band, Max(Min(Add(xr, F4(1.5f)), band_hi), xr), xr);
  const CI4 left = I4(bounds.left), last = I4(bounds.right - 1);
  const CI4 floor_lo = FloorToInt(lo);
  const CI4 ceil_hi = ISub(CeilToInt(hi), one_i);
  CI4 c0 = Select(ILess(left, floor_lo), floor_lo, left);
  CI4 c1 = Select(ILess(ceil_hi, last), ceil_hi, last);
  const CF4 half = F4(0.5f);
  CI4 k0 = c0, k1 = c1;
  Store(spans->last, c1);
  const CI4 c1_all = c1;
  for (int32_t i = 0; i < 3; ++i) {
    const CI4 more = IAndNot(IGreater(k0, c1_all), AsInt(Less(ToFloat(k0), xl)));
    k0 = ISub(k0, more);
  }
  for (int32_t i = 0; i < 3; ++i) {
    const CI4 fewer = IAndNot(ILess(k1, k0), AsInt(Greater(Add(ToFloat(k1), one), xr)));
    k1 = IAdd(k1, fewer);
  }
  for (int32_t i = 0; i < 2; ++i) {
    const CI4 more = IAnd(left_shared, IAndNot(IGreater(c0, c1), AsInt(Less(Add(ToFloat(c0), half), xl))));
    c0 = ISub(c0, more);
  }
  for (int32_t i = 0; i < 2; ++i) {
    const CI4 fewer = IAnd(right_shared, IAndNot(ILess(c1, c0), AsInt(GreaterEq(Add(ToFloat(c1), half), xr))));
    c1 = IAdd(c1, fewer);
  }
  // Whether any row still has a step left, as the loops' conditions once more.
  const CI4 left_k0 = IAndNot(IGreater(k0, c1_all), AsInt(Less(ToFloat(k0), xl)));
  const CI4 left_k1 = IAndNot(ILess(k1, k0), AsInt(Greater(Add(ToFloat(k1), one), xr)));
  const CI4 left_c0 = IAnd(left_shared, IAndNot(IGreater(c0, c1), AsInt(Less(Add(ToFloat(c0), half), xl))));
  const CI4 left_c1 = IAnd(right_shared, IAndNot(ILess(c1, c0), AsInt(GreaterEq(Add(ToFloat(c1), half), xr))));
  const bool steps_left = SignBits(AsFloat(IOr(IOr(left_k0, left_k1), IOr(left_c0, left_c1)))) != 0;
  Store(spans->c0, c0);
  Store(spans->c1, c1);
  Store(spans->k0, k0);
  Store(spans->k1, k1);
  Store(spans->shared0, left_shared);
  Store(spans->shared1, right_shared);
  const CF4 span = Sub(xr, xl);
  Store(spans->inv_span, And(Greater(span, CF4{}), Div(one, span)));
  Store(spans->xl, xl);
  Store(spans->xr, xr);
  Store(spans->lo, lo);
  Store(spans->hi, hi);
  Store(spans->u0, ends.u_first);
  Store(spans->du, Sub(ends.u_last, ends.u_first));
  Store(spans->v0, ends.v_first);
  Store(spans->dv, Sub(ends.v_last, ends.v_first));
  return steps_left;
}

// ---- One run of cells in a tile: cells x..end - 1 of the row, at run.count.

// The coverage of the cells at the ends: the part of each inside the span, a shared end counting
// whole; a cell outside it (a thin span widened) takes half its part of the band. A cell wholly
// inside comes to 256 as well.
LM_STAGE int32_t EndCoverage(const CSweepRow& row, int32_t cx) {
  const float cl = static_cast<float>(cx), cr = cl + 1.0f;
  float cover = (row.shared[1] ? cr : std::min(cr, row.xr)) - (row.shared[0] ? cl : std::max(cl, row.xl));
  if (cover <= 0.0f) cover = 0.5f * (std::min(cr, row.hi) - std::max(cl, row.lo));
  return std::clamp(static_cast<int32_t>(RoundEven(cover * 256.0f)), 0, 256);
}

// The end cells from `from` on, four at a time; cells wholly inside that come along come to 256
// again.
LM_STAGE void EndCoverage4(const CSweepRow& row, int32_t from, int32_t* covers) {
  const CF4 one = F4(1.0f), half = F4(0.5f);
  const CI4 zero_i = CI4{};
  const CF4 cl = Add(F4(static_cast<float>(from)), CF4{0.0f, 1.0f, 2.0f, 3.0f});
  const CF4 cr = Add(cl, one);
  const CF4 part = Sub(Min(row.cover_right, cr), Max(row.cover_left, cl));
  const CF4 band_part = Mul(half, Sub(Min(row.hi4, cr), Max(row.lo4, cl)));
  const CF4 scaled = Mul(Select(LessEq(part, CF4{}), band_part, part), F4(256.0f));
  CI4 cover4;
  if (SignBits(Less(And(scaled, AsFloat(I4(0x7FFFFFFF))), F4(4194304.0f))) == 15) {
    const CI4 whole = Trunc(Sub(Add(scaled, F4(12582912.0f)), F4(12582912.0f)));
    const CI4 low = Select(ILess(whole, zero_i), zero_i, whole);
    cover4 = Select(IGreater(low, I4(256)), I4(256), low);
  } else {
    alignas(16) int32_t c[4];
    for (int32_t j = 0; j < 4; ++j) c[j] = EndCoverage(row, from + j);
    cover4 = Load(c);
  }
  Store(covers, cover4);
}

// (u, v), width and coverage of the run's cells, eight at a time (the run has room for the last
// eight's spill), written out in place so that no function takes or gives the eight-lane type. A
// row of up to eight cells (`short_row`) takes every cell's coverage from the end cells' formula;
// true when it did.
LM_STAGE bool RunShape(const CSweepRow& row, const CSweepArea& area, int32_t x, int32_t n, bool short_row,
                       CDabRun* run) {
  const int32_t k = run->count;
  float* us = run->u + k;
  float* vs = run->v + k;
  float* ws = run->width + k;
  int32_t* covers = run->coverage + k;
  bool covered = false;
  const float xl = row.xl, xr = row.xr, lo = row.lo, hi = row.hi;
  const float su = row.u0, sdu = row.du, sv = row.v0, sdv = row.dv, sinv = row.inv_span;
  const float width_a = area.width_a, width_d = area.width_d;
  const CF8 xl8 = {xl, xl, xl, xl, xl, xl, xl, xl};
  const CF8 inv8 = {sinv, sinv, sinv, sinv, sinv, sinv, sinv, sinv};
  const CF8 u08 = {su, su, su, su, su, su, su, su}, du8 = {sdu, sdu, sdu, sdu, sdu, sdu, sdu, sdu};
  const CF8 v08 = {sv, sv, sv, sv, sv, sv, sv, sv}, dv8 = {sdv, sdv, sdv, sdv, sdv, sdv, sdv, sdv};
  const CF8 wa8 = {width_a, width_a, width_a, width_a, width_a, width_a, width_a, width_a};
  const CF8 wd8 = {width_d, width_d, width_d, width_d, width_d, width_d, width_d, width_d};
  const CF8 zero8 = {}, one8 = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  const CF8 half8 = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  const CF8 steps8 = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
  const CI8 whole8 = {256, 256, 256, 256, 256, 256, 256, 256};
  for (int32_t i = 0; i < n; i += 8) {
    const float first = static_cast<float>(x + i);
    const CF8 cl = CF8{first, first, first, first, first, first, first, first} + steps8;
    // std::clamp(., 0, 1) as the scalar comparisons take it, NaN kept.
    CF8 t = (cl + half8 - xl8) * inv8;
    t = t < zero8 ? zero8 : t;
    t = one8 < t ? one8 : t;
    CF8 u = u08 + du8 * t;
    u = u < zero8 ? zero8 : u;
    u = one8 < u ? one8 : u;
    CF8 v = v08 + dv8 * t;
    v = v < zero8 ? zero8 : v;
    v = one8 < v ? one8 : v;
    const CF8 w = wa8 + wd8 * u;
    std::memcpy(us + i, &u, sizeof(u));
    std::memcpy(vs + i, &v, sizeof(v));
    std::memcpy(ws + i, &w, sizeof(w));
    if (!short_row) {
      std::memcpy(covers + i, &whole8, sizeof(whole8));
      continue;
    }
    const float sl = row.shared[0] ? -INFINITY : xl, sr = row.shared[1] ? INFINITY : xr;
    const CF8 left8 = {sl, sl, sl, sl, sl, sl, sl, sl}, right8 = {sr, sr, sr, sr, sr, sr, sr, sr};
    const CF8 lo8 = {lo, lo, lo, lo, lo, lo, lo, lo}, hi8 = {hi, hi, hi, hi, hi, hi, hi, hi};
    const CF8 cr = cl + one8;
    // As minps and maxps take them: the second operand when either is not a number.
    const CF8 part = (right8 < cr ? right8 : cr) - (left8 > cl ? left8 : cl);
    const CF8 band_part = half8 * ((hi8 < cr ? hi8 : cr) - (lo8 > cl ? lo8 : cl));
    const CF8 scaled = (part <= zero8 ? band_part : part) * CF8{256.0f, 256.0f, 256.0f, 256.0f, 256.0f,
                                                                  256.0f, 256.0f, 256.0f};
    const CI8 fits = (scaled < CF8{4194304.0f, 4194304.0f, 4194304.0f, 4194304.0f, 4194304.0f, 4194304.0f,
                                   4194304.0f, 4194304.0f}) &
                     (scaled > CF8{-4194304.0f, -4194304.0f, -4194304.0f, -4194304.0f, -4194304.0f, -4194304.0f,
                                   -4194304.0f, -4194304.0f});
    CI4 fits_low, fits_high;
    std::memcpy(&fits_low, &fits, sizeof(fits_low));
    std::memcpy(&fits_high, reinterpret_cast<const char*>(&fits) + sizeof(fits_low), sizeof(fits_high));
    if (SignBits(AsFloat(IAnd(fits_low, fits_high))) != 15) continue;
    const CF8 magic = {12582912.0f, 12582912.0f, 12582912.0f, 12582912.0f,
                       12582912.0f, 12582912.0f, 12582912.0f, 12582912.0f};
    CI8 whole = __builtin_convertvector((scaled + magic) - magic, CI8);
    const CI8 zero_i8 = {};
    whole = whole < zero_i8 ? zero_i8 : whole;
    whole = whole8 < whole ? whole8 : whole;
    std::memcpy(covers + i, &whole, sizeof(whole));
    covered = true;
  }
  return covered;
}

// Four cells' grain at one texel a cell and weight 0 along the row: the pairs (a, b) of each cell
// as 16-bit lanes, blended in one multiply-add.
LM_STAGE void FourGrains(const uint8_t* a, const uint8_t* b, int32_t* to, CI4 fy_pair, CS8 bias16, CS8 depth16) {
  int32_t wa, wb;
  std::memcpy(&wa, a, 4);
  std::memcpy(&wb, b, 4);
  const CB16 a16 = (CB16)CI4{wa, 0, 0, 0}, b16 = (CB16)CI4{wb, 0, 0, 0};
  const CB16 ab = LM_SHUFFLE2(a16, b16, CB16, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
  const CS8 pair = (CS8)LM_SHUFFLE2(ab, (CB16{}), CB16, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
  const CI4 blend = __builtin_ia32_pmaddwd128(pair, (CS8)fy_pair) >> 8;
  const CS8 d = __builtin_ia32_packssdw128(blend, blend) - bias16;
  // The low halves of the products wrap, as pmullw's do.
  const CS8 low = (CS8)((CW8)d * (CW8)depth16), high = __builtin_ia32_pmulhw128(d, depth16);
  Store(to, (CI4)LM_SHUFFLE2(low, high, CS8, 0, 8, 1, 9, 2, 10, 3, 11) >> 8);
}

// The grain of the run's cells.
LM_STAGE void RunGrains(const CSweepRow& row, const CSweepCells& cells, int32_t x, int32_t n, CDabRun* run) {
  const CGrainTap* column = cells.taps->Columns(x);
  int32_t* grains = run->grain + run->count;
  const uint8_t* g0 = row.g0;
  const uint8_t* g1 = row.g1;
  const int32_t gfy = row.gfy, bias = cells.bias, depth = cells.depth;
  if (!(cells.unit_grain && cells.short_depth)) {
    for (int32_t i = 0; i < n; ++i) grains[i] = GrainAt(g0, g1, gfy, column[i], bias, depth);
    return;
  }
  // One texel a cell, every column's weight 0: the texels run on along the grain rows until they
  // wrap. The blend a x 256 x 256 + (b - a) x 256 x fy over 2^16 is a x (256 - fy) + b x fy over
  // 2^8, which stays within 16 bits.
  const CI4 fy_pair = I4(((gfy & 0xFFFF) << 16) | ((256 - gfy) & 0xFFFF));
  for (int32_t i = 0; i < n;) {
    const int32_t texel = column[i].texel;
    const int32_t m = std::min(n - i, cells.grain_width - texel);
    const uint8_t* a = g0 + texel;
    const uint8_t* b = g1 + texel;
    int32_t* to = grains + i;
    if (m < 4) {
      for (int32_t j = 0; j < m; ++j) to[j] = GrainAt(g0, g1, gfy, column[i + j], bias, depth);
    } else {
      for (int32_t j = 0; j + 4 <= m; j += 4) FourGrains(a + j, b + j, to + j, fy_pair, cells.bias16, cells.depth16);
      if (m & 3) FourGrains(a + m - 4, b + m - 4, to + m - 4, fy_pair, cells.bias16, cells.depth16);
    }
    i += m;
  }
}

// The run's cells, stepped inside the tile four at a time (the run has room for the last four's
// spill), then those under a full stencil taken out with their values.
LM_STAGE void RunCells(const CSweepRow& row, int32_t x, int32_t n, CPaintCell* tile_cells, CDabRun* run) {
  const int32_t k = run->count;
  const int32_t y = row.y;
  CPaintCell** out = run->cell + k;
  const auto cell =
      reinterpret_cast<uintptr_t>(tile_cells + (((y & kCellTileMask) << kCellTileShift) + (x & kCellTileMask)));
  CAddress2 pair = {cell, cell + sizeof(CPaintCell)};
  const CAddress2 two_cells = {2 * sizeof(CPaintCell), 2 * sizeof(CPaintCell)};
  for (int32_t i = 0; i < n; i += 4) {
    const CAddress2 next = pair + two_cells;
    std::memcpy(out + i, &pair, sizeof(pair));
    std::memcpy(out + i + 2, &next, sizeof(next));
    pair = next + two_cells;
  }
  int32_t kept = k + n;
  if (x < row.open_from) {
    kept = k;
    for (int32_t i = 0; i < n; ++i) {
      if (x + i < row.open_from && row.mask_row[x + i] == 255) continue;
      run->cell[kept] = run->cell[k + i];
      run->grain[kept] = run->grain[k + i];
      run->coverage[kept] = run->coverage[k + i];
      run->u[kept] = run->u[k + i];
      run->v[kept] = run->v[k + i];
      run->width[kept] = run->width[k + i];
      ++kept;
    }
  }
  run->count = kept;
}

// Cells x..end - 1 of the row (k0..k1 wholly inside the span) into the run.
LM_STAGE void FillRun(const CSweepRow& row, const CSweepArea& area, const CSweepCells& cells, int32_t x, int32_t end,
                      int32_t k0, int32_t k1, CRunWalk* walk) {
  CDabRun* run = &walk->run;
  const int32_t n = end - x;
  // Away from where a cell's sides stop being one apart.
  const bool short_row = n <= 8 && x > -4194304 && end < 4194304;
  const bool covered = RunShape(row, area, x, n, short_row, run);
  int32_t* covers = run->coverage + run->count;
  if (short_row) {
    if (!covered) {
      EndCoverage4(row, x, covers);
      if (n > 4) EndCoverage4(row, x + 4, covers + 4);
    }
  } else {
    for (int32_t from = x, to = std::min(end, k0); from < to; from += 4) EndCoverage4(row, from, covers + (from - x));
    for (int32_t from = std::max(x, k1 + 1); from < end; from += 4) EndCoverage4(row, from, covers + (from - x));
  }
  RunGrains(row, cells, x, n, run);
  RunCells(row, x, n, walk->tile_cells, run);
}

// ---- One row.

LM_STAGE gResult FlushRun(CToolBase* tool, CRunWalk* walk) {
  const gResult r = walk->run.count > 0 ? tool->ApplyDabRun(walk->run) : kResultSuccess;
  walk->run.count = 0;
  walk->tile = -1;
  return r;
}

// Row y4 + lane of the four rows' spans: the steps the four-row pass left, then the row's runs.
LM_STAGE gResult LayRow(CToolBase* tool, const CSweepArea& area, const CSweepCells& cells, const CRowSpans& spans,
                        int32_t y4, int32_t lane, bool steps_left, CRunWalk* walk) {
  if (spans.skip[lane]) return kResultSuccess;
  CSweepRow row;
  row.y = y4 + lane;
  row.xl = spans.xl[lane];
  row.xr = spans.xr[lane];
  row.shared[0] = spans.shared0[lane] != 0;
  row.shared[1] = spans.shared1[lane] != 0;
  // Any steps the four-row pass left (none while the cells lie within 2^22 of the origin).
  int32_t k0 = spans.k0[lane], k1 = spans.k1[lane], c0 = spans.c0[lane], c1 = spans.c1[lane];
  if (steps_left) {
    const int32_t all_last = spans.last[lane];
    while (k0 <= all_last && static_cast<float>(k0) < row.xl) ++k0;
    while (k1 >= k0 && static_cast<float>(k1) + 1.0f > row.xr) --k1;
    while (row.shared[0] && c0 <= c1 && static_cast<float>(c0) + 0.5f < row.xl) ++c0;
    while (row.shared[1] && c1 >= c0 && static_cast<float>(c1) + 0.5f >= row.xr) --c1;
  }
  if (c0 > c1) return kResultSuccess;
  const int32_t y = row.y;
  CImNav8* mask = cells.mask;
  row.mask_row =
      mask && y - mask->GetRect().top < mask->GetHeight() ? mask->Row(y - mask->GetRect().top) : nullptr;
  const CGrainTap& grain_row = cells.taps->Row(y);
  row.g0 = cells.grain->Row(grain_row.texel);
  row.g1 = cells.grain->Row(grain_row.next);
  row.gfy = grain_row.weight;
  row.cover_left = F4(row.shared[0] ? -INFINITY : row.xl);
  row.cover_right = F4(row.shared[1] ? INFINITY : row.xr);
  row.lo4 = F4(spans.lo[lane]);
  row.hi4 = F4(spans.hi[lane]);
  row.lo = spans.lo[lane];
  row.hi = spans.hi[lane];
  row.u0 = spans.u0[lane];
  row.du = spans.du[lane];
  row.v0 = spans.v0[lane];
  row.dv = spans.dv[lane];
  row.inv_span = spans.inv_span[lane];
  row.open_from = row.mask_row ? cells.mask_width : cells.bounds.left;

  for (int32_t x = c0; x <= c1;) {
    const int32_t tile_x = x >> kCellTileShift;
    const int64_t tile = (static_cast<int64_t>(y >> kCellTileShift) << 32) | static_cast<uint32_t>(tile_x);
    const int32_t end = std::min(c1 + 1, (tile_x + 1) << kCellTileShift);
    if (tile != walk->tile || walk->run.count + (end - x) > kDabRun) {
      if (gResult r = FlushRun(tool, walk); r != kResultSuccess) return r;
      int32_t tile_run = 0;
      CPaintCell* at = cells.layer->Span(y - cells.bounds.top, x - cells.bounds.left, true, &tile_run);
      if (!at) return kResultOutOfMemory;
      walk->tile_cells = at - (((y & kCellTileMask) << kCellTileShift) + (x & kCellTileMask));
      walk->tile = tile;
    }
    FillRun(row, area, cells, x, end, k0, k1, walk);
    x = end;
  }
  return kResultSuccess;
}

// ---- The walk.

LM_STAGE gResult SweepBody(CToolBase* tool, CStrokeSurface* surface, CGrainTaps* taps, const CToolHead& a,
                           const CToolHead& b, int32_t kind, const CPointF& crossing) {
  CPaintCellNav* layer = surface->Cells();
  CSweepArea area;
  if (!SetUpArea(a, b, kind, crossing, layer->GetRect(), &area)) return kResultSuccess;
  CImNav8* grain = surface->Grain();
  if (gResult r = taps->Prepare(grain->GetWidth(), grain->GetHeight(), surface->GrainStep(), layer->GetRect());
      r != kResultSuccess)
    return r;
  CSweepCells cells;
  cells.layer = layer;
  cells.bounds = layer->GetRect();
  cells.grain = grain;
  cells.taps = taps;
  cells.mask = surface->StencilMask() && surface->StencilMask()->IsLocked() ? surface->StencilMask() : nullptr;
  cells.mask_width = cells.mask ? cells.mask->GetWidth() : 0;
  cells.depth = surface->GrainDepth();
  cells.bias = cells.depth < 0 ? 255 : 0;
  cells.unit_grain = surface->GrainStep() == 0x10000;
  cells.short_depth = cells.depth >= -32768 && cells.depth <= 32767;
  cells.grain_width = grain->GetWidth();
  cells.bias16 = S8(static_cast<int16_t>(cells.bias));
  cells.depth16 = S8(static_cast<int16_t>(cells.depth));

  CBandWalk bands;
  LineExtent(area, F4(static_cast<float>(area.row0)), &bands.above_lo, &bands.above_hi);
  CRowSpans spans;
  CRunWalk walk;
  for (int32_t y4 = area.row0; y4 <= area.row1; y4 += 4) {
    CF4 band_lo, band_hi;
    RowBands(area, y4, &bands, &band_lo, &band_hi);
    const CSpanEnds ends = SpanEnds(area, y4, band_lo, band_hi);
    const bool steps_left = SpanCells(ends, cells.bounds, band_lo, band_hi, &spans);
    for (int32_t lane = 0, lanes = std::min(4, area.row1 - y4 + 1); lane < lanes; ++lane) {
      if (gResult r = LayRow(tool, area, cells, spans, y4, lane, steps_left, &walk); r != kResultSuccess) return r;
    }
  }
  return FlushRun(tool, &walk);
}

LM_TWO_WAYS(gResult, Sweep,
            (CToolBase * tool, CStrokeSurface* surface, CGrainTaps* taps, const CToolHead& a, const CToolHead& b,
             int32_t kind, const CPointF& crossing),
            (tool, surface, taps, a, b, kind, crossing))

}  // namespace

gResult WalkSweptArea(CToolBase* tool, CStrokeSurface* surface, CGrainTaps* taps, const CToolHead& a,
                      const CToolHead& b, int32_t kind, const CPointF& crossing) {
  return Sweep(tool, surface, taps, a, b, kind, crossing);
}
