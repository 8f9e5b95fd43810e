// The oil brush through the stroke harness and dab by dab: loading, pick-up of wet paint, relief
// against the grain band, growth of a loaded head, its settings and the shared colour deposit.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "foundation/command_messages.h"
#include "foundation/files/mem_file.h"
#include "paint/compose/linear_light.h"
#include "paint/cells/paint_cell_nav.h"
#include "stroke_harness.h"
#include "support/test_host.h"
#include "tool_probe.h"
#include "tools/linear_light_deposit.h"
#include "tools/oil_paint.h"

namespace {

using harness::CellAt;
using harness::FillCells;
using harness::RunStroke;
using harness::StrokeCanvas;

// Test access to the brush's protected state.
class OilProbe : public tooltest::ToolProbe<COilPaintNew> {
 public:
  // Writes the travelled distance straight into the brush, so a test can stand at any point of the
  // head's growth without running a stroke.
  void SetHeadTravel(float d) { head_travel_ = d; }
};

class OilTest : public tooltest::ToolStrokeTest {};

// 32-bit draws (std::mt19937's result type is wider).
struct Rng {
  // The seed is fixed by each test, so the generator gives the same sequence on each run and a
  // failing iteration can be met again.
  explicit Rng(uint32_t seed) : g(seed) {}
  uint32_t operator()() { return static_cast<uint32_t>(g()); }
  std::mt19937 g;
};

uint32_t Alpha(uint32_t c) { return c >> 24; }
uint32_t Red(uint32_t c) { return (c >> 16) & 255; }

// ---- LinearLightDeposit and ScaleAlpha ----

// The deposit as written, one case after another, in plain integers.
CPaintCell PlainDeposit(CPaintCell cell, uint32_t s, int32_t a, uint32_t a1, uint32_t a2) {
  // Widens the strength from 0..255 to 0..65535, since 255 x 257 = 65535; 128 becomes 32896. The
  // ends stay exact, which the tests for 0 and 65535 below rely on.
  const int64_t n = a * 257;
  if (n == 0) return cell;
  auto ch = [](uint32_t c, int k) { return static_cast<int64_t>((c >> (16 - 8 * k)) & 255); };
  // Full strength takes the source's three colour bytes whatever its top byte holds, and makes the
  // cell opaque. Thickness and wetness keep the values of the cell passed in, as in every branch.
  if (n == 65535) {
    cell.colour = 0xFF000000u | (s & 0xFFFFFF);
    cell.attr1 = static_cast<uint8_t>(a1);
    cell.attr2 = static_cast<uint8_t>(a2);
    return cell;
  }
  const int64_t da = (cell.colour >> 24) * 257;
  // An empty cell has no colour worth mixing, so source and attributes are taken whole. The
  // general formula would lose a step to rounding: at strength 77, n is 19789 but out comes to
  // 19790, and an attribute of 200 would land on 199.
  if (da == 0) {
    cell.colour = static_cast<uint32_t>(a) << 24 | (s & 0xFFFFFF);
    cell.attr1 = static_cast<uint8_t>(a1);
    cell.attr2 = static_cast<uint8_t>(a2);
    return cell;
  }
  uint32_t out_colour = 0;
  if (da == 65535) {
    for (int k = 0; k < 3; ++k) {
      const int64_t ld = gLinear[ch(cell.colour, k)], ls = gLinear[ch(s, k)];
      out_colour |= static_cast<uint32_t>(gGamma[ld + (((ls - ld) * n) >> 16)]) << (16 - 8 * k);
    }
    cell.colour = 0xFF000000u | out_colour;
    // The shift floors negative differences too, where a division would cut toward zero. From 255
    // toward 100 at strength 128, -155 x 32896 / 65536 is -77.8: the shift gives -78 and 177, a
    // division would give 178.
    cell.attr1 = static_cast<uint8_t>(cell.attr1 + (((static_cast<int64_t>(a1) - cell.attr1) * n) >> 16));
    cell.attr2 = static_cast<uint8_t>(cell.attr2 + (((static_cast<int64_t>(a2) - cell.attr2) * n) >> 16));
    return cell;
  }
  // The cell keeps the part of its alpha that the source leaves uncovered, and out is the alpha of
  // both together. At alpha 128 and strength 128, wd is 16383, n is 32896 and out is 49280, which
  // is stored as 192. The two weights never add to more than out, so a mixed value can't pass the
  // larger of its two inputs and the gGamma index stays within the range gLinear yields.
  const int64_t wd = ((65535 - n) * da) / 65536;
  const int64_t out = 65535 - ((65535 - da) * (65535 - n)) / 65536;
  for (int k = 0; k < 3; ++k)
    out_colour |= static_cast<uint32_t>(gGamma[(gLinear[ch(cell.colour, k)] * wd + gLinear[ch(s, k)] * n) / out])
                  << (16 - 8 * k);
  cell.colour = static_cast<uint32_t>(out / 256) << 24 | out_colour;
  cell.attr1 = static_cast<uint8_t>((cell.attr1 * wd + static_cast<int64_t>(a1) * n) / out);
  cell.attr2 = static_cast<uint8_t>((cell.attr2 * wd + static_cast<int64_t>(a2) * n) / out);
  return cell;
}

// The expected values are literals, not results of PlainDeposit, so these rows also hold the
// reference to account. The top byte of the source differs from row to row and must have no
// effect.
TEST(LinearLightDeposit, Cases) {
  struct Row {
    const char* name;
    CPaintCell cell;
    uint32_t source;
    int32_t strength;
    uint32_t colour;
    uint8_t attr1, attr2;
  };
  const Row rows[] = {
      {"strength 0 changes nothing", {0x80102030, 7, 9, 10, 20}, 0xFFFFFFFF, 0, 0x80102030, 10, 20},
      {"strength 255 replaces", {0x80102030, 7, 9, 10, 20}, 0x00AABBCC, 255, 0xFFAABBCC, 200, 100},
      {"an empty cell takes alpha = strength", {0x00FFFFFF, 0, 0, 5, 6}, 0x99123456, 77, 0x4D123456, 200, 100},
      // gLinear[255] x 32896 >> 16 = 2055 -> 170; the attributes move toward (200, 100) by
      // 32896 / 65536, flooring: 0 -> 100, 255 -> 177.
      {"an opaque cell stays opaque", {0xFF000000, 0, 0, 0, 255}, 0xFFFFFF, 128, 0xFFAAAAAA, 100, 177},
      {"mid alpha mixes by weight", {0x80FF0000, 0, 0, 100, 0}, 0x0000FF, 128, 0xC08500C9, 166, 66},
  };
  for (const Row& r : rows) {
    CPaintCell c = r.cell;
    LinearLightDeposit(&c, r.source, r.strength, 200, 100);
    EXPECT_EQ(c.attr1, r.attr1) << r.name;
    EXPECT_EQ(c.attr2, r.attr2) << r.name;
    EXPECT_EQ(c.colour, r.colour) << r.name << std::hex << " got " << c.colour;
    // The deposit may only touch colour and attributes; relief and wetness are left for its caller
    // to change.
    EXPECT_EQ(c.thickness, r.cell.thickness) << r.name;
    EXPECT_EQ(c.wetness, r.cell.wetness) << r.name;
  }
}

TEST(LinearLightDeposit, MatchesThePlainFormulasOnRandomCells) {
  Rng rng(25);
  for (int i = 0; i < 200000; ++i) {
    CPaintCell cell;
    cell.colour = rng();
    // Bias toward the edge alphas, where the cases split.
    const uint32_t pick = rng() % 8;
    // Left to chance, alpha 0 and alpha 255 would each turn up about once in 256 cells. The pick
    // raises both to roughly one in eight.
    if (pick == 0) cell.colour &= 0x00FFFFFF;
    if (pick == 1) cell.colour |= 0xFF000000;
    cell.attr1 = static_cast<uint8_t>(rng());
    cell.attr2 = static_cast<uint8_t>(rng());
    const uint32_t s = rng();
    // The remainder reaches both 0 and 255, so the early return and the full replacement are drawn
    // too, each some 780 times in the 200000 rounds.
    const int32_t a = static_cast<int32_t>(rng() % 256);
    const uint32_t a1 = rng() % 256, a2 = rng() % 256;
    const CPaintCell want = PlainDeposit(cell, s, a, a1, a2);
    CPaintCell got = cell;
    LinearLightDeposit(&got, s, a, a1, a2);
    ASSERT_EQ(got, want) << std::hex << cell.colour << " " << s << " " << std::dec << a;
    // Checked apart from the comparison, so it still holds the rule if the deposit and
    // PlainDeposit are ever changed together.
    if (Alpha(cell.colour) == 255) {
      ASSERT_EQ(Alpha(got.colour), 255u);
    }
  }
}

// The whole 32-bit colour is multiplied by k, where 256 means one, and only the top byte of the
// result replaces the alpha; the colour bytes come back unchanged. The product outgrows 32 bits,
// as with 0xFF123456 x 256, so it must be formed in a wider type.
TEST(ScaleAlpha, TopByteOfTheProduct) {
  struct Row {
    uint32_t colour, k, want;
  } rows[] = {
      {0xFF123456, 256, 0xFF123456},
      {0xFF123456, 0, 0x00123456},
      {0x80FFFF00, 128, 0x40FFFF00},
      // Red and green carry into the product: 127 x 255 / 256 alone would floor to 126.
      {0x7FFFFFFF, 255, 0x7FFFFFFF},
      {0x7F000000, 255, 0x7E000000},
      {0x01FFFF00, 128, 0x00FFFF00},
  };
  for (const Row& r : rows) EXPECT_EQ(ScaleAlpha(r.colour, r.k), r.want) << std::hex << r.colour << " " << r.k;
}

// ---- The dab, cell by cell ----

TEST_F(OilTest, GrainBandEndsGetTheTargetAndTheTargetLessTheBand) {
  OilProbe oil;
  oil.SetKind(CToolBase::kStepOrdinary);
  // Amount 1000 at thinning 0.25 is H = 600; full strength 255 makes the target 600 x 255 / 1900.
  oil.Load(CHeadPaint{0xFF2040A0, 1000, 0, 250, 0}, 10, 50);
  // Integer division makes this 80. The band runs from grain 10 to grain 50: at or below 10 a cell
  // gets 80, at 30 it gets 80 - 20 = 60, and from 50 upward the loss stops at the band's width,
  // leaving 40.
  const int32_t full = 600 * 255 / 1900;
  struct Row {
    int32_t grain, thickness;
  } rows[] = {{10, full}, {5, full}, {30, full - 20}, {50, full - 40}, {90, full - 40}};
  for (const Row& r : rows) {
    CPaintCell cell{0xFF000000, 0, 65535, 0, 0};  // wet: moves all the way to the target
    ASSERT_EQ(oil.ApplyDab(&cell, r.grain, CPointF(0.5f, 0.5f), 20.0f, 256), kResultSuccess);
    EXPECT_EQ(cell.thickness, r.thickness) << "grain " << r.grain;
    EXPECT_EQ(cell.wetness, 65535) << "grain " << r.grain;
  }
}

TEST_F(OilTest, LittlePaintOnADryCellConvergesAndLeavesItDry) {
  OilProbe oil;
  oil.SetKind(CToolBase::kStepOrdinary);
  oil.Load(CHeadPaint{0xFF2040A0, 16, 0, 250, 0}, 10, 50);  // H = round(0.6 x 16) = 10: stays dry
  CPaintCell cell{0xFF000000, 0, 0, 0, 0};
  std::vector<int32_t> seen;
  for (int i = 0; i < 60; ++i) {
    ASSERT_EQ(oil.ApplyDab(&cell, 10, CPointF(0.5f, 0.5f), 20.0f, 256), kResultSuccess);
    seen.push_back(cell.thickness);
  }
  EXPECT_EQ(cell.wetness, 0);
  // The first dab has to lay something, or a brush that never raised the cell would pass the
  // convergence check below.
  EXPECT_GT(seen.front(), 0);
  // The cell's own relief, counted half, brings the target to 0: it stops growing.
  EXPECT_EQ(seen[10], seen.back());
  EXPECT_LE(seen.back(), 4);
}

TEST_F(OilTest, OpaqueCellsStayOpaqueUnderEveryDab) {
  OilProbe oil;
  Rng rng(3);
  for (int i = 0; i < 2000; ++i) {
    // Draws kinds from -1 to 4. The subtraction has to follow the cast to a signed type, as an
    // unsigned 0 - 1 would wrap.
    oil.SetKind(static_cast<int32_t>(rng() % 6) - 1);
    // The low end of the grain band is drawn from 0..99 and the high end from 100..199, so the
    // band is at least one step wide in every round.
    oil.Load(CHeadPaint{rng(), static_cast<uint16_t>(rng() % 3000), 0, rng() % 256, rng() % 256},
             static_cast<int32_t>(rng() % 100), static_cast<int32_t>(100 + rng() % 100));
    oil.thinning = static_cast<float>(rng() % 101) / 100.0f;
    CPaintCell cell{rng() | 0xFF000000u, static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng() % 2 ? 65535 : 0), 1, 2};
    const float u = static_cast<float>(rng() % 1001) / 1000.0f, v = static_cast<float>(rng() % 1001) / 1000.0f;
    // Position, grain and strength reach both ends of their ranges: u and v include 0 and 1,
    // strength runs from 0 to 256, and the head is 1 to 200 wide.
    ASSERT_EQ(oil.ApplyDab(&cell, static_cast<int32_t>(rng() % 256), CPointF(u, v), 1.0f + rng() % 200,
                           static_cast<int32_t>(rng() % 257)),
              kResultSuccess);
    ASSERT_EQ(Alpha(cell.colour), 255u) << i;
  }
}

