// The brush-clean indicator on the pane harness: where it slides for each state of the tool, the
// auto-clean switch and the tucked-away panes; that it asks for ticks only while it slides; the
// click that cleans; the icon's colour.

#include "panes/clean_brush.h"

#include "foundation/command_messages.h"
#include "foundation/keep_ticking.h"
#include "host/clock.h"
#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "imaging/image_nav.h"
#include "pane_harness.h"
#include "tools/tool_base.h"
#include "widgets/image_widget.h"

namespace lmtest {
namespace {

class CleanBrushTest : public PaneHarness {
 protected:
  void StartIndicator() {
    Install(CStartPane::kBrushClean);
    ASSERT_EQ(Start(), kResultSuccess);
    pane_ = dynamic_cast<CCleanBrush*>(backdrop()->GetPane(CStartPane::kBrushClean));
    ASSERT_NE(pane_, nullptr);
    // The heartbeat runs while the pointer is over the window.
    MoveTo(CPoint(300, 300));
    Run();
  }
  // The core's tool answers, then a tool selected.
  void Tool(int32_t can_clean, int32_t auto_clean) {
    core().values[MsgToolCanClean] = can_clean;
    core().values[MsgToolAutoClean] = auto_clean;
    backdrop()->HandleMessage(MsgSelectTool, nullptr, 4900, 1);
    Advance(400);
  }
  // From the window's bottom edge to the indicator's.
  int32_t Rise() const { return backdrop()->GetHeight() - pane_->GetWidget()->GetFrame().bottom; }
  // The icon's pixel in the bristles should be the colour under the shade there.
  static uint32_t Shaded(uint32_t colour) {
    CImNav shade(FindOrLoadImageRes(CCleanBrush::kShadeImage, nullptr, nullptr));
    const uint32_t s = shade.IsLocked() ? shade.Row(28)[12] : 0;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
      out |= (((((s >> shift) & 0xFF) + 1) * ((colour >> shift) & 0xFF)) >> 8) << shift;
    return out;
  }
  uint32_t IconPixel() const {
    auto* icon = dynamic_cast<CImWidget*>(pane_->GetWidget()->FindChildById(CCleanBrush::kIconId));
    CImage* image = icon ? icon->GetImage() : nullptr;
    if (!image) return 0;
    // The bristles, where the shade is white.
    CImNav nav(image);
    return nav.IsLocked() ? nav.Row(28)[12] : 0;
  }

  CCleanBrush* pane_ = nullptr;
};

TEST_F(CleanBrushTest, ItSlidesInOnlyForAToolToCleanByHandWithThePanesOut) {
  StartIndicator();
  // Built before any tool: auto-clean reads 0, so cleaning is by hand; no tool can be cleaned yet.
  EXPECT_EQ(pane_->NeedsManualClean(), 1);
  Advance(400);
  EXPECT_EQ(Rise(), CCleanBrush::kHiddenY);
  struct Case {
    int32_t can_clean;
    int32_t auto_clean;
    int32_t tucked;
    int32_t rise;
  };
  const Case cases[] = {
      {1, 0, 0, CCleanBrush::kShownY},
      {1, 1, 0, CCleanBrush::kHiddenY},
      {0, 0, 0, CCleanBrush::kHiddenY},
      {1, 0, 1, CCleanBrush::kHiddenY},
  };
  for (const Case& c : cases) {
    pane_->SetOpen(c.tucked, 1);
    Tool(c.can_clean, c.auto_clean);
    EXPECT_EQ(Rise(), c.rise) << c.can_clean << c.auto_clean << c.tucked;
    EXPECT_EQ(pane_->IsTuckedAway(), c.tucked);
  }
  // The auto-clean setting of the tool settings turns it on and off.
  pane_->SetOpen(0, 1);
  Tool(1, 1);
  CToolSettingRecord setting{CCleanBrush::kAutoCleanSetting, 0.0f};
  backdrop()->HandleMessage(MsgToolSetting, nullptr, PointerToMessageData(&setting), 1);
  Advance(400);
  EXPECT_EQ(Rise(), CCleanBrush::kShownY);
  int32_t on = 1;
  backdrop()->HandleMessage(MsgToolAutoClean, nullptr, PointerToMessageData(&on), 1);
  Advance(400);
  EXPECT_EQ(Rise(), CCleanBrush::kHiddenY);
}

TEST_F(CleanBrushTest, ItAsksForTicksOnlyWhileItSlides) {
  StartIndicator();
  Advance(400);
  EXPECT_FALSE(TicksRequested());
  core().values[MsgToolCanClean] = 1;
  core().values[MsgToolAutoClean] = 0;
  backdrop()->HandleMessage(MsgSelectTool, nullptr, 4900, 1);
  Advance(10);
  EXPECT_TRUE(TicksRequested());
  const int32_t midway = Rise();
  EXPECT_GT(midway, CCleanBrush::kHiddenY);
  EXPECT_LT(midway, CCleanBrush::kShownY);
  Advance(400);
  EXPECT_EQ(Rise(), CCleanBrush::kShownY);
  EXPECT_FALSE(TicksRequested());
}

TEST_F(CleanBrushTest, AClickCleansAndMovesTheColourAThirdOfTheWay) {
  StartIndicator();
  Tool(1, 0);
  EXPECT_TRUE(Capture("clean_brush"));
  // Built with its first colour as it is.
  EXPECT_EQ(pane_->GetShownColour(), CCleanBrush::kFirstColour);
  EXPECT_EQ(IconPixel() & 0x00FFFFFFu, Shaded(CCleanBrush::kFirstColour));
  core().values[MsgGetColour] = static_cast<int32_t>(0xFF000000u);
  log().clear();
  Click(Centre(CCleanBrush::kResourceId));
  Run();
  EXPECT_EQ(CoreMessages(MsgCleanBrush).size(), 1u);
  bool sound = false;
  for (const HarnessEvent& event : log())
    sound = sound || (event.who == "backdrop" && event.id == MsgPlaySound && event.data == CCleanBrush::kCleanSound);
  EXPECT_TRUE(sound);
  // Each channel toward black: shown + ((0 - shown + 1) x 80 >> 8), so 0x87 -> 0x5D, 0xFF -> 0xAF,
  // 0xFE -> 0xAE: about a third of the way.
  const uint32_t expected = 0xFF5DAFAEu;
  EXPECT_EQ(pane_->GetShownColour(), expected);
  EXPECT_EQ(IconPixel() & 0x00FFFFFFu, Shaded(expected));
}

TEST_F(CleanBrushTest, SetColourNeedsTheIconAndItsImages) {
  StartIndicator();
  EXPECT_EQ(pane_->SetColour(0xFF102030u, 0), kResultSuccess);
  CCleanBrush bare;
  EXPECT_EQ(bare.SetColour(0xFF102030u, 0), kResultResourceNotFound);
}

}  // namespace
}  // namespace lmtest
