/*
 * Checks how a resource payload becomes a shadow or glow, and how a widget then holds and draws
 * it. A block of words is opened as a stream and passed to CreateWidgetEffect, which either
 * attaches the effect to the given widget or, without a widget, hands it to the caller. Failures
 * are recognised by a null result together with the message shown, so the host is reset wherever
 * messages are compared per case. A small fill effect then stands in for real drawing to show
 * which pixels a widget's behind pass reaches.
 */
#include <gtest/gtest.h>

#include "foundation/resources/resource_file.h"
#include "widgets/effects/widget_effect_glow.h"
#include "widgets/effects/widget_effect_shadow.h"
#include "widgets/effects/effect_test_support.h"
#include "widgets/widget.h"

namespace {

using lmtest::EffectBlock;
using lmtest::ShownMessages;

// A full 'shad' or 'glow' payload.
EffectBlock ShadowBlock(int32_t slot, int32_t clip, int32_t selector) {
  EffectBlock b;
  // Eight words of four bytes each, in the order the reader consumes them: slot, colour, radius, x
  // and y offset, opacity, clip mode, layer selector. The truncation test depends on this order
  // and on the equal widths.
  b.Int(slot).Colour(0x11223344u).Float(3.0f).Int(-2).Int(5).Int(77).Int(clip).Int(selector);
  return b;
}

class EffectReaderTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    widget.SetSize(20, 10, 0);
  }
  CWidget widget;
};

TEST_F(EffectReaderTest, AShadowBlockSetsEveryFieldAndAttachesBySelectorAndSlot) {
  struct Case {
    int32_t selector;
    int32_t slot;
    int32_t layer;
  };
  // Selector 0 means behind and 1 means in front; any other value tried here, negative included,
  // falls to the over layer. Layer numbers differ from selectors: selector 1 gives layer 2.
  for (const Case c : {Case{0, 2, 0}, Case{1, 3, 2}, Case{2, 0, 1}, Case{5, 1, 1}, Case{-1, 2, 1}}) {
    SCOPED_TRACE(c.selector);
    EffectBlock block = ShadowBlock(c.slot, 0, c.selector);
    CWidgetEffectBase* effect = CreateWidgetEffect(ResourceTag("shad"), &widget, block.Open());
    ASSERT_NE(effect, nullptr);
    auto* shadow = dynamic_cast<CWidgetEffectShadow*>(effect);
    ASSERT_NE(shadow, nullptr);
    // The stored alpha byte 0x11 is replaced by 0xFF; strength comes from the opacity field
    // instead.
    EXPECT_EQ(shadow->GetColour(), 0xFF223344u);
    EXPECT_EQ(shadow->GetRadius(), 3.0f);
    EXPECT_EQ(shadow->GetOffset(), CPoint(-2, 5));
    EXPECT_EQ(shadow->GetOpacity(), 77);
    EXPECT_EQ(shadow->GetLayer(), c.layer);
    CWidgetEffectBase* held = c.layer == 0 ? widget.GetBehindEffect(c.slot)
                              : c.layer == 2 ? widget.GetFrontEffect(c.slot)
                                             : widget.GetOverEffect(c.slot);
    EXPECT_EQ(held, effect);
    // Attached means built: margin 6, moved by the offset.
    EXPECT_EQ(shadow->GetRect(), CRect(-8, -1, 24, 21));
  }
  EXPECT_TRUE(ShownMessages().empty());

  // With no widget there is nothing to attach to, so the effect comes back without an owner and
  // the test has to delete it.
  EffectBlock glow = ShadowBlock(0, 0, 0);
  CWidgetEffectBase* g = CreateWidgetEffect(ResourceTag("glow"), nullptr, glow.Open());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetType(), CWidgetEffectGlow::kTypeGlow);
  EXPECT_EQ(g->GetOwner(), nullptr);
  delete g;
}