// ---- Head size ----

TEST_F(OilTest, ALoadedHeadGrowsOverTheFirst50PixelsWhileATapIsFullSizeAtOnce) {
  OilProbe oil;
  // Far beyond the 50 pixels of growth, so this reads the full size that the rows below are
  // measured against.
  oil.SetHeadTravel(10000.0f);
  const float full = oil.GetHeadSize(0.8f);
  // Between 2.5 and 50 pixels the size follows full x ln(travel / 2.5) / ln 20. At 25 pixels that
  // is ln 10 / ln 20, about 0.77 of full, and at 50 the ratio is exactly 1, so growth meets the
  // full size without a jump. At 2.5 the logarithm is 0 and below that negative, hence the floor
  // of one pixel.
  struct Row {
    float travel;
    float load;
    float want;  // 0: the full size
  } rows[] = {
      {0.0f, 0.5f, 1.0f},
      {2.5f, 0.5f, 1.0f},
      {25.0f, 0.5f, full * std::log(10.0f) / std::log(20.0f)},
      {49.9f, 0.5f, full * std::log(49.9f / 2.5f) / std::log(20.0f)},
      {50.0f, 0.5f, 0.0f},
      {0.0f, 0.0f, 0.0f},  // a dry brush is full size from the start
  };
  for (const Row& r : rows) {
    oil.paintLoad = r.load;
    oil.SetHeadTravel(r.travel);
    EXPECT_NEAR(oil.GetHeadSize(0.8f), r.want == 0.0f ? full : r.want, 1e-3f) << r.travel << " " << r.load;
  }

  // Through strokes: a tap lays its full width at once, a stroke starts one pixel wide.
  StrokeCanvas canvas;
  COilPaintNew tap;
  harness::StrokeScript script(2);
  script[0].t_ms = 1000;
  script[1].t_ms = 1030;
  // Both samples sit on the same spot, 30 ms apart, so the head never travels. The pressure is the
  // 0.8 that full was measured at, which lets the two widths be compared.
  for (auto& s : script) s.pen.Set(100, 100, 0.8f, 1.0f, 0.0f, 1);
  ASSERT_EQ(RunStroke(&tap, &canvas, script, &clock()), kResultSuccess);
  const CToolHead& b = tap.GetHeadB();
  EXPECT_NEAR(std::hypot(b.right.x - b.left.x, b.right.y - b.left.y), full, 1e-3f);
}

