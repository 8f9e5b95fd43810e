// The tool base's settings, messages and settings record; the view tools and the colour sampler;
// the stand-ins the tools reach on the core and the root backdrop.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tools/tool_host.h"
#include "widgets/backdrop.h"
#include "foundation/command_messages.h"
#include "foundation/files/mem_file.h"
#include "stroke_harness.h"
#include "support/test_host.h"
#include "tools/dab_math.h"
#include "tools/sample_tool.h"
#include "tools/view_tools.h"

namespace {

using harness::RecordingTool;

// A tool that counts its profile rebuilds and writes an own block of three words.
class ProfileTool : public RecordingTool {
 public:
  explicit ProfileTool(int32_t id = kToolPencil) : RecordingTool(id) {}
  // Counts the call and builds nothing, so a test can compare the count before and after an action
  // to see whether it asked for a new profile.
  void BuildHeadProfile() override { ++rebuilds; }
  // Writes three 4-byte integers, which makes the tool's own block 12 bytes long. The settings
  // tests rely on that figure for the record's size and for L2.
  gResult WriteExtraSettings(gCStream* stream) override {
    for (int32_t i = 0; i < 3; ++i) stream->WriteInt(extra[i]);
    return kResultSuccess;
  }
  // Takes in a word only if it fits whole in the given length: 8 bytes fill extra[0] and extra[1]
  // and leave extra[2] as it was. A length of 0 reads nothing but is still recorded in
  // extra_length.
  gResult ReadExtraSettings(gCStream* stream, int32_t length) override {
    extra_length = length;
    for (int32_t i = 0; i < 3 && 4 * (i + 1) <= length; ++i) stream->ReadInt(extra[i]);
    return kResultSuccess;
  }
  int32_t rebuilds = 0;
  int32_t extra[3] = {7, 8, 9};
  // Stays at -1 until ReadExtraSettings runs, so a test can tell "called with an empty block" (0)
  // from "not called".
  int32_t extra_length = -1;
};

class ToolBaseTest : public lmtest::HeadlessTest {};

// Size is held to the range 0.01 to 10, whether it comes through SetSize or through the message.
TEST_F(ToolBaseTest, SizeClampsAndToolSizeMessage) {
  ProfileTool tool;
  tool.SetSize(0.0f);
  EXPECT_FLOAT_EQ(tool.GetSize(), 0.01f);
  tool.SetSize(50.0f);
  EXPECT_FLOAT_EQ(tool.GetSize(), 10.0f);

  // Taken after the SetSize calls so that the check below counts just the rebuild caused by the
  // message.
  const int32_t before = tool.rebuilds;
  float value = 0.005f;
  // The last argument picks the direction: 1 sets the size from value, 0 writes the current size
  // back into it.
  EXPECT_EQ(tool.HandleMessage(MsgToolSize, nullptr, PointerToMessageData(&value), 1), kResultSuccess);
  EXPECT_FLOAT_EQ(tool.GetSize(), 0.01f);
  EXPECT_EQ(tool.rebuilds, before + 1);
  EXPECT_EQ(tool.GetReloadFlag(), 1);
  // A value outside the valid range is planted here, so finding 0.01 afterwards shows that the
  // query overwrote it.
  value = -1.0f;
  EXPECT_EQ(tool.HandleMessage(MsgToolSize, nullptr, PointerToMessageData(&value), 0), kResultSuccess);
  EXPECT_FLOAT_EQ(value, 0.01f);

  // A value that is not a number changes nothing.
  value = std::numeric_limits<float>::quiet_NaN();
  // NaN compares false with both bounds, so a clamp made of plain comparisons could let it
  // through. The size has to stay at the earlier 0.01.
  EXPECT_EQ(tool.HandleMessage(MsgToolSize, nullptr, PointerToMessageData(&value), 1), kResultSuccess);
  EXPECT_FLOAT_EQ(tool.GetSize(), 0.01f);

  float min_size = 0.0f, max_size = 0.0f;
  tool.HandleMessage(MsgGetToolMinSize, nullptr, PointerToMessageData(&min_size), 0);
  tool.HandleMessage(MsgGetToolMaxSize, nullptr, PointerToMessageData(&max_size), 0);
  EXPECT_FLOAT_EQ(min_size, 1.0f);
  EXPECT_FLOAT_EQ(max_size, 21.0f);
  // The size places the head between the minimum and the maximum: 1 + 0.01 * (21 - 1) = 1.2. The
  // 0.3 passed in has no part in the expected value.
  EXPECT_FLOAT_EQ(tool.GetHeadSize(0.3f), 1.0f + 0.01f * 20.0f);
}

TEST_F(ToolBaseTest, ColourMessageAndAutoCleanSetTheReloadFlag) {
  harness::ScopedCore core;
  harness::StrokeCanvas canvas;
  ProfileTool tool;
  CPenSample s;
  s.Set(10, 10, 0.5f, 1, 0, 1);
  // This pen down leaves the flag at 0, so the 1 seen next must come from the colour message.
  tool.StrokeBegin(canvas.surface.get(), s);
  EXPECT_EQ(tool.GetReloadFlag(), 0);
  // The number sent here is not the colour the heads end up with. The message marks the paint as
  // out of date, and the next StrokeBegin fetches the colour.
  tool.HandleMessage(MsgColourChanged, nullptr, 0x12345678, 1);
  EXPECT_EQ(tool.GetReloadFlag(), 1);
  // The next pen down reloads from the core's colour.
  core.core.colour = 0xFF102030;
  tool.StrokeBegin(canvas.surface.get(), s);
  EXPECT_EQ(tool.GetReloadFlag(), 0);
  // The reload has to reach both heads, so one is checked at its first entry and the other far
  // along at entry 119.
  EXPECT_EQ(tool.GetHeadB().paint[0].colour, 0xFF102030u);
  EXPECT_EQ(tool.GetHeadA().paint[119].colour, 0xFF102030u);
  EXPECT_EQ(tool.GetHeadB().paint[5].thickness, 5);
  tool.SetAutoClean(1);
  EXPECT_EQ(tool.GetReloadFlag(), 1);
}

TEST_F(ToolBaseTest, WithoutACoreTheSurfaceAnswersTheCoresDefaults) {
  // No ScopedCore is made in this test, unlike the one above, so the surface has to supply the
  // colour and value itself.
  harness::StrokeCanvas canvas;
  EXPECT_EQ(canvas.surface->PaintColour(), 0xFF6060FFu);
  EXPECT_FLOAT_EQ(canvas.surface->PaintValue(), 0.0f);
  RecordingTool tool;
  CPenSample s;
  s.Set(10, 10, 0.5f, 1, 0, 1);
  ASSERT_EQ(tool.StrokeBegin(canvas.surface.get(), s), kResultSuccess);
  EXPECT_EQ(tool.GetHeadB().paint[0].colour, 0xFF6060FFu);
}

// The arguments follow the order of the six base words in a settings record, which makes them easy
// to match with the hand-written records below.
void Configure(ProfileTool* tool, int32_t strokes, float size, int32_t side, int32_t travel, float pressure, int32_t clean) {
  tool->SetStrokeCount(strokes);
  tool->SetSize(size);
  tool->SetSide(side);
  tool->SetTravel(travel);
  tool->SetPressureLevel(pressure);
  tool->SetAutoClean(clean);
}

TEST_F(ToolBaseTest, SettingsRecordsBackToBackRoundTrip) {
  gCMemFile file;
  ProfileTool first(kToolPencil), second(kToolEraser);
  Configure(&first, 12, 0.75f, 1, 900, 0.25f, 1);
  Configure(&second, 3, 2.5f, 0, 40, 0.8f, 0);
  second.extra[1] = 99;
  ASSERT_EQ(first.WriteSettings(&file), kResultSuccess);
  const int64_t first_end = file.GetPosition();
  // The record is id (4) + L1 (4) + base block (24) + L2 (4) = 36 bytes, followed by the 12 bytes
  // of the own block.
  EXPECT_EQ(first_end, 36 + 12);
  ASSERT_EQ(second.WriteSettings(&file), kResultSuccess);

  // The lengths were written back over their placeholders.
  file.Seek(4);
  // L1 follows the 4-byte id at offset 4. L2 comes after the id, L1 and the 24 base bytes, at 4 +
  // 4 + 24 = 32.
  int32_t l1 = 0, l2 = 0;
  file.ReadInt(l1);
  file.Seek(32);
  file.ReadInt(l2);
  EXPECT_EQ(l1, 24);
  EXPECT_EQ(l2, 12);

  file.Rewind();
  ProfileTool a(kToolPencil), b(kToolEraser);
  ASSERT_EQ(a.ReadSettings(&file), kResultSuccess);
  // The first read must stop exactly at the end of its record, or the second tool would take its
  // id from the wrong bytes.
  EXPECT_EQ(file.GetPosition(), first_end);
  ASSERT_EQ(b.ReadSettings(&file), kResultSuccess);
  EXPECT_EQ(a.GetStrokeCount(), 12);
  EXPECT_FLOAT_EQ(a.GetSize(), 0.75f);
  EXPECT_EQ(a.GetSide(), 1);
  EXPECT_EQ(a.GetTravel(), 900);
  EXPECT_FLOAT_EQ(a.GetPressureLevel(), 0.25f);
  EXPECT_EQ(a.GetAutoClean(), 1);
  EXPECT_EQ(b.GetStrokeCount(), 3);
  EXPECT_FLOAT_EQ(b.GetSize(), 2.5f);
  // A new ProfileTool holds 8 in this slot, so 99 can only have come from the file.
  EXPECT_EQ(b.extra[1], 99);
  EXPECT_EQ(b.extra_length, 12);
  EXPECT_EQ(file.IsAtEnd(), 1);
}

// Writes a record by hand: id, L1, the given base words, L2, the own block.
void WriteRecord(gCMemFile* file, int32_t id, int32_t l1, const std::vector<uint32_t>& base, int32_t l2,
                 int32_t own_bytes) {
  // Both lengths are written as given and not worked out from the data, so a caller can make a
  // record whose lengths disagree with its contents.
  file->WriteInt(id);
  file->WriteInt(l1);
  for (uint32_t w : base) file->WriteUInt(w);
  file->WriteInt(l2);
  for (int32_t i = 0; i < own_bytes; ++i) file->WriteUChar(0);
}

// Copies the bit pattern of the float, so that it can stand in a list of raw words. A cast would
// convert the number instead, and memcpy avoids breaking the aliasing rules.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

TEST_F(ToolBaseTest, ShortBaseBlockKeepsTheLaterFields) {
  gCMemFile file;
  // An L1 of 8 covers two words, the stroke count and the size. The other four fields must keep
  // what Configure gave them.
  WriteRecord(&file, kToolPencil, 8, {5, Bits(3.0f)}, 0, 0);
  // This full record carries values outside their ranges: size 20 is read as 10, pressure level -3
  // as 0 and auto-clean 7 as 1.
  WriteRecord(&file, kToolPencil, 24, {1, Bits(20.0f), 0, 0, Bits(-3.0f), 7}, 0, 0);
  file.Rewind();
  ProfileTool tool;
  Configure(&tool, 1, 0.5f, 1, 77, 0.3f, 1);
  ASSERT_EQ(tool.ReadSettings(&file), kResultSuccess);
  EXPECT_EQ(tool.GetStrokeCount(), 5);
  EXPECT_FLOAT_EQ(tool.GetSize(), 3.0f);
  EXPECT_EQ(tool.GetSide(), 1);
  EXPECT_EQ(tool.GetTravel(), 77);
  EXPECT_FLOAT_EQ(tool.GetPressureLevel(), 0.3f);
  EXPECT_EQ(tool.GetAutoClean(), 1);
  // Size and pressure level are clamped, auto-clean made 0 or 1.
  ASSERT_EQ(tool.ReadSettings(&file), kResultSuccess);
  EXPECT_FLOAT_EQ(tool.GetSize(), 10.0f);
  EXPECT_FLOAT_EQ(tool.GetPressureLevel(), 0.0f);
  EXPECT_EQ(tool.GetAutoClean(), 1);
}

TEST_F(ToolBaseTest, BadRecordsLeaveTheToolUnchanged) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    int32_t id, l1;
    std::vector<uint32_t> base;
    // l2 is the length the record claims and own the number of bytes really written. A claim of 64
    // with 4 bytes present runs past the end of the file.
    int32_t l2, own;
    // End of the enclosing chunk, or -1 where it plays no part. With 36 bytes before the own block
    // and 8 in it, the record ends at 44: inside the file but beyond a limit of 40.
    int64_t limit;
    gResult expected;
  } rows[] = {
      {"another tool", kToolEraser, 24, {1, Bits(1), 0, 0, Bits(0.5f), 0}, 0, 0, -1, kResultReadWrite},
      {"L1 negative", kToolPencil, -4, {1, Bits(1), 0, 0, Bits(0.5f), 0}, 0, 0, -1, kResultInvalidFile},
      {"L1 past the end", kToolPencil, 4000, {1, Bits(1), 0, 0, Bits(0.5f), 0}, 0, 0, -1, kResultInvalidFile},
      {"L2 negative", kToolPencil, 24, {1, Bits(1), 0, 0, Bits(0.5f), 0}, -8, 0, -1, kResultInvalidFile},
      {"L2 past the end", kToolPencil, 24, {1, Bits(1), 0, 0, Bits(0.5f), 0}, 64, 4, -1, kResultInvalidFile},
      {"L2 past the chunk", kToolPencil, 24, {1, Bits(1), 0, 0, Bits(0.5f), 0}, 8, 8, 40, kResultInvalidFile},
      {"size NaN", kToolPencil, 24, {1, Bits(nan), 0, 0, Bits(0.5f), 0}, 0, 0, -1, kResultInvalidFile},
      {"pressure infinite", kToolPencil, 24, {1, Bits(1), 0, 0, Bits(INFINITY), 0}, 0, 0, -1, kResultInvalidFile},
  };
  for (const auto& row : rows) {
    gCMemFile file;
    WriteRecord(&file, row.id, row.l1, row.base, row.l2, row.own);
    file.Rewind();
    ProfileTool tool;
    // These values differ from the ones in the rows, so a field applied before the record was
    // rejected would show up in the checks below.
    Configure(&tool, 4, 0.6f, 1, 30, 0.4f, 0);
    EXPECT_EQ(tool.ReadSettings(&file, row.limit), row.expected) << row.what;
    EXPECT_EQ(tool.GetStrokeCount(), 4) << row.what;
    EXPECT_FLOAT_EQ(tool.GetSize(), 0.6f) << row.what;
    EXPECT_FLOAT_EQ(tool.GetPressureLevel(), 0.4f) << row.what;
    // Still -1: the record is turned down before the own block is handed to the tool, even when
    // the fault lies in a base field.
    EXPECT_EQ(tool.extra_length, -1) << row.what;
    if (row.expected == kResultReadWrite) {
      // A record for another tool gives its own result code, and reading stops straight after the
      // 4-byte id.
      EXPECT_EQ(file.GetPosition(), 4) << row.what;
    }
  }
}

