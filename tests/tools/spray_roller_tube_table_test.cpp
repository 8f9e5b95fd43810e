// What the airbrush, the glitter gun, the roller and the tube answer the stroke machinery, as one
// table, and their settings blocks: round trips, older glitter blocks, the range and NaN mends.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "foundation/files/mem_file.h"
#include "tools/airbrush.h"
#include "tools/glitter_gun.h"
#include "tools/paint_roller.h"
#include "tools/paint_tube.h"
#include "tools/tool_properties.h"

namespace {

// Checks what four painting tools answer through their CToolBase interface, and that their
// settings survive being written by one tool and read by another. Make turns a tool id into a
// fresh tool, and an id it does not list gives a CTubeNew. The settings tests share RoundTrip,
// which passes a record through a memory file and hands back the reader's result. They give the
// reader starting values of its own first, so a field that was read can be told from one that was
// left alone.
std::unique_ptr<CToolBase> Make(int32_t id) {
  switch (id) {
    case kToolAirbrush: return std::make_unique<CAirBrushNew>();
    case kToolGlitter: return std::make_unique<CGlitterGun>();
    case kToolRoller: return std::make_unique<CPaintRoller>();
    default: return std::make_unique<CTubeNew>();
  }
}

TEST(SprayRollerTubeTable, SizesSpacingSteppingAndReach) {
  const struct {
    int32_t id;
    float min, max;
    float spacing_at_32;
    int32_t fine, dwell_ignored, can_clean, picks_up;
    float tap_aspect, corner, start;
    // The airbrush and the roller go linearly from minimum to maximum: 1 + 149 * 0.5 = 75.5 and 3
    // + 397 * 0.5 = 201.5. The glitter gun and the tube bend the response, so half gives about
    // 49.12 and 21.05, below the middle of their ranges.
    float head_at_half;  // size control 0.5, pressure 0.5
  } rows[] = {
      {kToolAirbrush, 1.0f, 150.0f, 3.0f, 1, 0, 0, 0, 1.0f, 1.0f, 1.0f, 75.5f},
      {kToolGlitter, 5.0f, 140.0f, 3.0f, 1, 0, 0, 0, 1.0f, 1.0f, 1.0f,
       5.0f + 135.0f * ((1.0f - std::sqrt(0.75f)) * 20.0f + 30.0f) / 50.0f * 0.5f},
      {kToolRoller, 3.0f, 400.0f, 5.0f, 0, 0, 1, 1, 0.2f, 0.4f, 0.4f, 3.0f + 397.0f * 0.5f},
      {kToolTube, 4.0f, 75.0f, 5.6f, 0, 0, 0, 0, 1.0f, 1.0f, 1.0f,
       4.0f + 71.0f * ((1.0f - std::sqrt(0.75f)) * 30.0f + 20.0f) / 50.0f * 0.5f},
  };
  for (const auto& r : rows) {
    std::unique_ptr<CToolBase> tool = Make(r.id);
    // GetHeadSize depends on the size control as well as on the pressure passed in, so the control
    // has to be at 0.5 before the head_at_half column can hold.
    tool->SetSize(0.5f);
    EXPECT_EQ(tool->GetToolId(), r.id);
    EXPECT_FLOAT_EQ(tool->GetMinSize(), r.min) << r.id;
    EXPECT_FLOAT_EQ(tool->GetMaxSize(), r.max) << r.id;
    EXPECT_FLOAT_EQ(tool->GetSpacing(32.0f), r.spacing_at_32) << r.id;
    EXPECT_EQ(tool->StepsFinely(), r.fine) << r.id;
    EXPECT_EQ(tool->IgnoresDwell(), r.dwell_ignored) << r.id;
    EXPECT_EQ(tool->CanClean(), r.can_clean) << r.id;
    EXPECT_EQ(tool->PicksUpPaint(), r.picks_up) << r.id;
    EXPECT_FLOAT_EQ(tool->GetTapAspect(), r.tap_aspect) << r.id;
    EXPECT_FLOAT_EQ(tool->GetCornerReach(), r.corner) << r.id;
    EXPECT_FLOAT_EQ(tool->GetStartReach(), r.start) << r.id;
    EXPECT_NEAR(tool->GetHeadSize(0.5f), r.head_at_half, 1e-3f) << r.id;
    // The pressure is held to 0..1 (the canvas can hand in 1.224).
    EXPECT_TRUE(std::isfinite(tool->GetHeadSize(1.224f))) << r.id;
    EXPECT_FLOAT_EQ(tool->GetHeadSize(1.224f), tool->GetHeadSize(1.0f)) << r.id;
    // No controls.
    CToolPropertyList list;
    EXPECT_EQ(tool->ListProperties(&list), kResultSuccess);
    EXPECT_EQ(list.GetCount(), 0) << r.id;
    // Setting a property the tool does not have still reports success, but nothing is kept: 0.9
    // goes in and 0 is read back.
    EXPECT_EQ(tool->SetProperty(kPressureProperty, 0.9f), kResultSuccess);
    EXPECT_FLOAT_EQ(tool->GetProperty(kPressureProperty), 0.0f) << r.id;
    // The head overlay's spray setting reads 0 for the spray tools too.
    EXPECT_FLOAT_EQ(tool->GetProperty(static_cast<int32_t>(3000000160u)), 0.0f) << r.id;
    // Their paint ignores the grain: no band is worked out at each step.
    EXPECT_FALSE(tool->ReadsGrainBand()) << r.id;
  }
  // The airbrush's 0 in the dwell_ignored column holds only for a fresh tool; sprayStopsAtRest
  // turns the answer to 1.
  CAirBrushNew air;
  air.sprayStopsAtRest = 1;
  EXPECT_EQ(air.IgnoresDwell(), 1);
}

// A settings record of `tool` read back into `reader`.
gResult RoundTrip(CToolBase* writer, CToolBase* reader) {
  gCMemFile file;
  EXPECT_EQ(writer->WriteSettings(&file), kResultSuccess);
  // Writing leaves the position behind the record, so the reader has to start again from 0.
  file.Seek(0);
  return reader->ReadSettings(&file);
}

// Finite values out of range are mended: a fade of -0.015 becomes 0 and 4 becomes 1, and a stop
// flag of 5 becomes 1. NaN and infinity refuse the whole record instead. In the last row the
// second value 0.1 is good, yet the reader keeps its 9, so no field may be stored before the block
// has passed.
TEST(SprayRollerTubeTable, AirbrushSettings) {
  const struct {
    float second, fade;
    int32_t stops;
    gResult result;
    float want_second, want_fade;
    int32_t want_stops;
  } rows[] = {{0.7f, 0.3f, 1, kResultSuccess, 0.7f, 0.3f, 1},
              {0.0f, -0.015f, 5, kResultSuccess, 0.0f, 0.0f, 1},
              {0.0f, 4.0f, 0, kResultSuccess, 0.0f, 1.0f, 0},
              {NAN, 0.3f, 0, kResultInvalidFile, 9.0f, 0.5f, 1},
              {0.1f, INFINITY, 0, kResultInvalidFile, 9.0f, 0.5f, 1}};
  for (const auto& r : rows) {
    CAirBrushNew writer, reader;
    writer.sprayField2 = r.second;
    writer.sprayFade = r.fade;
    writer.sprayStopsAtRest = r.stops;
    // No row writes 9 or 0.5 to these two fields, so finding them afterwards proves that a refused
    // record left the reader untouched.
    reader.sprayField2 = 9.0f;
    reader.sprayFade = 0.5f;
    reader.sprayStopsAtRest = 1;
    EXPECT_EQ(RoundTrip(&writer, &reader), r.result) << r.fade;
    EXPECT_FLOAT_EQ(reader.sprayField2, r.want_second) << r.fade;
    EXPECT_FLOAT_EQ(reader.sprayFade, r.want_fade) << r.fade;
    EXPECT_EQ(reader.sprayStopsAtRest, r.want_stops) << r.fade;
  }
}

// Writes the glitter block as older files did: the three floats without the kind.
class OldGlitter : public CGlitterGun {
 public:
  // Stops at the first write that fails and passes its result on. glitterKind is left out, which
  // is what the row marked true depends on.
  gResult WriteExtraSettings(gCStream* stream) override {
    gResult r = stream->WriteFloat(glitterField1);
    if (r == kResultSuccess) r = stream->WriteFloat(glitterDensity);
    if (r == kResultSuccess) r = stream->WriteFloat(glitterField3);
    return r;
  }
};

// The kind is held to 0..4, so 9 reads as 4 and -1 as 0. An old record holds no kind: the writer's
// 1 is lost and the reader keeps its 2, still with success. A NaN density refuses the record, and
// both density and kind stay as they were.
TEST(SprayRollerTubeTable, GlitterSettings) {
  const struct {
    bool old;
    float density;
    int32_t kind;
    gResult result;
    float want_density;
    int32_t want_kind;
  } rows[] = {{false, 0.6f, 3, kResultSuccess, 0.6f, 3}, {false, 0.25f, 9, kResultSuccess, 0.25f, 4},
              {false, 0.25f, -1, kResultSuccess, 0.25f, 0}, {true, 0.4f, 1, kResultSuccess, 0.4f, 2},
              {false, NAN, 1, kResultInvalidFile, 0.9f, 2}};
  for (const auto& r : rows) {
    OldGlitter old;
    CGlitterGun current, reader;
    // The base pointer is enough, because WriteExtraSettings is virtual and the object behind it
    // decides which block is written.
    CGlitterGun* writer = r.old ? &old : &current;
    writer->glitterField1 = 1.5f;
    writer->glitterDensity = r.density;
    writer->glitterField3 = -2.0f;
    writer->glitterKind = r.kind;
    reader.glitterDensity = 0.9f;
    reader.glitterKind = 2;
    EXPECT_EQ(RoundTrip(writer, &reader), r.result) << r.kind;
    EXPECT_FLOAT_EQ(reader.glitterDensity, r.want_density) << r.kind;
    EXPECT_EQ(reader.glitterKind, r.want_kind) << r.kind;
    if (r.result == kResultSuccess) {
      EXPECT_FLOAT_EQ(reader.glitterField1, 1.5f);
      EXPECT_FLOAT_EQ(reader.glitterField3, -2.0f);
    }
  }
  // Kind and density are moved off their defaults first, so the 0 and 0.25 found afterwards must
  // come from the reset.
  CGlitterGun reset;
  reset.glitterKind = 3;
  reset.glitterDensity = 0.9f;
  reset.ResetSettings();
  EXPECT_EQ(reset.glitterKind, 0);
  EXPECT_FLOAT_EQ(reset.glitterDensity, 0.25f);
  EXPECT_FLOAT_EQ(reset.GetPressureLevel(), 0.5f);
}

// The load is held to 0..1, so 1.7 reads as 1 and -3 as 0. A NaN load refuses the record, and
// rollerField2 then keeps the reader's 0.9 although the 0.2 written for it was good.
TEST(SprayRollerTubeTable, RollerAndTubeSettings) {
  const struct {
    float second, load;
    gResult result;
    float want_second, want_load;
  } rows[] = {{0.2f, 0.8f, kResultSuccess, 0.2f, 0.8f},
              {0.2f, 1.7f, kResultSuccess, 0.2f, 1.0f},
              {0.2f, -3.0f, kResultSuccess, 0.2f, 0.0f},
              {0.2f, NAN, kResultInvalidFile, 0.9f, 0.3f}};
  for (const auto& r : rows) {
    CPaintRoller writer, reader;
    writer.rollerField2 = r.second;
    writer.paintLoad = r.load;
    reader.rollerField2 = 0.9f;
    reader.paintLoad = 0.3f;
    EXPECT_EQ(RoundTrip(&writer, &reader), r.result) << r.load;
    EXPECT_FLOAT_EQ(reader.rollerField2, r.want_second) << r.load;
    EXPECT_FLOAT_EQ(reader.paintLoad, r.want_load) << r.load;
  }
  // The tube writes no block of its own; its size travels in the shared part.
  CTubeNew writer, reader;
  writer.SetSize(0.7f);
  EXPECT_EQ(RoundTrip(&writer, &reader), kResultSuccess);
  EXPECT_FLOAT_EQ(reader.GetSize(), 0.7f);
}

}  // namespace
