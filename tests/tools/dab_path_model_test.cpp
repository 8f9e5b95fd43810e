// Slow, obvious models of the dab path's two hot loops, checked bit for bit against the fast code:
// the grain range of a step (every column of the head's box, the grain read point by point) and
// the grain and cell the span walk hands each dab (the walk steps pointers and 16.16 coordinates),
// and every value of every dab of a step's walk, cell by cell.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <vector>

#include "paint/compose/linear_light.h"
#include "paint/lanes.h"
#include "paint/cells/paint_cell_nav.h"
#include "stroke_harness.h"
#include "support/test_host.h"

namespace {

using harness::RecordingTool;

// The recording tool with the grain range opened to the test.
class RangeTool : public RecordingTool {
 public:
  void Grain(CStrokeSurface* surface) { GrainRange(surface); }
};

struct Rng {
  explicit Rng(uint32_t seed) : g(seed) {}
  uint32_t operator()() { return static_cast<uint32_t>(g()); }
  float Unit() { return static_cast<float>((*this)() % 100001) / 100000.0f; }
  std::mt19937 g;
};

// The paper grain at a cell, read as written: bilinear with 8-bit fractions at (step x, step y)
// in 16.16 taken modulo the image, depth-scaled with an arithmetic shift.
int32_t PlainGrain(const CImNav8& grain, int64_t step, int32_t depth, int32_t x, int32_t y) {
  const int64_t w = grain.GetWidth(), h = grain.GetHeight();
  auto wrap = [](int64_t v, int64_t period) { return ((v % period) + period) % period; };
  const int64_t gx = wrap(step * x, w << 16), gy = wrap(step * y, h << 16);
  const int64_t ix = gx >> 16, iy = gy >> 16;
  const int64_t fx = (gx >> 8) & 255, fy = (gy >> 8) & 255;
  auto at = [&](int64_t cx, int64_t cy) { return static_cast<int64_t>(grain.Row(static_cast<int32_t>(cy % h))[cx % w]); };
  const int64_t top = at(ix, iy) * (256 - fx) + at(ix + 1, iy) * fx;
  const int64_t bottom = at(ix, iy + 1) * (256 - fx) + at(ix + 1, iy + 1) * fx;
  int64_t g = (top * (256 - fy) + bottom * fy) >> 16;
  if (depth < 0) g -= 255;
  return static_cast<int32_t>((g * depth) >> 8);
}

// The grain range of a head of half width r at `centre` heading along `dir`: every cell of the
// box in row order, the bounds pulled by the falloff weight.
void PlainGrainRange(const harness::StrokeCanvas& canvas, const CPointF& centre, const CPointF& dir, float r,
                     int32_t* low, int32_t* high) {
  const CRect bounds = canvas.surface->Cells()->GetRect();
  const float reach = r * (std::fabs(dir.x) + std::fabs(dir.y)) + 1.0f;
  const int32_t y0 = std::max(bounds.top, static_cast<int32_t>(std::floor(centre.y - reach)));
  const int32_t y1 = std::min(bounds.bottom - 1, static_cast<int32_t>(std::ceil(centre.y + reach)));
  const int32_t x0 = std::max(bounds.left, static_cast<int32_t>(std::floor(centre.x - reach)));
  const int32_t x1 = std::min(bounds.right - 1, static_cast<int32_t>(std::ceil(centre.x + reach)));
  const float k = 100.0f / std::max(r, 1.0f);
  int32_t hi = 0, lo = 999999;
  bool counted = false;
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) {
      const float dx = (static_cast<float>(x) - centre.x) * k;
      const float dy = (static_cast<float>(y) - centre.y) * k;
      const int32_t d2 = static_cast<int32_t>(std::nearbyint(dx * dx + dy * dy));
      if (d2 >= 10000) continue;
      const int32_t v = PlainGrain(*canvas.surface->Grain(), canvas.surface->GrainStep(), canvas.surface->GrainDepth(), x, y);
      counted = true;
      if (hi == 0) {
        hi = lo = v;
        continue;
      }
      const int32_t weight = static_cast<int32_t>(std::nearbyint(gFalloff[d2] * 256.0f));
      if (v > hi) hi += (weight * (v - hi)) >> 8;
      if (v < lo) lo += (weight * (v - lo)) >> 8;
    }
  }
  if (!counted) hi = lo = 0;
  *low = lo;
  *high = hi;
}

