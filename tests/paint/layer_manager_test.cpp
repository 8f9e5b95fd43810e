/*
 * Exercises CLayerManager's index arithmetic on small stacks of plain CLayerBase entries: group
 * records, selection, naming, deleting, moving, counting and the messages that reach them. Index 0
 * is the bottom, while stacks are written and printed top first, so the helpers reverse the order.
 * Two RecordingTarget objects stand in as the core and the backdrop; the core hands
 * MsgCurrentLayer back to the manager, without which selecting a layer would not change the
 * current index. Tests that use their own manager point core.forward at it first and restore it
 * afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/command_messages.h"
#include "paint/layers/layer_base.h"
#include "paint/layers/layer_blend.h"
#include "paint/layers/layer_manager.h"
#include "paint/layers/layer_messages.h"

namespace {

// Records what reaches the core or the backdrop; the core passes MsgCurrentLayer back to the
// manager as the real core does through the canvas.
class RecordingTarget : public gCCmdTarget {
 public:
  struct Sent {
    uint32_t id;
    int64_t data;
  };
  // Recorded before it is forwarded, so the list keeps arrival order even if the forwarded call
  // sends more messages.
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override {
    sent.push_back({id, data});
    if (forward && id == MsgCurrentLayer) return forward->HandleMessage(id, sender, data, set);
    return kResultSuccess;
  }
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> ids;
    for (const Sent& s : sent) ids.push_back(s.id);
    return ids;
  }
  std::vector<Sent> sent;
  // Not owned, and null for the backdrop, which only records.
  gCCmdTarget* forward = nullptr;
};

// A stack written top first as letters: P paint, O open head, C closed head, E end marker; a
// lower-case letter is hidden. Names are the positions.
class LayerManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    core.forward = &manager;
    gCCmdTarget::SetCoreTarget(&core);
    gCCmdTarget::SetBackdropTarget(&backdrop);
  }
  // Both targets are fixture members behind global pointers, and they are destroyed before the
  // manager. Clearing the pointers here keeps a message sent that late from reaching a dead
  // object.
  void TearDown() override {
    gCCmdTarget::SetCoreTarget(nullptr);
    gCCmdTarget::SetBackdropTarget(nullptr);
  }
  // Replaces the whole stack. The opacities, when given, run parallel to the letters, top first,
  // and must be as many; left out, the entries keep their default.
  void Build(const std::string& top_first, std::vector<float> opacities = {}) {
    while (manager.GetCount() > 0) manager.DeleteLayerAt(manager.GetCount() - 1);
    // Puts the current index at the bottom, so a test does not inherit the one the previous stack
    // left.
    manager.SetCurrentIndex(0);
    const int32_t n = static_cast<int32_t>(top_first.size());
    // The last letter is the bottom entry, so the string is read backwards: in "OPE" the E becomes
    // index 0 and the O index 2. A group's end marker is therefore inserted before its head.
    for (int32_t k = n - 1; k >= 0; --k) {
      const char c = top_first[static_cast<size_t>(k)];
      auto* entry = new CLayerBase;
      const char upper = static_cast<char>(std::toupper(c));
      // Any letter other than P, O or C becomes an end marker, so a mistyped stack is not
      // reported.
      entry->SetKind(upper == 'P' ? kLayerKindPaint : upper == 'O' ? kLayerKindOpenGroup : upper == 'C' ? kLayerKindClosedGroup : kLayerKindGroupEnd);
      entry->SetVisible(c == upper ? 1 : 0);
      const int32_t index = n - 1 - k;
      if (!opacities.empty()) entry->SetOpacity(opacities[static_cast<size_t>(k)]);
      gCString name;
      // The name is the index at build time. It stays with the entry, which is how Names() shows
      // what moved or went.
      name.SetInt(index);
      entry->SetName(name);
      ASSERT_EQ(manager.InsertEntry(manager.GetCount(), entry), kResultSuccess);
    }
    // Forgets what clearing and filling the stack sent, so a test sees only the messages of its
    // own calls.
    core.sent.clear();
    backdrop.sent.clear();
  }
  // Names of the stack, top first.
  std::string Names() const {
    std::string out;
    for (int32_t i = manager.GetCount() - 1; i >= 0; --i) {
      out += std::string(manager.GetLayer(i)->GetName().GetAscii());
      if (i) out += " ";
    }
    return out;
  }
  CLayerManager manager;
  RecordingTarget core;
  RecordingTarget backdrop;
};

TEST_F(LayerManagerTest, GroupUpdateOverNestedStacks) {
  struct Row {
    // Depth counts the enclosing groups, and head is the index of the nearest enclosing head, or
    // -1 at the top level. A head has the values of the level it stands on, not those of its own
    // inside.
    int32_t depth, head;
    // The entry's own opacity multiplied by those of the heads around it. In "OPE" the member gets
    // 0.5 * 0.5 = 0.25 and the end marker 1.0 * 0.5 = 0.5.
    float opacity;
    // Two separate matters: shown turns 0 inside a closed group, while visible turns 0 when the
    // entry or a head around it is hidden. The cases below change one and leave the other at 1.
    int32_t shown, visible;
  };
  struct Case {
    std::string stack;
    std::vector<float> opacities;
    std::vector<Row> rows;  // top first
  };
  const Case cases[] = {
      {"PP", {}, {{0, -1, 1.0f, 1, 1}, {0, -1, 1.0f, 1, 1}}},
      // An open group with one member: the member and end marker are inside (head 2).
      {"OPE", {0.5f, 0.5f, 1.0f}, {{0, -1, 0.5f, 1, 1}, {1, 2, 0.25f, 1, 1}, {1, 2, 0.5f, 1, 1}}},
      // A closed group hides its inside; its end marker is shown as the level around it.
      {"CPEP", {}, {{0, -1, 1.0f, 1, 1}, {1, 3, 1.0f, 0, 1}, {1, 3, 1.0f, 1, 1}, {0, -1, 1.0f, 1, 1}}},
      // Nested: a hidden outer head hides everything inside.
      {"oOPEPE", {},
       {{0, -1, 1.0f, 1, 0}, {1, 5, 1.0f, 1, 0}, {2, 4, 1.0f, 1, 0}, {2, 4, 1.0f, 1, 0}, {1, 5, 1.0f, 1, 0}, {1, 5, 1.0f, 1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stack);
    CLayerManager fresh;
    // The core must forward to the manager under test, not to the fixture's.
    core.forward = &fresh;
    for (int32_t k = static_cast<int32_t>(c.stack.size()) - 1; k >= 0; --k) {
      const char ch = c.stack[static_cast<size_t>(k)];
      auto* entry = new CLayerBase;
      const char upper = static_cast<char>(std::toupper(ch));
      entry->SetKind(upper == 'P' ? 0 : upper == 'O' ? 1 : upper == 'C' ? 2 : 3);
      entry->SetVisible(ch == upper);
      if (!c.opacities.empty()) entry->SetOpacity(c.opacities[static_cast<size_t>(k)]);
      ASSERT_EQ(fresh.InsertEntry(fresh.GetCount(), entry), kResultSuccess);
    }
    for (size_t r = 0; r < c.rows.size(); ++r) {
      CLayerGroupRecord got;
      // Rows are top first and indexes bottom first, so row 0 of a three-entry stack is index 2.
      // The records are read right after the last insert, with no separate call to bring them up
      // to date.
      fresh.GetLayer(static_cast<int32_t>(c.rows.size() - 1 - r))->GetGroupRecord(got);
      const Row& want = c.rows[r];
      EXPECT_EQ(got.depth, want.depth) << r;
      EXPECT_EQ(got.head, want.head) << r;
      EXPECT_FLOAT_EQ(got.inherited_opacity, want.opacity) << r;
      EXPECT_EQ(got.shown, want.shown) << r;
      EXPECT_EQ(got.inherited_visible, want.visible) << r;
    }
  }
  // The last local manager is gone by now, so the core must not keep pointing at it.
  core.forward = &manager;
}

TEST_F(LayerManagerTest, SelectPaintLayerGoesBelowThenAbove) {
  // Index 3 is a group entry with paint layers on both sides, at 2 and 4. Getting 2 shows that the
  // search looks below first.
  Build("PEPOP");  // indexes 4..0
  manager.SetCurrentIndex(3);  // the head
  EXPECT_EQ(manager.SelectPaintLayer(3), manager.GetLayer(2));
  EXPECT_EQ(manager.GetCurrentIndex(), 2);
  // The selection does not set the index by itself: it sends this message to the core, which
  // passes it back to the manager.
  EXPECT_EQ(core.Ids(), std::vector<uint32_t>({MsgCurrentLayer}));
  // The current index already holds a paint layer: nothing is sent.
  core.sent.clear();
  backdrop.sent.clear();
  CLayerIndexRecord same;
  same.index = 2;
  EXPECT_EQ(manager.HandleMessage(MsgCurrentLayer, nullptr, PointerToMessageData(&same), 1), kResultSuccess);
  EXPECT_TRUE(backdrop.sent.empty());
  same.index = 0;
  manager.HandleMessage(MsgCurrentLayer, nullptr, PointerToMessageData(&same), 1);
  // A real change tells the backdrop twice, and in this order.
  EXPECT_EQ(backdrop.Ids(), std::vector<uint32_t>({MsgLayersChanged, MsgCurrentLayerChanged}));
  EXPECT_EQ(backdrop.sent[1].data, 0);
  CLayerIndexRecord query;
  // With set at 0 the same message reads, and the manager fills in the record's index.
  manager.HandleMessage(MsgCurrentLayer, nullptr, PointerToMessageData(&query), 0);
  EXPECT_EQ(query.index, 0);

  // Group entries only: null and nothing sent.
  CLayerManager groups;
  core.forward = &groups;
  // Bottom first: the end marker at 0, then the open head at 1.
  for (int32_t kind : {3, 1}) {
    auto* e = new CLayerBase;
    e->SetKind(kind);
    ASSERT_EQ(groups.InsertEntry(groups.GetCount(), e), kResultSuccess);
  }
  core.sent.clear();
  EXPECT_EQ(groups.SelectPaintLayer(1), nullptr);
  EXPECT_TRUE(core.sent.empty());
  // Done before the local manager goes out of scope, so the core is never left with a pointer to
  // it.
  core.forward = &manager;
}

TEST_F(LayerManagerTest, UniqueNamesIgnoreCaseAndBlanks) {
  Build("PP");
  const gCString layer(u"Layer");
  gCString taken(u"  lAyEr\t");
  manager.GetLayer(0)->SetName(taken);
  // The stored name matches once its blanks are trimmed and case is ignored, so the first free
  // number is added. The result keeps the spelling that was asked for.
  EXPECT_EQ(manager.UniqueLayerName(layer), gCString(u"Layer 1"));
  gCString one(u"layer 1");
  manager.GetLayer(1)->SetName(one);
  // Both "Layer" and "Layer 1" are taken now, so the number goes on to 2. The request is trimmed
  // as well, or the result would keep its blanks.
  EXPECT_EQ(manager.UniqueLayerName(gCString(u" Layer ")), gCString(u"Layer 2"));
  EXPECT_EQ(manager.UniqueLayerName(gCString(u"Sky")), gCString(u"Sky"));
  // A name of blanks alone trims to nothing and comes back empty, without a number.
  EXPECT_EQ(manager.UniqueLayerName(gCString(u" \t")), gCString(u""));
}

TEST_F(LayerManagerTest, DeletingAGroupTakesExactlyItsBlock) {
  Build("POPOPEEP");  // 7..0: P, O(6) P O(4) P E E, P
  // Inside the block about to go, so the index cannot simply stay: it must land on the entry below
  // the block.
  manager.SetCurrentIndex(5);
  manager.DeleteLayerAt(6);
  // Deleting head 6 takes 6 down to its own end marker at 1. Stopping at the first end marker, 2,
  // would leave half a group behind.
  EXPECT_EQ(Names(), "7 0");
  EXPECT_EQ(manager.GetCurrentIndex(), 0);
  // A paint layer alone; the current index above it moves down.
  Build("PPPPP");
  manager.SetCurrentIndex(4);
  manager.DeleteLayerAt(2);
  EXPECT_EQ(Names(), "4 3 1 0");
  // The index follows its entry: "4" stood at 4 and stands at 3 once one entry below it is gone.
  EXPECT_EQ(manager.GetCurrentIndex(), 3);
}

TEST_F(LayerManagerTest, MovingAGroupKeepsItsOrder) {
  Build("OPEPPP");  // head 5, member 4, end 3, then 2 1 0
  // The second number is where the moved entry itself ends up. The head lands on 2, and its member
  // and end marker follow at 1 and 0.
  manager.MoveLayer(CLayerPairRecord{5, 2});
  EXPECT_EQ(Names(), "2 1 0 5 4 3");
  EXPECT_EQ(manager.GetLayer(2)->GetKind(), kLayerKindOpenGroup);
  EXPECT_EQ(manager.GetLayer(0)->GetKind(), kLayerKindGroupEnd);
  // Heads are stored as indexes, so a move has to renew them: the member pointed at 5 before and
  // must point at 2 now.
  EXPECT_EQ(manager.GetLayer(1)->GetGroupHead(), 2);
  EXPECT_EQ(manager.GetLayer(0)->GetGroupHead(), 2);
  EXPECT_EQ(manager.GetLayer(3)->GetGroupHead(), -1);
  EXPECT_EQ(backdrop.Ids().front(), MsgLayersChanged);
  // The redraw comes last, after the stack has reached its new order.
  EXPECT_EQ(core.Ids().back(), MsgRedrawCanvas);
  EXPECT_EQ(core.sent.back().data, 1);
  // Moved up again past the paint layers.
  manager.MoveLayer(CLayerPairRecord{2, 5});
  EXPECT_EQ(Names(), "5 4 3 2 1 0");
  // A paint layer moves alone.
  Build("PPP");
  manager.MoveLayer(CLayerPairRecord{0, 2});
  EXPECT_EQ(Names(), "0 2 1");
}

TEST_F(LayerManagerTest, CountsAndDeletePermission) {
  Build("POPOPEEP");  // 7 P, 6 O, 5 P, 4 O, 3 P, 2 E(4), 1 E(6), 0 P
  struct Case {
    int32_t index, paint_only, direct_only, count;
  };
  // Index -1 counts the whole stack. For head 6 the plain count is 4, entries 5 to 2: the nested
  // group's end marker counts, its own at 1 does not. Paint only leaves 5 and 3; direct only
  // leaves 5 and 4. A paint layer contains nothing, so 5 gives 0.
  const Case cases[] = {{-1, 0, 0, 8}, {-1, 1, 0, 4}, {-1, 0, 1, 3}, {6, 0, 0, 4}, {6, 1, 0, 2}, {6, 0, 1, 2}, {4, 0, 0, 1}, {5, 0, 0, 0}};
  for (const Case& c : cases) {
    // The count starts at 99, a number no case expects, so a record left untouched fails.
    CCountGroupLayersRecord record{c.index, c.paint_only, c.direct_only, 99};
    manager.HandleMessage(MsgCountGroupLayers, nullptr, PointerToMessageData(&record), 0);
    EXPECT_EQ(record.count, c.count) << c.index << " " << c.paint_only << " " << c.direct_only;
  }
  EXPECT_EQ(manager.CanDeleteLayer(5), 1);
  EXPECT_EQ(manager.CanDeleteLayer(6), 1);
  // An end marker cannot be deleted alone, as its head would lose the end of its block.
  EXPECT_EQ(manager.CanDeleteLayer(2), 0);
  // Holds a single paint layer. Neither it nor the group around it may be deleted, since either
  // would leave the stack without one.
  Build("OPE");
  CLayerIndexRecord record;
  record.index = 1;
  manager.HandleMessage(MsgCanDeleteLayer, nullptr, PointerToMessageData(&record), 0);
  EXPECT_EQ(record.value, 0);
  EXPECT_EQ(manager.CanDeleteLayer(2), 0);
}

TEST_F(LayerManagerTest, GroupOpenRevealAndModeNames) {
  Build("CCPEEP");  // 5 C, 4 C, 3 P, 2 E(4), 1 E(5), 0 P
  CLayerIndexRecord record;
  record.index = 5;
  record.value = 1;
  manager.HandleMessage(MsgGroupOpen, nullptr, PointerToMessageData(&record), 1);
  EXPECT_EQ(manager.GetLayer(5)->GetKind(), kLayerKindOpenGroup);
  // Closed again on purpose, so that the reveal below has two closed heads to open.
  record.value = 0;
  manager.HandleMessage(MsgGroupOpen, nullptr, PointerToMessageData(&record), 1);
  EXPECT_EQ(manager.GetLayer(5)->GetKind(), kLayerKindClosedGroup);
  record.index = 3;  // a paint layer: nothing
  manager.HandleMessage(MsgGroupOpen, nullptr, PointerToMessageData(&record), 1);
  EXPECT_EQ(manager.GetLayer(3)->GetKind(), kLayerKindPaint);
  // This message carries the index directly as its data, not a pointer to a record. Both groups
  // around entry 3 must open, not just the nearer one.
  manager.HandleMessage(MsgRevealLayer, nullptr, 3, 1);
  EXPECT_EQ(manager.GetLayer(5)->GetKind(), kLayerKindOpenGroup);
  EXPECT_EQ(manager.GetLayer(4)->GetKind(), kLayerKindOpenGroup);

  manager.GetLayer(3)->SetBlendMode(eBlendMultiply);
  record.index = 3;
  manager.HandleMessage(MsgLayerBlendModeName, nullptr, PointerToMessageData(&record), 0);
  // The number is above the int32_t maximum of 2147483647, so the signed field holds it as
  // -1294967085. The cast back makes the comparison work.
  EXPECT_EQ(static_cast<uint32_t>(record.value), 3000000211u);
  manager.HandleMessage(MsgLayerHeightModeName, nullptr, PointerToMessageData(&record), 0);
  EXPECT_EQ(static_cast<uint32_t>(record.value), 3000000365u);
  // The set form takes the mode whose name it is, bracketed for the panes and the redraw.
  core.sent.clear();
  backdrop.sent.clear();
  record.value = static_cast<int32_t>(3000000363u);
  EXPECT_EQ(manager.HandleMessage(MsgLayerBlendModeName, nullptr, PointerToMessageData(&record), 1), kResultSuccess);
  EXPECT_EQ(manager.GetLayer(3)->GetBlendMode(), eBlendPassThrough);
  EXPECT_EQ(backdrop.Ids(), std::vector<uint32_t>({MsgLayersChanged}));
  // The document is marked as modified before the redraw is asked for.
  EXPECT_EQ(core.Ids(), std::vector<uint32_t>({MsgSetModified, MsgRedrawCanvas}));
  record.value = static_cast<int32_t>(3000000367u);
  manager.HandleMessage(MsgLayerHeightModeName, nullptr, PointerToMessageData(&record), 1);
  EXPECT_EQ(manager.GetLayer(3)->GetReliefMode(), eReliefAdd);
  // No mode has this number as its name, so the set form refuses it.
  record.value = 12;
  EXPECT_EQ(manager.HandleMessage(MsgLayerHeightModeName, nullptr, PointerToMessageData(&record), 1), kResultBadParameter);

  CLayerIndexRecord count;
  manager.HandleMessage(MsgGetLayerCount, nullptr, PointerToMessageData(&count), 0);
  // The count comes back in the index field.
  EXPECT_EQ(count.index, 6);
  CLayerGroupRecord info;
  // The word carries the wanted index in and must come back unchanged.
  info.word = 3;
  manager.HandleMessage(MsgGetLayerInfo, nullptr, PointerToMessageData(&info), 0);
  EXPECT_EQ(info.word, 3);
  EXPECT_EQ(info.head, 4);
  // Entry 3 lies inside both groups, and the nearer head is at 4.
  EXPECT_EQ(info.depth, 2);
  // A global flag, raised by hand here to show that a redraw message passed to the manager clears
  // it.
  gLayersChanged = 1;
  manager.HandleMessage(MsgRedrawCanvas, nullptr, 1, 1);
  EXPECT_EQ(gLayersChanged, 0);
  // Absent records are ignored.
  EXPECT_EQ(manager.HandleMessage(MsgGetLayerCount, nullptr, 0, 0), kResultSuccess);
  EXPECT_EQ(manager.HandleMessage(MsgGroupOpen, nullptr, 0, 1), kResultSuccess);
}

}  // namespace