TEST_F(ToolBaseTest, ToolSettingMessageAndControls) {
  CSampleTool sampler;
  // The record names the property, and its value travels both ways: read when setting, filled in
  // when asking.
  CToolSettingRecord record{kSampleAsShownProperty, 0.0f};
  EXPECT_EQ(sampler.HandleMessage(MsgToolSetting, nullptr, PointerToMessageData(&record), 1), kResultSuccess);
  EXPECT_EQ(sampler.sampleAsShown, 0);
  record.value = -5.0f;
  sampler.HandleMessage(MsgToolSetting, nullptr, PointerToMessageData(&record), 0);
  EXPECT_FLOAT_EQ(record.value, 0.0f);
  record = {kSampleCurrentLayerProperty, std::numeric_limits<float>::quiet_NaN()};
  // NaN is not equal to 0, so a plain non-zero test would switch the toggle on. It has to stay
  // off.
  sampler.HandleMessage(MsgToolSetting, nullptr, PointerToMessageData(&record), 1);
  EXPECT_EQ(sampler.sampleCurrentLayer, 0);

  CToolPropertyList list;
  ASSERT_EQ(sampler.HandleMessage(MsgGetToolControls, nullptr, PointerToMessageData(&list), 0), kResultSuccess);
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list[0]->name_id_, kSampleCurrentLayerProperty);
  EXPECT_EQ(list[0]->kind_, CToolProperty::kToggle);
  EXPECT_EQ(list[1]->name_id_, kSampleAsShownProperty);
  EXPECT_EQ(list[2]->name_id_, kSamplerResetProperty);
  EXPECT_EQ(list[2]->kind_, CToolProperty::kButton);
  // The asker owns the records.
  for (int32_t i = 0; i < list.GetCount(); ++i) delete list[i];

  EXPECT_EQ(sampler.HandleMessage(MsgResetTool, nullptr, 0, 1), kResultSuccess);
  // The toggle was turned off at the start of this test, so 1 here shows that the reset restored
  // it.
  EXPECT_EQ(sampler.sampleAsShown, 1);
  EXPECT_EQ(sampler.sampleCurrentLayer, 0);
}