// The walk over one step's swept area, cell by cell: each row's span where its centre line meets
// the area's edges, thin spans widened to the area's extent in the row's band, and every cell of
// the span with its coverage, (u, v), width and grain worked out on its own.
std::vector<harness::DabCall> PlainWalk(const harness::StrokeCanvas& canvas, const CToolHead& a, const CToolHead& b,
                                        int32_t kind, const CPointF& crossing) {
  struct Edge {
    CPointF p0, p1, uv0, uv1;
  };
  auto length = [](const CPointF& p) { return std::sqrt(p.x * p.x + p.y * p.y); };
  const CPointF al = a.left, ar = a.right, bl = b.left, br = b.right;
  std::vector<Edge> edges;
  if (kind == 5 || kind == 6) {
    const float ea = length(ar.Subtract(al)), eb = length(br.Subtract(bl));
    const float va = ea > 0.0f ? length(crossing.Subtract(al)) / ea : 0.0f;
    const float vb = eb > 0.0f ? length(crossing.Subtract(bl)) / eb : 0.0f;
    if (kind == 5) {
      edges = {{crossing, ar, CPointF(0, va), CPointF(0, 1)},
               {crossing, br, CPointF(1, vb), CPointF(1, 1)},
               {ar, br, CPointF(0, 1), CPointF(1, 1)}};
    } else {
      edges = {{al, crossing, CPointF(0, 0), CPointF(0, va)},
               {bl, crossing, CPointF(1, 0), CPointF(1, vb)},
               {al, bl, CPointF(0, 0), CPointF(1, 0)}};
    }
  } else {
    edges = {{al, ar, CPointF(0, 0), CPointF(0, 1)},
             {bl, br, CPointF(1, 0), CPointF(1, 1)},
             {al, bl, CPointF(0, 0), CPointF(1, 0)},
             {ar, br, CPointF(0, 1), CPointF(1, 1)}};
  }
  float top = edges[0].p0.y, bottom = edges[0].p0.y;
  for (const Edge& e : edges) {
    top = std::min({top, e.p0.y, e.p1.y});
    bottom = std::max({bottom, e.p0.y, e.p1.y});
  }
  auto x_at = [](const Edge& e, float y) { return e.p0.x + (e.p1.x - e.p0.x) * (y - e.p0.y) / (e.p1.y - e.p0.y); };
  auto spans = [](const Edge& e, float y) {
    return e.p0.y != e.p1.y && y >= std::min(e.p0.y, e.p1.y) && y <= std::max(e.p0.y, e.p1.y);
  };
  const CRect bounds = canvas.surface->Cells()->GetRect();
  const CImNav8* mask = canvas.surface->StencilMask();
  const float width_a = length(ar.Subtract(al)), width_b = length(br.Subtract(bl));
  std::vector<harness::DabCall> out;
  for (int32_t y = std::max(bounds.top, static_cast<int32_t>(std::floor(top)));
       y <= std::min(bounds.bottom - 1, static_cast<int32_t>(std::ceil(bottom)) - 1); ++y) {
    const float yc = std::clamp(static_cast<float>(y) + 0.5f, top, bottom);
    // The span's ends: the first two edges the centre line meets, in edge order; an end on A's or
    // B's edge is shared with the neighbouring step.
    std::vector<float> ex;
    std::vector<CPointF> euv;
    std::vector<bool> shared;
    for (size_t i = 0; i < edges.size() && ex.size() < 2; ++i) {
      if (!spans(edges[i], yc)) continue;
      const float t = (yc - edges[i].p0.y) / (edges[i].p1.y - edges[i].p0.y);
      ex.push_back(edges[i].p0.x + (edges[i].p1.x - edges[i].p0.x) * t);
      euv.push_back(edges[i].uv0.Add(edges[i].uv1.Subtract(edges[i].uv0).Scale(t)));
      shared.push_back(i <= 1);
    }
    // The area's extent within [y, y + 1]: the corners inside it and the edges' crossings of its
    // two lines.
    float band_lo = 1e30f, band_hi = -1e30f;
    for (const Edge& e : edges) {
      for (const CPointF& p : {e.p0, e.p1}) {
        if (p.y >= static_cast<float>(y) && p.y <= static_cast<float>(y + 1)) {
          band_lo = std::min(band_lo, p.x);
          band_hi = std::max(band_hi, p.x);
        }
      }
      for (int32_t line : {y, y + 1}) {
        if (!spans(e, static_cast<float>(line))) continue;
        band_lo = std::min(band_lo, x_at(e, static_cast<float>(line)));
        band_hi = std::max(band_hi, x_at(e, static_cast<float>(line)));
      }
    }
    if (ex.empty()) {
      if (band_lo > band_hi) continue;
      ex = {band_lo, band_hi};
      euv = {edges[0].uv0, edges[0].uv1};
      shared = {false, false};
    } else if (ex.size() == 1) {
      ex.push_back(ex[0]);
      euv.push_back(euv[0]);
      shared = {false, false};
    }
    if (ex[1] < ex[0]) {
      std::swap(ex[0], ex[1]);
      std::swap(euv[0], euv[1]);
      std::vector<bool>::swap(shared[0], shared[1]);
    }
    const float xl = ex[0], xr = ex[1];
    const bool band = band_lo <= band_hi;
    const float lo = band ? std::min(xl, std::max(band_lo, xl - 1.5f)) : xl;
    const float hi = band ? std::max(xr, std::min(band_hi, xr + 1.5f)) : xr;
    const float span = xr - xl;
    for (int32_t x = std::max(bounds.left, static_cast<int32_t>(std::floor(lo)));
         x <= std::min(bounds.right - 1, static_cast<int32_t>(std::ceil(hi)) - 1); ++x) {
      if (mask && y < mask->GetHeight() && x < mask->GetWidth() && mask->Row(y)[x] == 255) continue;
      const float cl = static_cast<float>(x), cr = cl + 1.0f, centre = cl + 0.5f;
      int32_t coverage = 256;
      if (cl < xl || cr > xr) {
        // A cell on a shared end goes whole to the step holding its centre.
        if ((cl < xl && shared[0] && centre < xl) || (cr > xr && shared[1] && centre >= xr)) continue;
        float cover = (shared[1] ? cr : std::min(cr, xr)) - (shared[0] ? cl : std::max(cl, xl));
        if (cover <= 0.0f) cover = 0.5f * (std::min(cr, hi) - std::max(cl, lo));
        coverage = std::clamp(static_cast<int32_t>(std::nearbyint(cover * 256.0f)), 0, 256);
      }
      const float t = std::clamp((centre - xl) * (span > 0.0f ? 1.0f / span : 0.0f), 0.0f, 1.0f);
      harness::DabCall d;
      d.x = x;
      d.y = y;
      d.u = std::clamp(euv[0].x + (euv[1].x - euv[0].x) * t, 0.0f, 1.0f);
      d.v = std::clamp(euv[0].y + (euv[1].y - euv[0].y) * t, 0.0f, 1.0f);
      d.width = width_a + (width_b - width_a) * d.u;
      d.coverage = coverage;
      d.grain = PlainGrain(*canvas.surface->Grain(), canvas.surface->GrainStep(), canvas.surface->GrainDepth(), x, y);
      out.push_back(d);
    }
  }
  return out;
}

