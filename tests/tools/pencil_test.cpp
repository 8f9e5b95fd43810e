// The pencil through the stroke harness and dab by dab: grain at light and full pressure, drying
// and polishing, the lead angle's profiles and the tilted pen's azimuth, the small-size fade, the
// even line, and its settings.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "foundation/files/mem_file.h"
#include "stroke_harness.h"
#include "tool_probe.h"
#include "tools/pencil.h"
#include "tools/tool_properties.h"

namespace {

using harness::CellAt;
using harness::FillCells;
using harness::StrokeCanvas;

class PencilProbe : public tooltest::ToolProbe<CPencilNew> {
 public:
  // Sets the step's colour and value by hand, for tests that call ApplyDab without a stroke to
  // prepare them.
  void Colour(uint32_t colour, int32_t value) {
    step_colour_ = colour;
    step_value_ = value;
  }
};

class PencilTest : public tooltest::ToolStrokeTest {};

harness::CanvasOptions Grained() {
  harness::CanvasOptions o;
  // A fixed seed gives the same paper on every run, which the comparisons between pressures rely
  // on.
  o.grain_seed = 7;
  o.grain_depth = 1.0f;
  return o;
}

// The mean grain of the cells the stroke marked and of those it passed over without marking, in
// the band under the stroke's centre.
struct GrainSplit {
  double marked = 0, unmarked = 0;
  int32_t count = 0;
};

// Looks at rows 97 to 103 and columns 60 to 139, 7 x 80 = 560 cells. The strokes run from x 40 to
// 160, so their ends stay out of the count.
GrainSplit SplitByMark(StrokeCanvas* canvas) {
  GrainSplit out;
  int32_t unmarked = 0;
  CImNav8 grain(&canvas->grain);
  for (int32_t y = 97; y <= 103; ++y) {
    for (int32_t x = 60; x < 140; ++x) {
      // The grain image may be smaller than the canvas, so it is read as a repeating tile.
      const double g = grain.Row(y % grain.GetHeight())[x % grain.GetWidth()];
      if (CellAt(canvas->layer->GetCellMap(), x, y).colour >> 24) {
        out.marked += g;
        ++out.count;
      } else {
        out.unmarked += g;
        ++unmarked;
      }
    }
  }
  // Either group can be empty, as when full pressure marks everything; its mean then stays 0
  // instead of dividing by zero.
  if (out.count) out.marked /= out.count;
  if (unmarked) out.unmarked /= unmarked;
  return out;
}

TEST_F(PencilTest, LightPressureMarksThePeaksAndFullPressureFillsTheValleys) {
  int32_t previous = 0;
  // The pressures have to rise, because each count is compared with the one before it. Starting
  // previous at 0 also makes the lightest stroke mark something.
  for (float pressure : {0.15f, 0.4f, 1.0f}) {
    StrokeCanvas canvas(Grained());
    CPencilNew pencil;
    pencil.SetSize(1.0f);
    ASSERT_EQ(Stroke(&pencil, &canvas, 40, 100, 160, 100, pressure), kResultSuccess);
    const GrainSplit split = SplitByMark(&canvas);
    EXPECT_GT(split.count, previous) << pressure;
    if (pressure < 0.2f) {
      ASSERT_GT(split.count, 0);
      // Grain is read in 8-bit levels, so the marked cells have to average more than 10 levels
      // higher than those passed over.
      EXPECT_GT(split.marked, split.unmarked + 10.0) << "light marks follow the peaks";
    }
    previous = split.count;
  }
  // At full pressure more than 504 of the 560 cells have to be marked, so a few deep valleys may
  // stay bare.
  EXPECT_GT(previous, 80 * 7 * 9 / 10);
}

TEST_F(PencilTest, ItDriesAndPolishesButNeverAddsRelief) {
  PencilProbe pencil;
  pencil.Colour(0xFF202020, 0);
  pencil.SetKind(CToolBase::kStepOrdinary);
  pencil.Load(CHeadPaint{}, 0, 255);
  for (float pressure : {0.1f, 0.5f, 1.0f}) {
    pencil.A().sample.pressure = pencil.B().sample.pressure = pressure;
    // Bare, barely raised and thick cells: 0 checks that relief is not added or wrapped below
    // zero, 3 that even a tiny relief is still worn down.
    for (uint16_t t0 : {0, 3, 1000}) {
      CPaintCell cell{0xFF0000FF, t0, 60000, 0, 0};
      for (int32_t i = 0; i < 20; ++i) {
        const CPaintCell before = cell;
        ASSERT_EQ(pencil.ApplyDab(&cell, 128, CPointF(0.5f, 0.5f), 6.0f, 256), kResultSuccess);
        EXPECT_LE(cell.thickness, before.thickness);
        // The wetness falls by I/256 with I the colour's alpha x weight x coverage / 256.
        float c = 0, unused = 0;
        // Position and head size have to match those given to ApplyDab, or the weight worked out
        // here belongs to another point of the profile.
        pencil.SampleProfile(&c, &unused, 0.5f, 6.0f);
        const int32_t weight = static_cast<int32_t>(std::nearbyint(255.0f * c * 256.0f)) >> 8;
        // With c = 1 the weight is 65280 >> 8 = 255, and a wetness of 60000 loses (60000 x 255) >>
        // 8 = 59765, leaving 235. Pressure has no part in the formula, so the drying has to be the
        // same in all three passes.
        EXPECT_EQ(cell.wetness, before.wetness - ((before.wetness * weight) >> 8));
      }
      // A cell that began at 0 has nothing to lose, so only the others have to end lower.
      if (t0) {
        EXPECT_LT(cell.thickness, t0) << pressure;
      }
    }
  }
}

TEST_F(PencilTest, TheLeadAngleShapesTheProfile) {
  struct Row {
    float angle;
    int32_t peak;  // -1: a flat band
  } rows[] = {{0.0f, 60}, {0.5f, 28}, {0.75f, 12}, {0.8f, 12}, {1.0f, -1}};
  for (const Row& r : rows) {
    CPencilNew pencil;
    pencil.SetProperty(kLeadAngleProperty, r.angle);
    const float* p = pencil.GetProfile();
    int32_t peak = 0;
    for (int32_t i = 0; i < kHeadSamples; ++i) {
      // The profile holds pairs: the even entries are the coverage tested here, and the odd ones
      // stay 0 for the pencil.
      EXPECT_EQ(p[2 * i + 1], 0.0f);
      EXPECT_GE(p[2 * i], 0.2f - 1e-6f);
      // The strict comparison keeps the first of several equal samples, so the expected index is
      // where the top begins.
      if (p[2 * i] > p[2 * peak]) peak = i;
    }
    if (r.peak >= 0) {
      EXPECT_EQ(peak, r.peak) << r.angle;
      // Past 0.75 the wedge's top falls with the band it turns into.
      const float top = r.angle <= 0.75f ? 1.0f : (1.0f - (r.angle - 0.75f) * 2.0f) * 0.8f + 0.2f;
      EXPECT_FLOAT_EQ(p[2 * peak], top) << r.angle;
    } else {
      // Only the inner samples are level; those nearer the ends are held to nothing but the 0.2
      // floor above.
      for (int32_t i = 12; i <= 107; ++i) EXPECT_NEAR(p[2 * i], 0.6f, 1e-5f) << i;
    }
  }
}

TEST_F(PencilTest, ATiltedPenOnTheLeadsSideKeepsItsAzimuthWhateverTheDirection) {
  // 1.375 turns is the same direction as 0.375 of a turn, so the sine is 0.707 and the cosine
  // -0.707. The head's edge has to point that way for strokes to the right, down and along the
  // diagonal alike.
  const float theta = (1.5f - 0.125f) * 6.2831855f;
  for (const float* d : {(const float[]){1, 0}, (const float[]){0, 1}, (const float[]){-1, 1}}) {
    StrokeCanvas canvas;
    CPencilNew pencil;
    pencil.SetProperty(kLeadAngleProperty, 0.8f);
    harness::StrokeScript script = harness::LineScript(100, 100, 100 + 60 * d[0], 100 + 60 * d[1], 30, 20, 0.6f, 1);
    // Each sample gets the same tilt and angle, so the direction of travel is the one thing that
    // differs between strokes.
    for (auto& s : script) {
      s.pen.tilt = 0.5f;
      s.pen.angle = 0.125f;
    }
    // The script's last entry is dropped, so the head read below is the one left by the samples
    // before it.
    script.pop_back();
    ASSERT_EQ(harness::RunStroke(&pencil, &canvas, script, &clock()), kResultSuccess);
    const CPointF across = pencil.GetHeadB().right.Subtract(pencil.GetHeadB().left);
    const float len = std::sqrt(across.x * across.x + across.y * across.y);
    ASSERT_GT(len, 0.0f);
    EXPECT_NEAR(across.x / len, std::sin(theta), 1e-4f) << d[0] << "," << d[1];
    EXPECT_NEAR(across.y / len, std::cos(theta), 1e-4f) << d[0] << "," << d[1];
    EXPECT_FLOAT_EQ(pencil.azimuthSin, std::sin(theta));
  }
}

TEST_F(PencilTest, ASizeControlBelowATenthFadesTheStrength) {
  // The dab's own head size is fixed at 4, so the size control can affect the alpha through the
  // strength alone.
  auto alpha = [](float size) {
    PencilProbe pencil;
    pencil.SetSize(size);
    pencil.Colour(0xFF000000, 0);
    pencil.SetKind(CToolBase::kStepOrdinary);
    pencil.Load(CHeadPaint{}, 0, 0);
    pencil.A().sample.pressure = pencil.B().sample.pressure = 0.45f;
    CPaintCell cell{};
    EXPECT_EQ(pencil.ApplyDab(&cell, 0, CPointF(0.5f, 0.5f), 4.0f, 256), kResultSuccess);
    return static_cast<int32_t>(cell.colour >> 24);
  };
  const int32_t full = alpha(0.1f);
  ASSERT_GT(full, 20);
  // A saturated alpha would hide the fade, and a tiny one would drown it in rounding, so the
  // reference has to lie between the two.
  ASSERT_LT(full, 255);
  // Half of the 0.1 limit leaves 0.6 of the strength, not half of it: the fade does not run
  // straight down to nothing.
  EXPECT_NEAR(alpha(0.05f), 0.6 * full, 1.0);
  EXPECT_EQ(alpha(0.5f), full);
}

TEST_F(PencilTest, TheEvenLineIsAHardBandOfTheColour) {
  CPencilNew pencil;
  pencil.SetProperty(kEvenLineProperty, 1.0f);
  pencil.SetSize(0.5f);
  EXPECT_FLOAT_EQ(pencil.GetHeadSize(0.2f), 5.0f);
  // In this mode pressure does not change the width, unlike the ordinary lead.
  EXPECT_FLOAT_EQ(pencil.GetHeadSize(1.0f), 5.0f);
  EXPECT_FLOAT_EQ(pencil.GetSpacing(5.0f), 1.0f);
  EXPECT_EQ(pencil.StepsFinely(), 1);
  pencil.SetSize(0.0f);
  EXPECT_FLOAT_EQ(pencil.GetHeadSize(0.5f), 3.0f);
  // The returned size stops at 3, while secondModeSize keeps the smaller value from before that
  // floor.
  EXPECT_LT(pencil.secondModeSize, 3.0f);

  StrokeCanvas canvas(Grained());
  // Restores the size that the floor check above left at 0. The band is then 5 wide, about 2.5
  // cells to each side of y = 100, which puts row 105 outside it.
  pencil.SetSize(0.5f);
  core_.core.colour = 0xFF102030;
  ASSERT_EQ(Stroke(&pencil, &canvas, 40, 100, 160, 100, 0.6f), kResultSuccess);
  // Inside the band every cell carries the same strength whatever the grain; outside nothing.
  const CPaintCell mid = CellAt(canvas.layer->GetCellMap(), 100, 100);
  ASSERT_GT(mid.colour >> 24, 100u);
  EXPECT_EQ(mid.colour & 0xFFFFFF, 0x102030u);
  for (int32_t x = 70; x < 130; ++x) {
    // Compares the alpha along with the colour on paper with full grain depth, so any influence of
    // the grain would show as a difference between columns.
    EXPECT_EQ(CellAt(canvas.layer->GetCellMap(), x, 100).colour, mid.colour) << x;
    EXPECT_EQ(CellAt(canvas.layer->GetCellMap(), x, 105).colour >> 24, 0u) << x;
  }
}

// Writes the block as an older file did: the two floats without the flag.
class OldPencil : public CPencilNew {
 public:
  // Lead angle comes before grain, the order the reader takes them in; a failed first write is
  // returned without trying the second.
  gResult WriteExtraSettings(gCStream* stream) override {
    gResult r = stream->WriteFloat(leadAngle);
    return r == kResultSuccess ? stream->WriteFloat(pressureGrain) : r;
  }
};

TEST_F(PencilTest, SettingsRoundTripStayInRangeAndRefuseNaN) {
  // Returns the file rewound, since writing leaves the position at the end and ReadSettings reads
  // from where it stands.
  auto record = [](CPencilNew* writer) {
    auto file = std::make_unique<gCMemFile>();
    EXPECT_EQ(writer->WriteSettings(file.get()), kResultSuccess);
    file->Seek(0);
    return file;
  };
  // Finite values are held to 0..1 and a flag of 7 reads as 1. The short record leaves the
  // reader's flag at 1. NaN and infinity refuse the record as a whole: in the last row the lead of
  // 0.5 is valid and comes first, yet the reader keeps 0.25, so nothing may be stored until both
  // floats have passed.
  struct Row {
    float lead, grain;
    int32_t mode;
    bool old;
    gResult result;
    float want_lead, want_grain;
    int32_t want_mode;
  } rows[] = {{0.3f, 0.9f, 1, false, kResultSuccess, 0.3f, 0.9f, 1},
              {0.3f, 0.9f, 7, false, kResultSuccess, 0.3f, 0.9f, 1},
              {0.6f, 0.2f, 0, true, kResultSuccess, 0.6f, 0.2f, 1},
              {3.0f, -2.0f, 0, false, kResultSuccess, 1.0f, 0.0f, 0},
              {std::nanf(""), 0.5f, 0, false, kResultInvalidFile, 0.25f, 0.75f, 1},
              {0.5f, INFINITY, 0, false, kResultInvalidFile, 0.25f, 0.75f, 1}};
  for (const Row& r : rows) {
    OldPencil old;
    CPencilNew current;
    CPencilNew* writer = r.old ? &old : &current;
    writer->leadAngle = r.lead;
    writer->pressureGrain = r.grain;
    writer->secondMode = r.mode;
    auto file = record(writer);
    CPencilNew reader;
    // Presets that the rows never write, so an untouched field is recognisable after a refused
    // read.
    reader.leadAngle = 0.25f;
    reader.pressureGrain = 0.75f;
    reader.secondMode = 1;
    EXPECT_EQ(reader.ReadSettings(file.get()), r.result) << r.lead << " " << r.grain;
    EXPECT_FLOAT_EQ(reader.leadAngle, r.want_lead) << r.lead;
    EXPECT_FLOAT_EQ(reader.pressureGrain, r.want_grain) << r.grain;
    EXPECT_EQ(reader.secondMode, r.want_mode) << r.mode;
  }
}

TEST_F(PencilTest, PropertiesAndReset) {
  CPencilNew pencil;
  CToolPropertyList list;
  ASSERT_EQ(pencil.ListProperties(&list), kResultSuccess);
  const int32_t want[5][2] = {{kPressureProperty, CToolProperty::kDial},
                              {kResponseDialProperty, CToolProperty::kDial},
                              {kLeadAngleProperty, CToolProperty::kDial},
                              {kEvenLineProperty, CToolProperty::kToggle},
                              {kResetToolProperty, CToolProperty::kButton}};
  ASSERT_EQ(list.GetCount(), 5);
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(list[i]->name_id_, want[i][0]);
    EXPECT_EQ(list[i]->kind_, want[i][1]);
    delete list[i];
  }
  EXPECT_EQ(pencil.SetProperty(kLeadAngleProperty, 1.5f), kResultSuccess);
  EXPECT_EQ(pencil.SetProperty(kResponseDialProperty, 0.8f), kResultSuccess);
  // Any setting other than zero is expected to switch the toggle on here: 0.3 reads back as 1.
  EXPECT_EQ(pencil.SetProperty(kEvenLineProperty, 0.3f), kResultSuccess);
  EXPECT_EQ(pencil.SetProperty(kPressureProperty, 0.9f), kResultSuccess);
  // A NaN is passed over without an error, and the 1.0 held from the earlier call survives.
  // ReadSettings differs, as it reports a NaN as an invalid file.
  EXPECT_EQ(pencil.SetProperty(kLeadAngleProperty, std::nanf("")), kResultSuccess);
  EXPECT_FLOAT_EQ(pencil.GetProperty(kLeadAngleProperty), 1.0f);
  EXPECT_FLOAT_EQ(pencil.GetProperty(kResponseDialProperty), 0.8f);
  EXPECT_FLOAT_EQ(pencil.GetProperty(kEvenLineProperty), 1.0f);
  EXPECT_FLOAT_EQ(pencil.GetProperty(kPressureProperty), 0.9f);
  EXPECT_FLOAT_EQ(pencil.GetProperty(kResetToolProperty), 0.0f);
  pencil.ResetSettings();
  EXPECT_FLOAT_EQ(pencil.GetProperty(kLeadAngleProperty), 0.0f);
  EXPECT_FLOAT_EQ(pencil.GetProperty(kResponseDialProperty), 0.5f);
  EXPECT_FLOAT_EQ(pencil.GetProperty(kEvenLineProperty), 0.0f);
  EXPECT_FLOAT_EQ(pencil.GetProperty(kPressureProperty), 0.5f);
  // Sizes: the lead's side widens the head; the pressure is held to 0..1.
  pencil.SetSize(0.5f);
  // This relies on the reset above, which put the lead angle at 0 and switched the even line off.
  // The width at full pressure is then 5.3.
  EXPECT_FLOAT_EQ(pencil.GetHeadSize(1.0f), 2.0f + 0.3f + 3.0f);
  EXPECT_FLOAT_EQ(pencil.GetHeadSize(3.0f), pencil.GetHeadSize(1.0f));
  EXPECT_FLOAT_EQ(pencil.GetSpacing(8.0f), 3.0f);
  pencil.leadAngle = 0.8f;
  // On its side the lead is 15 wide even with no pressure, against 5.3 for the upright lead at
  // full pressure.
  EXPECT_FLOAT_EQ(pencil.GetHeadSize(0.0f), 3.0f * 5.0f);
}

class PencilGolden : public tooltest::GoldenTest {};

TEST_P(PencilGolden, SceneOnPaper) {
  CPencilNew pencil;
  pencil.SetSize(0.3f);
  StrokeCanvas canvas(tooltest::SceneOptions());
  tooltest::PaintScene(&canvas, &pencil, &core_.core, &clock());
  // One number serves both lanes, so a difference between them fails the test just as a change in
  // the pencil's marks does.
  tooltest::ExpectGolden(&canvas, 4179640324768558360ull, "pencil");
}

// The flag only picks the lane, and the names make a failure read as Active or Plain instead of a
// bare index.
INSTANTIATE_TEST_SUITE_P(Lanes, PencilGolden, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Plain" : "Active"; });

}  // namespace
