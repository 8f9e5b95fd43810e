/*
 * Checks what layer messages do to a layer stack, which undo calls they cause and what they
 * answer. A test builds a small stack from a string, sends a message with a record and compares
 * the stack with the log of a recording core, where undo calls and core messages land in one list
 * in the order they were made. The merge tests swap the function pointer gMergeLayerRange for a
 * fake with a set answer, so they look at the stack's bookkeeping and not at colours. The core
 * target, that pointer and the thumbnail size are global, so they are put back afterwards.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "foundation/command_messages.h"
#include "imaging/image.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_manager.h"
#include "paint/layers/layer_merge.h"
#include "paint/layers/layer_messages.h"
#include "paint/layers/layer_undo.h"
#include "paint/paint_test_support.h"
#include "foundation/files/file.h"
#include "host/headless/headless_window_system.h"
#include "host/window_system.h"
#include "support/fake_application.h"
#include "support/resource_test_files.h"

namespace {

// The core as the layer stack sees it: it records what reaches it, the undo calls included, and
// passes MsgCurrentLayer back to the manager as the canvas would.
class RecordingCore : public gCCmdTarget, public CLayerUndo {
 public:
  // The id is logged as its offset from 0xFF000000, so 0xFF001001 becomes msg 4097. Logging comes
  // before the forward, which keeps a message ahead of the ones its handling sends.
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override {
    log.push_back("msg " + std::to_string(id - 0xFF000000u));
    if (manager && id == MsgCurrentLayer) return manager->HandleMessage(id, sender, data, set);
    return kResultSuccess;
  }
  gResult BeginBlocks(int32_t type, int32_t value) override { return Note("begin " + std::to_string(type) + " " + std::to_string(value)); }
  // Each block is noted by its column and row when the record ends, as paint filled them.
  uint8_t* AddBlock() override {
    // The caller fills the block after this returns, so its address must hold while more are
    // added; a deque leaves its elements in place when it grows at the end.
    blocks.emplace_back(kUndoBlockSize);
    return blocks.back().data();
  }
  gResult EndBlocks() override {
    // Only the single bytes at offsets 0 and 4 are read, which is enough for the few columns and
    // rows of these layers. The blocks are dropped afterwards, so the next record starts empty.
    for (const std::vector<uint8_t>& block : blocks) Note("block " + std::to_string(block[0]) + " " + std::to_string(block[4]));
    blocks.clear();
    return Note("end");
  }
  gResult RecordLayerAdded(int32_t index, int32_t kind) override { return Note("added " + std::to_string(index) + " " + std::to_string(kind)); }
  gResult RecordLayerDuplicated(int32_t source, int32_t copy) override {
    return Note("duplicated " + std::to_string(source) + " " + std::to_string(copy));
  }
  gResult RecordLayerMoved(int32_t from, int32_t to) override { return Note("moved " + std::to_string(from) + " " + std::to_string(to)); }
  gResult RecordLayersMerged(int32_t a, int32_t b, const CLayerList*) override { return Note("merged " + std::to_string(a) + " " + std::to_string(b)); }
  gResult RecordFlatten(const CLayerList*) override { return Note("flatten"); }
  gResult RecordGroupMerged(int32_t a, int32_t b, const CLayerList*) override { return Note("group merged " + std::to_string(a) + " " + std::to_string(b)); }
  gResult RecordLayerDeleted(CLayerBase*, int32_t index, gCProgress*) override { return Note("deleted " + std::to_string(index)); }
  gResult RecordGroupDeleted(int32_t head, int32_t end, const CLayerList*) override {
    return Note("group deleted " + std::to_string(head) + " " + std::to_string(end));
  }
  gResult RecordLayerStates(int32_t index, const CLayerList*) override { return Note("states " + std::to_string(index)); }
  gResult PrepareLayerStates(int32_t index, const CLayerList*) override { return Note("prepare " + std::to_string(index)); }
  gResult Note(const std::string& text) {
    log.push_back(text);
    return kResultSuccess;
  }
  // The undo calls and the core messages, without the selection traffic.
  std::vector<std::string> Undo() const {
    std::vector<std::string> out;
    for (const std::string& s : log) {
      // A search that may match only at position 0 tests for the prefix, so msg 4097 is dropped
      // while merged 1 0 stays.
      if (s.rfind("msg", 0) != 0) out.push_back(s);
    }
    return out;
  }
  std::vector<std::string> log;
  std::deque<std::vector<uint8_t>> blocks;
  CLayerManager* manager = nullptr;
};

// Each test gets its own manager and core, joined in both directions: the manager reaches the core
// through the global target, the core reaches the manager through its pointer.
class LayerMessagesTest : public testing::Test {
 protected:
  void SetUp() override {
    core.manager = &manager;
    gCCmdTarget::SetCoreTarget(&core);
  }
  // The target is global and core dies with the fixture, so the pointer has to go before the
  // members are destroyed. manager is destroyed after core and would otherwise be left with a dead
  // target.
  void TearDown() override { gCCmdTarget::SetCoreTarget(nullptr); }
  // Paint layers of 40 x 30, bottom first; 'G' puts a group head, 'E' its end marker.
  void Build(const std::string& bottom_first) {
    // On an empty stack a letter's position is its index: EPG gives the marker 0, the paint layer
    // 1 and the head 2. On a filled stack the letters continue on top of what is there.
    for (char c : bottom_first) {
      auto* layer = new CLayer;
      ASSERT_EQ(layer->Resize(40, 30), kResultSuccess);
      layer->SetKind(c == 'G' ? kLayerKindOpenGroup : c == 'E' ? kLayerKindGroupEnd : kLayerKindPaint);
      ASSERT_EQ(manager.InsertEntry(manager.GetCount(), layer), kResultSuccess);
    }
    core.log.clear();
  }
  // With set 1 the record carries the new value in; with set 0 the answer is written back into it,
  // which is why it is passed by reference.
  gResult Send(uint32_t id, CLayerIndexRecord& record, int32_t set) {
    return manager.HandleMessage(id, nullptr, PointerToMessageData(&record), set);
  }
  CLayerManager manager;
  RecordingCore core;
};

TEST_F(LayerMessagesTest, OpacityVisibilityAndNameRecordUndoFirst) {
  Build("PPP");
  CLayerIndexRecord record;
  record.index = 1;
  record.number = 0.25f;
  ASSERT_EQ(Send(MsgLayerOpacity, record, 1), kResultSuccess);
  EXPECT_EQ(manager.GetLayer(1)->GetOpacity(), 0.25f);
  EXPECT_EQ(core.Undo(), std::vector<std::string>({"states 1"}));
  EXPECT_EQ(core.log.back(), "msg 4097");  // the redraw
  CLayerIndexRecord query;
  query.index = 1;
  Send(MsgLayerOpacity, query, 0);
  EXPECT_EQ(query.number, 0.25f);

  // Alone (-1.0): the others go; again, they all come back.
  core.log.clear();
  record.number = -1.0f;
  Send(MsgLayerVisible, record, 1);
  EXPECT_EQ(manager.GetLayer(0)->GetVisible(), 0);
  EXPECT_EQ(manager.GetLayer(1)->GetVisible(), 1);
  EXPECT_EQ(manager.GetLayer(2)->GetVisible(), 0);
  // One prepare call with index -1 covers the change of several layers, where a change of one
  // layer's opacity or name notes its own index in states.
  EXPECT_EQ(core.Undo(), std::vector<std::string>({"prepare -1"}));
  // The same message now finds no other layer visible and turns into show all.
  Send(MsgLayerVisible, record, 1);
  EXPECT_EQ(manager.GetLayer(0)->GetVisible(), 1);
  EXPECT_EQ(manager.GetLayer(2)->GetVisible(), 1);
  // With one other visible, the others are hidden.
  manager.GetLayer(0)->SetVisible(0);
  Send(MsgLayerVisible, record, 1);
  EXPECT_EQ(manager.GetLayer(2)->GetVisible(), 0);
  record.number = 0.0f;
  Send(MsgLayerVisible, record, 1);
  EXPECT_EQ(manager.GetLayer(1)->GetVisible(), 0);
  // query.number still holds 0.25 from the opacity query, so the 0 has to come from this answer.
  Send(MsgLayerVisible, query, 0);
  EXPECT_EQ(query.number, 0.0f);

  gCString name(u"Sky");
  record.text = &name;
  core.log.clear();
  ASSERT_EQ(Send(MsgLayerName, record, 1), kResultSuccess);
  EXPECT_EQ(manager.GetLayer(1)->GetName(), name);
  EXPECT_EQ(core.Undo(), std::vector<std::string>({"states 1"}));
  gCString out;
  query.text = &out;
  Send(MsgLayerName, query, 0);
  EXPECT_EQ(out, name);
}

TEST_F(LayerMessagesTest, DeleteAndClear) {
  Build("PEPGP");
  // The only paint layer of a stack cannot go; nothing happens.
  CLayerManager lone;
  auto* only = new CLayer;
  only->SetKind(kLayerKindPaint);
  ASSERT_EQ(lone.InsertEntry(0, only), kResultSuccess);
  EXPECT_EQ(lone.HandleMessage(MsgDeleteLayer, nullptr, 0, 1), kResultSuccess);
  EXPECT_EQ(lone.GetCount(), 1);

  // lone reports to the same global core, so its traffic is cleared before the next check.
  core.log.clear();
  // Head 3 takes entries 1 to 3 with it: of P E P G P only the first and last are left, and the
  // undo call names head and marker.
  manager.HandleMessage(MsgDeleteLayer, nullptr, 3, 1);  // the group head with its block
  EXPECT_EQ(manager.GetCount(), 2);
  EXPECT_EQ(core.Undo(), std::vector<std::string>({"group deleted 3 1"}));
  core.log.clear();
  manager.HandleMessage(MsgDeleteLayer, nullptr, 1, 1);
  EXPECT_EQ(manager.GetCount(), 1);
  EXPECT_EQ(core.Undo(), std::vector<std::string>({"deleted 1"}));

  auto* layer = dynamic_cast<CLayer*>(manager.GetLayer(0));
  ASSERT_NE(layer, nullptr);
  painttest::SetCell(*layer->GetMap(), 5, 5, painttest::Cell(0xFF000000));
  core.log.clear();
  ASSERT_EQ(manager.HandleMessage(MsgClearLayer, nullptr, -1, 1), kResultSuccess);
  EXPECT_EQ(layer->GetMap()->CountTiles(), 0);
  // All six blocks of the layer are recorded, column by column within each row, although only one
  // cell held paint.
  EXPECT_EQ(core.Undo(), std::vector<std::string>({"begin 0 0", "block 0 0", "block 1 0", "block 2 0", "block 0 1", "block 1 1", "block 2 1", "end"}));
  // A group entry cannot be cleared.
  Build("EG");  // on top of the one paint layer left: 1 end marker, 2 head
  EXPECT_EQ(manager.ClearLayer(1), kResultBadParameter);
  EXPECT_EQ(manager.ClearLayer(2), kResultBadParameter);
}

TEST_F(LayerMessagesTest, DryWetThumbnailsAndTextures) {
  Build("PP");
  auto* a = dynamic_cast<CLayer*>(manager.GetLayer(0));
  auto* b = dynamic_cast<CLayer*>(manager.GetLayer(1));
  painttest::SetCell(*a->GetMap(), 1, 1, painttest::Cell(0xFF000000, 0, 0));
  painttest::SetCell(*b->GetMap(), 1, 1, painttest::Cell(0xFF000000, 0, 0));
  manager.HandleMessage(MsgWetLayer, nullptr, -1, 1);
  EXPECT_EQ(+painttest::CellAt(*a->GetMap(), 1, 1).wetness, 0xFFFF);
  EXPECT_EQ(+painttest::CellAt(*b->GetMap(), 1, 1).wetness, 0xFFFF);
  manager.HandleMessage(MsgDryLayer, nullptr, 1, 1);
  EXPECT_EQ(+painttest::CellAt(*a->GetMap(), 1, 1).wetness, 0xFFFF);
  EXPECT_EQ(+painttest::CellAt(*b->GetMap(), 1, 1).wetness, 0);

  // A pointer that is neither null nor valid shows that the handler writes null for an index
  // beyond the stack and does not just leave the variable alone.
  CImage* thumbnail = reinterpret_cast<CImage*>(1);
  // The sender argument carries the address for the answer here, not a command target.
  manager.HandleMessage(MsgGetLayerThumbnail, reinterpret_cast<gCCmdTarget*>(&thumbnail), 5, 0);
  EXPECT_EQ(thumbnail, nullptr);
  manager.HandleMessage(MsgGetLayerThumbnail, reinterpret_cast<gCCmdTarget*>(&thumbnail), 1, 0);
  EXPECT_EQ(thumbnail, b->GetThumbnail());

  CLayerIndexRecord size;
  // For this message index is the width and value the height.
  size.index = 24;
  size.value = 18;
  EXPECT_EQ(manager.HandleMessage(MsgThumbnailSize, nullptr, PointerToMessageData(&size), 1), kResultSuccess);
  CLayerIndexRecord back;
  manager.HandleMessage(MsgThumbnailSize, nullptr, PointerToMessageData(&back), 0);
  EXPECT_EQ(back.index, 24);
  EXPECT_EQ(back.value, 18);
  // The size is global and would otherwise carry over into later tests.
  gThumbnailSize = CPoint(0, 0);

  // A texture handed to the pool is known; another is not.
  auto* grain = new CImage8(4, 4);
  manager.HandleMessage(MsgPaperTextureAdded, nullptr, PointerToMessageData(grain), 1);
  EXPECT_EQ(grain->IsPooled(), 1);
  CLayerIndexRecord known;
  // The texture asked about travels as the sender and the answer comes back in the record. other
  // has the same size as grain, so it is the object that is known, not its dimensions.
  manager.HandleMessage(MsgIsKnownTexture, grain, PointerToMessageData(&known), 0);
  EXPECT_EQ(known.index, 1);
  CImage8 other(4, 4);
  manager.HandleMessage(MsgIsKnownTexture, &other, PointerToMessageData(&known), 0);
  EXPECT_EQ(known.index, 0);
  a->SetPaperTexture(grain);
  CImage8* paper = nullptr;
  manager.HandleMessage(MsgGetLayerPaper, reinterpret_cast<gCCmdTarget*>(&paper), 0, 0);
  EXPECT_EQ(paper, grain);
}

TEST_F(LayerMessagesTest, AddLayerAboveTheCurrentOneAndEmptyGroups) {
  manager.SetLayerSize(40, 30);
  Build("PP");
  auto* ground = dynamic_cast<CLayer*>(manager.GetLayer(0));
  auto* grain = new CImage8(4, 4);
  ground->SetPaperTexture(grain);
  ground->SetPaperColour(0xFF112233);
  ground->SetPaperOpacity(0.75f);
  // With the lower layer current, the new one has to land at 1, between the two, and not on top.
  manager.SetCurrentIndex(0);
  core.log.clear();
  ASSERT_EQ(manager.HandleMessage(MsgAddLayer, nullptr, 0, 1), kResultSuccess);
  ASSERT_EQ(manager.GetCount(), 3);
  EXPECT_EQ(manager.GetCurrentIndex(), 1);
  auto* added = dynamic_cast<CLayer*>(manager.GetLayer(1));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->GetWidth(), 40);
  // The paper below with its texture, now pooled and shared; no paper opacity of its own.
  EXPECT_EQ(added->GetPaperTexture(), grain);
  EXPECT_EQ(grain->IsPooled(), 1);
  uint32_t colour = 0;
  added->GetPaperColour(&colour);
  EXPECT_EQ(colour, 0xFF112233u);
  EXPECT_EQ(added->GetPaperOpacity(), 0.0f);
  EXPECT_EQ(core.Undo(), std::vector<std::string>({"added 1 0"}));

  core.log.clear();
  // Data 2 asks for a group, which adds two entries above the current index 1: the marker at 2 and
  // the head at 3. The undo call names the head.
  ASSERT_EQ(manager.HandleMessage(MsgAddLayer, nullptr, 2, 1), kResultSuccess);
  ASSERT_EQ(manager.GetCount(), 5);
  EXPECT_EQ(manager.GetLayer(2)->GetKind(), kLayerKindGroupEnd);
  EXPECT_EQ(manager.GetLayer(3)->GetKind(), kLayerKindClosedGroup);
  EXPECT_EQ(manager.GetLayer(2)->GetGroupHead(), 3);
  EXPECT_EQ(core.Undo(), std::vector<std::string>({"added 3 2"}));
  // The current index stays on a paint layer.
  EXPECT_EQ(manager.GetLayer(manager.GetCurrentIndex())->GetKind(), kLayerKindPaint);
}

TEST_F(LayerMessagesTest, DuplicatingALayerOrAGroupPutsTheCopyDirectlyAbove) {
  manager.SetNameNewLayers(1);
  Build("PP");
  auto* sky = dynamic_cast<CLayer*>(manager.GetLayer(0));
  ASSERT_EQ(sky->SetName(gCString(u"Sky")), kResultSuccess);
  sky->SetOpacity(0.5f);
  painttest::SetCell(*sky->GetMap(), 5, 6, painttest::Cell(0xFF102030, 9));
  // Source 0, copy to 1; the layer that was at 1 moves up to 2.
  CLayerPairRecord pair{0, 1};
  ASSERT_EQ(manager.HandleMessage(MsgDuplicateLayer, nullptr, PointerToMessageData(&pair), 1), kResultSuccess);
  ASSERT_EQ(manager.GetCount(), 3);
  auto* copy = dynamic_cast<CLayer*>(manager.GetLayer(1));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, sky);
  EXPECT_EQ(painttest::CellAt(*copy->GetMap(), 5, 6), painttest::Cell(0xFF102030, 9));
  EXPECT_EQ(copy->GetOpacity(), 0.5f);
  EXPECT_EQ(std::string(copy->GetName().GetAscii()), "Sky 1");
  EXPECT_EQ(manager.GetCurrentIndex(), 1);
  EXPECT_EQ(core.Undo(), std::vector<std::string>({"duplicated 0 1"}));
  EXPECT_EQ(core.log.front(), "msg " + std::to_string(MsgSetModified - 0xFF000000u));
  EXPECT_EQ(core.log.back(), "msg " + std::to_string(MsgRedrawCanvas - 0xFF000000u));
  // The query form does nothing.
  EXPECT_EQ(manager.HandleMessage(MsgDuplicateLayer, nullptr, PointerToMessageData(&pair), 0), kResultSuccess);
  EXPECT_EQ(manager.GetCount(), 3);
}

TEST_F(LayerMessagesTest, DuplicatingAGroupCopiesItsWholeBlock) {
  Build("EPGP");
  // The block E P G at 0 to 2 has three entries, so its copy fills 3 to 5 with the head at 5, and
  // the top layer moves from 3 to 6.
  CLayerPairRecord pair{2, 5};
  ASSERT_EQ(manager.HandleMessage(MsgDuplicateLayer, nullptr, PointerToMessageData(&pair), 1), kResultSuccess);
  ASSERT_EQ(manager.GetCount(), 7);
  const int32_t kinds[] = {kLayerKindGroupEnd, kLayerKindPaint, kLayerKindOpenGroup, kLayerKindGroupEnd, kLayerKindPaint, kLayerKindOpenGroup, kLayerKindPaint};
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(manager.GetLayer(i)->GetKind(), kinds[i]) << i;
  // The copied marker must point at the copied head; pointing at 2 would tie it to the source
  // group.
  EXPECT_EQ(manager.GetLayer(3)->GetGroupHead(), 5);
  EXPECT_EQ(manager.GetLayer(0)->GetGroupHead(), 2);
  EXPECT_EQ(core.Undo(), std::vector<std::string>({"duplicated 2 5"}));
  // Names stay empty while new layers are not named; the current layer is a paint layer.
  EXPECT_EQ(manager.GetLayer(4)->GetName().GetLength(), 0);
  EXPECT_EQ(manager.GetLayer(manager.GetCurrentIndex())->GetKind(), kLayerKindPaint);
  // An end marker is no source.
  pair = {0, 1};
  core.log.clear();
  // The refusal is silent: the message still answers success, so only the count and the empty undo
  // list show it.
  ASSERT_EQ(manager.HandleMessage(MsgDuplicateLayer, nullptr, PointerToMessageData(&pair), 1), kResultSuccess);
  EXPECT_EQ(manager.GetCount(), 7);
  EXPECT_TRUE(core.Undo().empty());
}

TEST_F(LayerMessagesTest, NewLayersAreNamedFromTheStringTableWhenAsked) {
  // The application holds the string table that new names are read from, so it has to exist before
  // the load and through the adds that follow.
  CFakeApplication app;
  lmtest::Bytes table;
  lmtest::AppendStringRecord(table, kNewLayerNameString, u"", u"Layer");
  lmtest::TempFolder folder;
  gCFile strings;
  ASSERT_EQ(lmtest::OpenForReading(strings, folder.Write("strings.vsf", table)), kResultSuccess);
  ASSERT_EQ(app.GetStringTable().Load(&strings, 1), kResultSuccess);
  manager.SetLayerSize(40, 30);
  Build("P");
  ASSERT_EQ(manager.HandleMessage(MsgAddLayer, nullptr, 0, 1), kResultSuccess);
  EXPECT_EQ(manager.GetLayer(1)->GetName().GetLength(), 0);
  manager.SetNameNewLayers(1);
  ASSERT_EQ(manager.HandleMessage(MsgAddLayer, nullptr, 0, 1), kResultSuccess);
  // This layer finds Layer in use and becomes Layer 1, one place above the last, as an added layer
  // becomes current.
  ASSERT_EQ(manager.HandleMessage(MsgAddLayer, nullptr, 0, 1), kResultSuccess);
  EXPECT_EQ(std::string(manager.GetLayer(2)->GetName().GetAscii()), "Layer");
  EXPECT_EQ(std::string(manager.GetLayer(3)->GetName().GetAscii()), "Layer 1");
  // An unnamed source's copy takes the same name.
  CLayerPairRecord pair{0, 1};
  ASSERT_EQ(manager.HandleMessage(MsgDuplicateLayer, nullptr, PointerToMessageData(&pair), 1), kResultSuccess);
  EXPECT_EQ(std::string(manager.GetLayer(1)->GetName().GetAscii()), "Layer 2");
}

TEST_F(LayerMessagesTest, ClipboardPicturesAndThumbnailRecords) {
  Build("PEGP");
  CLayerIndexRecord record;
  ASSERT_EQ(host::GetWindowSystem().SetClipboardText(u"words"), host::ClipboardStatus::kOk);
  // A 7 is no answer, so reading 0 afterwards proves that the record was written.
  record.index = 7;
  ASSERT_EQ(Send(MsgClipboardHasLayer, record, 0), kResultSuccess);
  EXPECT_EQ(record.index, 0);
  host::Image32 picture{2, 1, {0xFF000000u, 0xFFFFFFFFu}};
  ASSERT_EQ(host::GetWindowSystem().SetClipboardImage(picture), host::ClipboardStatus::kOk);
  ASSERT_EQ(Send(MsgClipboardHasLayer, record, 1), kResultSuccess);
  EXPECT_EQ(record.index, 1);
  // A layer another instance copied, under our private type; another program's private data is not.
  host::GetHeadlessWindowSystem().OfferClipboardType(kLayerClipboardType);
  record.index = 0;
  ASSERT_EQ(Send(MsgClipboardHasLayer, record, 1), kResultSuccess);
  EXPECT_EQ(record.index, 1);
  host::GetHeadlessWindowSystem().OfferClipboardType("application/x-other-program");
  ASSERT_EQ(Send(MsgClipboardHasLayer, record, 1), kResultSuccess);
  EXPECT_EQ(record.index, 0);
  host::GetHeadlessWindowSystem().OfferClipboardType("");

  // The scratch layer and the mask go only to the current layer of a masked canvas.
  ASSERT_EQ(manager.PrepareScratchLayer(40, 30), kResultSuccess);
  CImage8 mask(40, 30);
  manager.SetCurrentIndex(3);
  CLayerThumbnailRecord thumbnail;
  EXPECT_EQ(manager.HandleMessage(MsgDrawLayerThumbnail, nullptr, PointerToMessageData(&thumbnail), 1), kResultSuccess);
  EXPECT_EQ(thumbnail.mask, nullptr);
  manager.SetThumbnailMask(&mask);
  // Layer 0 is a paint layer but not the current one, so it gets no mask.
  thumbnail.index = 0;
  EXPECT_EQ(manager.HandleMessage(MsgDrawLayerThumbnail, nullptr, PointerToMessageData(&thumbnail), 1), kResultSuccess);
  EXPECT_EQ(thumbnail.mask, nullptr);
  // -1 stands for the current layer, here 3.
  thumbnail.index = -1;
  EXPECT_EQ(manager.HandleMessage(MsgDrawLayerThumbnail, nullptr, PointerToMessageData(&thumbnail), 1), kResultSuccess);
  EXPECT_EQ(thumbnail.mask, &mask);
  EXPECT_EQ(thumbnail.scratch, manager.GetScratchLayer());
  // A group entry and an index beyond the stack draw nothing.
  for (int32_t index : {1, 2, 9}) {
    CLayerThumbnailRecord other;
    other.index = index;
    EXPECT_EQ(manager.HandleMessage(MsgDrawLayerThumbnail, nullptr, PointerToMessageData(&other), 1), kResultSuccess);
    EXPECT_EQ(other.scratch, nullptr);
  }
  // mask is a local and manager outlives it, so the pointer has to be taken back.
  manager.SetThumbnailMask(nullptr);
}

// Merges that record what they were asked and answer a set code.
struct FakeMerge {
  // These members are static, so they last from test to test; TearDown resets only answer.
  static inline gResult answer = kResultSuccess;
  static inline int32_t first = -1, second = -1;
  static inline CLayer* target = nullptr;
  // The layers are left untouched, so a change in the stack after a merge is the manager's own
  // work.
  static gResult Merge(CLayer* t, const CLayerList&, int32_t a, int32_t b, gCProgress*) {
    target = t;
    first = a;
    second = b;
    return answer;
  }
};

class LayerMergeTest : public LayerMessagesTest {
 protected:
  void SetUp() override {
    LayerMessagesTest::SetUp();
    gMergeLayerRange = FakeMerge::Merge;
    manager.SetLayerSize(40, 30);
  }
  void TearDown() override {
    // Without this, later tests in the same run would merge with the fake.
    gMergeLayerRange = MergeLayerRange;
    FakeMerge::answer = kResultSuccess;
    LayerMessagesTest::TearDown();
  }
};

TEST_F(LayerMergeTest, MergeLayersKeepsTheUpperOnSuccessOnly) {
  for (gResult answer : {kResultSuccess, kResultReadWrite, kResultCancelled}) {
    while (manager.GetCount() > 0) manager.DeleteLayerAt(manager.GetCount() - 1);
    Build("PPP");
    CLayerBase* upper = manager.GetLayer(2);
    FakeMerge::answer = answer;
    // Given as 2 and 1, the pair reaches the merge as 1 and 2 with the upper layer as target.
    manager.MergeLayers(CLayerPairRecord{2, 1});
    EXPECT_EQ(FakeMerge::first, 1);
    EXPECT_EQ(FakeMerge::second, 2);
    EXPECT_EQ(FakeMerge::target, upper);
    // On success the lower source goes, so the upper one drops from 2 to 1 and becomes current; on
    // a failure or cancel all three stay.
    EXPECT_EQ(manager.GetCount(), answer == kResultSuccess ? 2 : 3) << answer;
    if (answer == kResultSuccess) {
      EXPECT_EQ(manager.GetLayer(1), upper);
      EXPECT_EQ(manager.GetCurrentIndex(), 1);
    }
  }
  // Equal indexes or a group entry: nothing is merged.
  FakeMerge::first = -1;
  manager.MergeLayers(CLayerPairRecord{1, 1});
  EXPECT_EQ(FakeMerge::first, -1);
  // The merge that is not written yet answers 10 and leaves the stack.
  gMergeLayerRange = MergeLayerRangeNotWritten;
  manager.MergeLayers(CLayerPairRecord{0, 1});
  EXPECT_EQ(manager.GetCount(), 3);
}

TEST_F(LayerMergeTest, FlattenAndMergeGroup) {
  Build("PEPPGP");  // 0 P, 1 E, 2 P, 3 P, 4 G, 5 P
  FakeMerge::answer = kResultCancelled;
  manager.Flatten();
  EXPECT_EQ(manager.GetCount(), 6);
  FakeMerge::answer = kResultSuccess;
  manager.GetLayer(4)->SetOpacity(0.5f);
  manager.GetLayer(4)->SetVisible(0);
  manager.GetLayer(4)->SetReliefMode(2);
  // A failed group merge puts the head back as it was.
  FakeMerge::answer = kResultReadWrite;
  manager.MergeGroup(4);
  EXPECT_EQ(manager.GetCount(), 6);
  EXPECT_EQ(manager.GetLayer(4)->GetOpacity(), 0.5f);
  EXPECT_EQ(manager.GetLayer(4)->GetVisible(), 0);
  // On success the lowest paint layer of the block stays, with the head's settings, and is current.
  FakeMerge::answer = kResultSuccess;
  CLayerBase* lowest = manager.GetLayer(2);
  // The range 1 to 4 includes marker and head. Entries 1, 3 and 4 go and 2 stays, so six entries
  // become three and the survivor sits at 1.
  manager.MergeGroup(4);
  EXPECT_EQ(FakeMerge::first, 1);
  EXPECT_EQ(FakeMerge::second, 4);
  ASSERT_EQ(manager.GetCount(), 3);
  EXPECT_EQ(manager.GetLayer(1), lowest);
  EXPECT_EQ(lowest->GetOpacity(), 0.5f);
  EXPECT_EQ(lowest->GetVisible(), 0);
  EXPECT_EQ(lowest->GetReliefMode(), 2);
  EXPECT_EQ(manager.GetCurrentIndex(), 1);
  manager.Flatten();
  ASSERT_EQ(manager.GetCount(), 1);
  EXPECT_EQ(manager.GetLayer(0)->GetKind(), kLayerKindPaint);
  EXPECT_EQ(manager.GetLayer(0)->GetWidth(), 40);
  EXPECT_EQ(FakeMerge::first, 0);
  EXPECT_EQ(FakeMerge::second, 2);
  // A group without paint becomes one empty paint layer.
  Build("EG");  // 1 E, 2 G above the flattened layer
  // Marker and head are both replaced by the one new layer, so three entries become two.
  manager.MergeGroup(2);
  ASSERT_EQ(manager.GetCount(), 2);
  EXPECT_EQ(manager.GetLayer(1)->GetKind(), kLayerKindPaint);
  EXPECT_EQ(manager.GetCurrentIndex(), 1);
}

TEST_F(LayerMergeTest, StackMessagesRecordUndoThenRun) {
  Build("PEPGPP");  // 0 P, 1 E, 2 P, 3 G, 4 P, 5 P
  // The head takes its block 1 to 3 with it, which ends at 3 to 5, and the two plain layers from
  // above drop to 1 and 2.
  CLayerPairRecord move{3, 5};
  manager.HandleMessage(MsgMoveLayer, nullptr, PointerToMessageData(&move), 1);
  EXPECT_EQ(manager.GetLayer(5)->GetKind(), kLayerKindOpenGroup);
  CLayerPairRecord merge{1, 0};  // the two paint layers at the bottom now
  manager.HandleMessage(MsgMergeLayers, nullptr, PointerToMessageData(&merge), 1);
  EXPECT_EQ(manager.GetCount(), 5);
  // After the merge below it the block sits at 2 to 4, so the head is 4 and the undo call reads
  // group merged 4 2.
  manager.HandleMessage(MsgMergeGroup, nullptr, 4, 1);
  EXPECT_EQ(manager.GetCount(), 3);
  manager.HandleMessage(MsgFlattenLayers, nullptr, 0, 1);
  EXPECT_EQ(manager.GetCount(), 1);
  // merged 1 0 keeps the order of the message, unlike the sorted pair the merge function gets.
  EXPECT_EQ(core.Undo(), std::vector<std::string>({"moved 3 5", "merged 1 0", "group merged 4 2", "flatten"}));
}

}  // namespace