// The walk's vector forms and their plain twins, each against the model.
class DabPathModel : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { lanes::ForcePlain(GetParam()); }
  void TearDown() override { lanes::ForcePlain(false); }
};

TEST_P(DabPathModel, GrainRangeMatchesThePlainModel) {
  lmtest::ResetTestHost();
  BuildFalloffTable();
  Rng rng(24);
  // A flat grain (seed 0) and depths whose values pass 16 bits as well.
  struct Case {
    float depth;
    int32_t step;
    uint32_t seed = 77;
  } cases[] = {{0.5f, 65536},  {1.0f, 65536},      {-0.7f, 65536},     {0.8f, 40000}, {0.3f, 150000},
               {-1.0f, 98765}, {0.6f, 65536, 0u}, {-0.4f, 70000, 0u}, {80.0f, 65536}, {-75.0f, 50000}};
  for (const Case& c : cases) {
    harness::CanvasOptions options;
    options.width = 300;
    options.height = 260;
    options.grain_seed = c.seed;
    options.grain_side = 48;
    options.grain_depth = c.depth;
    options.grain_step = c.step;
    harness::StrokeCanvas canvas(options);
    RangeTool tool;
    for (int32_t i = 0; i < 150; ++i) {
      const float r = 0.5f + rng.Unit() * 70.0f;
      tool.max_size = tool.min_size = 2 * r;
      const float angle = rng.Unit() * 6.2831853f;
      const CPointF dir(std::cos(angle), std::sin(angle));
      // Centres off every side too, so the box is clamped.
      const CPointF centre(-40.0f + rng.Unit() * 380.0f, -40.0f + rng.Unit() * 340.0f);
      tool.HeadB().sample.Set(centre.x, centre.y, 0.5f, 1.0f, 0.0f, 1);
      tool.HeadB().dir = dir;
      tool.Grain(canvas.surface.get());
      int32_t low = 0, high = 0;
      PlainGrainRange(canvas, centre, dir, 0.5f * tool.GetHeadSize(0.5f), &low, &high);
      ASSERT_EQ(tool.GetHeadB().grain_low, low) << c.depth << " " << c.step << " r " << r << " at " << centre.x << "," << centre.y;
      ASSERT_EQ(tool.GetHeadB().grain_high, high) << c.depth << " " << c.step << " r " << r;
    }
  }
}