TEST_F(ToolBaseTest, SamplerSettingsBlock) {
  gCMemFile file;
  CSampleTool sampler;
  // Both toggles are set to the opposite of what MsgResetTool gives, so that defaults can't pass
  // for values read from the file.
  sampler.sampleCurrentLayer = 1;
  sampler.sampleAsShown = 0;
  ASSERT_EQ(sampler.WriteSettings(&file), kResultSuccess);
  // An empty own block reads nothing.
  WriteRecord(&file, kToolSampler, 24, {0, Bits(0.5f), 0, 0, Bits(0.5f), 0}, 0, 0);
  file.Rewind();
  CSampleTool read;
  ASSERT_EQ(read.ReadSettings(&file), kResultSuccess);
  EXPECT_EQ(read.sampleCurrentLayer, 1);
  EXPECT_EQ(read.sampleAsShown, 0);
  // Reads the hand-written record with L2 = 0 into the same tool, so both toggles must survive
  // from the first read.
  ASSERT_EQ(read.ReadSettings(&file), kResultSuccess);
  EXPECT_EQ(read.sampleCurrentLayer, 1);
  EXPECT_EQ(read.sampleAsShown, 0);
  EXPECT_EQ(file.IsAtEnd(), 1);
  EXPECT_FLOAT_EQ(read.GetMinSize(), 1.0f);
  EXPECT_FLOAT_EQ(read.GetSpacing(30.0f), 1.0f);
}

