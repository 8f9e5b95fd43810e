#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/undo_manager.h"
#include "foundation/command_messages.h"
#include "foundation/files/mem_file.h"
#include "paint/layers/layer_manager.h"
#include "support/test_host.h"
#include "tools/frisket_widget.h"
#include "journal_core.h"

namespace {

// Declared early because a stencil points to its list. DeleteFromParent needs the full list type
// and is defined after it.
class StencilList;

// A stencil whose record holds its place and turn, and with its image a run of bytes.
class FakeStencil : public CFrisketWidget {
 public:
  // Takes the id and the owner but does not enter itself in the owner's list; the caller does
  // that.
  FakeStencil(StencilList* owner, int32_t id, int32_t x, int32_t y, int32_t turn) : owner_(owner), x(x), y(y), turn(turn) {
    SetStencilId(id);
  }
  gResult WriteRecord(gCStream* stream, int32_t include_image) override {
    // The length counts only what follows the tag and the length itself: 12 bytes for three
    // integers, plus 4 for the image size and the image bytes. With a five-byte image it is 12 + 4
    // + 5 = 21. Every later write is skipped once one has failed, and the first failure is
    // returned.
    const uint64_t length = 12 + (include_image ? 4 + image.size() : 0);
    gResult result = stream->WriteUInt(kStencilRecordTag);
    if (result == kResultSuccess) result = stream->WriteUInt64(length);
    for (int32_t v : {x, y, turn}) {
      if (result == kResultSuccess) result = stream->WriteInt(v);
    }
    if (result == kResultSuccess && include_image) {
      result = stream->WriteInt(static_cast<int32_t>(image.size()));
      if (result == kResultSuccess && !image.empty()) result = stream->WriteData(image.data(), static_cast<int64_t>(image.size()));
    }
    return result;
  }
  // Expects the stream just past the tag and length, which the caller has already read. A length
  // of 12 means a record without an image, and the image held now is left as it is.
  gResult ReadRecord(gCStream* stream, int64_t length) override {
    // Counted before any check, so failed reads are included.
    ++reads;
    if (length < 12) return kResultReadWrite;
    if (stream->ReadInt(x) != kResultSuccess || stream->ReadInt(y) != kResultSuccess || stream->ReadInt(turn) != kResultSuccess) {
      return kResultReadWrite;
    }
    if (length > 12) {
      int32_t size = 0;
      // The image may take no more than what is left after the 16 bytes before it: a length of 21
      // allows 5. For lengths 13 to 15 the limit is negative, so every size is refused before the
      // buffer is resized.
      if (stream->ReadInt(size) != kResultSuccess || size < 0 || size > length - 16) return kResultReadWrite;
      image.resize(static_cast<size_t>(size));
      if (size > 0 && stream->ReadData(image.data(), size) != kResultSuccess) return kResultReadWrite;
    }
    return kResultSuccess;
  }
  void DeleteFromParent() override;
  bool Same(int32_t ax, int32_t ay, int32_t aturn) const { return x == ax && y == ay && turn == aturn; }