// ---- Strokes ----

TEST_F(OilTest, ALoadedStrokeLaysWetPaintOfItsColourWithRelief) {
  StrokeCanvas canvas;  // flat grain
  COilPaintNew oil;
  oil.SetSize(0.2f);
  ASSERT_EQ(Stroke(&oil, &canvas, 20, 100, 180, 100), kResultSuccess);
  CPaintCellMap* map = canvas.layer->GetCellMap();
  int32_t painted = 0, wet = 0, relief = 0, half = 0;
  for (int32_t y = 60; y < 140; ++y) {
    for (int32_t x = 0; x < 200; ++x) {
      const CPaintCell c = CellAt(map, x, y);
      if (!Alpha(c.colour)) continue;
      ++painted;
      // The same colour mixed into itself in linear light: at most one step lower per channel.
      for (int32_t shift : {0, 8, 16}) {
        const int32_t want = (0x6060FF >> shift) & 255, got = (c.colour >> shift) & 255;
        ASSERT_LE(std::abs(got - want), 1) << x << "," << y;
      }
      if (c.wetness == 65535) ++wet;
      // Relief and width are judged on the 80 middle columns only, clear of the narrow start and
      // of the end. half becomes the greatest painted distance from the centre line there.
      if (x >= 60 && x < 140) {
        half = std::max(half, std::abs(y - 100));
        relief += c.thickness > 0;
      }
    }
  }
  EXPECT_GT(painted, 160 * 10);
  EXPECT_GT(wet, painted / 2);
  EXPECT_GT(half, 8);
  // About 80 columns by 2 x half rows are painted in that middle part, and three quarters of them
  // must carry relief.
  EXPECT_GT(relief, 80 * 2 * half * 3 / 4);
  EXPECT_EQ(Alpha(CellAt(map, 100, 150).colour), 0u);
}