TEST_F(ToolBaseTest, TransformTargetIsSharedAndResetByAnyViewTool) {
  CMoveTool move;
  CRotateTool rotate;
  CZoomTool zoom;
  EXPECT_EQ(move.GetToolId(), kToolMove);
  EXPECT_EQ(zoom.GetToolId(), kToolZoom);
  // 2.6 shows that the value is rounded to the nearest whole number, giving 3, and not cut down to
  // 2.
  CToolSettingRecord record{kTransformTargetProperty, 2.6f};
  EXPECT_EQ(move.HandleMessage(MsgToolSetting, nullptr, PointerToMessageData(&record), 1), kResultSuccess);
  EXPECT_EQ(GetTransformTarget(), 3);
  EXPECT_FLOAT_EQ(rotate.GetProperty(kTransformTargetProperty), 3.0f);
  EXPECT_FLOAT_EQ(rotate.GetProperty(kSampleAsShownProperty), 0.0f);
  // A property the view tools don't hold reads as 0, and setting it reports success without
  // touching the shared target.
  EXPECT_EQ(rotate.SetProperty(kSampleAsShownProperty, 9.0f), kResultSuccess);
  EXPECT_EQ(GetTransformTarget(), 3);
  // The reset goes to a different tool from the one that set the target, yet the move tool sees -2
  // as well.
  zoom.HandleMessage(MsgResetTool, nullptr, 0, 1);
  EXPECT_EQ(GetTransformTarget(), -2);
  EXPECT_FLOAT_EQ(move.GetProperty(kTransformTargetProperty), -2.0f);
}