TEST_F(EffectReaderTest, ClipModesSetTheTwoFlags) {
  struct Case {
    int32_t mode;
    int32_t clip;
    int32_t knock;
  };
  // Mode 1 sets clipping and mode 2 knock-out, never both; unknown modes clear both flags and the
  // load still succeeds.
  for (const Case c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{2, 0, 1}, Case{3, 0, 0}, Case{-4, 0, 0}}) {
    EffectBlock block = ShadowBlock(0, c.mode, 0);
    auto* shadow = static_cast<CWidgetEffectShadow*>(CreateWidgetEffect(ResourceTag("shad"), nullptr, block.Open()));
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->GetClipToWidget(), c.clip) << c.mode;
    EXPECT_EQ(shadow->GetKnockOut(), c.knock) << c.mode;
    delete shadow;
  }
}

TEST_F(EffectReaderTest, EachFieldThatCannotBeReadIsReportedAndNothingIsAttached) {
  const char* const shadow_messages[] = {"Shadow layer.",   "Shadow colour.",         "Shadow Radius.",
                                         "Shadow XOff.",    "Shadow YOff.",           "Shadow Opacity.",
                                         "Shadow Clip to Widget.", "Shadow Overlay."};
  const char* const glow_messages[] = {"Glow layer.", "Glow colour.",   "Glow Radius.",           "Glow XOff.",
                                       "Glow YOff.",  "Glow Opacity.", "Glow Clip to Widget.", "Glow Overlay."};
  for (int32_t field = 0; field < 8; ++field) {
    for (const bool glow : {false, true}) {
      lmtest::ResetTestHost();
      EffectBlock block = ShadowBlock(1, 0, 0);
      // The stream ends two bytes into the chosen word: field 3 gets 14 bytes, so three whole
      // words are read and the fourth fails. The message tables must therefore stay in payload
      // order.
      EXPECT_EQ(CreateWidgetEffect(ResourceTag(glow ? "glow" : "shad"), &widget, block.Open(4 * field + 2)), nullptr);
      EXPECT_EQ(ShownMessages(), std::vector<std::string>{glow ? glow_messages[field] : shadow_messages[field]});
      EXPECT_EQ(widget.GetBehindEffect(1), nullptr);
    }
  }
}

TEST_F(EffectReaderTest, SlotsOutsideTheLayerAndUnknownTagsAreRefused) {
  for (const int32_t slot : {4, -1, 1000}) {
    lmtest::ResetTestHost();
    // Selector 2 picks the over layer, which is why that layer is searched afterwards. Slot 3 is
    // accepted elsewhere, so 4 is the first one past the end.
    EffectBlock block = ShadowBlock(slot, 0, 2);
    EXPECT_EQ(CreateWidgetEffect(ResourceTag("shad"), &widget, block.Open()), nullptr);
    EXPECT_EQ(ShownMessages(), std::vector<std::string>{"Shadow layer."});
  }
  for (int32_t i = 0; i < CWidget::kEffectSlots; ++i) EXPECT_EQ(widget.GetOverEffect(i), nullptr);

  lmtest::ResetTestHost();
  EffectBlock block = ShadowBlock(0, 0, 0);
  EXPECT_EQ(CreateWidgetEffect(ResourceTag("blob"), &widget, block.Open()), nullptr);
  EXPECT_EQ(ShownMessages(), std::vector<std::string>{"Unrecognised type in widget constructor."});
}

TEST_F(EffectReaderTest, WithoutAStreamTheDefaultsGoBehindInSlotZero) {
  CWidgetEffectBase* effect = CreateWidgetEffect(ResourceTag("shad"), &widget, nullptr);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(widget.GetBehindEffect(0), effect);
  EXPECT_EQ(effect->GetOpacity(), 200);
  // Default radius 7 gives margin 15 and the default offset is (8, 8): left is -15 + 8 = -7, right
  // is 20 + 15 + 8 = 43, bottom is 10 + 15 + 8 = 33.
  EXPECT_EQ(effect->GetRect(), CRect(-7, -7, 43, 33));
}

// A widget whose effects cannot be built: it keeps what it stored.
class CRefusingWidget : public CWidget {
 public:
  gResult ApplyEffect(CWidgetEffectBase*, int32_t) override { return kResultOutOfMemory; }
};