TEST_F(OilTest, ADryBrushOverDryPaintLaysNoReliefButSmearsTheColour) {
  harness::CanvasOptions options;
  options.grain_seed = 11;
  StrokeCanvas canvas(options);
  CPaintCellMap* map = canvas.layer->GetCellMap();
  // Red lies left of x = 100 and blue right of it, both dry and of equal thickness. The stroke
  // starts in the red at 60 and crosses over, so smearing shows in colour alone while any relief
  // laid would break the exact 200.
  FillCells(map, CRect(0, 60, 100, 140), CPaintCell{0xFFFF0000, 200, 0, 250, 0});
  FillCells(map, CRect(100, 60, 200, 140), CPaintCell{0xFF0000FF, 200, 0, 250, 0});
  COilPaintNew oil;
  ASSERT_EQ(oil.SetProperty(kPaintLoadProperty, 0.0f), kResultSuccess);
  oil.SetSize(0.2f);
  ASSERT_EQ(Stroke(&oil, &canvas, 60, 100, 170, 100), kResultSuccess);
  int32_t reddened = 0;
  for (int32_t y = 60; y < 140; ++y) {
    for (int32_t x = 0; x < 200; ++x) {
      const CPaintCell c = CellAt(map, x, y);
      ASSERT_EQ(c.thickness, 200) << x << "," << y;
      ASSERT_EQ(c.wetness, 0) << x << "," << y;
      // The blue fill has no red at all, so any red found on this side was carried over by the
      // brush.
      if (x >= 100 && Red(c.colour) > 0) ++reddened;
    }
  }
  // The bristles took red up dry and wipe it thinly into the blue.
  EXPECT_GT(reddened, 10);
}