// Every dab of random strokes gets the cell of its own position and the grain of the plain model
// there; cells under a full stencil never come.
TEST_P(DabPathModel, SpanWalkHandsEachDabItsCellAndGrain) {
  lmtest::ResetTestHost();
  harness::ScopedCore core;
  Rng rng(5);
  for (int32_t step : {65536, 50000, 131072}) {
    harness::CanvasOptions options;
    options.width = 400;  // tiles of 128: spans cross tile columns
    options.height = 300;
    options.grain_seed = 3;
    options.grain_side = 40;
    options.grain_depth = step == 50000 ? -0.6f : 0.9f;
    options.grain_step = step;
    options.stencil_mask = true;
    harness::StrokeCanvas canvas(options);
    for (int32_t y = 0; y < 300; y += 7)
      for (int32_t x = 0; x < 400; x += 3) canvas.SetMask(x, y, 255);
    RecordingTool tool;
    tool.paint = false;
    tool.max_size = 60.0f;
    for (int32_t s = 0; s < 4; ++s) {
      harness::StrokeScript script = harness::SineScript(10.0f + rng.Unit() * 40, 60.0f + rng.Unit() * 180, 330, 40,
                                                         150 + rng.Unit() * 100, 40, 20, 0.3f + rng.Unit() * 0.7f, 1);
      for (harness::ScriptSample& sample : script) sample.t_ms += 10000u * static_cast<uint32_t>(s + 1);
      ASSERT_EQ(harness::RunStroke(&tool, &canvas, script, &lmtest::TestClock()), kResultSuccess);
    }
    ASSERT_GT(tool.dabs.size(), 20000u);
    for (const harness::DabCall& d : tool.dabs) {
      ASSERT_GE(d.x, 0);
      ASSERT_NE(canvas.surface->StencilMask()->Row(d.y)[d.x], 255) << d.x << "," << d.y;
      ASSERT_EQ(d.grain, PlainGrain(*canvas.surface->Grain(), step, canvas.surface->GrainDepth(), d.x, d.y))
          << step << " at " << d.x << "," << d.y;
    }
  }
}

