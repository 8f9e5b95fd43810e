// The layer properties pane over the real core: which commands a layer can take, the commands
// themselves, the name field and the opacity bar.

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "app/undo_manager.h"
#include "host/keys.h"
#include "imaging/image_nav.h"
#include "paint/cells/paint_cell_nav.h"
#include "paint/layers/layer.h"
#include "layer_stack_fixture.h"
#include "panes/layer_info.h"
#include "widgets/effects/widget_effect_gradient.h"
#include "widgets/text_edit_widget.h"

namespace lmtest {
namespace {

using Props = CLM3LayerInfo;
using Stack = CLM2LayerStack;

class LayerInfoTest : public LayerPanesTest {
 protected:
  void SetUp() override {
    LayerPanesTest::SetUp();
    InstallLater(CLaterPane::kLayerInfo);
    InstallLater(CLaterPane::kLayerInfoAlt);
  }
  // The pane of the mode shown for the layer beside the middle of the window.
  CLM3LayerInfo* Show(int32_t layer, int32_t mode = 0) {
    const CPoint at(backdrop()->GetWidth() - 200, backdrop()->GetHeight() / 2);
    if (mode == 0) {
      backdrop()->ShowLayerInfo(layer, stack_, at);
    } else {
      backdrop()->ShowLayerInfoAlt(layer, stack_, at);
    }
    Advance(30);
    return dynamic_cast<CLM3LayerInfo*>(backdrop()->GetLaterPane(mode == 0 ? CLaterPane::kLayerInfo : CLaterPane::kLayerInfoAlt));
  }
  // The command rows of the pane that are off, sorted.
  static std::vector<int32_t> Disabled(CLM3LayerInfo* pane) {
    std::vector<int32_t> off;
    for (int32_t i = 0; i < pane->GetControls().GetCount(); ++i) {
      CLM2Control* control = pane->GetControls()[i];
      if (!control->GetWidget()->IsActive()) off.push_back(control->GetControlId());
    }
    std::sort(off.begin(), off.end());
    return off;
  }
  static std::vector<int32_t> Sorted(std::vector<int32_t> values) {
    std::sort(values.begin(), values.end());
    return values;
  }
  CLM2Control* ControlOf(CLM3LayerInfo* pane, int32_t id) {
    for (int32_t i = 0; i < pane->GetControls().GetCount(); ++i)
      if (pane->GetControls()[i]->GetControlId() == id) return pane->GetControls()[i];
    return nullptr;
  }
  void ClickRow(CLM3LayerInfo* pane, int32_t id) {
    CLM2Control* control = ControlOf(pane, id);
    ASSERT_NE(control, nullptr) << id;
    const CPoint at = CentreOf(control->GetWidget());
    MoveTo(at);
    Click(at);
    Run();
    Advance(30);
  }
  std::u16string ValueText(CLM3LayerInfo* pane, int32_t bar) {
    CWidget* holder = pane->GetWidget()->FindChildById(bar);
    auto* label = dynamic_cast<CTxWidget*>(holder->FindChildById(Props::kBarValueId));
    gCString text;
    label->GetTextString(text);
    return Text(text);
  }
};

TEST_F(LayerInfoTest, ItsRowsFollowTheLayerInBothModes) {
  StartWithCanvas();
  Props* pane = Show(0);
  ASSERT_NE(pane, nullptr);
  EXPECT_TRUE(pane->IsShown());
  // One layer: no delete, merge down or flatten; it is current, so clear stays.
  EXPECT_EQ(Disabled(pane), Sorted({kLayerCommandDelete, kLayerCommandMergeDown, kLayerCommandFlatten}));
  pane->HidePopup(0, 1, 0);
  BuildGroups();
  // Layer 1 over a paint layer, not current (1 is current after BuildGroups: make 3 current).
  MakeCurrent(3);
  pane = Show(1);
  EXPECT_EQ(Disabled(pane), Sorted({kLayerCommandClear}));
  pane->HidePopup(0, 1, 0);
  // Layer 3 is current, inside group 4, over the group's end marker: no merge down.
  pane = Show(3);
  EXPECT_EQ(Disabled(pane), Sorted({kLayerCommandMergeDown}));
  pane->HidePopup(0, 1, 0);
  // The group of 4 is visible and holds a paint layer.
  Props* group = Show(4, 1);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetMode(), 1);
  EXPECT_EQ(Disabled(group), Sorted({kLayerCommandShowGroup}));
  group->HidePopup(0, 1, 0);
  CLayerIndexRecord hide;
  hide.index = 7;
  hide.number = 0.0f;
  ASSERT_EQ(Send(MsgLayerVisible, PointerToMessageData(&hide)), kResultSuccess);
  group = Show(7, 1);
  EXPECT_EQ(Disabled(group), Sorted({kLayerCommandHideGroup}));
  group->HidePopup(0, 1, 0);
}

TEST_F(LayerInfoTest, AnEmptyGroupCannotMergeAndItsBarIsOffWhenItEndsAtTheBottom) {
  StartWithCanvas();
  MakeCurrent(0);
  AddLayer(kLayerKindOpenGroup);
  Advance(30);
  ASSERT_EQ(Count(), 3);
  MakeCurrent(0);
  AddLayer(kLayerKindOpenGroup);
  Advance(30);
  // 0 paint, 1 end of 2, 2 head, 3 end of 4, 4 head.
  ASSERT_EQ(Info(1).kind, kLayerKindGroupEnd);
  Props* group = Show(2, 1);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(Disabled(group), Sorted({kLayerCommandShowGroup, kLayerCommandMergeGroup, kLayerCommandTransformGroup}));
  EXPECT_TRUE(ControlOf(group, Props::kBlendButton)->GetWidget()->IsActive());
}

TEST_F(LayerInfoTest, DuplicatingAGroupCopiesItAboveItself) {
  StartWithCanvas();
  BuildGroups();
  CLayerIndexRecord open;
  open.index = 7;
  open.value = 1;
  ASSERT_EQ(Send(MsgGroupOpen, PointerToMessageData(&open)), kResultSuccess);
  MakeCurrent(6);
  AddLayer();
  Advance(30);
  // The group 8 now ends 3 below its head (5): {8, 12}.
  ASSERT_EQ(Info(8).kind, kLayerKindOpenGroup);
  ASSERT_EQ(Info(5).kind, kLayerKindGroupEnd);
  Props* group = Show(8, 1);
  const size_t mark = Mark();
  ClickRow(group, kLayerCommandDuplicateGroup);
  EXPECT_EQ(Sets(MsgDuplicateLayer, mark), std::vector<std::string>{"8 12"});
  EXPECT_FALSE(group->IsShown());
  EXPECT_EQ(Count(), 13);
  // Sent in the layer stack's name, whose rows follow.
  for (const RecordedMessage& m : core().messages) {
    if (m.id == MsgDuplicateLayer && m.set && m.sender) {
      EXPECT_EQ(m.sender, stack_);
    }
  }
  EXPECT_EQ(static_cast<int32_t>(VisibleRows().size()), 13);
}

TEST_F(LayerInfoTest, NewLayerBelowOnTheBottomLayerKeepsItCurrentFirst) {
  StartWithCanvas();
  AddLayer();
  Advance(30);
  Props* pane = Show(0);
  const size_t mark = Mark();
  ClickRow(pane, kLayerCommandNewBelow);
  EXPECT_EQ(Sets(MsgCurrentLayer, mark), std::vector<std::string>{"0"});
  EXPECT_EQ(Sets(MsgAddLayer, mark), std::vector<std::string>{"0"});
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(Current(), 1);
  EXPECT_FALSE(pane->IsShown());
  // A refused layer is told, and the pane stays.
  pane = Show(1);
  core().pass_to_core = false;
  core().results[MsgAddLayer] = kResultOutOfMemory;
  core().echo_sets = false;
  ClickRow(pane, kLayerCommandNewBelow);
  EXPECT_TRUE(pane->IsShown());
  const auto boxes = MessageBoxTexts();
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().find(u"No layer could be added."), std::u16string::npos);
}