// Stroke one in red; stroke two in blue starts inside it and runs on past it. The mean red of
// what stroke two lays beyond the first.
int32_t RedCarriedPastTheFirstStroke(bool dry_first_stroke, harness::FakeCore* core) {
  StrokeCanvas canvas;
  CPaintCellMap* map = canvas.layer->GetCellMap();
  COilPaintNew oil;
  oil.SetSize(0.2f);
  core->colour = 0xFFFF0000;
  host::ManualClock& clock = lmtest::TestClock();
  EXPECT_EQ(RunStroke(&oil, &canvas, harness::LineScript(20, 100, 140, 100, 40, 20, 0.7f, 1), &clock), kResultSuccess);
  int32_t wet = 0;
  // Confirms that the first stroke left its centre line wet, in over 60 of 80 cells. Without this,
  // the wet and the dried run could start out alike and the comparison would mean nothing.
  for (int32_t x = 40; x < 120; ++x) wet += CellAt(map, x, 100).wetness == 65535;
  EXPECT_GT(wet, 60);
  if (dry_first_stroke) {
    for (int32_t y = 0; y < 200; ++y) {
      for (int32_t x = 0; x < 200; ++x) {
        CPaintCell c = CellAt(map, x, y);
        if (!Alpha(c.colour)) continue;
        // Only the wetness is cleared. Colour and relief stay as painted, so the two runs differ
        // in nothing else when the second stroke begins.
        c.wetness = 0;
        FillCells(map, CRect(x, y, x + 1, y + 1), c);
      }
    }
  }
  core->colour = 0xFF0000FF;
  EXPECT_EQ(oil.HandleMessage(MsgColourChanged, nullptr, 0xFF0000FF, 1), kResultSuccess);
  clock.SetMs(5000);
  // Starts at x = 90, inside the first stroke, which ended at 140, and runs on to 190 over bare
  // canvas.
  EXPECT_EQ(RunStroke(&oil, &canvas, harness::LineScript(90, 100, 190, 100, 40, 20, 0.7f, 1), &clock), kResultSuccess);
  int32_t sum = 0, count = 0;
  // Samples 9 rows by 20 columns starting 25 cells past the end point of the first stroke, so red
  // found here came along on the bristles.
  for (int32_t y = 96; y <= 104; ++y) {
    for (int32_t x = 165; x < 185; ++x) {
      const CPaintCell c = CellAt(map, x, y);
      if (!Alpha(c.colour)) continue;
      sum += static_cast<int32_t>(Red(c.colour));
      ++count;
    }
  }
  EXPECT_GT(count, 100);
  // The check above only records a failure and carries on, so an empty sample must not reach the
  // division.
  return count ? sum / count : 0;
}