// Single steps of every shape against the plain walk: quads between two head poses, twisted quads
// whose edges cross (one triangle), slivers thinner than a cell, edges on whole and half cells,
// areas off every side, under a stencil with full and partial cells, for grain steps forward,
// backward and wider than a texel.
TEST_P(DabPathModel, SpanWalkMatchesThePlainModelCellForCell) {
  lmtest::ResetTestHost();
  Rng rng(2024);
  for (int32_t step : {65536, 50000, 131072, -70000}) {
    harness::CanvasOptions options;
    options.width = 300;  // tiles of 128: spans cross tile columns
    options.height = 260;
    options.grain_seed = 9;
    options.grain_side = 37;
    options.grain_depth = step < 0 ? -0.8f : 0.7f;
    options.grain_step = step;
    options.stencil_mask = true;
    harness::StrokeCanvas canvas(options);
    for (int32_t y = 0; y < 260; ++y)
      for (int32_t x = 0; x < 300; ++x)
        if ((x * 7 + y * 3) % 11 == 0) canvas.SetMask(x, y, (x + y) % 2 ? 255 : 254);
    RecordingTool tool;
    tool.paint = false;
    for (int32_t i = 0; i < 400; ++i) {
      CToolHead& a = tool.HeadA();
      CToolHead& b = tool.HeadB();
      const int32_t shape = i % 4;
      // Whole or half cells now and then, so ends and corners land on cell edges and centres.
      auto coord = [&](float range, float from) {
        const float v = from + rng.Unit() * range;
        return i % 5 == 0 ? std::round(v * 2.0f) / 2.0f : v;
      };
      if (shape == 3) {
        // Four free corners: twisted quads and their crossings.
        a.left = CPointF(coord(120, 60), coord(120, 60));
        a.right = CPointF(coord(120, 60), coord(120, 60));
        b.left = CPointF(coord(120, 60), coord(120, 60));
        b.right = CPointF(coord(120, 60), coord(120, 60));
      } else {
        const float r = shape == 2 ? 0.05f + rng.Unit() * 0.6f : 0.5f + rng.Unit() * 60.0f;
        const float angle = rng.Unit() * 6.2831853f;
        // Every eighth pose heads straight along an axis: edges horizontal or vertical.
        const float heading = i % 8 == 1 ? 1.5707963f * static_cast<float>(i % 4) : angle;
        const CPointF dir(std::cos(heading), std::sin(heading));
        const CPointF n(-dir.y, dir.x);
        const CPointF p(coord(380, -40), coord(340, -40));
        const CPointF q = p.Add(dir.Scale(rng.Unit() * 20.0f));
        const float turn = (rng.Unit() - 0.5f) * 0.6f;
        const CPointF nq(n.x * std::cos(turn) - n.y * std::sin(turn), n.x * std::sin(turn) + n.y * std::cos(turn));
        a.left = p.Subtract(n.Scale(r));
        a.right = p.Add(n.Scale(r));
        b.left = q.Subtract(nq.Scale(r));
        b.right = q.Add(nq.Scale(r));
      }
      const CPointF crossing = IntersectSegments(a.left, a.right, b.left, b.right);
      int32_t kind = -1;
      if (crossing.x != kNoSegmentResult) {
        const CPointF u = a.right.Subtract(b.right), w = crossing.Subtract(b.right);
        kind = u.x * w.y - u.y * w.x < 0.0f ? 6 : 5;
      }
      const std::vector<harness::DabCall> want = PlainWalk(canvas, a, b, kind, crossing);
      tool.dabs.clear();
      ASSERT_EQ(tool.WriteDabsToLayer(canvas.surface.get(), kind, crossing), kResultSuccess);
      ASSERT_EQ(tool.dabs.size(), want.size()) << "step " << step << " case " << i;
      for (size_t k = 0; k < want.size(); ++k) {
        const harness::DabCall& got = tool.dabs[k];
        const harness::DabCall& w = want[k];
        ASSERT_TRUE(got.x == w.x && got.y == w.y && got.grain == w.grain && got.coverage == w.coverage &&
                    std::bit_cast<uint32_t>(got.u) == std::bit_cast<uint32_t>(w.u) &&
                    std::bit_cast<uint32_t>(got.v) == std::bit_cast<uint32_t>(w.v) &&
                    std::bit_cast<uint32_t>(got.width) == std::bit_cast<uint32_t>(w.width))
            << "step " << step << " case " << i << " dab " << k << " at " << w.x << "," << w.y << ": got " << got.x
            << "," << got.y << " grain " << got.grain << "/" << w.grain << " cover " << got.coverage << "/"
            << w.coverage << " uv " << got.u << "," << got.v << "/" << w.u << "," << w.v;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lanes, DabPathModel, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Plain" : "Active"; });

}  // namespace