  StencilList* owner_;
  int32_t x, y, turn;
  std::vector<uint8_t> image;
  int32_t reads = 0;
};

// The stencil manager as the journal asks it: the list, lookups, mask refreshes and stencils
// read back from records.
class StencilList : public gCCmdTarget {
 public:
  // Frees what is still listed. Stencils deleted earlier have already left the list, so none is
  // freed twice. DeleteFromParent would change the vector during this loop, hence the plain
  // delete.
  ~StencilList() override {
    for (FakeStencil* s : stencils) delete s;
  }
  FakeStencil* Add(int32_t id, int32_t x, int32_t y, int32_t turn) {
    stencils.push_back(new FakeStencil(this, id, x, y, turn));
    return stencils.back();
  }
  FakeStencil* Find(int32_t id) const {
    for (FakeStencil* s : stencils) {
      if (s->GetStencilId() == id) return s;
    }
    return nullptr;
  }
  // Answers are written into the record that the data points to. The result is success even when
  // no stencil is found; the null pointer in the record says so.
  gResult HandleMessage(uint32_t id, gCCmdTarget*, int64_t data, int32_t) override {
    switch (id) {
      case MsgGetStencilCount:
        *MessageDataToPointer<int32_t>(data) = static_cast<int32_t>(stencils.size());
        return kResultSuccess;
      case MsgGetStencil: {
        auto* record = MessageDataToPointer<CStencilQueryRecord>(data);
        const bool inside = record->index >= 0 && record->index < static_cast<int32_t>(stencils.size());
        record->stencil = inside && !hide_index ? stencils[static_cast<size_t>(record->index)] : nullptr;
        return kResultSuccess;
      }
      case MsgFindStencil: {
        auto* record = MessageDataToPointer<CStencilQueryRecord>(data);
        // For this message the index field carries a stencil id, not a position in the list.
        record->stencil = Find(record->index);
        return kResultSuccess;
      }
      case MsgRefreshStencils:
        ++refreshes;
        return kResultSuccess;
      case MsgReadStencils: {
        // A new stencil (the next id) from the record's sub-chunks.
        auto* read = MessageDataToPointer<CStencilReadRecord>(data);
        // The size is read before the new entry is added, so an empty list gives id 1000. That
        // differs from the small ids the tests use, so finding the old id after an undo shows that
        // the journal put it back. The stencil joins at the end of the list, and stays there even
        // if the read fails.
        FakeStencil* made = Add(1000 + static_cast<int32_t>(stencils.size()), 0, 0, 0);
        return made->ReadRecord(read->stream, read->length);
      }
      default:
        return kResultSuccess;
    }
  }
  std::vector<FakeStencil*> stencils;
  int32_t refreshes = 0;
  bool hide_index = false;
};

// The stencil leaves the list before it is freed, so the list never holds a dead pointer. It must
// have been made with new, and callers may not touch it afterwards.
void FakeStencil::DeleteFromParent() {
  auto& list = owner_->stencils;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  delete this;
}

// A core that makes a stencil again for the journal's number, as the stencil list would.
class StencilCore : public lmtest::JournalCore {
 public:
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override {
    // The number from the journal is noted and also used as the x of the new stencil, so a test
    // can follow it. The id 77 is only provisional; the journal is expected to replace it with the
    // recorded one.
    if (id == MsgStencilListChanged && list) {
      auto* remake = MessageDataToPointer<CStencilRemakeRecord>(data);
      remade.push_back(remake->value);
      remake->stencil = list->Add(77, remake->value, 0, 0);
      return kResultSuccess;
    }
    return JournalCore::HandleMessage(id, sender, data, set);
  }
  StencilList* list = nullptr;
  std::vector<int32_t> remade;
};

class Canvas : public CUndoCanvas {
 public:
  CLayerManager* GetLayerManager() override { return &stack; }
  int32_t GetCanvasWidth() const override { return 40; }
  int32_t GetCanvasHeight() const override { return 30; }
  void InvalidateLayerRect(int32_t, const CRect&) override {}
  gResult SetCanvasSize(int32_t, int32_t) override { return kResultSuccess; }
  CLayerManager stack;
};

class UndoStencilsTest : public lmtest::HeadlessTest {
 protected:
  // Both targets are set before Init, so the journal finds the core and the list from its first
  // message on. The layer size, the canvas getters and Init all use 40 by 30.
  void SetUp() override {
    lmtest::HeadlessTest::SetUp();
    char pattern[] = "/tmp/lm-undo-stencils-XXXXXX";
    folder = mkdtemp(pattern) ? pattern : "";
    journal.SetFolderParent(folder);
    core.journal = &journal;
    core.stack = &canvas.stack;
    core.list = &list;
    gCCmdTarget::SetCoreTarget(&core);
    gCCmdTarget::SetBackdropTarget(&list);
    canvas.stack.SetLayerSize(40, 30);
    ASSERT_EQ(canvas.stack.InsertNewLayer(0), kResultSuccess);
    ASSERT_EQ(journal.Init(40, 30, &canvas), kResultSuccess);
  }
  void TearDown() override {
    journal.Clear();
    rmdir(folder.c_str());
    // The targets point to members of this fixture, so they are cleared before those are
    // destroyed.
    gCCmdTarget::SetBackdropTarget(nullptr);
    gCCmdTarget::SetCoreTarget(nullptr);
    lmtest::HeadlessTest::TearDown();
  }
  std::string folder;
  Canvas canvas;
  CGSBUndoManager journal;
  StencilCore core;
  StencilList list;
};

// A step swaps the stored state with the live one. The undo puts back (10, 20, 3) and keeps (99,
// 20, 7), which the redo then restores, so the same entry works in both directions as often as
// needed.
TEST_F(UndoStencilsTest, AChangedStencilIsExchangedBothWays) {
  FakeStencil* ruler = list.Add(5, 10, 20, 3);
  FakeStencil* other = list.Add(6, 1, 2, 0);
  ASSERT_EQ(journal.RecordStencils(ruler, 0), kResultSuccess);
  ruler->x = 99;
  ruler->turn = 7;
  journal.Step(1);
  EXPECT_TRUE(ruler->Same(10, 20, 3));
  EXPECT_TRUE(other->Same(1, 2, 0));
  // One read shows that the undo restored the stencil in place and only once.
  EXPECT_EQ(ruler->reads, 1);
  EXPECT_GE(list.refreshes, 2);
  journal.Step(0);
  EXPECT_TRUE(ruler->Same(99, 20, 7));
  journal.Step(1);
  EXPECT_TRUE(ruler->Same(10, 20, 3));

  // Every stencil at once.
  ASSERT_EQ(journal.RecordStencils(nullptr, 0), kResultSuccess);
  // Starts from the undone state, so the ruler goes from (10, 20, 3) to (10, -4, 3), and one step
  // has to move both stencils.
  ruler->y = -4;
  other->x = 50;
  journal.Step(1);
  EXPECT_TRUE(ruler->Same(10, 20, 3));
  EXPECT_TRUE(other->Same(1, 2, 0));
  journal.Step(0);
  EXPECT_TRUE(ruler->Same(10, -4, 3));
  EXPECT_TRUE(other->Same(50, 2, 0));
  EXPECT_TRUE(headless().message_boxes().empty());
}

TEST_F(UndoStencilsTest, AStencilThatIsGoneLeavesItsStoredStateAndTheOthersAreExchanged) {
  list.Add(5, 10, 20, 3);
  FakeStencil* other = list.Add(6, 1, 2, 0);
  ASSERT_EQ(journal.RecordStencils(nullptr, 0), kResultSuccess);
  other->x = 8;
  // The first goes without the journal knowing; a new one takes its place in the list.
  list.Find(5)->DeleteFromParent();
  list.Add(9, 0, 0, 0);
  // The list now holds ids 6 and 9 where 5 and 6 were recorded. Matching by position would write
  // (10, 20, 3) into stencil 6; matching by id finds 6 at its new place and passes over the
  // missing 5.
  journal.Step(1);
  EXPECT_TRUE(other->Same(1, 2, 0));
  journal.Step(0);
  EXPECT_TRUE(other->Same(8, 2, 0));
  // The newcomer was never recorded, so neither step may write to it.
  EXPECT_TRUE(list.Find(9)->Same(0, 0, 0));
  EXPECT_TRUE(headless().message_boxes().empty());
}

TEST_F(UndoStencilsTest, DeletedStencilsComeBackWithTheirIdsAndImages) {
  FakeStencil* one = list.Add(5, 10, 20, 3);
  one->image = {1, 2, 3, 4, 5};
  // The flag 1 marks a delete and the image must be kept with it, since no live stencil will be
  // left to supply it. The record has to be made before the stencil goes.
  ASSERT_EQ(journal.RecordStencils(one, 1), kResultSuccess);
  one->DeleteFromParent();
  journal.Step(1);
  ASSERT_EQ(list.stencils.size(), 1u);
  FakeStencil* back = list.Find(5);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->Same(10, 20, 3));
  EXPECT_EQ(back->image, std::vector<uint8_t>({1, 2, 3, 4, 5}));
  journal.Step(0);
  EXPECT_TRUE(list.stencils.empty());