TEST_F(OilTest, PaintLaidWetIsPickedUpByASecondPass) {
  // Dry red is only taken up where the blue laid over it wetted the mix again.
  const int32_t from_wet = RedCarriedPastTheFirstStroke(false, &core_.core);
  const int32_t from_dry = RedCarriedPastTheFirstStroke(true, &core_.core);
  EXPECT_GT(from_wet, 128);
  EXPECT_LT(from_dry, 64);
}

TEST_F(OilTest, ALoadedBristleTakesColourFromWetCellsOnly) {
  OilProbe oil;
  // The hook is called without a stroke, so no pen sample has set the pressure and the test
  // supplies it.
  oil.B().sample.pressure = 0.6f;
  // A wetness of 1 stands beside the full value to show that any wetness counts, not just a cell
  // that is soaked.
  for (uint16_t wetness : {0, 1, 65535}) {
    // A fresh entry for each wetness, or colour taken up in one round would leak into the next.
    // Its reserve of 5000 is what makes the bristle loaded.
    CHeadPaint entry{0xFF0000FF, 0, 5000, 250, 0};
    const CPaintCell cell{0xFFFF0000, 300, wetness, 100, 50};
    oil.PickUpHook(&cell, &entry, 10);
    if (wetness == 0) {
      EXPECT_EQ(entry.colour, 0xFF0000FFu);
      EXPECT_EQ(entry.attr1, 250u);
    } else {
      EXPECT_GT(Red(entry.colour), 0u) << wetness;
      EXPECT_LT(entry.attr1, 250u) << wetness;
    }
  }
  // The dry-paint switch ignores the canvas's wetness.
  oil.dryPaint = 1;
  CHeadPaint entry{0xFF0000FF, 0, 5000, 250, 0};
  const CPaintCell cell{0xFFFF0000, 300, 65535, 100, 50};
  oil.PickUpHook(&cell, &entry, 10);
  EXPECT_EQ(entry.colour, 0xFF0000FFu);
}

// ---- Settings ----

TEST_F(OilTest, PropertiesReadTheirDefaultsAfterAReset) {
  COilPaintNew oil;
  // Each setting is moved off its default first, so a reset that passed one over would show in the
  // table below.
  oil.SetProperty(kThinningProperty, 0.8f);
  oil.SetProperty(kDryPaintProperty, 1.0f);
  oil.SetProperty(kAutoCleanProperty, 0.0f);
  oil.SetProperty(kPaintLoadProperty, 0.1f);
  oil.SetProperty(kPressureProperty, 0.9f);
  ASSERT_EQ(oil.HandleMessage(MsgResetTool, nullptr, 0, 1), kResultSuccess);
  struct Row {
    int32_t id;
    float value;
  } rows[] = {{kPressureProperty, 0.5f}, {kThinningProperty, 0.25f}, {kPaintLoadProperty, 0.5f},
              {kDryPaintProperty, 0.0f}, {kAutoCleanProperty, 1.0f}, {kResetToolProperty, 0.0f},
              {12345, 0.0f}};
  for (const Row& r : rows) EXPECT_FLOAT_EQ(oil.GetProperty(r.id), r.value) << r.id;
  EXPECT_EQ(oil.GetReloadFlag(), 1);

  CToolPropertyList list;
  ASSERT_EQ(oil.HandleMessage(MsgGetToolControls, nullptr, PointerToMessageData(&list), 0), kResultSuccess);
  const int32_t ids[] = {kPressureProperty, kThinningProperty, kPaintLoadProperty,
                         kDryPaintProperty, kAutoCleanProperty, kResetToolProperty};
  const int32_t kinds[] = {0, 0, 0, 2, 2, 3};
  ASSERT_EQ(list.GetCount(), 6);
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(list[i]->name_id_, ids[i]);
    EXPECT_EQ(list[i]->kind_, kinds[i]);
    EXPECT_EQ(list[i]->count_, 0);
    // The message fills the list with objects that now belong to the caller, so the test frees
    // them.
    delete list[i];
  }
}

