// The pen dab by dab and through the stroke harness: transparent ink darkening, white ink, the
// flexing nib, relief cut above a pressure, the tint from relief, `PlainOver`, and its settings.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "foundation/files/mem_file.h"
#include "stroke_harness.h"
#include "tool_probe.h"
#include "tools/linear_light_deposit.h"
#include "tools/pen.h"
#include "tools/tool_properties.h"

namespace {

using harness::CellAt;
using harness::FillCells;
using harness::StrokeCanvas;

using PenProbe = tooltest::ToolProbe<CPenNew>;

class PenTest : public tooltest::ToolStrokeTest {};

// Readies the probe for ApplyDab calls made by hand, without a stroke. Both heads get the same
// pressure, so a dab sees one value wherever it falls between them. The head paint and inkColour
// are given the same ink, so neither source can tint the result.
PenProbe* Inked(PenProbe* pen, uint32_t ink, float pressure) {
  pen->inkColour = ink;
  pen->Load(CHeadPaint{ink, 0, 0, 0, 0}, 0, 255);
  pen->SetKind(CToolBase::kStepOrdinary);
  pen->A().sample.pressure = pen->B().sample.pressure = pressure;
  pen->SetSize(0.5f);
  // The returned size is dropped; the call is made for what it leaves in the pen, such as
  // lastHeadSize, and so has to follow SetSize.
  pen->GetHeadSize(pressure);
  return pen;
}

// Transparent ink multiplies instead of covering. Yellow has no blue and the cell has nothing but
// blue, so the product is black. One dab only goes part of the way, hence the thirty.
TEST_F(PenTest, TransparentYellowOverOpaqueBlueDepositsBlack) {
  PenProbe pen;
  Inked(&pen, 0xFFFFFF00, 1.0f);
  pen.inkFlow = 0.0f;  // no soaking: the blue stays opaque under the ink
  CPaintCell cell{0xFF0000FF, 0, 0, 0, 0};
  for (int32_t i = 0; i < 30; ++i) ASSERT_EQ(pen.ApplyDab(&cell, 255, CPointF(0.5f, 0.5f), 20.0f, 256), kResultSuccess);
  EXPECT_EQ(cell.colour >> 24, 255u);
  // Red and green have to stay exactly 0: ink that covered the cell would bring in yellow's own
  // red and green.
  EXPECT_EQ(cell.colour & 0xFFFF00, 0u);
  EXPECT_LT(cell.colour & 255u, 8u);
}

TEST_F(PenTest, LightInkIsDilutedAndWhiteInkLaysNothing) {
  // White thins to alpha 0 and its colour drops to mid grey, so the ink has a colour but no
  // strength.
  EXPECT_EQ(DiluteInk(0xFFFFFFFF), 0x00808080u);
  EXPECT_EQ(DiluteInk(0xFFE0E0E0) & 0xFFFFFF, 0x808080u);
  // The lightness here is (0x20 + 0x80) / 2 = 80, below the middle of the range, so nothing is
  // diluted.
  EXPECT_EQ(DiluteInk(0xFF204080), 0xFF204080u) << "dark colours stay";
  // A light red keeps its hue at half lightness and thins.
  const uint32_t pink = DiluteInk(0xFFFF8080);
  // 0xFF8080 is a fully saturated red of lightness (255 + 128) / 2, about 191. Brought down to
  // half lightness with hue and saturation kept, it becomes pure 0xFF0000, and the lost lightness
  // shows as a lower alpha.
  EXPECT_EQ(pink & 0xFFFFFF, 0xFF0000u);
  EXPECT_LT(pink >> 24, 255u);
  EXPECT_GT(pink >> 24, 0u);

  StrokeCanvas canvas;
  const uint64_t blank = harness::HashPlanes(canvas.layer->GetCellMap());
  // The stroke takes its ink from the core's colour, so this has to be set before Stroke runs.
  // inkColour then shows that the ink was diluted on the way.
  core_.core.colour = 0xFFFFFFFF;
  CPenNew pen;
  pen.SetSize(0.3f);
  ASSERT_EQ(Stroke(&pen, &canvas, 30, 100, 170, 100, 0.8f), kResultSuccess);
  EXPECT_EQ(pen.inkColour, 0x00808080u);
  EXPECT_EQ(harness::HashPlanes(canvas.layer->GetCellMap()), blank);
}

TEST_F(PenTest, TheNibIsHalfAsWideAtZeroPressureWithHalfFlex) {
  CPenNew pen;
  pen.SetSize(0.5f);
  EXPECT_FLOAT_EQ(pen.GetHeadSize(0.0f) * 2.0f, pen.GetHeadSize(1.0f));
  // Pressure above 1 is held to 1, so the nib does not widen any further.
  EXPECT_FLOAT_EQ(pen.GetHeadSize(1.224f), pen.GetHeadSize(1.0f));
  pen.SetSize(0.0f);
  EXPECT_FLOAT_EQ(pen.GetHeadSize(0.0f), 2.5f);
  // The floor of 2.5 applies to the returned size only; lastHeadSize keeps the smaller value from
  // before it.
  EXPECT_LT(pen.lastHeadSize, 2.5f);
  EXPECT_FLOAT_EQ(pen.GetSpacing(16.0f), 3.0f);
}

// A single dab on a relief of 1000 shows where cutting starts. The rows at 0.17 and 0.18 close in
// on the threshold: 0.17 is already a little over 1/6 and still has to leave the relief alone.
TEST_F(PenTest, ReliefIsCutOnlyAboveAboutASixthOfFullPressure) {
  struct Row {
    float pressure;
    bool cut;
  } rows[] = {{0.1f, false}, {0.17f, false}, {0.18f, true}, {0.6f, true}, {1.0f, true}};
  for (const Row& r : rows) {
    PenProbe pen;
    Inked(&pen, 0xFF000000, r.pressure);
    CPaintCell cell{0xFFFFFFFF, 1000, 0, 0, 0};
    ASSERT_EQ(pen.ApplyDab(&cell, 128, CPointF(0.5f, 0.5f), 20.0f, 256), kResultSuccess);
    EXPECT_EQ(cell.thickness < 1000, r.cut) << r.pressure;
  }
}

TEST_F(PenTest, PaintWithReliefTintsTheNibMore) {
  // The nib is loaded with black, so any red in the entry after PickUpHook came from the cell.
  // Only the thickness differs between calls, which makes the returned red channel a measure of
  // what relief adds.
  auto tint = [](uint16_t thickness) {
    PenProbe pen;
    Inked(&pen, 0xFF000000, 0.5f);
    pen.inkFlow = 1.0f;
    CHeadPaint entry{0xFF000000, 0, 0, 0, 0};
    const CPaintCell red{0xFFFF0000, thickness, 0, 0, 0};
    pen.PickUpHook(&red, &entry, 60);
    return static_cast<int32_t>((entry.colour >> 16) & 255u);
  };
  EXPECT_GT(tint(0), 0);
  EXPECT_GT(tint(500), tint(0) * 3);
}

TEST_F(PenTest, PlainOverAtItsBounds) {
  struct Row {
    uint32_t s, d, want;
  } rows[] = {
      {0x00FF0000, 0x80102030, 0x80102030},  // N = 0
      {0xFFFF0000, 0x80102030, 0xFFFF0000},  // N = 65535
      {0x80FF0000, 0x00102030, 0x80FF0000},  // Da = 0
      {0x80FF0000, 0xFF000000, 0xFF800000},  // Da = 65535: 0 + (256 x 128) / 256
      {0x80000000, 0xFF00FF00, 0xFF008000},  // 255 + (-254 x 128) / 256 = 128
  };
  // The first four rows reach the ends of the alpha range, where one side has to come through
  // unmixed or the result stays opaque. The hex output names the failing pair.
  for (const Row& r : rows) EXPECT_EQ(PlainOver(r.s, r.d), r.want) << std::hex << r.s << " " << r.d;
  // Between: half over half gives three quarters, the colours weighted 1 : 2.
  const uint32_t mixed = PlainOver(0x80FF0000, 0x800000FF);
  // 0x80 is 0.502 of full, so the joint alpha is 0.502 + 0.502 x 0.498 = 0.752, or about 191.
  // Red's share is 0.502 / 0.752 = 0.667, giving 170, and blue gets the remaining 85. The
  // tolerances leave room for integer rounding.
  EXPECT_NEAR(static_cast<int32_t>(mixed >> 24), 191, 1);
  EXPECT_NEAR(static_cast<int32_t>((mixed >> 16) & 255u), 170, 2);
  EXPECT_NEAR(static_cast<int32_t>(mixed & 255u), 85, 2);
}

TEST_F(PenTest, AStrokeLaysInkAlongItsPathOnly) {
  StrokeCanvas canvas;
  core_.core.colour = 0xFF102040;
  CPenNew pen;
  pen.SetSize(0.2f);
  ASSERT_EQ(Stroke(&pen, &canvas, 30, 100, 170, 100, 0.8f), kResultSuccess);
  CPaintCellMap* map = canvas.layer->GetCellMap();
  EXPECT_GT(CellAt(map, 100, 100).colour >> 24, 100u);
  EXPECT_EQ(CellAt(map, 100, 130).colour >> 24, 0u);
  EXPECT_EQ(CellAt(map, 100, 100).attr1, 128);
}

class OldPen : public CPenNew {
 public:
  // Writes two floats and leaves out the opaque flag, so a reader meets a shorter record. The
  // order, flex before flow, has to match what ReadSettings expects.
  gResult WriteExtraSettings(gCStream* stream) override {
    gResult r = stream->WriteFloat(nibFlex);
    return r == kResultSuccess ? stream->WriteFloat(inkFlow) : r;
  }
};

TEST_F(PenTest, SettingsPropertiesAndReset) {
  // Out of range values are pulled in: flex 4 reads as 1, flow -1 as 0, a flag of 5 as 1. The
  // short record leaves the reader's own flag at 1 although the writer held 0. A NaN refuses the
  // whole record: flow 0.5 was valid, yet the reader stays at 0.4.
  struct Row {
    float flex, flow;
    int32_t opaque;
    bool old;
    gResult result;
    float want_flex, want_flow;
    int32_t want_opaque;
  } rows[] = {{0.2f, 0.9f, 1, false, kResultSuccess, 0.2f, 0.9f, 1},
              {0.2f, 0.9f, 5, false, kResultSuccess, 0.2f, 0.9f, 1},
              {0.7f, 0.1f, 0, true, kResultSuccess, 0.7f, 0.1f, 1},
              {4.0f, -1.0f, 0, false, kResultSuccess, 1.0f, 0.0f, 0},
              {std::nanf(""), 0.5f, 0, false, kResultInvalidFile, 0.3f, 0.4f, 1}};
  for (const Row& r : rows) {
    OldPen old;
    CPenNew current;
    CPenNew* writer = r.old ? &old : &current;
    // The fields are set directly because SetProperty would limit the values before they reached
    // the file.
    writer->nibFlex = r.flex;
    writer->inkFlow = r.flow;
    writer->opaqueInk = r.opaque;
    gCMemFile file;
    ASSERT_EQ(writer->WriteSettings(&file), kResultSuccess);
    file.Seek(0);
    CPenNew reader;
    // These presets differ from the floats written in the rows, so a value that was kept can be
    // told from one that was read.
    reader.nibFlex = 0.3f;
    reader.inkFlow = 0.4f;
    reader.opaqueInk = 1;
    EXPECT_EQ(reader.ReadSettings(&file), r.result) << r.flex;
    EXPECT_FLOAT_EQ(reader.nibFlex, r.want_flex) << r.flex;
    EXPECT_FLOAT_EQ(reader.inkFlow, r.want_flow) << r.flow;
    EXPECT_EQ(reader.opaqueInk, r.want_opaque) << r.opaque;
  }
  CPenNew pen;
  CToolPropertyList list;
  ASSERT_EQ(pen.ListProperties(&list), kResultSuccess);
  const int32_t want[5] = {kPressureProperty, kResponseDialProperty, kInkFlowProperty, kOpaqueInkProperty,
                           kResetToolProperty};
  ASSERT_EQ(list.GetCount(), 5);
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(list[i]->name_id_, want[i]);
    // The entries are plain pointers that the test has to delete itself.
    delete list[i];
  }
  pen.inkColour = 0xFF123456;
  pen.SetProperty(kResponseDialProperty, 2.0f);
  pen.SetProperty(kInkFlowProperty, 0.8f);
  pen.SetProperty(kOpaqueInkProperty, 1.0f);
  EXPECT_FLOAT_EQ(pen.GetProperty(kResponseDialProperty), 1.0f);
  EXPECT_FLOAT_EQ(pen.GetProperty(kInkFlowProperty), 0.8f);
  EXPECT_FLOAT_EQ(pen.GetProperty(kOpaqueInkProperty), 1.0f);
  // Reset restores the dials and the flag but leaves inkColour alone, since the ink is not one of
  // the settings.
  pen.ResetSettings();
  EXPECT_FLOAT_EQ(pen.GetProperty(kResponseDialProperty), 0.5f);
  EXPECT_FLOAT_EQ(pen.GetProperty(kInkFlowProperty), 0.5f);
  EXPECT_FLOAT_EQ(pen.GetProperty(kOpaqueInkProperty), 0.0f);
  EXPECT_EQ(pen.inkColour, 0xFF123456u);
}

class PenGolden : public tooltest::GoldenTest {};

TEST_P(PenGolden, SceneOverOil) {
  StrokeCanvas canvas(tooltest::SceneOptions());
  tooltest::PaintOilScene(&canvas, &core_.core, &clock());
  CPenNew pen;
  pen.SetSize(0.3f);
  // Set after the oil scene, which is handed the same core and paints with it.
  core_.core.colour = 0xFF202060;
  ASSERT_EQ(tooltest::RunLater(&pen, &canvas, tooltest::DragOverScene(0.8f), &clock()), kResultSuccess);
  // Both lanes are checked against this one number, so they have to agree with each other as well
  // as with the stored result. A deliberate change to the pen's output needs a new number here.
  tooltest::ExpectGolden(&canvas, 16796719336330359647ull, "pen");
}

INSTANTIATE_TEST_SUITE_P(Lanes, PenGolden, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Plain" : "Active"; });

}  // namespace