TEST_F(LayerInfoTest, TheNameFieldRenamesTheLayer) {
  StartWithCanvas();
  AddLayer();
  Name(1, u"");
  Advance(30);
  Props* pane = Show(1);
  CTxEdWidget* field = pane->GetNameField();
  ASSERT_NE(field, nullptr);
  gCString shown;
  field->GetTextString(shown);
  EXPECT_EQ(Text(shown), u"Unnamed layer");
  // Unchanged: closing sends nothing.
  size_t mark = Mark();
  Key(host::kVkEscape);
  Run();
  Advance(600);
  EXPECT_FALSE(pane->IsShown());
  EXPECT_TRUE(Sets(MsgLayerName, mark).empty());
  // Typed over the selected text, Return: the row reads the name.
  pane = Show(1);
  Advance(600);
  mark = Mark();
  Type(u"Sky");
  Key(host::kVkReturn);
  Run();
  Advance(600);
  EXPECT_EQ(Sets(MsgLayerName, mark), std::vector<std::string>{"1 Sky"});
  gCString row_name;
  dynamic_cast<CTxWidget*>(RowChild(1, Stack::kNameId))->GetTextString(row_name);
  EXPECT_EQ(Text(row_name), u"Sky");
  // The default text clears the name; a hide commits it like Return.
  pane = Show(1);
  field->SetTextString(gCString(u"Unnamed layer"), 1, 0);
  mark = Mark();
  pane->HidePopup(0, 1, 0);
  EXPECT_EQ(Sets(MsgLayerName, mark), std::vector<std::string>{"1 "});
}

