/*
 * Feeds scripted tablet packets and mouse moves to the pen input and checks the samples that come
 * out: position, pressure, tilt, angle and source. A test first calls StartPen, with or without a
 * tablet, then queues input and asks for a sample. GetPenSample answers 0 when the sample comes
 * from a packet and 1 when it falls back to the mouse. A touch carries pressure in such a sample
 * once a stroke is active. The tool's pressure, its bias, the cursor mode and the inverted flag
 * are globals, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/math_tables.h"
#include "host/headless/headless_pen.h"
#include "host/pen_tablet.h"
#include "platform/app_win_fixture.h"
#include "platform/pen_input.h"

namespace {

using lmtest::AppWinTest;

class PenInputTest : public AppWinTest {
 protected:
  void SetUp() override {
    AppWinTest::SetUp();
    gPenPressure = gPressureBias = 0.5f;
    gTabletCursorMode = 1;
    gPenInverted = 0;
    window = OpenMainWindow(400, 300);
    ASSERT_NE(window, nullptr);
    native = window->GetNative();
    Pump();
    // Mouse samples are in screen coordinates, so tests add this corner to the client positions
    // they queue.
    origin = windows().GetClientRect(native);
  }
  void TearDown() override {
    // Runs before the base class takes the application down. The pointer can be null here, since
    // TearDown also runs when SetUp fails before a pen is started.
    if (CPenInput* pen = GetPenInput()) pen->Shutdown();
    gPenPressure = gPressureBias = 0.5f;
    gTabletCursorMode = 1;
    gPenInverted = 0;
    AppWinTest::TearDown();
  }
  // The application's pen input, set up with a tablet or without one.
  CPenInput& StartPen(bool tablet) {
    // The scripted pen is put in place before the pen input is set up, so that a tablet is present
    // from the start.
    if (tablet) pen_script.emplace(native);
    // The qualified name calls CAppWin's own version, even if the class of app overrides it.
    EXPECT_EQ(app.CAppWin::InitPenInput(), kResultSuccess);
    EXPECT_NE(GetPenInput(), nullptr);
    return *GetPenInput();
  }
  // Peek takes the messages out, which is also what ends the loop. They are posted again in the
  // same order, so a later GetPenSample still finds them.
  int32_t CountQueued(uint32_t id) {
    int32_t count = 0;
    host::Message message;
    std::vector<host::Message> taken;
    while (queue().Peek(message, nullptr, id, id, true)) taken.push_back(message), ++count;
    for (const host::Message& m : taken) queue().Post(m.window, m.id, m.wparam, m.lparam);
    return count;
  }

  CWinWindow* window = nullptr;
  host::NativeWindow* native = nullptr;
  host::Rect origin;
  // Empty in a test without a tablet. As a member it outlives TearDown, so the pen input is shut
  // down while the scripted pen still exists.
  std::optional<host::ScriptedPen> pen_script;
};

// Tilt and eraser keep their defaults; tests that need them set them on the result.
host::ScriptedPenState At(double x, double y, double pressure, bool contact) {
  host::ScriptedPenState state;
  state.x = x;
  state.y = y;
  state.pressure = pressure;
  state.contact = contact;
  return state;
}

TEST(PressureResponse, TheCurrentToolsPressureScalesTheRawPressure) {
  struct Row {
    float p, c, expected;
  };
  // From c = 0.5 up the result is 2cp, at most 1; below that it is p * (1.5c + 0.25). The two meet
  // at 0.5, where both factors are 1.
  const Row rows[] = {
      {0.8f, 0.5f, 0.8f},            // 0.5 passes the pressure unchanged
      {0.8f, 0.0f, 0.2f},            // 0 gives a quarter
      {0.8f, 1.0f, 1.0f},            // 1 doubles, up to 1
      {0.8f, 0.75f, 1.0f},           // 2 * 0.75 * 0.8 = 1.2, limited to 1
      {0.4f, 0.75f, 0.6f},           // 2 * 0.75 * 0.4
      {0.6f, 0.25f, 0.6f * 0.625f},  // below 0.5: p * (1.5c + 0.25)
      {0.0f, 1.0f, 0.0f},
  };
  for (const Row& row : rows)
    EXPECT_FLOAT_EQ(ApplyPressureResponse(row.p, row.c), row.expected) << "p " << row.p << " c " << row.c;
}

TEST_F(PenInputTest, WithoutATabletTheMouseGivesScreenSamplesAtTheToolsPressure) {
  CPenInput& pen = StartPen(false);
  EXPECT_FALSE(pen.HasTablet());
  windows().QueueMouseMove(native, {30, 40});
  // Set by hand to show that a mouse sample clears it.
  gPenInverted = 1;
  CPenSample sample;
  sample.tilt = 0.25f;
  sample.angle = 0.5f;
  EXPECT_EQ(pen.GetPenSample(sample), 1);
  EXPECT_FLOAT_EQ(sample.x, static_cast<float>(origin.x + 30));
  EXPECT_FLOAT_EQ(sample.y, static_cast<float>(origin.y + 40));
  EXPECT_FLOAT_EQ(sample.pressure, 0.5f);  // c with both globals at 0.5
  EXPECT_FLOAT_EQ(sample.tilt, 0.25f);     // left as the caller had them
  EXPECT_FLOAT_EQ(sample.angle, 0.5f);
  EXPECT_EQ(sample.from_tablet, 0);
  EXPECT_EQ(gPenInverted, 0);
  // Changed after the first sample: the mouse's pressure is worked out anew for the next one.
  gPenPressure = 0.8f;
  EXPECT_EQ(pen.GetPenSample(sample), 1);
  EXPECT_FLOAT_EQ(sample.pressure, GetCurvedPressure());
}

TEST_F(PenInputTest, AfterAFlushAndBeforeAPacketTheSampleIsTheMouses) {
  CPenInput& pen = StartPen(true);
  ASSERT_TRUE(pen.HasTablet());
  // Leaves no packet to report, so the next sample has to come from the mouse.
  pen.FlushInput();
  windows().QueueMouseMove(native, {5, 6});
  CPenSample sample;
  sample.tilt = 0.1f;
  sample.angle = 0.7f;
  EXPECT_EQ(pen.GetPenSample(sample), 1);
  EXPECT_FLOAT_EQ(sample.x, static_cast<float>(origin.x + 5));
  EXPECT_FLOAT_EQ(sample.pressure, 0.5f);
  // With a tablet present the mouse sample is made upright, replacing the caller's 0.1 and 0.7.
  // Without a tablet those two fields are left alone.
  EXPECT_FLOAT_EQ(sample.tilt, 1.0f);
  EXPECT_FLOAT_EQ(sample.angle, 0.0f);
  EXPECT_EQ(sample.from_tablet, 0);
}

TEST_F(PenInputTest, AHoveringPenGivesClientPositionsWithoutPressure) {
  CPenInput& pen = StartPen(true);
  host::ScriptedPenState hover = At(100, 50, 0.0, false);
  hover.tilt_x = 0.5;
  pen_script->Queue(hover);
  CPenSample sample;
  // The answer is 0 because a packet was decoded, although from_tablet stays 0 without contact.
  EXPECT_EQ(pen.GetPenSample(sample), 0);
  EXPECT_FLOAT_EQ(sample.x, 100.0f);
  EXPECT_FLOAT_EQ(sample.y, 50.0f);
  EXPECT_FLOAT_EQ(sample.pressure, 0.0f);
  EXPECT_FLOAT_EQ(sample.tilt, 0.5f);   // of the last packet
  EXPECT_FLOAT_EQ(sample.angle, 0.25f);  // leaning right
  EXPECT_EQ(sample.from_tablet, 0);
  // The stored sample marks hovering with a special pressure, which the caller's copy shows as 0.
  EXPECT_FLOAT_EQ(pen.GetCurrentSample().pressure, CPenInput::kPressureHover);
}

TEST_F(PenInputTest, ATouchOutsideAStrokeHasNoPressureButIsTabletData) {
  CPenInput& pen = StartPen(true);
  pen_script->Queue(At(10, 20, 0.7, true));
  CPenSample sample;
  EXPECT_EQ(pen.GetPenSample(sample), 0);
  EXPECT_FLOAT_EQ(sample.pressure, 0.0f);
  EXPECT_EQ(sample.from_tablet, 1);
  // Within a stroke the same touch has its pressure, through the response.
  pen.SetStrokeActive(1);
  // With the bias at 0.5, c comes to 0.75, so the raw 0.4 becomes 2 * 0.75 * 0.4 = 0.6.
  gPenPressure = 0.75f;
  gPressureBias = 0.5f;
  pen_script->Queue(At(11, 20, 0.4, true));
  EXPECT_EQ(pen.GetPenSample(sample), 0);
  EXPECT_FLOAT_EQ(sample.pressure, 0.6f);
  EXPECT_FLOAT_EQ(sample.x, 11.0f);
}

TEST_F(PenInputTest, OnlyTheNewestOfSeveralQueuedPacketsIsDecodedAndAllLeave) {
  CPenInput& pen = StartPen(true);
  pen.FlushInput();
  pen.SetStrokeActive(1);
  pen_script->Queue(At(10, 10, 0.2, true));
  pen_script->Queue(At(20, 10, 0.4, true));
  pen_script->Queue(At(30, 15, 0.9, true));
  // Unlike the fixture's Pump, this leaves the packet messages in the queue, where they can be
  // counted.
  queue().Pump();
  EXPECT_EQ(CountQueued(host::kWtPacket), 3);
  CPenSample sample;
  EXPECT_EQ(pen.GetPenSample(sample), 0);
  EXPECT_FLOAT_EQ(sample.x, 30.0f);
  EXPECT_FLOAT_EQ(sample.y, 15.0f);
  EXPECT_FLOAT_EQ(sample.pressure, 0.9f);
  EXPECT_EQ(CountQueued(host::kWtPacket), 0);
  // The older packets are gone from the tablet too.
  host::PenPacket packet;
  EXPECT_FALSE(host::GetPenTablet().GetPacket(1, packet));
}

TEST_F(PenInputTest, ATabletWithoutTiltGivesUprightSamples) {
  CPenInput& pen = StartPen(true);
  pen.SetStrokeActive(1);
  host::ScriptedPenState state = At(10, 10, 0.5, true);
  state.has_tilt = false;
  state.tilt_x = 0.9;  // ignored without the axes
  pen_script->Queue(state);
  CPenSample sample;
  EXPECT_EQ(pen.GetPenSample(sample), 0);
  EXPECT_FLOAT_EQ(sample.tilt, 1.0f);
  EXPECT_FLOAT_EQ(sample.angle, 0.0f);
}

TEST_F(PenInputTest, TiltBecomesAltitudeAndAzimuth) {
  CPenInput& pen = StartPen(true);
  pen.SetStrokeActive(1);
  struct Row {
    double tx, ty;
    float tilt, angle;
  };
  // Tilt is 1 minus the length of (tx, ty), not below 0: (1, 1) has length 1.41 and gives 0. Angle
  // is a fraction of a turn that starts at negative y and passes positive x at 0.25, so (1, 1)
  // lies halfway to positive y, at 0.375.
  const Row rows[] = {
      {0.0, 0.0, 1.0f, 0.0f},   {0.0, -0.5, 0.5f, 0.0f},  {0.5, 0.0, 0.5f, 0.25f},
      {0.0, 0.5, 0.5f, 0.5f},   {-0.5, 0.0, 0.5f, 0.75f}, {0.6, 0.8, 0.0f, 0.25f + std::atan2(0.8, 0.6) / 6.2831853f},
      {1.0, 1.0, 0.0f, 0.375f},  // flat at most
  };
  for (const Row& row : rows) {
    host::ScriptedPenState state = At(10, 10, 0.5, true);
    state.tilt_x = row.tx;
    state.tilt_y = row.ty;
    pen_script->Queue(state);
    CPenSample sample;
    pen.GetPenSample(sample);
    EXPECT_NEAR(sample.tilt, row.tilt, 1e-6) << row.tx << "," << row.ty;
    EXPECT_NEAR(sample.angle, row.angle, 1e-6) << row.tx << "," << row.ty;
  }
}

TEST_F(PenInputTest, TheEraserEndSetsInvertedUntilAFlushOrAMouseSample) {
  CPenInput& pen = StartPen(true);
  pen.SetStrokeActive(1);
  host::ScriptedPenState erase = At(40, 40, 0.5, true);
  erase.eraser = true;
  pen_script->Queue(erase);
  CPenSample sample;
  EXPECT_EQ(pen.GetPenSample(sample), 0);
  EXPECT_EQ(gPenInverted, 1);
  pen.FlushInput();
  EXPECT_EQ(gPenInverted, 0);

  // Set again; then a sample with no packet since the flush comes from the mouse and clears it.
  pen_script->Queue(erase);
  pen.GetPenSample(sample);
  ASSERT_EQ(gPenInverted, 1);
  pen.FlushInput();
  // The flush has just cleared the flag, so it is set by hand to show that the mouse sample clears
  // it too.
  gPenInverted = 1;
  EXPECT_EQ(pen.GetPenSample(sample), 1);
  EXPECT_EQ(gPenInverted, 0);

  // The tip end is not inverted.
  pen.SetStrokeActive(1);
  pen_script->Queue(At(41, 40, 0.5, true));
  EXPECT_EQ(pen.GetPenSample(sample), 0);
  EXPECT_EQ(gPenInverted, 0);
}

TEST_F(PenInputTest, WithoutCursorModeTheTabletPositionKeepsItsFractionsAndLandsOnePixelUpLeft) {
  CPenInput& pen = StartPen(true);
  // Switched after StartPen, so the mode in force when the packet is decoded is what counts. One
  // is taken from each coordinate: 100.25 becomes 99.25.
  gTabletCursorMode = 0;
  pen.SetStrokeActive(1);
  pen_script->Queue(At(100.25, 50.5, 0.5, true));
  CPenSample sample;
  EXPECT_EQ(pen.GetPenSample(sample), 0);
  EXPECT_FLOAT_EQ(sample.x, 99.25f);
  EXPECT_FLOAT_EQ(sample.y, 49.5f);
}

TEST_F(PenInputTest, AScriptedStrokeReachesTheStrokeLoopInOrderWithNoSampleLost) {
  CPenInput& pen = StartPen(true);
  constexpr int kSamples = 60;
  auto state_at = [](int i) {
    host::ScriptedPenState state = At(20 + 3 * i, 100 + i, 0.1 + 0.8 * i / kSamples, true);
    state.tilt_x = 0.01 * i;
    return state;
  };
  // The touch at `start`, then a packet every 3 ms.
  const uint32_t start = clock().Milliseconds() + 10;
  for (int i = 0; i <= kSamples; ++i) pen_script->QueueAt(start + 3 * i, state_at(i));
  // Puts the lift one step after the last packet: packet 60 comes at start + 180, the lift at
  // start + 183.
  host::GetHeadlessWindowSystem().QueueWaitUntil(start + 3 * (kSamples + 1));
  pen_script->Lift();

  // The stroke starts with the touch's button press, as the canvas's does, and flushes what came
  // before it.
  clock().SetMs(start);
  host::Message message;
  ASSERT_TRUE(queue().Peek(message, native, host::kWmLButtonDown, host::kWmLButtonDown, true));
  pen.FlushInput();
  pen.SetStrokeActive(1);
  std::vector<CPenSample> samples;
  // The step matches the packet spacing, so each pass finds one new packet. A longer step could
  // bring two at once, and the older would be dropped.
  for (uint32_t now = start + 3;; now += 3) {
    clock().SetMs(now);
    if (!pen.IsPenDown()) break;
    CPenSample sample;
    EXPECT_EQ(pen.GetPenSample(sample), 0);
    samples.push_back(sample);
    // Ends the test if the lift never shows, as the loop has no other limit.
    ASSERT_LE(samples.size(), static_cast<size_t>(kSamples + 1));
  }
  pen.FlushInput();
  ASSERT_EQ(samples.size(), static_cast<size_t>(kSamples));
  for (int i = 1; i <= kSamples; ++i) {
    // Packet 0 was the touch and went with the flush, so samples[0] holds packet 1.
    const CPenSample& sample = samples[i - 1];
    EXPECT_FLOAT_EQ(sample.x, static_cast<float>(20 + 3 * i)) << i;
    EXPECT_FLOAT_EQ(sample.y, static_cast<float>(100 + i)) << i;
    EXPECT_NEAR(sample.pressure, 0.1 + 0.8 * i / kSamples, 1e-6) << i;
    EXPECT_NEAR(sample.tilt, 1.0 - 0.01 * i, 1e-6) << i;
    EXPECT_EQ(sample.from_tablet, 1);
  }
}

TEST_F(PenInputTest, TheWindowProcedureDecodesPacketsAndDeactivationStopsThem) {
  CPenInput& pen = StartPen(true);
  pen.SetStrokeActive(1);
  pen_script->Queue(At(12, 34, 0.3, true));
  Pump();  // the packet message goes through the main window's procedure
  EXPECT_FLOAT_EQ(pen.GetCurrentSample().pressure, 0.3f);
  // The stored sample is in screen coordinates, while GetPenSample hands out client ones for a
  // packet.
  EXPECT_FLOAT_EQ(pen.GetCurrentSample().x, static_cast<float>(origin.x + 12));
  // Deactivating the window switches the tablet off, so the packet queued next must leave the
  // stored pressure at 0.3.
  queue().Send(native, host::kWmNcActivate, 0, 0);
  EXPECT_FALSE(host::GetPenTablet().IsEnabled());
  pen_script->Queue(At(50, 34, 0.9, true));
  Pump();
  EXPECT_FLOAT_EQ(pen.GetCurrentSample().pressure, 0.3f);
  queue().Send(native, host::kWmNcActivate, 1, 0);
  EXPECT_TRUE(host::GetPenTablet().IsEnabled());
}

TEST_F(PenInputTest, IsPenDownFollowsThePrimaryButton) {
  CPenInput& pen = StartPen(true);
  EXPECT_EQ(pen.IsPenDown(), 0);
  pen_script->Queue(At(12, 34, 0.3, true));
  EXPECT_EQ(pen.IsPenDown(), 1);
  pen_script->Lift();
  EXPECT_EQ(pen.IsPenDown(), 0);
}

TEST_F(PenInputTest, PenInputIsMadeOnceAndGoesWithTheApplication) {
  CPenInput& pen = StartPen(false);
  EXPECT_EQ(app.CAppWin::InitPenInput(), kResultSuccess);
  // A second set-up succeeds but keeps the existing object, so references handed out earlier stay
  // valid.
  EXPECT_EQ(GetPenInput(), &pen);
  uint16_t cell = 0;
  EnablePenPressAndHold(nullptr, &cell, 0);
  EXPECT_EQ(cell, 0);
}

}  // namespace