TEST_F(ToolBaseTest, ToolSwitchHandsTheLastPenSampleOver) {
  harness::StrokeCanvas canvas;
  RecordingTool from, to;
  CPenSample s;
  s.Set(12, 34, 0.7f, 0.8f, 0.1f, 1);
  from.TrackHover(canvas.canvas.GetZoom(), s);
  // A stale corner mark is planted so that the check at the end proves the handover clears it.
  to.HeadB().sample.corner = 1;
  to.TakeLastPenSample(from.GetLastPenSample());
  EXPECT_FLOAT_EQ(to.GetHeadB().sample.x, 12.0f);
  EXPECT_FLOAT_EQ(to.GetHeadB().sample.tilt, 0.8f);
  EXPECT_EQ(to.GetHeadB().sample.from_tablet, 1);
  EXPECT_EQ(to.GetHeadB().sample.corner, 0);
}

// The root backdrop stand-in: the stroke reaches its managers through the canvas widget's root.
class CountingStencils : public CLM3FrisketManager {
 public:
  void OnPenDown(CPenSample*) override { ++pen_downs; }
  // For a sample at (70, 50) this appends (66, 51), (68, 52) and (70, 53). The rising y sets these
  // points apart from the sample's own position.
  gResult ConstrainStroke(CCanvas*, CArrayT<CPointF>* points, const CPenSample& s) override {
    // Three points along the way to the sample, the last one at it.
    for (int32_t k = 1; k <= 3; ++k) points->Append(CPointF(s.x - (3 - k) * 2.0f, s.y + k));
    return kResultSuccess;
  }
  int32_t pen_downs = 0;
};