TEST_F(LayerInfoTest, TypedOpacityIsClampedAndTextThatIsNoNumberSetsZero) {
  StartWithCanvas();
  AddLayer();
  Advance(30);
  Props* pane = Show(1);
  const struct {
    const char16_t* typed;
    const char* sent;
  } kCases[] = {{u"150", "1 1"}, {u"-5", "1 0"}, {u"abc", "1 0"}, {u"40", "1 0.4"}};
  for (const auto& c : kCases) {
    const size_t mark = Mark();
    gCString text(c.typed);
    pane->HandleMessage(MsgStringEntered, nullptr, PointerToMessageData(&text), 1);
    EXPECT_EQ(Sets(MsgLayerOpacity, mark), std::vector<std::string>{c.sent}) << Text(text).size();
  }
  // The echo of 40 % reached the bar.
  EXPECT_EQ(ValueText(pane, Props::kOpacityBar), u"40%");
}

TEST_F(LayerInfoTest, TheOpacityBarShowsAndDragsTheOpacity) {
  StartWithCanvas();
  AddLayer();
  CLayerIndexRecord half;
  half.index = 1;
  half.number = 0.5f;
  ASSERT_EQ(Send(MsgLayerOpacity, PointerToMessageData(&half)), kResultSuccess);
  Advance(30);
  Props* pane = Show(1);
  EXPECT_EQ(ValueText(pane, Props::kOpacityBar), u"50%");
  CWidget* bar = pane->GetWidget()->FindChildById(Props::kOpacityBar);
  CWidgetEffectBase* shade = bar->GetFrontEffect(0);
  ASSERT_NE(shade, nullptr);
  // The shade is taken out over the left half only.
  EXPECT_EQ(shade->GetExclusionRegion().GetBounds(), CRect(0, 0, bar->GetWidth() / 2, bar->GetHeight()));

  // A press that moves less than 5 px is a click: the prompt opens, with the opacity in it.
  CWidget* button = ControlOf(pane, Props::kOpacityButton)->GetWidget();
  const CRect frame = FrameInBackdrop(button);
  const CPoint middle((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
  size_t mark = Mark();
  Drag(middle, CPoint(middle.x + 3, middle.y), 3);
  Run();
  Advance(600);
  CBackdropPane* prompt = backdrop()->GetPane(CStartPane::kTextPrompt);
  ASSERT_NE(prompt, nullptr);
  EXPECT_TRUE(prompt->GetWidget()->IsVisible());
  EXPECT_TRUE(Sets(MsgLayerOpacity, mark).empty());
  Key(host::kVkEscape);
  Run();
  Advance(600);
  // A drag to three quarters ends at 0.75; one that ends where it started leaves it there.
  mark = Mark();
  Drag(middle, CPoint(frame.left + frame.Width() * 3 / 4, middle.y), 6);
  Run();
  Advance(30);
  std::vector<std::string> sent = Sets(MsgLayerOpacity, mark);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), "1 0.75");
  EXPECT_EQ(ValueText(pane, Props::kOpacityBar), u"75%");
  mark = Mark();
  Press(middle);
  MoveTo(CPoint(middle.x + 20, middle.y));
  MoveTo(CPoint(frame.left + frame.Width() * 3 / 4, middle.y));
  Release(CPoint(frame.left + frame.Width() * 3 / 4, middle.y));
  Run();
  Advance(30);
  sent = Sets(MsgLayerOpacity, mark);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent.back(), "1 0.75");
  EXPECT_EQ(core().GetCanvas()->GetLayer(1)->GetOpacity(), 0.75f);
  EXPECT_EQ(ValueText(pane, Props::kOpacityBar), u"75%");
}