  // All of them: they come back in their order.
  list.Add(5, 1, 1, 1)->image = {9};
  list.Add(6, 2, 2, 2);
  ASSERT_EQ(journal.RecordStencils(nullptr, 1), kResultSuccess);
  while (!list.stencils.empty()) list.stencils.back()->DeleteFromParent();
  journal.Step(1);
  ASSERT_EQ(list.stencils.size(), 2u);
  // The list appends each stencil it reads, so this order holds only if the journal reads them
  // back first to last, although they were deleted from the end.
  EXPECT_EQ(list.stencils[0]->GetStencilId(), 5);
  EXPECT_EQ(list.stencils[0]->image, std::vector<uint8_t>({9}));
  EXPECT_TRUE(list.stencils[1]->Same(2, 2, 2));
  EXPECT_EQ(list.stencils[1]->GetStencilId(), 6);
  journal.Step(0);
  EXPECT_TRUE(list.stencils.empty());
  EXPECT_TRUE(headless().message_boxes().empty());
}

TEST_F(UndoStencilsTest, AddedAndRemadeStencilsGoOnUndoAndComeBackOnRedo) {
  FakeStencil* added = list.Add(12, 4, 5, 6);
  // Only the addition is recorded, so the undo itself has to store the stencil before removing it;
  // otherwise the redo could not bring back 4, 5, 6.
  ASSERT_EQ(journal.RecordStencilAdded(added), kResultSuccess);
  journal.Step(1);
  EXPECT_EQ(list.Find(12), nullptr);
  journal.Step(0);
  ASSERT_NE(list.Find(12), nullptr);
  EXPECT_TRUE(list.Find(12)->Same(4, 5, 6));

  FakeStencil* made = list.Add(13, 0, 0, 0);
  // Here the journal keeps the number 41 for making the stencil again. The redo passes it to the
  // core, which adds a stencil with id 77 and x 41, and finding id 13 below shows that the
  // recorded id was put back.
  ASSERT_EQ(journal.RecordStencilId(made, 41), kResultSuccess);
  journal.Step(1);
  EXPECT_EQ(list.Find(13), nullptr);
  journal.Step(0);
  EXPECT_EQ(core.remade, std::vector<int32_t>({41}));
  ASSERT_NE(list.Find(13), nullptr);
  EXPECT_EQ(list.Find(13)->x, 41);
  // Nothing is recorded without a stencil.
  const int64_t position = journal.GetPosition();
  EXPECT_EQ(journal.RecordStencilAdded(nullptr), kResultSuccess);
  EXPECT_EQ(journal.RecordStencilId(nullptr, 3), kResultSuccess);
  // An unchanged position means the null calls succeeded without writing an entry.
  EXPECT_EQ(journal.GetPosition(), position);
  EXPECT_TRUE(headless().message_boxes().empty());
}

