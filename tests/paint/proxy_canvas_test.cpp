/*
 * Checks the canvas that paints a sample stroke with the current tool and shows it through a
 * widget's picture. ProxyTest joins a recording core, a 120 by 140 widget and a painting tool to
 * the proxy; tests then paint and look at what stays behind, such as the recorded tool calls, the
 * cells of layer 0 or the state put back into tool and core. Pen pressure, the core target and the
 * crayon factory outlive a single test, so SetUp sets the first two and TearDown clears the target
 * and the factory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "canvas_input_support.h"
#include "foundation/math_tables.h"
#include "imaging/image_nav.h"
#include "paint/layers/layer.h"
#include "paint/cells/paint_cell_nav.h"
#include "paint/canvas/proxy_canvas.h"
#include "widgets/image_widget.h"

namespace {

using inputtest::Call;
using inputtest::RecordingTool;

// Paints one cell at every sample it is given, in a colour drawn from its generator, so a
// different seed or a layer that was not cleared shows in the cells.
class PaintingTool : public RecordingTool {
 public:
  explicit PaintingTool(int32_t id = 4902) : RecordingTool(id) {}
  bool paints = true;
  gResult StrokeBegin(CStrokeSurface* t, const CPenSample& s) override {
    // Painting comes before the base class picks the result, so a call that answers an error has
    // still marked its cell.
    Paint(t, s);
    return RecordingTool::StrokeBegin(t, s);
  }
  gResult StrokeContinue(CStrokeSurface* t, const CPenSample& s, int32_t paced) override {
    Paint(t, s);
    return RecordingTool::StrokeContinue(t, s, paced);
  }

 private:
  void Paint(CStrokeSurface* t, const CPenSample& s) {
    if (!paints) return;
    // The generator steps before the bounds test, so samples off the canvas also move it on and
    // change the colours that follow.
    random_low = random_low * 1664525u + 1013904223u + random_high;
    const int32_t x = static_cast<int32_t>(s.x), y = static_cast<int32_t>(s.y);
    if (x < 0 || y < 0 || x >= t->Cells()->GetWidth() || y >= t->Cells()->GetHeight()) return;
    int32_t count = 0;
    CPaintCell* cell = t->Cells()->Span(y, x, true, &count);
    if (!cell) return;
    // Alpha is forced to 255, so a painted cell never has colour 0 and can be told from a cleared
    // one.
    cell->colour = 0xFF000000u | (random_low >> 8);
    cell->thickness = static_cast<uint16_t>(s.pressure * 1000.0f);
  }
};

// Does not own the crayon: the proxy deletes it, so the pointer dangles after PaintCrayonSample
// until the test sets it to null.
PaintingTool* gMadeCrayon = nullptr;
CCanvasTool* MakeCrayon() {
  gMadeCrayon = new PaintingTool(4902);
  gMadeCrayon->bias = 0.4f;
  return gMadeCrayon;
}

// All cells of the layer.
std::vector<CPaintCell> Cells(CCanvas& canvas) {
  // Row by row from the top, so cell (x, y) sits at y * width + x. The result is empty when layer
  // 0 is not a CLayer.
  std::vector<CPaintCell> out;
  auto* layer = dynamic_cast<CLayer*>(canvas.GetLayer(0));
  if (!layer) return out;
  CPaintCellNav nav(layer->GetCellMap(), nullptr);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    nav.BeginRow(y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x) out.push_back(nav.Read());
  }
  return out;
}

class ProxyTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // The core target and core.tool have to be in place before MsgSelectTool below, because the
    // proxy takes its tool from the core on that message.
    gCCmdTarget::SetCoreTarget(&core);
    core.forward = false;
    core.colour = 0xFF123456;
    core.tool = &tool;
    widget = new CImWidget();
    ASSERT_EQ(root.AddChild(widget, 0), kResultSuccess);
    ASSERT_EQ(widget->SetSize(120, 140, 0), kResultSuccess);
    proxy.SetPreviewKind(1);
    ASSERT_EQ(proxy.CreateFlatGrain(), kResultSuccess);
    ASSERT_EQ(proxy.AttachWidget(widget), kResultSuccess);
    ASSERT_EQ(proxy.HandleMessage(MsgSelectTool, nullptr, 0, 1), kResultSuccess);
    SetPenPressure(0.5f);
  }
  void TearDown() override {
    SetCrayonFactory(nullptr);
    // The core is a member of the fixture, so the global pointer to it must go before the fixture
    // does.
    gCCmdTarget::SetCoreTarget(nullptr);
    HeadlessTest::TearDown();
  }
  // Turns recorded x positions back into the stroke parameter t by solving x = x0 + dx * t; dx
  // must not be 0.
  std::vector<float> Ts(float x0, float dx) const {
    std::vector<float> out;
    for (const inputtest::ToolCall& c : tool.calls) out.push_back((c.sample.x - x0) / dx);
    return out;
  }

  canvastest::RecordingCore core;
  CBackdrop root;
  CImWidget* widget = nullptr;
  CProxyCanvas proxy;
  PaintingTool tool;
};

TEST_F(ProxyTest, AttachingMakesACanvasOfTheWidgetsSize) {
  EXPECT_EQ(proxy.GetWidth(), 120);
  EXPECT_EQ(proxy.GetHeight(), 140);
  EXPECT_EQ(proxy.GetWidget(), widget);
  EXPECT_EQ(proxy.GetLayerManager().GetCount(), 1);
  CProxyCanvas other;
  EXPECT_EQ(other.AttachWidget(nullptr), kResultBadParameter);
  // A widget no canvas fits answers the set-up's error and stays unbound.
  CWidget empty;
  EXPECT_NE(other.AttachWidget(&empty), kResultSuccess);
  EXPECT_EQ(other.GetWidget(), nullptr);
}

TEST_F(ProxyTest, TheSampleStrokeFollowsTheSchedule) {
  tool.bias = 0.4f;  // base pressure min(1, 0.6) + 0.2
  ASSERT_EQ(proxy.PaintSample(0), kResultSuccess);
  ASSERT_EQ(tool.calls.size(), 12u);
  EXPECT_EQ(tool.calls[0].kind, Call::kBegin);
  EXPECT_EQ(tool.calls[11].kind, Call::kEnd);
  const float expected_t[] = {0, 0, 3, 7, 15, 20, 50, 77, 94, 98, 100, 102};
  const float level[] = {1, 1, 1, 1, 1, 1, 0.8f, 0.6f, 0.4f, 0.25f, 0.1f, 0.1f};
  // The points lie on x = 68 - 0.58t, y = 25 + 0.95t, so t = 50 gives (39, 72.5). There the base
  // pressure 0.8 times level 0.8 passes 0.64 to ScaleSamplePressure, which works with the pen
  // pressure as the stroke left it; the reset to 0.5 therefore comes after this loop.
  for (size_t i = 0; i < 12; ++i) {
    const CPenSample& s = tool.calls[i].sample;
    EXPECT_NEAR(s.x, 68.0f - 0.58f * expected_t[i], 1e-3) << i;
    EXPECT_NEAR(s.y, 25.0f + 0.95f * expected_t[i], 1e-3) << i;
    EXPECT_NEAR(s.pressure, CProxyCanvas::ScaleSamplePressure(0.8f * level[i]), 1e-6) << i;
    EXPECT_EQ(tool.calls[i].paced, 0);
  }
  EXPECT_EQ(tool.motion_clears, 1);
  EXPECT_EQ(tool.hover_filled, 0);
  // The preview took the tool's pressure value as the shared pressure.
  SetPenPressure(0.5f);

  // A tool larger than 1 ends far outside: t = (2 - 1) x 800 + 102 .. 104.
  tool.calls.clear();
  // The first eleven points stay and the single end point at 102 gives way to three far ones. At t
  // = 902 x is about -455, so the stroke leaves the canvas and PaintingTool paints nothing there.
  tool.size = 2.0f;
  ASSERT_EQ(proxy.PaintSample(0), kResultSuccess);
  ASSERT_EQ(tool.calls.size(), 14u);
  const std::vector<float> t = Ts(68.0f, -0.58f);
  EXPECT_NEAR(t[11], 902.0f, 1e-2);
  EXPECT_NEAR(t[12], 903.0f, 1e-2);
  EXPECT_NEAR(t[13], 904.0f, 1e-2);
  EXPECT_EQ(tool.calls[11].kind, Call::kContinue);
  EXPECT_EQ(tool.calls[13].kind, Call::kEnd);
}

TEST_F(ProxyTest, TheKnifeStartsStraightDown) {
  tool.id = 4905;
  ASSERT_EQ(proxy.PaintSample(0), kResultSuccess);
  ASSERT_EQ(tool.calls.size(), 12u);
  for (size_t i = 0; i < tool.calls.size(); ++i) {
    const float t[] = {0, 0, 3, 7, 15, 20, 50, 77, 94, 98, 100, 102};
    // Up to t = 20 the stroke stays at x = 40 and only y moves; after that x is 40 - 0.1t, so it
    // steps to 35 at t = 50.
    EXPECT_NEAR(tool.calls[i].sample.x, 40.0f - 0.1f * (t[i] <= 20 ? 0.0f : t[i]), 1e-3) << i;
    EXPECT_NEAR(tool.calls[i].sample.y, 1.2f * t[i], 1e-3) << i;
  }
}

TEST(ScaleSamplePressure, BothBranchesMeetAtAHalf) {
  SetPenPressure(0.2f);
  EXPECT_NEAR(CProxyCanvas::ScaleSamplePressure(0.5f), 0.5f * (1.5f * 0.2f + 0.25f), 1e-6);
  SetPenPressure(0.5f);
  EXPECT_NEAR(CProxyCanvas::ScaleSamplePressure(0.7f), 0.7f, 1e-6);
  SetPenPressure(0.9f);
  EXPECT_NEAR(CProxyCanvas::ScaleSamplePressure(0.5f), 0.9f, 1e-6);
  // At pen pressure 0.9 an input of 0.5 gives 0.9, a factor of 1.8; 0.8 would reach 1.44, so the
  // result is held at 1.
  EXPECT_NEAR(CProxyCanvas::ScaleSamplePressure(0.8f), 1.0f, 1e-6);
  SetPenPressure(0.5f);
}

// Equal cells after two different generator states show that PaintSample sets its own seed and
// that nothing of the first stroke remains under the second.
TEST_F(ProxyTest, TwoSamplesInARowPaintTheSameLayer) {
  tool.random_low = 99;
  ASSERT_EQ(proxy.PaintSample(0), kResultSuccess);
  const std::vector<CPaintCell> first = Cells(proxy);
  tool.random_low = 12345;  // a state the stroke would otherwise start from
  ASSERT_EQ(proxy.PaintSample(0), kResultSuccess);
  EXPECT_EQ(Cells(proxy), first);
  // Two empty layers would also compare equal, so the count makes sure that the stroke left paint.
  int32_t painted = 0;
  for (const CPaintCell& c : first) painted += c.colour != 0 ? 1 : 0;
  EXPECT_GT(painted, 5);
}

TEST_F(ProxyTest, TheToolAndTheCoreAreLeftAsTheyWere) {
  for (int32_t id : {4900, 4901, 4902}) {
    // With -1 the stroke succeeds; with 4 or 11 PaintSample must answer kResultReadWrite and still
    // put everything back.
    for (int32_t fail : {-1, 4, 11}) {
      tool.id = id;
      tool.fail_at = fail;
      tool.calls.clear();
      tool.messages.clear();
      tool.flag = 7;
      tool.noise = 3.5f;
      tool.random_low = 11;
      tool.random_high = 22;
      tool.last.Set(1, 2, 0.3f, 0.9f, 0.1f, 1);
      core.colour = 0xFF123456;
      float value = 0.25f;
      core.HandleMessage(MsgPaintValue, nullptr, PointerToMessageData(&value), 1);
      core.SetColour(0xFF123456, 0.25f);
      uint32_t colour_during = 0;
      int32_t flag_during = -1;
      float noise_during = -1.0f;
      tool.on_call = [&](CCanvas*, const CPenSample&) {
        // Only the first recorded call is looked at, when the preview's settings are already in
        // force and the tool's own are not yet back.
        if (tool.calls.size() == 1) {
          core.GetColour(&colour_during);
          flag_during = tool.flag;
          noise_during = tool.noise;
        }
      };
      const gResult result = proxy.PaintSample(1);
      EXPECT_EQ(result, fail < 0 ? kResultSuccess : kResultReadWrite) << id << " " << fail;
      // Tool 4901 previews in black with flag 1, the others in 0xFF6070A0 with flag 0, and only
      // 4900 has its noise set to 0. The presets 7 and 3.5 differ from these, so both the change
      // and its undoing show.
      EXPECT_EQ(colour_during, id == 4901 ? 0xFF000000u : 0xFF6070A0u);
      EXPECT_EQ(flag_during, id == 4901 ? 1 : 0);
      EXPECT_FLOAT_EQ(noise_during, id == 4900 ? 0.0f : 3.5f);
      uint32_t colour = 0;
      core.GetColour(&colour);
      EXPECT_EQ(colour, 0xFF123456u);
      EXPECT_FLOAT_EQ(core.GetPaintValue(), 0.0f);  // the test core keeps no value
      EXPECT_EQ(tool.flag, 7);
      EXPECT_FLOAT_EQ(tool.noise, 3.5f);
      EXPECT_EQ(tool.random_low, 11u);
      EXPECT_EQ(tool.random_high, 22u);
      EXPECT_FLOAT_EQ(tool.last.x, 1.0f);
      EXPECT_FLOAT_EQ(tool.last.pressure, 0.3f);
      EXPECT_EQ(tool.last_after, 0);
      // The tool heard the preview's colour, then its own again.
      ASSERT_GE(tool.messages.size(), 2u);
      EXPECT_EQ(tool.messages.front().id, MsgColourChanged);
      EXPECT_EQ(static_cast<uint32_t>(tool.messages.back().data), 0xFF123456u);
    }
  }
}

TEST_F(ProxyTest, TheLayerStartsAsTheToolNeeds) {
  // Reads the whole layer anew on each call, so it sees the latest PaintSample; 120 is the widget
  // width from SetUp.
  const auto cell_at = [&](int32_t x, int32_t y) { return Cells(proxy)[static_cast<size_t>(y) * 120 + x]; };
  tool.id = 4906;
  tool.paints = false;  // only the prepared layer remains
  proxy.PaintSample(0);
  for (CPaintCell c : Cells(proxy)) ASSERT_EQ(c.colour, 0x6E242A3Cu);

  tool.id = 4905;
  // The constant is above the int32_t range, so the cast makes it the negative key -1294966941.
  tool.properties[static_cast<int32_t>(3000000355u)] = 2.0f;
  proxy.PaintSample(0);
  EXPECT_EQ(cell_at(5, 19).colour, 0u);
  // With the property at 2 the prepared band covers rows 20 to 39: its first and last rows have
  // alpha 0x80, row 30 is opaque, and rows 19 and 40 are empty.
  EXPECT_EQ(cell_at(5, 20).colour, 0x806070A0u);
  EXPECT_EQ(cell_at(5, 30).colour, 0xFF6070A0u);
  EXPECT_EQ(cell_at(119, 39).colour, 0x806070A0u);
  EXPECT_EQ(cell_at(5, 40).colour, 0u);
  EXPECT_EQ(cell_at(5, 30).thickness, 0);

  tool.properties[static_cast<int32_t>(3000000355u)] = 1.0f;
  proxy.PaintSample(0);
  // With the property at 1 the paint begins at the top edge and has body: thickness is 0 in row 0
  // and 16 in row 15, and by row 30 the layer is empty.
  EXPECT_EQ(cell_at(3, 0).thickness, 0);
  EXPECT_EQ(cell_at(3, 15).thickness, 16);
  EXPECT_EQ(cell_at(3, 15).wetness, 0xFFFF);
  EXPECT_EQ(cell_at(3, 15).attr1, 255);
  EXPECT_EQ(cell_at(3, 15).colour, 0xFF6070A0u);
  EXPECT_EQ(cell_at(3, 30).colour, 0u);

  // Coming after the band above, this also shows that an ordinary tool gets a cleared layer and no
  // leftovers.
  tool.id = 4902;
  proxy.PaintSample(0);
  for (CPaintCell c : Cells(proxy)) ASSERT_EQ(c.colour, 0u);
}

TEST_F(ProxyTest, WithoutAToolNothingChanges) {
  // Tool 4906 fills the whole layer first, so that a clear made before the missing tool is noticed
  // would show in the comparison.
  tool.id = 4906;
  proxy.PaintSample(0);
  ASSERT_EQ(proxy.HandleMessage(MsgDropTool, nullptr, 0, 1), kResultSuccess);
  const std::vector<CPaintCell> before = Cells(proxy);
  EXPECT_EQ(proxy.PaintSample(0), kResultBadParameter);
  EXPECT_EQ(Cells(proxy), before);
}

TEST_F(ProxyTest, KindTwoKeepsItsToolThroughToolChanges) {
  RecordingTool other(4901);
  core.tool = &other;
  ASSERT_EQ(proxy.HandleMessage(MsgSelectTool, nullptr, 0, 1), kResultSuccess);
  EXPECT_EQ(proxy.GetTool(), &other);
  // Kind 2 must be set after the other tool is selected: from here on select and drop messages
  // still answer success but leave the tool alone.
  proxy.SetPreviewKind(2);
  core.tool = &tool;
  EXPECT_EQ(proxy.HandleMessage(MsgSelectTool, nullptr, 0, 1), kResultSuccess);
  EXPECT_EQ(proxy.HandleMessage(MsgDropTool, nullptr, 0, 1), kResultSuccess);
  EXPECT_EQ(proxy.GetTool(), &other);
  // Other messages stop here.
  EXPECT_EQ(proxy.HandleMessage(MsgCanvasZoom, nullptr, 0, 1), kResultSuccess);
}

TEST_F(ProxyTest, TheCrayonSampleNeedsItsMaker) {
  CImage out(120, 140);
  // SetUp installs no factory, so the call fails until SetCrayonFactory is given a maker.
  EXPECT_EQ(proxy.PaintCrayonSample(30.0f, 10.0f, &out, 0xFF00FF00), kResultCreateObject);
  SetCrayonFactory(&MakeCrayon);
  core.SetColour(0xFF123456, 0.0f);
  // The crayon hears the sample colour, then the user's again.
  ASSERT_EQ(proxy.PaintCrayonSample(30.0f, 10.0f, &out, 0xFF00FF00), kResultSuccess);
  uint32_t colour = 0;
  core.GetColour(&colour);
  EXPECT_EQ(colour, 0xFF123456u);
  // The crayon sample is painted by the crayon alone; the tool selected in SetUp must get no
  // stroke calls.
  EXPECT_EQ(tool.calls.size(), 0u);
  gMadeCrayon = nullptr;  // the proxy deleted it
}

TEST_F(ProxyTest, ThePreviewShowsThroughTheWidgetsPicture) {
  // The composed picture: one colour; the target: another; the widget's picture sets the shape.
  CImNav(proxy.GetPicture()).Fill(0xFF204060);
  CImage* shape = new CImage(120, 140);
  ASSERT_EQ(widget->SetImage(shape, 0, 0), kResultSuccess);
  CImage target(120, 140);
  const CRect all(0, 0, 120, 140);
  for (uint32_t alpha : {0u, 255u, 128u}) {
    CImNav(shape).Fill(alpha << 24);
    // DrawPreview blends into the target, so it has to be filled again for each alpha.
    CImNav(&target).Fill(0x80A0A0A0);
    ASSERT_EQ(CProxyCanvas::DrawPreview(&proxy, widget, &all, &target, 255), kResultSuccess);
    const CPixel p = CImNav(&target).Row(7)[9];
    // Steps from d towards s by half, and the shift rounds downwards: for d = 160 and s = 32,
    // (-127 * 128) >> 8 is -64, which gives 96. The unsigned difference wraps and the cast makes
    // it negative again.
    const auto mix = [](uint32_t d, uint32_t s) {
      return static_cast<uint32_t>(static_cast<int32_t>(d) + ((static_cast<int32_t>(s - d + 1) * 128) >> 8));
    };
    // Comes to 0x80607080: the colours are mixed while alpha stays at the 0x80 the target was
    // filled with.
    const uint32_t half = 0x80000000u | (mix(0xA0, 0x20) << 16) | (mix(0xA0, 0x40) << 8) | mix(0xA0, 0x60);
    EXPECT_EQ(p, alpha == 0 ? 0x80A0A0A0u : alpha == 255 ? 0xFF204060u : half) << alpha;
  }
}

}  // namespace