TEST_F(LayerInfoTest, TheOpacityFollowsEachMoveOfADragWhichIsOneUndoStep) {
  StartWithCanvas(400, 300);
  AddLayer();
  // Paint on the upper layer, so that its opacity shows in the picture.
  CLayer* layer = dynamic_cast<CLayer*>(core().GetCanvas()->GetLayer(1));
  ASSERT_NE(layer, nullptr);
  {
    CPaintCellNav nav(layer->GetCellMap(), nullptr);
    for (int32_t y = 0; y < 300; ++y) {
      nav.BeginRow(y);
      for (int32_t x = 0; x < 400; ++x) nav.Write(CPaintCell{0xFF2050C0u, 900, 0, 0, 0}, true);
    }
  }
  CLayerIndexRecord half;
  half.index = 1;
  half.number = 0.5f;
  ASSERT_EQ(Send(MsgLayerOpacity, PointerToMessageData(&half)), kResultSuccess);
  Advance(600);
  CGSBUndoManager& journal = core().GetUndoManager();
  const int64_t before_drag = journal.GetPosition();
  // What the layer and the picture hold as each change reaches the panes.
  struct Seen {
    float opacity;
    std::vector<uint32_t> picture;
  };
  std::vector<Seen> seen;
  target().handlers[MsgLayerOpacity] = [&](uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
    CImage* picture = core().GetCanvas()->GetPicture();
    CImNav nav(picture);
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < picture->GetHeight(); ++y) pixels.insert(pixels.end(), nav.Row(y), nav.Row(y) + picture->GetWidth());
    seen.push_back({layer->GetOpacity(), pixels});
    return backdrop()->HandleMessage(id, sender, data, set);
  };

  Props* pane = Show(1);
  ASSERT_NE(pane, nullptr);
  const CRect frame = FrameInBackdrop(ControlOf(pane, Props::kOpacityButton)->GetWidget());
  const int32_t y = (frame.top + frame.bottom) / 2;
  auto at = [&](int32_t percent) { return CPoint(frame.left + frame.Width() * percent / 100, y); };
  // The opacity the pointer at the percent gives.
  auto fraction = [&](int32_t percent) {
    return static_cast<float>(frame.Width() * percent / 100) / static_cast<float>(frame.Width());
  };
  const int32_t moves[] = {60, 70, 80, 90};
  size_t mark = Mark();
  Press(at(50));
  for (int32_t percent : moves) MoveTo(at(percent));
  Release(at(90));
  Run();
  Advance(30);
  std::vector<std::string> expected;
  for (int32_t percent : moves) {
    char text[32];
    std::snprintf(text, sizeof text, "1 %g", static_cast<double>(fraction(percent)));
    expected.push_back(text);
  }
  EXPECT_EQ(Sets(MsgLayerOpacity, mark), expected);
  ASSERT_EQ(seen.size(), std::size(moves));
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].opacity, fraction(moves[i])) << i;
    if (i > 0) {
      EXPECT_NE(seen[i].picture, seen[i - 1].picture) << "the picture follows move " << i;
    }
  }
  target().handlers.erase(MsgLayerOpacity);

  // One step holds the whole drag: undo gives back the opacity before the press, redo the last.
  ASSERT_EQ(Send(MsgUndo, 0), kResultSuccess);
  Advance(30);
  EXPECT_EQ(layer->GetOpacity(), 0.5f);
  EXPECT_EQ(journal.GetPosition(), before_drag);
  ASSERT_EQ(Send(MsgRedo, 0), kResultSuccess);
  Advance(30);
  EXPECT_EQ(layer->GetOpacity(), fraction(90));

  // A typed value after it is a step of its own, and so is the next drag.
  gCString typed(u"40");
  pane->HandleMessage(MsgStringEntered, nullptr, PointerToMessageData(&typed), 1);
  Press(at(40));
  for (int32_t percent : {30, 20}) MoveTo(at(percent));
  Release(at(20));
  Run();
  Advance(30);
  EXPECT_EQ(layer->GetOpacity(), fraction(20));
  for (const float undone : {0.4f, fraction(90), 0.5f}) {
    ASSERT_EQ(Send(MsgUndo, 0), kResultSuccess);
    Advance(30);
    EXPECT_EQ(layer->GetOpacity(), undone);
  }
}

}  // namespace
// A listener that fails the drag's first set (a thumbnail out of memory) after the layer took it
// does not split the drag: it is still one undo step.
TEST_F(LayerInfoTest, AListenerFailingTheFirstSetLeavesTheDragOneUndoStep) {
  StartWithCanvas(400, 300);
  AddLayer();
  CLayerBase* layer = core().GetCanvas()->GetLayer(1);
  ASSERT_NE(layer, nullptr);
  Advance(600);
  CGSBUndoManager& journal = core().GetUndoManager();
  const int64_t before_drag = journal.GetPosition();
  const float before = layer->GetOpacity();
  int32_t sets = 0;
  target().handlers[MsgLayerOpacity] = [&](uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
    const gResult passed = backdrop()->HandleMessage(id, sender, data, set);
    return set && ++sets == 1 ? kResultOutOfMemory : passed;
  };
  Props* pane = Show(1);
  ASSERT_NE(pane, nullptr);
  const CRect frame = FrameInBackdrop(ControlOf(pane, Props::kOpacityButton)->GetWidget());
  const int32_t y = (frame.top + frame.bottom) / 2;
  auto at = [&](int32_t percent) { return CPoint(frame.left + frame.Width() * percent / 100, y); };
  Press(at(50));
  for (int32_t percent : {40, 30, 20}) MoveTo(at(percent));
  Release(at(20));
  Run();
  Advance(30);
  target().handlers.erase(MsgLayerOpacity);
  ASSERT_GT(sets, 1);
  EXPECT_NE(layer->GetOpacity(), before);
  ASSERT_EQ(Send(MsgUndo, 0), kResultSuccess);
  Advance(30);
  EXPECT_EQ(layer->GetOpacity(), before);
  EXPECT_EQ(journal.GetPosition(), before_drag);
}

}  // namespace lmtest