TEST_F(UndoStencilsTest, ACanvasResizeKeepsTheStencilsItMoves) {
  FakeStencil* one = list.Add(5, 10, 20, 3);
  FakeStencil* two = list.Add(6, 1, 2, 0);
  uint8_t resize[kUndoResizeRecordSize] = {};
  // Called before the stencils move, as it stores their state along with the resize. No separate
  // stencil record is made, yet the undo must return both.
  ASSERT_EQ(journal.RecordCanvasResize(&canvas.stack.GetLayers(), resize), kResultSuccess);
  // The resize moves the stencils with the canvas.
  one->x = 20;
  two->y = 4;
  journal.Step(1);
  EXPECT_TRUE(one->Same(10, 20, 3));
  EXPECT_TRUE(two->Same(1, 2, 0));
  EXPECT_TRUE(headless().message_boxes().empty());
}

TEST_F(UndoStencilsTest, ADamagedStencilRecordIsReportedAndClearsTheHistory) {
  // A stencil that writes a record of another chunk.
  class Stray : public FakeStencil {
   public:
    using FakeStencil::FakeStencil;
    // Both writes succeed, so recording reports no error and the bad chunk is first noticed when
    // the undo reads it.
    gResult WriteRecord(gCStream* stream, int32_t) override {
      gResult result = stream->WriteUInt(0xFF003801u);
      return result != kResultSuccess ? result : stream->WriteUInt64(0);
    }
  };
  auto* stray = new Stray(&list, 3, 0, 0, 0);
  // Put in the list by hand because Add makes only plain stencils. The list owns it from here on.
  list.stencils.push_back(stray);
  ASSERT_EQ(journal.RecordStencils(stray, 0), kResultSuccess);
  ASSERT_TRUE(journal.CanUndo());
  journal.Step(1);
  // The failed step drops the whole history, redo included, and tells the user once.
  EXPECT_FALSE(journal.CanUndo());
  EXPECT_FALSE(journal.CanRedo());
  EXPECT_EQ(headless().message_boxes().size(), 1u);
}

}  // namespace