TEST_F(OilTest, PaintLoadAndThinningStayWithin0To1FromThePaneAndFromSettings) {
  COilPaintNew oil;
  struct Row {
    int32_t id;
    float set, want;
  } rows[] = {{kPaintLoadProperty, 5.0f, 1.0f},  {kPaintLoadProperty, -2.0f, 0.0f}, {kThinningProperty, 3.0f, 1.0f},
              {kThinningProperty, -1.0f, 0.0f}, {kThinningProperty, 0.7f, 0.7f}};
  // An out-of-range value still reports success and is held to the nearer end. The last row leaves
  // thinning at 0.7, which the NaN check after this loop depends on.
  for (const Row& r : rows) {
    EXPECT_EQ(oil.SetProperty(r.id, r.set), kResultSuccess);
    EXPECT_FLOAT_EQ(oil.GetProperty(r.id), r.want) << r.id << " " << r.set;
  }
  // A NaN from the pane changes nothing (the base ignores it).
  CToolSettingRecord nan{kThinningProperty, std::nanf("")};
  oil.HandleMessage(MsgToolSetting, nullptr, PointerToMessageData(&nan), 1);
  EXPECT_FLOAT_EQ(oil.thinning, 0.7f);

  // From a settings record: a round trip, then out-of-range and NaN blocks.
  auto record = [](float thin, float load) {
    COilPaintNew writer;
    // Assigning the fields directly goes round the clamping in SetProperty, which is how 7, 40 and
    // NaN can get into a record at all.
    writer.thinning = thin;
    writer.paintLoad = load;
    auto file = std::make_unique<gCMemFile>();
    EXPECT_EQ(writer.WriteSettings(file.get()), kResultSuccess);
    // Writing leaves the position at the end of the record, so it is set back for the reader.
    file->Seek(0);
    return file;
  };
  {
    COilPaintNew reader;
    auto file = record(0.6f, 0.3f);
    ASSERT_EQ(reader.ReadSettings(file.get()), kResultSuccess);
    EXPECT_FLOAT_EQ(reader.thinning, 0.6f);
    EXPECT_FLOAT_EQ(reader.paintLoad, 0.3f);
    // The reader must consume exactly what was written; stopping short or running over would
    // misplace whatever is read next from the same file.
    EXPECT_EQ(file->GetPosition(), file->GetLength());
  }
  {
    COilPaintNew reader;
    auto file = record(7.0f, 40.0f);
    ASSERT_EQ(reader.ReadSettings(file.get()), kResultSuccess);
    EXPECT_FLOAT_EQ(reader.thinning, 1.0f);
    EXPECT_FLOAT_EQ(reader.paintLoad, 1.0f);
  }
  {
    COilPaintNew reader;
    auto file = record(std::nanf(""), 0.2f);
    // One NaN rejects the record as a whole: the load of 0.2 beside it is valid, yet the reader
    // keeps both of its defaults.
    EXPECT_EQ(reader.ReadSettings(file.get()), kResultInvalidFile);
    EXPECT_FLOAT_EQ(reader.thinning, 0.25f);
    EXPECT_FLOAT_EQ(reader.paintLoad, 0.5f);
  }
}

TEST_F(OilTest, ABristleReserveSaturatesAt16BitsWhenItTakesUpThickWetPaint) {
  OilProbe oil;
  oil.BuildHeadProfile();
  CHeadPaint entry{0xFF0000FF, 0, 65000, 250, 0};
  const CPaintCell thick{0xFFFF0000, 65535, 65535, 250, 0};  // wet paint far thicker than the reserve
  oil.B().sample.pressure = 0.1f;
  // The reserve has only 535 steps left below 65535. Unchecked 16-bit addition would wrap round
  // and turn a full bristle into a nearly empty one, so repeated pick-ups must stay at the limit.
  for (int i = 0; i < 3; ++i) oil.PickUpHook(&thick, &entry, 60);
  EXPECT_EQ(entry.wetness, 65535);
}

}  // namespace
