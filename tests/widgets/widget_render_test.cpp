/*
 * Draws small widget trees and checks who drew, where, in what order and at what opacity. The
 * first tests call RenderSubtree with a null image and read what the probe panels and effects
 * noted. Two tests then look at the ownership of effects and at the regions behind render
 * rectangles, without drawing. The OcclusionTest fixture draws one tree twice, by RenderSubtree
 * and by ComposeInto, and compares the pictures. Its WriteCounter keeps the write order of the
 * first pass and the counts of the second, so Compare must run before HiddenWrites or a count is
 * read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "widgets/widget.h"
#include "widgets/widget_effect.h"
#include "widgets/widget_probes.h"

namespace {

using lmtest::AddPanel;
using lmtest::Panel;
using lmtest::ProbeEffect;
using lmtest::WriteCounter;

// Copies the picture row by row from the top left into one vector, so that two images of equal
// size can be compared with a single ==.
std::vector<CPixel> Pixels(CImage& image) {
  std::vector<CPixel> pixels;
  CImNav nav(&image);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    for (int32_t x = 0; x < nav.GetWidth(); ++x) pixels.push_back(nav.Row(y)[x]);
  }
  return pixels;
}

TEST(WidgetRenderTest, OpacityMultipliesDownTheTree) {
  CWidget root;
  root.SetVisible(1, 0);
  root.SetSize(50, 50, 0);
  Panel* parent = AddPanel(&root, {0, 0, 40, 40});
  Panel* child = AddPanel(parent, {0, 0, 10, 10});
  // Opacity 128 scales by 129/256: 255 × 129 = 32895, shifted right by 8, gives 128 for the
  // parent, and 128 × 129 = 16512 gives 64 for the child. The child starts from its parent's
  // result, not from the 255 passed in.
  parent->SetOpacity(128, 0);
  child->SetOpacity(128, 0);
  ASSERT_EQ(root.RenderSubtree({0, 0, 50, 50}, nullptr, 255), 0);
  EXPECT_EQ(parent->opacities.back(), 128);
  EXPECT_EQ(child->opacities.back(), 64);  // ((255 × 129) >> 8) × 129 >> 8
  // After this call the child starts from the 255 that came into the parent, and its own 128 alone
  // brings it to 128.
  parent->SetPropOpacity(0, 0);
  ASSERT_EQ(root.RenderSubtree({0, 0, 50, 50}, nullptr, 255), 0);
  EXPECT_EQ(child->opacities.back(), 128);
  // Opacity 0 gives (255 × 1) >> 8 = 0. The walk must still reach the child: if it were passed
  // over, back() would hold the 128 of the render before.
  child->SetOpacity(0, 0);
  ASSERT_EQ(root.RenderSubtree({0, 0, 50, 50}, nullptr, 255), 0);
  EXPECT_EQ(child->opacities.back(), 0);
}

TEST(WidgetRenderTest, ChildrenAreClippedToTheFrameAndEffectsToTheArea) {
  std::string log;
  CWidget root;
  root.SetVisible(1, 0);
  root.SetSize(100, 100, 0);
  Panel* parent = AddPanel(&root, {20, 20, 60, 60});
  // A behind effect reaching 10 pixels outside the frame widens the parent's area.
  auto* shadow = new ProbeEffect({-10, -10, 50, 50}, "s", &log);
  ASSERT_EQ(parent->SetBehindEffect(shadow, 0, 0), 0);
  // Effect rectangles count from the widget's own corner, the area from its parent's: 20 - 10 = 10
  // and 20 + 50 = 70 on both axes.
  EXPECT_EQ(parent->GetArea(), CRect(10, 10, 70, 70));
  Panel* child = AddPanel(parent, {-10, 30, 20, 60});  // sticks out left and below

  ASSERT_EQ(root.RenderSubtree({0, 0, 100, 100}, nullptr, 255), 0);
  ASSERT_EQ(child->draws.size(), 1u);
  // The parent's frame is 40 by 40, which leaves x 0 to 20 and y 30 to 40 of the child in the
  // parent's coordinates. Taking off the child's corner (-10, 30) gives (10, 0, 30, 10).
  EXPECT_EQ(child->draws[0], CRect(10, 0, 30, 10));  // only inside the parent's frame
  ASSERT_EQ(shadow->pieces.size(), 1u);
  // The effect arrives whole although it reaches past the frame, since the widened area is its
  // limit.
  EXPECT_EQ(shadow->pieces[0], CRect(-10, -10, 50, 50));

  // A hidden widget draws nothing of itself, its effects or its children.
  parent->SetVisible(0, 0);
  ASSERT_EQ(root.RenderSubtree({0, 0, 100, 100}, nullptr, 255), 0);
  // The counts still stand at 1 from the first render; a draw by the hidden subtree would have
  // made them 2.
  EXPECT_EQ(child->draws.size(), 1u);
  EXPECT_EQ(shadow->pieces.size(), 1u);
}

TEST(WidgetRenderTest, EffectLayersAroundTheWidgetAndItsChildren) {
  std::string log;
  CWidget root;
  root.SetVisible(1, 0);
  root.SetSize(100, 100, 0);
  Panel* panel = AddPanel(&root, {10, 10, 60, 60}, "W", &log);
  AddPanel(panel, {0, 0, 10, 10}, "C", &log);
  // The slots are filled in a mixed order, front before behind and B1 before B0, so the log can
  // come out right only if layer and slot decide the order and not the time of setting.
  ASSERT_EQ(panel->SetFrontEffect(new ProbeEffect({0, 0, 50, 50}, "F0", &log), 0, 0), 0);
  ASSERT_EQ(panel->SetBehindEffect(new ProbeEffect({0, 0, 50, 50}, "B1", &log), 1, 0), 0);
  ASSERT_EQ(panel->SetBehindEffect(new ProbeEffect({0, 0, 50, 50}, "B0", &log), 0, 0), 0);
  ASSERT_EQ(panel->SetOverEffect(new ProbeEffect({0, 0, 50, 50}, "O3", &log), 3, 0), 0);
  log.clear();
  ASSERT_EQ(root.RenderSubtree({0, 0, 100, 100}, nullptr, 255), 0);
  // Behind effects come first in rising slot order, then the widget itself, its over effect, its
  // child and last the front effect. An over effect therefore covers the widget but lies under the
  // children.
  EXPECT_EQ(log, "B0 B1 DW O3 DC F0 ");

  // The rectangle pass walks the same tree and draws nothing.
  log.clear();
  ASSERT_EQ(root.RenderRect({0, 0, 100, 100}, nullptr, 255), 0);
  EXPECT_EQ(log, "");
}

TEST(WidgetRenderTest, ExclusionsCutEffectsIntoPiecesAtTheirOpacity) {
  CWidget root;
  root.SetVisible(1, 0);
  root.SetSize(100, 100, 0);
  Panel* panel = AddPanel(&root, {0, 0, 10, 10});
  auto* effect = new ProbeEffect({0, 0, 10, 10}, "e", nullptr);
  ASSERT_EQ(panel->SetOverEffect(effect, 0, 0), 0);
  // The exclusion is in the effect's own coordinates and cuts a 3 by 3 hole out of its 10 by 10
  // rectangle.
  ASSERT_EQ(effect->GetExclusionRegion().AddRect({3, 3, 6, 6}), 0);
  effect->SetOpacity(128, 0);
  ASSERT_EQ(root.RenderSubtree({0, 0, 100, 100}, nullptr, 255), 0);
  // The pieces are compared in order: full-width strips above and below the hole, then what is
  // left and right of it. Their areas, 30 + 40 + 9 + 12 = 91, are the 100 pixels less the 9
  // excluded, so no pixel is blended twice.
  EXPECT_EQ(effect->pieces, (std::vector<CRect>{{0, 0, 10, 3}, {0, 6, 10, 10}, {0, 3, 3, 6}, {6, 3, 10, 6}}));
  EXPECT_EQ(effect->opacities[0], 128);  // ((255 + 1) × 128) >> 8

  // An exclusion over the whole effect hides it.
  effect->pieces.clear();
  // This rectangle joins the earlier one in the region; together they leave nothing of the effect.
  ASSERT_EQ(effect->GetExclusionRegion().AddRect({-1, -1, 20, 20}), 0);
  ASSERT_EQ(root.RenderSubtree({0, 0, 100, 100}, nullptr, 255), 0);
  EXPECT_TRUE(effect->pieces.empty());
}

TEST(WidgetRenderTest, EffectSlotsOwnTheirEffectsAndRefuseBadIndices) {
  std::string log;
  CWidget root;
  Panel* parent = AddPanel(&root, {0, 0, 50, 50});
  Panel* child = AddPanel(parent, {10, 10, 20, 20});
  bool first_deleted = false;
  auto* first = new ProbeEffect({0, 0, 5, 5}, "a", &log, 0x73686678);  // 'shfx'
  // The flag lives outside the effect, so it can be read after the slot has deleted the object.
  first->deleted = &first_deleted;
  ASSERT_EQ(parent->SetFrontEffect(first, 2, 0), 0);
  EXPECT_EQ(first->GetOwner(), parent);
  EXPECT_EQ(first->GetLayer(), 2);
  // Putting an effect into a slot builds it once, straight away, without waiting for a render.
  EXPECT_EQ(first->updates, 1);
  EXPECT_EQ(parent->GetFrontEffect(2), first);
  EXPECT_EQ(parent->GetFrontEffect(4), nullptr);
  EXPECT_EQ(parent->GetBehindEffect(-1), nullptr);
  // Searches climb to the ancestors.
  EXPECT_EQ(child->FindEffectByType(0x73686678), first);
  EXPECT_EQ(child->FindEffectByType(0x676C6678), nullptr);

  // On the stack on purpose: a refused effect must not be taken over, or the widget would later
  // delete an object that was never allocated with new.
  ProbeEffect outside({0, 0, 5, 5}, "x", &log);
  EXPECT_EQ(parent->SetOverEffect(&outside, 4, 0), kResultBadParameter);
  EXPECT_EQ(parent->SetOverEffect(&outside, -1, 0), kResultBadParameter);
  EXPECT_EQ(outside.GetOwner(), nullptr);  // still the caller's

  // A new effect in an occupied slot deletes the old one; an empty rectangle does not widen.
  auto* second = new ProbeEffect({0, 0, 0, 0}, "b", &log);
  ASSERT_EQ(parent->SetFrontEffect(second, 2, 0), 0);
  EXPECT_TRUE(first_deleted);
  EXPECT_EQ(parent->GetArea(), parent->GetFrame());
  ASSERT_EQ(child->SetBehindEffect(new ProbeEffect({-3, -4, 12, 11}, "c", &log), 0, 0), 0);
  // The child's corner (10, 10) plus (-3, -4, 12, 11) gives (7, 6, 22, 21), which holds the 10 by
  // 10 frame as well.
  EXPECT_EQ(child->GetArea(), CRect(7, 6, 22, 21));
  // A failed rebuild is answered; the effect stays in its slot.
  auto* failing = new ProbeEffect({0, 0, 1, 1}, "d", &log);
  failing->update_answer = kResultOutOfMemory;
  // An error answer does not mean the effect was refused. Here the slot has taken it, unlike with
  // a bad index, so a caller must not delete it after this result.
  EXPECT_EQ(child->SetOverEffect(failing, 0, 0), kResultOutOfMemory);
  EXPECT_EQ(child->GetOverEffect(0), failing);
  child->RemoveOverEffect(0);
  EXPECT_EQ(child->GetOverEffect(0), nullptr);
}

TEST(WidgetRenderTest, RenderRectanglesSeedTheRemainderWithTheArea) {
  CWidget root;
  Panel* panel = AddPanel(&root, {10, 10, 40, 30});
  // The first render rectangle makes the remainder start as the panel's 30 by 20 area and is then
  // taken out of it, which leaves x 10 to 30.
  ASSERT_EQ(panel->AddRenderRect({0, 0, 10, 20}), 0);
  EXPECT_EQ(panel->GetRemainderRegion().GetBounds(), CRect(10, 0, 30, 20));
  EXPECT_EQ(panel->GetRenderRegion().GetBounds(), CRect(0, 0, 10, 20));
  ASSERT_EQ(panel->RemoveRenderRect({0, 0, 10, 20}), 0);
  EXPECT_EQ(panel->GetRenderRegion().GetRectCount(), 0);
  EXPECT_EQ(panel->GetRemainderRegion().GetBounds(), CRect(0, 0, 30, 20));
  // The returned strip may leave the remainder in several pieces. Bounds alone would not show a
  // hole between them, so the areas are added up to the full 600.
  int32_t area = 0;
  for (int32_t i = 0; i < panel->GetRemainderRegion().GetRectCount(); ++i) {
    const CRect r = panel->GetRemainderRegion().GetRect(i);
    area += r.Width() * r.Height();
  }
  EXPECT_EQ(area, 30 * 20);
  // Clearing empties the remainder too; it does not fall back to the whole area as after
  // RemoveRenderRect.
  panel->ClearRenderRects();
  EXPECT_TRUE(panel->GetRemainderRegion().IsEmpty());
}

// Holds a 64 by 64 scene with a solid root as background. Panels made by Add and effects given the
// counter report their writes to it, keyed by their address.
class OcclusionTest : public testing::Test {
 protected:
  static constexpr int32_t kSize = 64;
  OcclusionTest() : counter(kSize, kSize) {
    root.SetSize(kSize, kSize, 0);
    root.SetVisible(1, 0);
    root.solid = true;  // the background
    root.counter = &counter;
  }
  Panel* Add(CWidget* parent, const CRect& frame) {
    Panel* panel = AddPanel(parent, frame);
    panel->counter = &counter;
    // The colour follows from the position, so panels in different places mostly differ and a
    // wrong stacking order shows in the picture. At (10, 10) the low part is 370 + 110 = 480; the
    // mask keeps a negative sum from spilling into the top byte.
    panel->colour = 0x80000000u | (static_cast<uint32_t>(frame.left * 37 + frame.top * 11) & 0xFFFFFFu);
    return panel;
  }
  // The picture of the plain back-to-front walk, then of ComposeInto, over `rect`.
  void Compare(const CRect& rect) {
    CImage plain(kSize, kSize);
    CImage composed(kSize, kSize);
    // The write order is noted during the plain walk alone. Clear then drops that walk's counts,
    // so what the tests read afterwards belongs to the composition. A failed ASSERT here leaves
    // just this helper, not the calling test.
    counter.Record(true);
    ASSERT_EQ(root.RenderSubtree(rect, &plain, 255), 0);
    counter.Record(false);
    counter.Clear();
    ASSERT_EQ(root.ComposeInto(rect, &root, &composed), 0);
    // The whole images are compared, not just `rect`, so a composition that wrote outside it would
    // fail too.
    EXPECT_EQ(Pixels(composed), Pixels(plain));
  }
  // Nothing that the plain walk drew before an opaque widget's solid write is drawn by the
  // composition.
  int32_t HiddenWrites(const CRect& rect) const {
    int32_t hidden = 0;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
      for (int32_t x = rect.left; x < rect.right; ++x) {
        const auto& order = counter.Order(x, y);
        // With the order root, effect, parent, opaque child, front widget and the child's write
        // solid, last_solid becomes 3 and the composition's counts of the first three are added. A
        // pixel without a solid write, or with one just at index 0, adds nothing.
        size_t last_solid = 0;
        for (size_t i = 0; i < order.size(); ++i) {
          if (order[i].solid) last_solid = i;
        }
        for (size_t i = 0; i < last_solid; ++i) hidden += counter.At(order[i].writer, x, y);
      }
    }
    return hidden;
  }

  // Declared before the root, so it is destroyed after it; the root and its panels hold pointers
  // to it.
  WriteCounter counter;
  Panel root;
};

TEST_F(OcclusionTest, AnOpaqueChildHidesItsParentAndWhatIsBehind) {
  std::string log;
  Panel* parent = Add(&root, {0, 0, 64, 64});
  auto* behind = new ProbeEffect({0, 0, 64, 64}, "behind", &log);
  behind->counter = &counter;
  ASSERT_EQ(parent->SetBehindEffect(behind, 0, 0), 0);
  Panel* opaque = Add(parent, {10, 10, 40, 40});
  opaque->SetOpaqueBlit(1);
  Panel* front = Add(parent, {30, 30, 50, 50});
  // The rectangle lies wholly inside the opaque child, and the front widget overlaps it from (30,
  // 30) on.
  Compare({15, 15, 35, 35});
  EXPECT_EQ(HiddenWrites({15, 15, 35, 35}), 0);
  // Inside the opaque child only it and the widget in front of it wrote.
  for (int32_t y = 15; y < 35; ++y) {
    for (int32_t x = 15; x < 35; ++x) {
      EXPECT_EQ(counter.At(&root, x, y), 0);
      EXPECT_EQ(counter.At(parent, x, y), 0);
      EXPECT_EQ(counter.At(behind, x, y), 0);
      EXPECT_EQ(counter.At(opaque, x, y), 1);
      EXPECT_EQ(counter.At(front, x, y), x >= 30 && y >= 30 ? 1 : 0);
    }
  }
}

TEST_F(OcclusionTest, AShadowOutsideAnOpaqueFrameIsDrawnByTheOrdinaryWalk) {
  Panel* opaque = Add(&root, {20, 20, 40, 40});
  opaque->SetOpaqueBlit(1);
  // Around the frame's corner at (20, 20) the shadow covers 15 to 45. Pixel (16, 16) is in the
  // shadow but outside the opaque frame, while (30, 30) is under the frame, where neither shadow
  // nor root may be drawn.
  auto* shadow = new ProbeEffect({-5, -5, 25, 25}, "s", nullptr);
  shadow->counter = &counter;
  ASSERT_EQ(opaque->SetBehindEffect(shadow, 0, 0), 0);
  Compare({0, 0, 64, 64});
  EXPECT_EQ(counter.At(shadow, 16, 16), 1);
  EXPECT_EQ(counter.At(shadow, 30, 30), 0);
  EXPECT_EQ(counter.At(&root, 16, 16), 1);
  EXPECT_EQ(counter.At(&root, 30, 30), 0);
}

TEST_F(OcclusionTest, RenderRectanglesRepaintThemselvesAndClearOpaqueBlit) {
  Panel* canvas = Add(&root, {8, 8, 56, 56});
  // The solid part noted by the probe must match the render rectangle below. Both are in the
  // canvas's coordinates and cover 12 to 52 of the root.
  canvas->solid_rect = CRect(4, 4, 44, 44);
  ASSERT_EQ(canvas->AddRenderRect({4, 4, 44, 44}), 0);
  canvas->SetOpaqueBlit(1);
  Panel* pane = Add(&root, {0, 0, 30, 30});  // translucent, in front of the canvas's remainder
  canvas->SetOpaqueBlit(0);
  Compare({0, 0, 64, 64});
  EXPECT_EQ(HiddenWrites({0, 0, 64, 64}), 0);
  for (int32_t y = 0; y < kSize; ++y) {
    for (int32_t x = 0; x < kSize; ++x) ASSERT_LE(counter.At(pane, x, y), 1) << x << "," << y;
  }
  EXPECT_EQ(counter.At(&root, 20, 20), 0);  // inside the render rectangle
  // This pixel is inside the canvas, which starts at 8, but outside the render rectangle, which
  // starts at 12.
  EXPECT_EQ(counter.At(&root, 10, 10), 1);  // the remainder comes from the root
  EXPECT_EQ(canvas->IsInRender(), 0);

  canvas->SetOpaqueBlit(1);
  Compare({0, 0, 64, 64});
  // With render rectangles present the flag does not survive the two passes of Compare.
  EXPECT_EQ(canvas->GetOpaqueBlit(), 0);
}

// Trees of overlapping panels, some opaque, some with render rectangles and effects, composed for
// random rectangles: every pixel once, nothing hidden drawn, the plain walk's picture.
TEST_F(OcclusionTest, RandomTreesComposeEachPixelOnceAsThePlainWalkDraws) {
  // A fixed seed repeats the same trees, so a reported run number can be looked at again. The
  // unsigned product wraps by design, and the shift drops the low bits, which repeat soonest in
  // such a generator. next(n) gives 0 to n - 1 and needs n above 0.
  uint32_t seed = 777;
  auto next = [&seed](int32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(n));
  };
  for (int32_t run = 0; run < 60; ++run) {
    root.DeleteAllChildren(0);
    std::vector<CWidget*> widgets{&root};
    std::vector<ProbeEffect*> effects;
    for (int32_t i = 0; i < 12; ++i) {
      // The parent is drawn from the widgets made so far, the root included, so trees nest to
      // varying depth; the first panel always lands on the root.
      CWidget* parent = widgets[static_cast<size_t>(next(static_cast<int32_t>(widgets.size())))];
      const int32_t l = next(48) - 8, t = next(48) - 8;
      Panel* panel = Add(parent, {l, t, l + 4 + next(30), t + 4 + next(30)});
      // Kinds 3 to 5 get nothing special, so about half the panels are plain.
      const int32_t kind = next(6);
      if (kind == 0) panel->SetOpaqueBlit(1);
      if (kind == 1) {
        // Left and top are at most 3, right and bottom at least 4, so the rectangle is never
        // empty, though it may reach past a small panel.
        const CRect r(next(4), next(4), 4 + next(20), 4 + next(20));
        panel->solid_rect = r;
        ASSERT_EQ(panel->AddRenderRect(r), 0);
      }
      if (kind == 2) {
        auto* effect = new ProbeEffect({-3, -3, panel->GetWidth() + 3, panel->GetHeight() + 3}, "e", nullptr);
        effect->counter = &counter;
        // A panel gets at most one effect, so no slot is filled twice and the pointers in
        // `effects` hold until the next run deletes the tree.
        const int32_t layer = next(3), slot = next(4);
        const gResult result = layer == 0   ? panel->SetBehindEffect(effect, slot, 0)
                               : layer == 1 ? panel->SetOverEffect(effect, slot, 0)
                                            : panel->SetFrontEffect(effect, slot, 0);
        ASSERT_EQ(result, 0);
        effects.push_back(effect);
      }
      widgets.push_back(panel);
    }
    const int32_t l = next(60), t = next(60);
    // The corner is at most 59 and the size at least 1, so a pixel or more is left after the cut
    // to the picture.
    const CRect rect = CRect(l, t, l + 1 + next(64), t + 1 + next(64)).Intersect({0, 0, kSize, kSize});
    Compare(rect);
    EXPECT_EQ(HiddenWrites(rect), 0) << "run " << run;
    std::vector<const void*> writers(widgets.begin(), widgets.end());
    writers.insert(writers.end(), effects.begin(), effects.end());
    for (const void* w : writers) {
      const std::vector<int32_t>* counts = counter.Counts(w);
      // A writer without counts has nothing to check.
      if (!counts) continue;
      for (int32_t y = 0; y < kSize; ++y) {
        for (int32_t x = 0; x < kSize; ++x) {
          const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
          // Inside the rectangle a writer may touch a pixel once, outside it not at all.
          ASSERT_LE((*counts)[static_cast<size_t>(y) * kSize + x], inside ? 1 : 0) << "run " << run << " at " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