class StencilBackdrop : public CBackdrop, public CToolHost {
 public:
  // Both stencil accessors answer the same object, so the pen-down count and the walk belong to
  // one manager. The cursor manager is null, and the stroke has to run without it.
  CStencilConstraint* GetStencilConstraint() override { return &stencils; }
  CLM3FrisketManager* GetStencilManager() override { return &stencils; }
  CLM2CursorManager* GetCursorManager() override { return nullptr; }
  CountingStencils stencils;
};

TEST_F(ToolBaseTest, StencilWalkFeedsEveryPointTheManagerAnswers) {
  harness::StrokeCanvas canvas;
  StencilBackdrop backdrop;
  canvas.canvas.SetWidget(&backdrop);
  canvas.canvas.SetStencilsOn(1);
  canvas.canvas.SetEdgeMaskHasContent(1);
  // The surface is made anew once the widget and both flags are in place, and the stroke below
  // runs on this one.
  canvas.NewSurface();
  RecordingTool tool;
  tool.paint = false;
  CPenSample s;
  s.Set(50, 50, 0.5f, 1, 0, 1);
  ASSERT_EQ(tool.StrokeBegin(canvas.surface.get(), s), kResultSuccess);
  EXPECT_EQ(backdrop.stencils.pen_downs, 1);
  // The clock isn't advanced after the pen down, so the time rule of the gate can't let the walk's
  // last point through.
  s.Set(70, 50, 0.5f, 1, 0, 1);
  ASSERT_EQ(tool.StrokeContinue(canvas.surface.get(), s, 1), kResultSuccess);
  // The walk's points but the last are queued without the gate; the last takes the sample's
  // place and meets the gate as the move itself (here 2.2 px at once: held back).
  ASSERT_EQ(tool.GetQueue().GetCount(), 3);
  // Entry 0 is the pen-down sample, so the walk's points start at entry 1.
  EXPECT_FLOAT_EQ(tool.GetQueue()[1].x, 66.0f);
  EXPECT_FLOAT_EQ(tool.GetQueue()[1].y, 51.0f);
  EXPECT_FLOAT_EQ(tool.GetQueue()[2].x, 68.0f);
  EXPECT_FLOAT_EQ(tool.GetQueue()[2].y, 52.0f);


  // Without edge-mask content the canvas answers the sample's own position.
  CArrayT<CPointF> points;
  // The manager would have answered three points, so a single one shows that it was not asked.
  canvas.canvas.SetEdgeMaskHasContent(0);
  ASSERT_EQ(canvas.canvas.ConstrainToStencils(&points, s), kResultSuccess);
  ASSERT_EQ(points.GetCount(), 1);
  EXPECT_FLOAT_EQ(points[0].x, 70.0f);
}

}  // namespace

namespace {

// The bell the dabs shape their ends with comes from a table: close to exp(-x^2 / 2) where it
// matters, 0 far out and for a value that is not a number.
TEST(BellTable, FollowsTheFunction) {
  double worst = 0;
  // Steps through the range in thousandths and stops just short of 4, where the table cuts off to
  // 0 although the true value there is still about 0.0003.
  for (int32_t i = -3999; i <= 3999; ++i) {
    const float x = static_cast<float>(i) / 1000.0f;
    worst = std::max(worst, std::fabs(static_cast<double>(Bell(x)) - std::exp(-0.5 * x * x)));
  }
  EXPECT_LT(worst, 2e-6);
  EXPECT_FLOAT_EQ(Bell(0.0f), 1.0f);
  EXPECT_EQ(Bell(4.0f), 0.0f);
  // A value this large, like NaN, can't be converted to an integer index without undefined
  // behaviour, so it must be caught before the table is read.
  EXPECT_EQ(Bell(-1e30f), 0.0f);
  EXPECT_EQ(Bell(std::nanf("")), 0.0f);
}

}  // namespace
