// The About pane over the shipped records: shown by the backdrop over a frosted copy of the
// window, the picture left of the centre and the panels stacked right of it, the rare extras,
// closed by Return, Escape or the close panel, and the provider text's key per language.

#include "panes/about_pane.h"

#include "foundation/command_messages.h"
#include "host/keys.h"
#include "pane_harness.h"
#include "widgets/backdrop.h"
#include "widgets/text_widget.h"
#include "widgets/widget_effect.h"

namespace lmtest {
namespace {

class AboutPaneTest : public PaneHarness {
 protected:
  void SetUp() override {
    PaneHarness::SetUp();
    InstallLater(CLaterPane::kAbout);
    PaneHarnessOptions options;
    options.fades = false;
    ASSERT_EQ(Start(options), kResultSuccess);
  }
  // The pane shown by the backdrop with the extras' draw fixed (the first showing makes it).
  CLM2About* Show(int32_t extras_draw = 0) {
    CGSBBackdrop* root = backdrop();
    if (!root->GetLaterPane(CLaterPane::kAbout)) {
      EXPECT_EQ(root->ShowAbout(), kResultSuccess);
      Key(host::kVkEscape);
      Run();
    }
    auto* about = dynamic_cast<CLM2About*>(root->GetLaterPane(CLaterPane::kAbout));
    if (!about) return nullptr;
    about->SetExtrasDraw(extras_draw);
    EXPECT_EQ(root->ShowAbout(), kResultSuccess);
    return about;
  }
  std::u16string TextOf(CWidget* pane, int32_t id) {
    gCString text;
    if (auto* widget = dynamic_cast<CTxWidget*>(pane->FindChildById(id))) widget->GetTextString(text);
    return std::u16string(text.GetText());
  }
};

TEST_F(AboutPaneTest, ShowsOverTheWholeWindowWithThePanelsStackedRightOfTheCentre) {
  CLM2About* about = Show();
  ASSERT_NE(about, nullptr);
  CWidget* pane = about->GetWidget();
  CGSBBackdrop* root = backdrop();
  EXPECT_TRUE(pane->IsVisible());
  EXPECT_EQ(pane->GetWidth(), root->GetWidth());
  EXPECT_EQ(pane->GetHeight(), root->GetHeight());
  EXPECT_EQ(root->GetModalTop(), pane);

  CWidget* picture = pane->FindChildById(CLM2About::kPictureId);
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(picture->IsVisible());
  EXPECT_EQ(picture->GetFrame().right, pane->GetWidth() / 2 - 40);

  // Five panels, 10 pixels apart, centred as a stack at the right of the centre.
  const CArrayT<CWidget*>& panels = about->GetPanels();
  ASSERT_EQ(panels.GetCount(), CLM2About::kPanelCount);
  int32_t total = CLM2About::kPanelGap * (CLM2About::kPanelCount - 1);
  for (int32_t i = 0; i < panels.GetCount(); ++i) {
    ASSERT_NE(panels[i], nullptr) << i;
    total += panels[i]->GetHeight();
    EXPECT_EQ(panels[i]->GetFrame().left, pane->GetWidth() / 2 + 40) << i;
    if (i > 0) {
      EXPECT_EQ(panels[i]->GetFrame().top, panels[i - 1]->GetFrame().bottom + CLM2About::kPanelGap) << i;
    }
  }
  EXPECT_EQ(panels[0]->GetFrame().top, pane->GetHeight() / 2 - total / 2);

  // The title and the name line carry the name and the version.
  EXPECT_EQ(TextOf(pane, CLM2About::kTitleId), u"Lumivor Studio 0.1.0");
  EXPECT_EQ(TextOf(pane, CLM2About::kNameLineId), u"You are using Lumivor Studio 0.1.0.");
  EXPECT_EQ(TextOf(pane, CLM2About::kThirdLineId), u"Made by the Lumivor developers.");
  // Without provider files there is no logo panel.
  EXPECT_EQ(about->GetProviderLogo(), nullptr);
}

TEST_F(AboutPaneTest, ReturnEscapeAndTheClosePanelCloseIt) {
  struct Case {
    const char* how;
    uint32_t key;  // 0: a click on the close panel
  } const kCases[] = {{"Return", host::kVkReturn}, {"Escape", host::kVkEscape}, {"close panel", 0}};
  for (const Case& c : kCases) {
    CLM2About* about = Show();
    ASSERT_NE(about, nullptr) << c.how;
    CWidget* pane = about->GetWidget();
    if (c.key) {
      Key(c.key);
    } else {
      Click(Centre(CLM2About::kClosePanelId));
    }
    Run();
    EXPECT_FALSE(pane->IsVisible()) << c.how;
    EXPECT_EQ(pane->GetWidth(), 1) << c.how;
    EXPECT_NE(backdrop()->GetModalTop(), pane) << c.how;
    EXPECT_EQ(backdrop()->GetModalCount(), 0) << c.how;
  }
}

TEST_F(AboutPaneTest, TheClosePanelGlowsWhileThePointerIsOverIt) {
  CLM2About* about = Show();
  ASSERT_NE(about, nullptr);
  CWidget* close = about->GetWidget()->FindChildById(CLM2About::kClosePanelId);
  ASSERT_NE(close, nullptr);
  CWidgetEffectBase* glow = close->GetFrontEffect(1);
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->GetOpacity(), 0);
  MoveTo(Centre(CLM2About::kClosePanelId));
  Run();
  Advance(400);
  EXPECT_EQ(glow->GetOpacity(), static_cast<int32_t>(CLM2About::kGlowLevel));
  MoveTo(CPoint(5, 5));
  Run();
  Advance(400);
  EXPECT_EQ(glow->GetOpacity(), 0);
}

// The extras show when the draw's low four bits are 10: one showing in sixteen.
TEST_F(AboutPaneTest, TheExtrasShowOnOneDrawInSixteenBesideTheTitle) {
  for (int32_t draw : {0, 10, 11, 0x7FFA}) {
    CLM2About* about = Show(draw);
    ASSERT_NE(about, nullptr);
    CWidget* pane = about->GetWidget();
    CWidget* extra = pane->FindChildById(CLM2About::kExtraId);
    CWidget* second = pane->FindChildById(CLM2About::kSecondExtraId);
    ASSERT_NE(extra, nullptr);
    ASSERT_NE(second, nullptr);
    const bool shown = (draw & 15) == 10;
    EXPECT_EQ(extra->IsVisible() != 0, shown) << draw;
    EXPECT_EQ(second->IsVisible() != 0, shown) << draw;
    const CRect title = pane->FindChildById(CLM2About::kTitlePanelId)->GetFrame();
    EXPECT_EQ(extra->GetFrame().TopLeft(), CPoint(title.right - 54, title.top - 67)) << draw;
    EXPECT_EQ(second->GetFrame().TopLeft(), CPoint(extra->GetFrame().left + 37, extra->GetFrame().top + 61)) << draw;
    Key(host::kVkEscape);
    Run();
  }
}

TEST(AboutProviderKey, EachLanguageHasItsTwoLettersAndAnyOtherEnglish) {
  const struct {
    uint32_t language;
    const char16_t* key;
  } kCases[] = {{0xB2D05E26u, u"OEM_LogoString_EN"}, {0xB2D05E27u, u"OEM_LogoString_FR"},
                {0xB2D05E28u, u"OEM_LogoString_DE"}, {0xB2D05E2Eu, u"OEM_LogoString_CH"},
                {0xB2D05E25u, u"OEM_LogoString_EN"}, {0xB2D05E2Fu, u"OEM_LogoString_EN"}, {0u, u"OEM_LogoString_EN"}};
  for (const auto& c : kCases) EXPECT_EQ(std::u16string(CLM2About::ProviderKey(c.language).GetText()), c.key) << c.language;
}

}  // namespace
}  // namespace lmtest
