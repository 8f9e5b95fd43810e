// The paint a head carries: pick-up from the layer under the head's edge, the smoothing across
// neighbouring head samples, and the lookups of profile, table and paint at a point of the head.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "paint/cells/paint_cell_nav.h"
#include "imaging/noise/value_noise.h"
#include "paint/stroke_surface.h"
#include "tools/dab_math.h"
#include "tools/tool_base.h"

namespace {

inline uint32_t Alpha(uint32_t c) { return c >> 24; }
inline uint32_t Channel(uint32_t c, int32_t shift) { return (c >> shift) & 255; }

// The window of head entries a lookup averages over, or the interpolation pair of a wide head.
struct CHeadWindow {
  bool windowed = false;
  float n = 0.0f;
  int32_t first = 0, last = -1;  // entries that count fully
  int32_t lo_index = 0, hi_index = 0;
  float lo_weight = 0.0f, hi_weight = 0.0f;
  int32_t i = 0;  // interpolation: e[i] + (e[i + 1] - e[i]) t
  float t = 0.0f;
  int32_t t8 = 0;
};

[[gnu::always_inline]] inline CHeadWindow MakeWindow(float position, float width) {
  CHeadWindow w;
  const float n = width > 0.0f ? 120.0f / width : 1e9f;
  const float c = position * 119.0f;
  if (n > 1.7f) {
    w.windowed = true;
    w.n = n;
    const float lo = std::max(0.0f, c - n / 2);
    const float hi = std::min(120.0f, c + n / 2);
    // A window wholly off the head (a position well outside 0..1) holds nothing.
    if (!(hi > lo)) {
      w.lo_weight = w.hi_weight = 0.0f;
      return w;
    }
    w.first = static_cast<int32_t>(RoundEven(lo + 0.5f));
    w.last = static_cast<int32_t>(RoundEven(hi - 0.5f)) - 1;
    w.lo_index = std::max(w.first - 1, 0);
    w.lo_weight = 1.0f - (lo - static_cast<float>(w.lo_index));
    w.hi_index = std::min(static_cast<int32_t>(RoundEven(hi - 0.5f)), 119);
    w.hi_weight = hi - static_cast<float>(w.hi_index);
    w.first = std::clamp(w.first, 0, 120);
    w.last = std::clamp(w.last, -1, 119);
  } else {
    const int32_t k = std::clamp(static_cast<int32_t>(RoundEven((c - 0.5f) * 256.0f)), 0, 30463);
    w.i = k >> 8;
    w.t8 = k & 255;
    w.t = static_cast<float>(w.t8) / 255.0f;
  }
  return w;
}

// Calls visit(entry, weight) over the window.
template <class Visit>
void ForWindow(const CHeadWindow& w, Visit visit) {
  for (int32_t e = w.first; e <= w.last; ++e) visit(e, 1.0f);
  visit(w.lo_index, w.lo_weight);
  visit(w.hi_index, w.hi_weight);
}

// Sums of one record's paint over a window, two doubles to a lane pair so that the sums, the
// divisions and the blend of the records go two at a time: the channels and thickness weighed by
// alpha (divided by the alpha sum), and alpha, the attributes and the weight (divided by the
// weight sum). Every product of an entry is exact in a double, so the lanes give the scalar
// sums bit for bit.
typedef double V2d __attribute__((vector_size(16)));

struct CLaneSums {
  V2d by_alpha[2] = {};   // {r, g}, {b, thickness}
  V2d by_weight[2] = {};  // {alpha, attr1}, {attr2, weight}
  [[gnu::always_inline]] void Add(const CHeadPaint& p, float w) {
    const double a = Alpha(p.colour);
    const V2d wd = {static_cast<double>(w), static_cast<double>(w)};
    by_alpha[0] += V2d{Channel(p.colour, 16) * a, Channel(p.colour, 8) * a} * wd;
    by_alpha[1] += V2d{Channel(p.colour, 0) * a, p.thickness * a} * wd;
    by_weight[0] += V2d{a, static_cast<double>(p.attr1)} * wd;
    by_weight[1] += V2d{static_cast<double>(p.attr2), 1.0} * wd;
  }
};

// Channels and thickness by the alpha sum, alpha and attributes by the weight sum, of both records.
[[gnu::always_inline]] inline void FinishLanes(CLaneSums* sa, CLaneSums* sb) {
  const double alpha_a = sa->by_weight[0][0], alpha_b = sb->by_weight[0][0];
  const double weight_a = sa->by_weight[1][1], weight_b = sb->by_weight[1][1];
  if (alpha_a > 0) {
    const V2d d = {alpha_a, alpha_a};
    sa->by_alpha[0] /= d;
    sa->by_alpha[1] /= d;
  }
  if (alpha_b > 0) {
    const V2d d = {alpha_b, alpha_b};
    sb->by_alpha[0] /= d;
    sb->by_alpha[1] /= d;
  }
  if (weight_a > 0) sa->by_weight[0] /= V2d{weight_a, weight_a};
  if (weight_b > 0) sb->by_weight[0] /= V2d{weight_b, weight_b};
  if (weight_a > 0 && weight_b > 0) {
    const V2d attr2 = V2d{sa->by_weight[1][0], sb->by_weight[1][0]} / V2d{weight_a, weight_b};
    sa->by_weight[1][0] = attr2[0];
    sb->by_weight[1][0] = attr2[1];
  } else {
    if (weight_a > 0) sa->by_weight[1][0] /= weight_a;
    if (weight_b > 0) sb->by_weight[1][0] /= weight_b;
  }
}

// The sums of one record's entries of full weight, in integers (below 2^40 for 120 entries).
struct CWholeSums {
  int64_t alpha = 0, r = 0, g = 0, b = 0, thickness = 0, attr1 = 0, attr2 = 0;
  void Add(const CHeadPaint& p) {
    const int64_t a = Alpha(p.colour);
    alpha += a;
    r += Channel(p.colour, 16) * a;
    g += Channel(p.colour, 8) * a;
    b += Channel(p.colour, 0) * a;
    thickness += p.thickness * a;
    attr1 += p.attr1;
    attr2 += p.attr2;
  }
  CLaneSums Lanes(int32_t count) const {
    CLaneSums s;
    s.by_alpha[0] = V2d{static_cast<double>(r), static_cast<double>(g)};
    s.by_alpha[1] = V2d{static_cast<double>(b), static_cast<double>(thickness)};
    s.by_weight[0] = V2d{static_cast<double>(alpha), static_cast<double>(attr1)};
    s.by_weight[1] = V2d{static_cast<double>(attr2), static_cast<double>(count > 0 ? count : 0)};
    return s;
  }
};

inline uint32_t Pack(double a, double r, double g, double b) {
  auto c = [](double v) { return static_cast<uint32_t>(std::clamp(RoundEven(v), 0.0, 255.0)); };
  return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// floor(a / b) for a < 2^40 and 0 < b < 2^20 through the double divider, much faster than the
// 64-bit integer one: the rounded quotient's error stays below 1 / b, so it never reaches the
// next integer.
inline uint32_t DivideFloor(uint64_t a, uint64_t b) {
  return static_cast<uint32_t>(static_cast<double>(a) / static_cast<double>(b));
}

// A corner without paint takes the colour of one with paint, keeping its alpha 0.
inline uint32_t Borrow(uint32_t c, uint32_t from) { return Alpha(c) == 0 ? (from & 0xFFFFFF) : c; }

inline uint32_t Lerp8(uint32_t a, uint32_t b, int32_t t) {
  return static_cast<uint32_t>((static_cast<int32_t>(a) * (256 - t) + static_cast<int32_t>(b) * t) >> 8);
}

// Weights out of 255, so that the full weight gives b exactly.
inline uint32_t Lerp255(uint32_t a, uint32_t b, int32_t u) {
  return static_cast<uint32_t>((static_cast<int32_t>(a) * (255 - u) + static_cast<int32_t>(b) * u + 127) / 255);
}

inline uint32_t LerpColour255(uint32_t a, uint32_t b, int32_t u) {
  return Lerp255(a >> 24, b >> 24, u) << 24 | Lerp255(Channel(a, 16), Channel(b, 16), u) << 16 |
         Lerp255(Channel(a, 8), Channel(b, 8), u) << 8 | Lerp255(Channel(a, 0), Channel(b, 0), u);
}


// Blends of 8-bit and 16-bit values in lanes of one word: a x (256 - t) + b x t stays inside a
// 16-bit lane for bytes and a 32-bit lane for 16-bit words, so one multiply blends every lane
// and the shifted result is the scalar blend's. kByteLanes keeps four 16-bit lanes, kWordLanes
// two 32-bit ones.
constexpr uint64_t kByteLanes = 0x00FF00FF00FF00FFull;
constexpr uint64_t kWordLanes = 0x00FFFFFF00FFFFFFull;

template <uint64_t kLanes>
inline uint64_t LerpLanes(uint64_t a, uint64_t b, uint64_t t) {
  return ((a * (256 - t) + b * t) >> 8) & kLanes;
}

// A colour's four channels in 16-bit lanes, and back.
inline uint64_t Spread(uint32_t c) {
  const uint64_t v = c;
  return (v & 0xFFu) | (v & 0xFF00u) << 8 | (v & 0xFF0000u) << 16 | (v & 0xFF000000u) << 24;
}
inline uint32_t Gather(uint64_t v) {
  return static_cast<uint32_t>((v & 0xFFu) | (v >> 8 & 0xFF00u) | (v >> 16 & 0xFF0000u) | (v >> 24 & 0xFF000000u));
}

// Lerp8 on each channel; t is 0..255.
inline uint32_t LerpColour(uint32_t a, uint32_t b, int32_t t) {
  return Gather(LerpLanes<kByteLanes>(Spread(a), Spread(b), static_cast<uint64_t>(t)));
}

// The four cells a pick-up sample blends (top left, top right, bottom left, bottom right), empty
// corners given a painted neighbour's colour (first along the row, else from the other row), in
// lanes: the colour's channels, thickness and wetness, the two attributes.
struct CCornerLanes {
  uint64_t colour[4] = {};
  uint64_t depth[4] = {};
  uint64_t attrs[4] = {};
};

inline CCornerLanes CornerLanes(CPaintCell c[4]) {
  const uint32_t top_paint = Alpha(c[0].colour) ? c[0].colour : c[1].colour;
  const uint32_t bottom_paint = Alpha(c[2].colour) ? c[2].colour : c[3].colour;
  const uint32_t other_row[4] = {bottom_paint, bottom_paint, top_paint, top_paint};
  uint32_t colours[4];
  for (int32_t i = 0; i < 4; ++i) {
    const CPaintCell& row_mate = c[i ^ 1];
    colours[i] = Alpha(c[i].colour) ? c[i].colour
                                    : Borrow(c[i].colour, Alpha(row_mate.colour) ? row_mate.colour : other_row[i]);
  }
  CCornerLanes k;
  for (int32_t i = 0; i < 4; ++i) {
    k.colour[i] = Spread(colours[i]);
    k.depth[i] = static_cast<uint64_t>(c[i].thickness) | static_cast<uint64_t>(c[i].wetness) << 32;
    k.attrs[i] = static_cast<uint64_t>(c[i].attr1) | static_cast<uint64_t>(c[i].attr2) << 16;
  }
  return k;
}

// i / kHeadSamples for each head sample.
struct CHeadFractions {
  float v[kHeadSamples];
  CHeadFractions() {
    for (int32_t i = 0; i < kHeadSamples; ++i) v[i] = static_cast<float>(i) / kHeadSamples;
  }
};
const CHeadFractions gHeadFractions;

// A cell of the layer, empty when its tile is missing.
CPaintCell ReadCell(CPaintCellNav* layer, int32_t x, int32_t y) {
  const CRect& bounds = layer->GetRect();
  if (x < bounds.left || y < bounds.top || x >= bounds.right || y >= bounds.bottom) return CPaintCell();
  int32_t run = 0;
  const CPaintCell* cells = layer->Span(y - bounds.top, x - bounds.left, false, &run);
  return cells ? *cells : CPaintCell();
}

// Cells (x, y) and (x + 1, y) of the layer, from one span when they share a tile.
void ReadPair(CPaintCellNav* layer, int32_t x, int32_t y, CPaintCell* first, CPaintCell* second) {
  const CRect& bounds = layer->GetRect();
  if (x < bounds.left || y < bounds.top || x >= bounds.right || y >= bounds.bottom) {
    *first = CPaintCell();
    *second = ReadCell(layer, x + 1, y);
    return;
  }
  int32_t run = 0;
  const CPaintCell* cells = layer->Span(y - bounds.top, x - bounds.left, false, &run);
  *first = cells ? cells[0] : CPaintCell();
  *second = cells && run >= 2 ? cells[1] : ReadCell(layer, x + 1, y);
}

}  // namespace

gResult CToolBase::PickUpStep(CStrokeSurface* surface) {
  BeforePickUp();
  if (!PicksUpPaint()) return kResultSuccess;
  const gResult r = PickUpPaint(surface);
  if (r != kResultSuccess) return r;
  SmoothPaintLoad();
  return kResultSuccess;
}

gResult CToolBase::PickUpPaint(CStrokeSurface* surface) {
  std::copy(std::begin(b_.paint), std::end(b_.paint), std::begin(a_.paint));
  const CPointF span = b_.right.Subtract(b_.left);
  if (std::sqrt(span.x * span.x + span.y * span.y) < 1.001f) return kResultSuccess;
  if (!surface || !surface->Cells()) return kResultOutOfMemory;
  const int32_t width = surface->Width();
  const int32_t height = surface->Height();
  // Neighbouring samples of a wide head often share their four cells: those are read once.
  int32_t read_x = INT32_MIN, read_y = INT32_MIN;
  CCornerLanes corners;
  for (int32_t i = 0; i < kHeadSamples; ++i) {
    const CPointF p = b_.left.Add(span.Scale(gHeadFractions.v[i]));
    const int32_t entry = side_ ? kHeadSamples - 1 - i : i;
    const int32_t x = static_cast<int32_t>(std::floor(p.x));
    const int32_t y = static_cast<int32_t>(std::floor(p.y));
    if (x < 0 || y < 0 || x >= width - 1 || y >= height - 1) {
      PickUpHook(nullptr, &b_.paint[entry], entry);
      continue;
    }
    const int32_t fx = static_cast<int32_t>(p.x * 256.0f) & 255;
    const int32_t fy = static_cast<int32_t>(p.y * 256.0f) & 255;
    if (x != read_x || y != read_y) {
      CPaintCell c[4];
      ReadPair(surface->Cells(), x, y, &c[0], &c[1]);
      ReadPair(surface->Cells(), x, y + 1, &c[2], &c[3]);
      corners = CornerLanes(c);
      read_x = x;
      read_y = y;
    }
    const CCornerLanes& k = corners;
    const uint64_t tx = static_cast<uint64_t>(fx), ty = static_cast<uint64_t>(fy);
    const uint64_t colour = LerpLanes<kByteLanes>(LerpLanes<kByteLanes>(k.colour[0], k.colour[1], tx),
                                                  LerpLanes<kByteLanes>(k.colour[2], k.colour[3], tx), ty);
    const uint64_t depth = LerpLanes<kWordLanes>(LerpLanes<kWordLanes>(k.depth[0], k.depth[1], tx),
                                                 LerpLanes<kWordLanes>(k.depth[2], k.depth[3], tx), ty);
    const uint64_t attrs = LerpLanes<kByteLanes>(LerpLanes<kByteLanes>(k.attrs[0], k.attrs[1], tx),
                                                 LerpLanes<kByteLanes>(k.attrs[2], k.attrs[3], tx), ty);
    CPaintCell s;
    s.colour = Gather(colour);
    s.thickness = static_cast<uint16_t>(depth);
    s.wetness = static_cast<uint16_t>(depth >> 32);
    s.attr1 = static_cast<uint8_t>(attrs);
    s.attr2 = static_cast<uint8_t>(attrs >> 16);
    PickUpHook(&s, &b_.paint[entry], entry);
  }
  return kResultSuccess;
}

void CToolBase::SmoothPaintLoad() {
  CHeadPaint before[kHeadSamples];
  std::copy(std::begin(b_.paint), std::end(b_.paint), std::begin(before));
  for (int32_t i = 0; i < kHeadSamples; ++i) {
    const CHeadPaint& prev = before[i > 0 ? i - 1 : 0];
    const CHeadPaint& next = before[i < kHeadSamples - 1 ? i + 1 : i];
    const CHeadPaint& cur = before[i];
    CHeadPaint& out = b_.paint[i];

    // Colour, in 16-bit channels.
    const uint32_t ap = Alpha(prev.colour) * 257, an = Alpha(next.colour) * 257, ac = Alpha(cur.colour) * 257;
    // Neighbours of one colour (a freshly loaded head, one colour picked up): every weighted mean
    // below is of equal channels, which the divisions give back exactly, so only alpha changes.
    const uint32_t rgb = cur.colour & 0xFFFFFFu;
    if ((prev.colour & 0xFFFFFFu) == rgb && (next.colour & 0xFFFFFFu) == rgb) {
      if (ap || an || ac) {
        const uint32_t na = ac && (ap || an) ? ac / 2 + (ap + an) / 4 : ac ? ac / 2 : (ap + an) / 2 / 2;
        out.colour = (std::min(na, 65535u) >> 8) << 24 | rgb;
      }
    } else {
      bool have_x = false;
      uint32_t xa = 0, xr = 0, xg = 0, xb = 0;
      if (ap && an) {
        have_x = true;
        xa = (ap + an) / 2;
        for (int32_t k = 0; k < 3; ++k) {
          const int32_t shift = 16 - 8 * k;
          const uint32_t v = DivideFloor(static_cast<uint64_t>(Channel(prev.colour, shift) * 257) * ap +
                                             static_cast<uint64_t>(Channel(next.colour, shift) * 257) * an,
                                         ap + an);
          (k == 0 ? xr : k == 1 ? xg : xb) = v;
        }
      } else if (ap || an) {
        have_x = true;
        const CHeadPaint& one = ap ? prev : next;
        xa = (ap + an) / 2;
        xr = Channel(one.colour, 16) * 257;
        xg = Channel(one.colour, 8) * 257;
        xb = Channel(one.colour, 0) * 257;
      }
      if (have_x || ac) {
        uint32_t na, nr, ng, nb;
        if (have_x && ac) {
          na = ac / 2 + (ap + an) / 4;
          const uint64_t wc = ac, wx = xa;
          nr = DivideFloor(Channel(cur.colour, 16) * 257 * wc + xr * wx, wc + wx);
          ng = DivideFloor(Channel(cur.colour, 8) * 257 * wc + xg * wx, wc + wx);
          nb = DivideFloor(Channel(cur.colour, 0) * 257 * wc + xb * wx, wc + wx);
        } else if (ac) {
          na = ac / 2;
          nr = Channel(cur.colour, 16) * 257;
          ng = Channel(cur.colour, 8) * 257;
          nb = Channel(cur.colour, 0) * 257;
        } else {
          na = xa / 2;
          nr = xr;
          ng = xg;
          nb = xb;
        }
        out.colour = (std::min(na, 65535u) >> 8) << 24 | (nr >> 8) << 16 | (ng >> 8) << 8 | (nb >> 8);
      }
    }

    // Wetness and attributes by which neighbours carry paint; entry 0 counts as carrying none.
    const bool pc = i > 1 && Alpha(prev.colour) > 0;
    const bool cc = i > 0 && Alpha(cur.colour) > 0;
    const bool nc = Alpha(next.colour) > 0;
    auto mix = [&](uint32_t p, uint32_t c, uint32_t n, bool quarter) -> uint32_t {
      if (cc) {
        if (pc && nc) return quarter ? p / 4 + c / 2 + n / 4 : (p + 2 * c + n) / 4;
        if (pc) return (p + 2 * c) / 3;
        if (nc) return (n + 2 * c) / 3;
        return c;
      }
      if (pc && nc) return (p + n) / 2;
      if (pc) return quarter ? p / 2 : p;
      if (nc) return quarter ? n / 2 : n;
      return c;
    };
    out.wetness = static_cast<uint16_t>(mix(prev.wetness, cur.wetness, next.wetness, true));
    out.attr1 = mix(prev.attr1, cur.attr1, next.attr1, false);
    out.attr2 = mix(prev.attr2, cur.attr2, next.attr2, false);
  }
}

float CToolBase::SampleTable(const float* table, float position, float width) {
  const CHeadWindow w = MakeWindow(position, width);
  if (!w.windowed) return table[w.i] + (table[w.i + 1] - table[w.i]) * w.t;
  float sum = 0.0f;
  ForWindow(w, [&](int32_t e, float weight) { sum += table[e] * weight; });
  return sum / w.n;
}

void CToolBase::SampleProfile(float* first, float* second, float position, float width) {
  const CHeadWindow w = MakeWindow(position, width);
  if (!w.windowed) {
    *first = profile_[w.i][0] + (profile_[w.i + 1][0] - profile_[w.i][0]) * w.t;
    *second = profile_[w.i][1] + (profile_[w.i + 1][1] - profile_[w.i][1]) * w.t;
    return;
  }
  float s0 = 0.0f, s1 = 0.0f;
  ForWindow(w, [&](int32_t e, float weight) {
    s0 += profile_[e][0] * weight;
    s1 += profile_[e][1] * weight;
  });
  *first = s0 / w.n;
  *second = s1 / w.n;
}

namespace {

// The two records' window sums finished and blended by mix into the cell (left empty when
// neither record has paint there).
[[gnu::always_inline]] inline void BlendWindow(CLaneSums sa, CLaneSums sb, float mix, CPaintCell* cell) {
  const double alpha_a = sa.by_weight[0][0], alpha_b = sb.by_weight[0][0];
  FinishLanes(&sa, &sb);
  const double a = mix;
  V2d x0, x1, y0;
  double t2;
  if (alpha_a > 0 && alpha_b > 0) {
    const V2d k = {1.0 - a, 1.0 - a};
    x0 = sb.by_alpha[0] + (sa.by_alpha[0] - sb.by_alpha[0]) * k;
    x1 = sb.by_alpha[1] + (sa.by_alpha[1] - sb.by_alpha[1]) * k;
    y0 = sb.by_weight[0] + (sa.by_weight[0] - sb.by_weight[0]) * k;
    t2 = sb.by_weight[1][0] + (sa.by_weight[1][0] - sb.by_weight[1][0]) * (1.0 - a);
  } else if (alpha_a > 0 || alpha_b > 0) {
    const CLaneSums& s = alpha_b > 0 ? sb : sa;
    const double f = alpha_b > 0 ? a : 1.0 - a;
    x0 = s.by_alpha[0];
    x1 = V2d{s.by_alpha[1][0], s.by_alpha[1][1] * f};
    y0 = s.by_weight[0] * V2d{f, f};
    t2 = s.by_weight[1][0] * f;
  } else {
    return;
  }
  cell->colour = Pack(y0[0], x0[0], x0[1], x1[0]);
  cell->thickness = (cell->colour >> 24) ? static_cast<uint16_t>(std::clamp(RoundEven(x1[1]), 0.0, 65535.0)) : 0;
  cell->attr1 = static_cast<uint8_t>(std::clamp(RoundEven(y0[1]), 0.0, 255.0));
  cell->attr2 = static_cast<uint8_t>(std::clamp(RoundEven(t2), 0.0, 255.0));
}

// Narrow case: neighbouring entries by t, then the two records by u; an empty entry borrows
// the colour of its painted neighbour (or of the other record) so only alpha falls off.
[[gnu::always_inline]] inline void SampleNarrow(const CHeadWindow& w, const CHeadPaint* a_paint_of,
                                                const CHeadPaint* b_paint_of, float mix, CPaintCell* cell) {
  const int32_t i = w.i;
  const int32_t t = w.t8;
  const int32_t u = static_cast<int32_t>(RoundEven(mix * 255.0f));
  auto side = [&](const CHeadPaint* p, uint32_t fallback) {
    uint32_t c0 = p[i].colour, c1 = p[i + 1].colour;
    const uint32_t painted = Alpha(c0) ? c0 : Alpha(c1) ? c1 : fallback;
    c0 = Borrow(c0, painted);
    c1 = Borrow(c1, painted);
    CHeadPaint out;
    out.colour = LerpColour(c0, c1, t);
    out.thickness = static_cast<uint16_t>(Lerp8(p[i].thickness, p[i + 1].thickness, t));
    out.attr1 = Lerp8(p[i].attr1, p[i + 1].attr1, t);
    out.attr2 = Lerp8(p[i].attr2, p[i + 1].attr2, t);
    return out;
  };
  const uint32_t a_paint = Alpha(a_paint_of[i].colour) ? a_paint_of[i].colour : a_paint_of[i + 1].colour;
  const uint32_t b_paint = Alpha(b_paint_of[i].colour) ? b_paint_of[i].colour : b_paint_of[i + 1].colour;
  CHeadPaint pa = side(a_paint_of, b_paint);
  CHeadPaint pb = side(b_paint_of, a_paint);
  pa.colour = Borrow(pa.colour, pb.colour);
  pb.colour = Borrow(pb.colour, pa.colour);
  cell->colour = LerpColour255(pa.colour, pb.colour, u);
  cell->thickness = (cell->colour >> 24) ? static_cast<uint16_t>(Lerp255(pa.thickness, pb.thickness, u)) : 0;
  cell->attr1 = static_cast<uint8_t>(Lerp255(pa.attr1, pb.attr1, u));
  cell->attr2 = static_cast<uint8_t>(Lerp255(pa.attr2, pb.attr2, u));
}

inline V2d Pair(const double* p) { return V2d{p[0], p[1]}; }

// One entry's lanes (CLaneSums order) weighed by w.
[[gnu::always_inline]] inline void AddEntry(CLaneSums* s, const double* lanes, float w) {
  const V2d wd = {static_cast<double>(w), static_cast<double>(w)};
  s->by_alpha[0] += Pair(lanes) * wd;
  s->by_alpha[1] += Pair(lanes + 2) * wd;
  s->by_weight[0] += Pair(lanes + 4) * wd;
  s->by_weight[1] += Pair(lanes + 6) * wd;
}

// The full-weight entries first..last of a record from its prefix sums (integers, so the
// differences are exact).
[[gnu::always_inline]] inline CLaneSums WholeWindow(const CHeadPaintSums& t, int32_t first, int32_t last) {
  CLaneSums s;
  if (last < first) return s;
  const double* hi = t.prefix[last + 1];
  const double* lo = t.prefix[first];
  s.by_alpha[0] = Pair(hi) - Pair(lo);
  s.by_alpha[1] = Pair(hi + 2) - Pair(lo + 2);
  s.by_weight[0] = Pair(hi + 4) - Pair(lo + 4);
  s.by_weight[1] = Pair(hi + 6) - Pair(lo + 6);
  return s;
}

}  // namespace

void CToolBase::SamplePaint(CPaintCell* cell, float* weight, float mix, float position, float width) {
  // One window for the profile and both records (the profile as SampleProfile reads it).
  const CHeadWindow w = MakeWindow(position, width);
  *cell = CPaintCell();
  if (!w.windowed) {
    *weight = profile_[w.i][0] + (profile_[w.i + 1][0] - profile_[w.i][0]) * w.t;
    SampleNarrow(w, a_.paint, b_.paint, mix, cell);
    return;
  }
  float profile = 0.0f;
  // Entries of full weight add integers, which the double sums hold exactly: summed as
  // integers, they give the same doubles; the two part-weight ends follow in the same order.
  CWholeSums ia, ib;
  for (int32_t e = w.first; e <= w.last; ++e) {
    profile += profile_[e][0];
    ia.Add(a_.paint[e]);
    ib.Add(b_.paint[e]);
  }
  CLaneSums sa = ia.Lanes(w.last - w.first + 1);
  CLaneSums sb = ib.Lanes(w.last - w.first + 1);
  for (const auto& [e, wt] : {std::pair{w.lo_index, w.lo_weight}, std::pair{w.hi_index, w.hi_weight}}) {
    profile += profile_[e][0] * wt;
    sa.Add(a_.paint[e], wt);
    sb.Add(b_.paint[e], wt);
  }
  *weight = profile / w.n;
  BlendWindow(sa, sb, mix, cell);
}

void CHeadPaintSums::Build(const CHeadPaint* paint) {
  std::copy(paint, paint + kHeadSamples, this->paint);
  double sum[8] = {};
  for (int32_t e = 0; e < kHeadSamples; ++e) {
    const CHeadPaint& p = paint[e];
    const double a = Alpha(p.colour);
    double* lanes = entry[e];
    lanes[0] = Channel(p.colour, 16) * a;
    lanes[1] = Channel(p.colour, 8) * a;
    lanes[2] = Channel(p.colour, 0) * a;
    lanes[3] = p.thickness * a;
    lanes[4] = a;
    lanes[5] = static_cast<double>(p.attr1);
    lanes[6] = static_cast<double>(p.attr2);
    lanes[7] = 1.0;
    for (int32_t k = 0; k < 8; ++k) {
      prefix[e][k] = sum[k];
      sum[k] += lanes[k];
    }
  }
  for (int32_t k = 0; k < 8; ++k) prefix[kHeadSamples][k] = sum[k];
  built = true;
}

bool CHeadPaintSums::Matches(const CHeadPaint* paint) const {
  return built && std::memcmp(paint, this->paint, sizeof this->paint) == 0;
}

void SampleHeadPaint(const float (*profile_of)[2], const CHeadPaintSums& a, const CHeadPaintSums& b,
                     CPaintCell* cell, float* weight, float mix, float position, float width) {
  const CHeadWindow w = MakeWindow(position, width);
  *cell = CPaintCell();
  if (!w.windowed) {
    *weight = profile_of[w.i][0] + (profile_of[w.i + 1][0] - profile_of[w.i][0]) * w.t;
    SampleNarrow(w, a.paint, b.paint, mix, cell);
    return;
  }
  float profile = 0.0f;
  for (int32_t e = w.first; e <= w.last; ++e) profile += profile_of[e][0];
  CLaneSums sa = WholeWindow(a, w.first, w.last);
  CLaneSums sb = WholeWindow(b, w.first, w.last);
  for (const auto& [e, wt] : {std::pair{w.lo_index, w.lo_weight}, std::pair{w.hi_index, w.hi_weight}}) {
    profile += profile_of[e][0] * wt;
    AddEntry(&sa, a.entry[e], wt);
    AddEntry(&sb, b.entry[e], wt);
  }
  *weight = profile / w.n;
  BlendWindow(sa, sb, mix, cell);
}

float CToolBase::SampleDabPaint(const CDabStep& step, CPaintCell* paint, float s, float t, float width) {
  float tp = step.side ? 1.0f - t : t;
  if (step.kind == kStepTap) {
    const int32_t jitter =
        static_cast<int32_t>(ValueNoise2D(step.seed, step.travel + RoundToInt(s * 500000.0f), RoundToInt(t * 1000000.0f)));
    tp = std::clamp(tp + static_cast<float>(jitter - 32768) / 524287.0f, 0.0f, 1.0f);
  }
  float c = 0.0f;
  SamplePaint(paint, &c, s, tp, width);
  return c;
}

float CToolBase::FadeStepEnd(const CDabStep& step, float c, float s, float t, float width, float noise_scale) {
  const float n =
      static_cast<float>(ValueNoise2D(step.seed, step.travel + RoundToInt(40.0f * s), RoundToInt(noise_scale * t * width))) /
      65535.0f;
  const float z = step.kind == kStepFirst || step.kind == kStepCornerOut ? (1.0f - s) * 3.5f : s * 3.5f;
  return BandFade(c, Bell(z) + n * 0.475f, 0.5f, 0.73f);
}