TEST_F(EffectReaderTest, AFailedAttachLeavesTheEffectWithTheWidgetThatStoredIt) {
  CRefusingWidget refusing;
  refusing.SetSize(5, 5, 0);
  EffectBlock block = ShadowBlock(3, 0, 1);
  // The null result does not mean the effect is gone. The widget stored it before the build failed
  // and still owns it, so a caller must not try to free it.
  EXPECT_EQ(CreateWidgetEffect(ResourceTag("shad"), &refusing, block.Open()), nullptr);
  EXPECT_EQ(ShownMessages(), std::vector<std::string>{"Shadow add to parent failed."});
  ASSERT_NE(refusing.GetFrontEffect(3), nullptr);
  EXPECT_EQ(refusing.GetFrontEffect(3)->GetOwner(), &refusing);
}

// An effect that fills what it is asked to draw, to watch the layer pass and the exclusions.
class CFillEffect : public CWidgetEffectBase {
 public:
  gResult Render(const CRect& rect, CImage* image, int32_t opacity) override {
    // Without this return a zero opacity would still paint opaque black, because the fill always
    // sets the alpha byte.
    if (opacity == 0) return kResultSuccess;
    CImNav nav(image, &rect);
    nav.Fill(0xFF000000u | static_cast<uint32_t>(opacity));
    return kResultSuccess;
  }
  gResult RenderInto(CImage*) override { return Update(); }
  gResult Update() override {
    // Two pixels beyond the owner on each side, so there is effect area both inside and outside
    // the frame. For the 20 by 10 widget this is (-2, -2, 22, 12).
    rect_ = CRect(-2, -2, owner_->GetWidth() + 2, owner_->GetHeight() + 2);
    return kResultSuccess;
  }
};

TEST_F(EffectReaderTest, ExclusionsHideTheEffectUntilTheRegionIsReset) {
  auto* effect = new CFillEffect;
  EXPECT_EQ(effect->GetType(), CWidgetEffectBase::kTypeEffect);
  EXPECT_EQ(effect->InvalidateFor(&widget, CRect(0, 0, 1, 1)), 0);
  ASSERT_EQ(widget.SetBehindEffect(effect, 0, 0), 0);
  CImage image(30, 20);
  image.SetOrigin(CPoint(4, 4));
  auto at = [&](int32_t x, int32_t y) { return lmtest::PixelAt(image, x + 4, y + 4); };

  // Invalidate records the rectangle as an exclusion. The pass then skips (5, 5) but still fills
  // (-1, -1) in the margin and (12, 5) to the right of the excluded part.
  ASSERT_EQ(effect->Invalidate(CRect(0, 0, 10, 10), 0), 0);
  ASSERT_EQ(widget.RenderBehindEffects(CRect(-5, -5, 30, 20), &image, 255), 0);
  EXPECT_EQ(at(5, 5), 0u);
  EXPECT_EQ(at(-1, -1), 0xFF0000FFu);
  EXPECT_EQ(at(12, 5), 0xFF0000FFu);

  // Covering everything hides it; the reset shows it again.
  CImNav(&image).Fill(0);
  ASSERT_EQ(effect->Invalidate(CRect(-10, -10, 40, 40), 0), 0);
  ASSERT_EQ(widget.RenderBehindEffects(CRect(-5, -5, 30, 20), &image, 255), 0);
  EXPECT_EQ(at(-1, -1), 0u);
  effect->ResetRegion(0);
  EXPECT_EQ(effect->GetExclusionRegion().GetRectCount(), 0);
  ASSERT_EQ(widget.RenderBehindEffects(CRect(-5, -5, 30, 20), &image, 255), 0);
  EXPECT_EQ(at(5, 5), 0xFF0000FFu);

  // A pass so faint that ((O + 1) × opacity) >> 8 is 0 draws nothing.
  CImNav(&image).Fill(0);
  // Here (101 × 1) >> 8 is 0. The earlier passes at 255 reached the effect as 255, which is the
  // 0xFF in the low byte.
  ASSERT_EQ(effect->SetOpacity(100, 0), 0);
  ASSERT_EQ(widget.RenderBehindEffects(CRect(-5, -5, 30, 20), &image, 1), 0);
  EXPECT_EQ(at(5, 5), 0u);
  ASSERT_EQ(effect->SetAlpha(0, 0), 0);
  EXPECT_EQ(effect->GetOpacity(), 0);
}

}  // namespace
