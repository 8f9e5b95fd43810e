#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "app/backbone.h"
#include "app/undo_manager.h"
#include "foundation/command_messages.h"
#include "foundation/files/mem_file.h"
#include "foundation/wide_string.h"
#include "paint/compose/cell_transform.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_blend.h"
#include "paint/layers/layer_manager.h"
#include "paint/layers/layer_merge.h"
#include "paint/layers/layer_messages.h"
#include "paint/cells/paint_cell_nav.h"
#include "support/test_host.h"
#include "journal_core.h"

namespace {

using lmtest::JournalCore;

class Canvas : public CUndoCanvas {
 public:
  CLayerManager* GetLayerManager() override { return &stack; }
  int32_t GetCanvasWidth() const override { return width; }
  int32_t GetCanvasHeight() const override { return height; }
  void InvalidateLayerRect(int32_t, const CRect&) override {}
  // As the canvas sizes and resizes itself: the stack follows the new size.
  gResult SetCanvasSize(int32_t w, int32_t h) override {
    width = w;
    height = h;
    stack.SetLayerSize(w, h);
    return kResultSuccess;
  }
  gResult ResizeCanvas(const uint8_t* bytes) override {
    CCanvasResizeRecord record;
    std::memcpy(&record, bytes, sizeof record);
    width = record.width;
    height = record.height;
    return stack.ResizeLayers(CellResize(record));
  }
  CLayerManager stack;
  int32_t width = 0;
  int32_t height = 0;
};

// A deterministic merge: every cell of the range that holds paint, bottom to top, lands in the
// target.
gResult TestMerge(CLayer* target, const CLayerList& layers, int32_t first, int32_t second, gCProgress*) {
  for (int32_t i = first; i <= second; ++i) {
    auto* layer = dynamic_cast<CLayer*>(layers[i]);
    if (!layer || layer == target || layer->GetKind() != kLayerKindPaint) continue;
    CPaintCellNav from(layer->GetMap(), nullptr);
    CPaintCellNav to(target->GetMap(), nullptr);
    for (int32_t y = 0; y < from.GetHeight(); ++y) {
      from.BeginRow(y);
      to.BeginRow(y);
      for (int32_t x = 0; x < from.GetWidth(); ++x) {
        CPaintCell cell = from.Read();
        if (CellHoldsPaint(cell)) {
          to.Write(cell, true);
        } else {
          to.Skip();
        }
      }
    }
  }
  return kResultSuccess;
}

// The document as compared: every entry's bytes as the journal stores entries, and the current
// index.
struct Document {
  std::vector<std::vector<uint8_t>> entries;
  int32_t current = 0;
  bool operator==(const Document&) const = default;
};

// Kinds bottom first and the current index, for the failure messages.
std::ostream& operator<<(std::ostream& out, const Document& doc) {
  for (const auto& entry : doc.entries) out << int(entry.back());
  return out << " current " << doc.current;
}

Document Capture(CLayerManager& stack) {
  Document doc;
  for (int32_t i = 0; i < stack.GetCount(); ++i) {
    gCMemFile file;
    EXPECT_EQ(stack.GetLayer(i)->Write(&file, 0, nullptr), kResultSuccess);
    doc.entries.emplace_back(file.GetData(), file.GetData() + file.GetSize());
    CLayerGroupRecord group;
    stack.GetLayer(i)->GetGroupRecord(group);
    doc.entries.back().push_back(static_cast<uint8_t>(group.kind));
  }
  doc.current = stack.GetCurrentIndex();
  return doc;
}

class UndoLayersTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    lmtest::HeadlessTest::SetUp();
    core.journal = &journal;
    core.stack = &canvas.stack;
    gCCmdTarget::SetCoreTarget(&core);
    saved_merge = gMergeLayerRange;
    gMergeLayerRange = TestMerge;
    char pattern[] = "/tmp/lm-undo-layers-XXXXXX";
    folder = mkdtemp(pattern) ? pattern : "";
    journal.SetFolderParent(folder);
  }
  void TearDown() override {
    journal.Clear();
    rmdir(folder.c_str());
    gMergeLayerRange = saved_merge;
    gCCmdTarget::SetCoreTarget(nullptr);
    lmtest::HeadlessTest::TearDown();
  }
  void MakeCanvas(int32_t width, int32_t height, int32_t layers) {
    canvas.width = width;
    canvas.height = height;
    canvas.stack.SetLayerSize(width, height);
    for (int32_t i = 0; i < layers; ++i) ASSERT_EQ(canvas.stack.InsertNewLayer(i), kResultSuccess);
    ASSERT_EQ(journal.Init(width, height, &canvas), kResultSuccess);
  }
  void Stroke(std::mt19937& random) {
    int32_t index = canvas.stack.GetCurrentIndex();
    auto* layer = dynamic_cast<CLayer*>(canvas.stack.GetLayer(index));
    if (!layer || layer->GetKind() != kLayerKindPaint) return;
    core.BeginBlocks(0, index);
    for (int32_t d = 0; d < 3; ++d) {
      int32_t side = 1 + static_cast<int32_t>(random() % 30);
      int32_t x = static_cast<int32_t>(random() % static_cast<uint32_t>(canvas.width));
      int32_t y = static_cast<int32_t>(random() % static_cast<uint32_t>(canvas.height));
      core.MarkBlocks(x, y, x + side, y + side);
      CRect dab(x, y, x + side, y + side);
      CPaintCellNav nav(layer->GetMap(), &dab);
      for (int32_t row = 0; row < nav.GetHeight(); ++row) {
        nav.BeginRow(row);
        for (int32_t col = 0; col < nav.GetWidth(); ++col) {
          CPaintCell cell;
          cell.colour = static_cast<uint32_t>(random()) | 0x01000000u;
          cell.thickness = static_cast<uint16_t>(random());
          nav.Write(cell, true);
        }
      }
    }
    core.EndBlocks();
  }
  // One random edit through the stack's messages, as the panes send them.
  std::string Edit(std::mt19937& random) {
    CLayerManager& stack = canvas.stack;
    const int32_t count = stack.GetCount();
    const int32_t pick = static_cast<int32_t>(random() % static_cast<uint32_t>(count));
    CLayerIndexRecord record;
    record.index = pick;
    switch (random() % 15) {
      case 14: {
        // Shifted or rescaled to sides that are rarely multiples of 16.
        if (random() % 3) return "";
        CCanvasResizeRecord resize;
        resize.width = 20 + static_cast<int32_t>(random() % 60);
        resize.height = 20 + static_cast<int32_t>(random() % 50);
        resize.mode = static_cast<int32_t>(random() % 2);
        resize.offset_x = static_cast<int32_t>(random() % 21) - 10;
        resize.offset_y = static_cast<int32_t>(random() % 21) - 10;
        uint8_t bytes[kUndoResizeRecordSize];
        static_assert(sizeof resize == sizeof bytes);
        std::memcpy(bytes, &resize, sizeof bytes);
        EXPECT_EQ(journal.RecordCanvasResize(&stack.GetLayers(), bytes), kResultSuccess);
        EXPECT_EQ(canvas.ResizeCanvas(bytes), kResultSuccess);
        EXPECT_EQ(journal.Resize(resize.width, resize.height), kResultSuccess);
        return "resize";
      }
      case 13: {
        // A layer or a whole group copied above itself; end markers copy nothing.
        CLayerPairRecord pair;
        pair.first = pick;
        pair.second = pick + 1;
        stack.HandleMessage(MsgDuplicateLayer, nullptr, PointerToMessageData(&pair), 1);
        return "duplicate";
      }
      case 11: {
        // Shown and hidden again: the second change of the same layer cancels the prepared record.
        record.number = stack.GetLayer(pick)->GetVisible() ? 0.0f : 1.0f;
        stack.HandleMessage(MsgLayerVisible, nullptr, PointerToMessageData(&record), 1);
        return "visible";
      }
      case 12:
        core.RecordLayerStates(pick, &stack.GetLayers());
        stack.GetLayer(pick)->SetBlendMode(static_cast<int32_t>(random() % 5));
        return "blend";
      case 0:
      case 1:
        Stroke(random);
        return "stroke";
      case 2:
        stack.HandleMessage(MsgAddLayer, nullptr, 0, 1);
        return "add";
      case 3:
        stack.HandleMessage(MsgAddLayer, nullptr, 1 + static_cast<int64_t>(random() % 2), 1);
        return "group";
      case 4:
        stack.HandleMessage(MsgDeleteLayer, nullptr, -1, 1);
        return "delete";
      case 5: {
        // A layer, a group with its block, or an end marker alone.

        CLayerPairRecord pair;
        pair.first = pick;
        pair.second = static_cast<int32_t>(random() % static_cast<uint32_t>(count));
        stack.HandleMessage(MsgMoveLayer, nullptr, PointerToMessageData(&pair), 1);
        return "move";
      }
      case 6: {
        // Merge down: the current layer into the one below.
        CLayerPairRecord pair;
        pair.first = stack.GetCurrentIndex();
        pair.second = pair.first - 1;
        if (pair.second < 0 || stack.GetLayer(pair.first)->GetKind() != 0 || stack.GetLayer(pair.second)->GetKind() != 0) return "";
        stack.HandleMessage(MsgMergeLayers, nullptr, PointerToMessageData(&pair), 1);
        return "merge";
      }
      case 7:
        if (random() % 4) return "";
        stack.HandleMessage(MsgFlattenLayers, nullptr, 0, 1);
        return "flatten";
      case 8:
        stack.HandleMessage(MsgMergeGroup, nullptr, pick, 1);
        return "merge group";
      case 9:
        record.number = static_cast<float>(random() % 100) / 100.0f;
        stack.HandleMessage(MsgLayerOpacity, nullptr, PointerToMessageData(&record), 1);
        return "opacity";
      default: {
        gCString name;
        name.SetInt(static_cast<int32_t>(random() % 1000));
        record.text = &name;
        stack.HandleMessage(MsgLayerName, nullptr, PointerToMessageData(&record), 1);
        return "name";
      }
    }
  }

  std::string folder;
  Canvas canvas;
  CGSBUndoManager journal;
  JournalCore core;
  CMergeLayerRangeFn saved_merge = nullptr;
};

// Random edits interleaved with undos and redos: every undo gives back the document before the
// step and every redo the one after it; undoing everything gives the first document and redoing
// everything the last.
TEST_F(UndoLayersTest, RandomEditsUndoAndRedoExactly) {
  std::map<std::string, int32_t> made;
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    journal.Clear();
    while (canvas.stack.GetCount() > 0) canvas.stack.DeleteLayerAt(0);
    journal.SetSegmentSize(seed % 2 ? 1 : kUndoDefaultSegmentSize);
    MakeCanvas(53, 37, 2);
    std::mt19937 random(seed);
    std::vector<Document> history{Capture(canvas.stack)};
    std::vector<std::string> steps{"start"};
    size_t at = 0;
    for (int32_t n = 0; n < 120; ++n) {
      uint32_t roll = random() % 10;
      if (roll < 2 && journal.CanUndo()) {
        journal.Step(1);
        ASSERT_GT(at, 0u);
        --at;
        ASSERT_EQ(Capture(canvas.stack), history[at]) << "undo of " << steps[at + 1] << " at " << n;
      } else if (roll < 3 && journal.CanRedo()) {
        journal.Step(0);
        ++at;
        ASSERT_LT(at, history.size());
        ASSERT_EQ(Capture(canvas.stack), history[at]) << "redo of " << steps[at] << " at " << n;
      } else {
        int64_t position = journal.GetPosition();
        int32_t segment = journal.GetSegment();
        bool was_pending = journal.HasPending();
        std::string what = Edit(random);
        Document now = Capture(canvas.stack);
        bool written = journal.GetPosition() != position || journal.GetSegment() != segment;
        bool pending = journal.HasPending();
        if (was_pending && !pending && !written) {
          // The prepared record was cancelled: the two changes make no step.
          --at;
          history.resize(at + 1);
          steps.resize(at + 1);
          ASSERT_EQ(now, history[at]) << "cancelled " << what;
          continue;
        }
        if (!written && !(pending && !was_pending)) {
          ASSERT_EQ(now, history[at]) << what << " changed the document without a record";
          continue;
        }
        ++made[what];
        history.resize(at + 1);
        steps.resize(at + 1);
        history.push_back(now);
        steps.push_back(what);
        ++at;
      }
    }
    while (journal.CanUndo()) {
      journal.Step(1);
      ASSERT_GT(at, 0u);
      --at;
      ASSERT_EQ(Capture(canvas.stack), history[at]) << "final undo of " << steps[at + 1];
    }
    EXPECT_EQ(at, 0u);
    while (journal.CanRedo()) {
      journal.Step(0);
      ++at;
      ASSERT_EQ(Capture(canvas.stack), history[at]) << "final redo of " << steps[at];
    }
    EXPECT_EQ(at, history.size() - 1);
    EXPECT_TRUE(headless().message_boxes().empty());
  }
  // Every kind of edit was recorded and walked over.
  for (const char* what : {"stroke", "add", "group", "delete", "move", "merge", "flatten", "merge group", "opacity",
                           "name", "visible", "blend", "duplicate", "resize"}) {
    EXPECT_GT(made[what], 0) << what;
  }
}

// Every entry of a stack with nested groups moved to every place, end markers alone included:
// undo gives the stack back and redo the moved one.
TEST_F(UndoLayersTest, EveryMoveOfEveryEntryIsUndoneAndRedone) {
  // Bottom first: paint, outer end, paint, inner end, paint, inner head, paint, outer head, paint.
  const int32_t kinds[] = {0, 3, 0, 3, 0, 1, 0, 2, 0};
  constexpr int32_t kCount = 9;
  std::mt19937 random(5);
  int32_t undone = 0;
  for (int32_t from = 0; from < kCount; ++from) {
    for (int32_t to = 0; to < kCount; ++to) {
      SCOPED_TRACE(testing::Message() << from << " to " << to);
      journal.Clear();
      while (canvas.stack.GetCount() > 0) canvas.stack.DeleteLayerAt(0);
      MakeCanvas(20, 20, 0);
      for (int32_t i = 0; i < kCount; ++i) ASSERT_EQ(canvas.stack.AddLayerAt(0, kinds[i], i), kResultSuccess);
      for (int32_t i = 0; i < kCount; ++i) {
        gCString name;
        name.SetInt(i);
        ASSERT_EQ(canvas.stack.GetLayer(i)->SetName(name), kResultSuccess);
      }
      canvas.stack.SetCurrentIndex(from);
      const Document before = Capture(canvas.stack);
      // Then a second move on the stack the first one made, which may hold a group without its
      // end marker or an end marker outside its group.
      std::vector<Document> states{before};
      for (CLayerPairRecord pair : {CLayerPairRecord{from, to}, CLayerPairRecord{static_cast<int32_t>(random() % kCount),
                                                                                 static_cast<int32_t>(random() % kCount)}}) {
        ASSERT_EQ(canvas.stack.HandleMessage(MsgMoveLayer, nullptr, PointerToMessageData(&pair), 1), kResultSuccess);
        states.push_back(Capture(canvas.stack));
      }
      for (size_t k = states.size() - 1; k > 0; --k) {
        ASSERT_TRUE(journal.CanUndo());
        journal.Step(1);
        ASSERT_EQ(Capture(canvas.stack), states[k - 1]) << "undo " << k;
        ++undone;
      }
      for (size_t k = 1; k < states.size(); ++k) {
        journal.Step(0);
        ASSERT_EQ(Capture(canvas.stack), states[k]) << "redo " << k;
      }
      ASSERT_TRUE(headless().message_boxes().empty());
    }
  }
  EXPECT_EQ(undone, 2 * kCount * kCount);
}

// Clearing a layer records its cells as a stroke would: undo brings the paint back, redo clears it
// again, and the layer stays where it was.
TEST_F(UndoLayersTest, ClearedLayerComesBackOnUndo) {
  MakeCanvas(45, 35, 2);
  std::mt19937 random(11);
  Stroke(random);
  const Document painted = Capture(canvas.stack);
  ASSERT_EQ(canvas.stack.ClearLayer(canvas.stack.GetCurrentIndex()), kResultSuccess);
  const Document cleared = Capture(canvas.stack);
  ASSERT_NE(cleared, painted);
  ASSERT_TRUE(journal.CanUndo());
  journal.Step(1);
  EXPECT_EQ(Capture(canvas.stack), painted);
  ASSERT_TRUE(journal.CanRedo());
  journal.Step(0);
  EXPECT_EQ(Capture(canvas.stack), cleared);
  EXPECT_TRUE(headless().message_boxes().empty());
}

// Blend and relief changes sent by the layers pane are steps of the history like opacity and name.
TEST_F(UndoLayersTest, BlendAndReliefChangesAreUndone) {
  MakeCanvas(20, 20, 2);
  const Document before = Capture(canvas.stack);
  CLayerIndexRecord record;
  record.index = 1;
  record.value = static_cast<int32_t>(LayerBlendNameId(3));
  ASSERT_EQ(canvas.stack.HandleMessage(MsgLayerBlendModeName, nullptr, PointerToMessageData(&record), 1), kResultSuccess);
  const Document blended = Capture(canvas.stack);
  ASSERT_NE(blended, before);
  record.value = static_cast<int32_t>(ReliefNameId(1));
  ASSERT_EQ(canvas.stack.HandleMessage(MsgLayerHeightModeName, nullptr, PointerToMessageData(&record), 1), kResultSuccess);
  ASSERT_NE(Capture(canvas.stack), blended);
  journal.Step(1);
  EXPECT_EQ(Capture(canvas.stack), blended);
  journal.Step(1);
  EXPECT_EQ(Capture(canvas.stack), before);
  EXPECT_FALSE(journal.CanUndo());
}

// A second prepared record for the same layer cancels the first: nothing is pending.
TEST_F(UndoLayersTest, PreparingTheSameLayerTwiceLeavesNothingPending) {
  MakeCanvas(20, 20, 2);
  journal.PrepareLayerStates(1, &canvas.stack.GetLayers());
  EXPECT_TRUE(journal.HasPending());
  EXPECT_TRUE(journal.CanUndo());
  journal.PrepareLayerStates(1, &canvas.stack.GetLayers());
  EXPECT_FALSE(journal.HasPending());
  EXPECT_FALSE(journal.CanUndo());
  // Another layer's prepared record is written when the next one comes, and undoes.
  journal.PrepareLayerStates(0, &canvas.stack.GetLayers());
  canvas.stack.GetLayer(0)->SetVisible(0);
  journal.PrepareLayerStates(1, &canvas.stack.GetLayers());
  canvas.stack.GetLayer(1)->SetVisible(0);
  journal.Step(1);
  EXPECT_EQ(canvas.stack.GetLayer(1)->GetVisible(), 1);
  EXPECT_EQ(canvas.stack.GetLayer(0)->GetVisible(), 0);
  journal.Step(1);
  EXPECT_EQ(canvas.stack.GetLayer(0)->GetVisible(), 1);
  journal.Step(0);
  EXPECT_EQ(canvas.stack.GetLayer(0)->GetVisible(), 0);
}

}  // namespace

namespace {

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
  }
  return bytes;
}

uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t value = 0;
  if (at + 4 <= bytes.size()) std::memcpy(&value, &bytes[at], 4);
  return value;
}

// What the layer writes into a file stream (text in files carries no terminator).
std::vector<uint8_t> EntryBytes(CLayerBase* layer, const std::string& folder) {
  std::string path = folder + "/entry";
  CUndoSegmentFile file;
  file.Attach(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600));
  layer->Write(&file, 0, nullptr);
  file.Close();
  std::vector<uint8_t> bytes = FileBytes(path);
  unlink(path.c_str());
  return bytes;
}

// A canvas resize record: the old size, the caller's record as given, and every layer's entry.
TEST_F(UndoLayersTest, CanvasResizeRecordHoldsTheSizeAndEveryLayer) {
  MakeCanvas(21, 13, 2);
  std::mt19937 random(8);
  Stroke(random);
  const uint8_t resize[kUndoResizeRecordSize] = {40, 0, 0, 0, 30, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8,
                                                 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
  ASSERT_EQ(journal.RecordCanvasResize(&canvas.stack.GetLayers(), resize), kResultSuccess);
  std::vector<uint8_t> bytes = FileBytes(journal.GetSegmentNames().back());
  // The stroke's record first, then the resize record.
  size_t at = Word(bytes, 8) * kUndoBlockSize + 24;
  ASSERT_EQ(Word(bytes, at), 8u);
  const size_t payload = at + 12;
  EXPECT_EQ(Word(bytes, payload), 21u);
  EXPECT_EQ(Word(bytes, payload + 4), 13u);
  EXPECT_EQ(std::memcmp(&bytes[payload + 8], resize, kUndoResizeRecordSize), 0);
  EXPECT_EQ(Word(bytes, payload + 40), 2u);
  size_t entry = payload + 44;
  for (int32_t i = 0; i < 2; ++i) {
    ASSERT_EQ(Word(bytes, entry), 19u);
    uint64_t length = 0;
    std::memcpy(&length, &bytes[entry + 4], 8);
    std::vector<uint8_t> expected = EntryBytes(canvas.stack.GetLayer(i), folder);
    ASSERT_EQ(length, expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + static_cast<std::ptrdiff_t>(entry + 12)));
    EXPECT_EQ(Word(bytes, entry + 12), kTagLayer);
    entry += 12 + length;
  }
  EXPECT_EQ(Word(bytes, entry), 0u);  // no stencils
  EXPECT_EQ(entry + 4 - payload, Word(bytes, at + 8));
  EXPECT_EQ(std::memcmp(&bytes[entry + 4], &bytes[at], 12), 0);
  EXPECT_EQ(entry + 16, bytes.size());
}

// Group and all-layer records give the layers back on undo. A group's redo only drops empty
// tiles; all layers' redo makes every paint layer take the transform record again.
TEST_F(UndoLayersTest, GroupAndAllLayerRecordsRestoreTheirLayers) {
  MakeCanvas(30, 20, 1);
  canvas.stack.SetCurrentIndex(0);
  // Stack bottom first: paint, end marker, paint, open head.
  canvas.stack.HandleMessage(MsgAddLayer, nullptr, 1, 1);  // an open group above layer 0
  canvas.stack.SetCurrentIndex(1);
  canvas.stack.HandleMessage(MsgAddLayer, nullptr, 0, 1);  // a paint layer inside it
  int32_t head = -1;
  for (int32_t i = 0; i < canvas.stack.GetCount(); ++i) {
    if (canvas.stack.GetLayer(i)->GetKind() == kLayerKindOpenGroup) head = i;
  }
  ASSERT_GE(head, 0);
  CViewRecord flip;
  flip.value1 = 1;
  uint8_t transform[kUndoOperationRecordSize];
  std::memcpy(transform, &flip, sizeof transform);
  const uint8_t operation[kUndoOperationRecordSize] = {1, 2, 3};
  std::mt19937 random(6);
  auto write_cell = [&](CLayer* layer) {
    CPaintCellNav nav(layer->GetMap(), nullptr);
    nav.BeginRow(3);
    CPaintCell cell;
    cell.colour = 0xFF00FF00u + static_cast<uint32_t>(random() % 100);
    nav.Write(cell, true);
  };
  for (int32_t round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const bool all = round == 1;
    std::vector<CLayer*> block;
    for (int32_t i = 0; i < canvas.stack.GetCount(); ++i) {
      if (canvas.stack.GetLayer(i)->GetKind() != kLayerKindPaint || (!all && (i > head || i < 1))) continue;
      block.push_back(dynamic_cast<CLayer*>(canvas.stack.GetLayer(i)));
    }
    // Paint for the flip to move.
    if (all) {
      for (CLayer* layer : block) write_cell(layer);
    }
    Document before = Capture(canvas.stack);
    if (all) {
      ASSERT_EQ(journal.RecordAllLayers(&canvas.stack.GetLayers(), transform), kResultSuccess);
    } else {
      ASSERT_EQ(journal.RecordGroupLayers(&canvas.stack.GetLayers(), head, operation), kResultSuccess);
    }
    // The operation as the caller runs it: every paint layer of the block changes.
    for (CLayer* layer : block) {
      if (all) {
        ASSERT_EQ(TransformCellMap(layer->GetCellMap(), flip), kResultSuccess);
      } else {
        write_cell(layer);
      }
    }
    Document after = Capture(canvas.stack);
    ASSERT_NE(after, before);
    journal.Step(1);
    Document undone = Capture(canvas.stack);
    for (size_t i = 0; i < before.entries.size(); ++i) EXPECT_EQ(undone.entries[i], before.entries[i]) << i;
    EXPECT_EQ(Capture(canvas.stack), before);
    journal.Step(0);
    EXPECT_EQ(Capture(canvas.stack), all ? after : before);
  }
  // A group record needs a head with its end marker.
  int64_t position = journal.GetPosition();
  journal.RecordGroupLayers(&canvas.stack.GetLayers(), 0, operation);
  EXPECT_EQ(journal.GetPosition(), position);
}

// An inserted layer goes on undo and comes back with its content on redo.
TEST_F(UndoLayersTest, InsertedLayerUndoAndRedo) {
  MakeCanvas(25, 18, 1);
  std::mt19937 random(12);
  ASSERT_EQ(canvas.stack.InsertNewLayer(1), kResultSuccess);
  canvas.stack.SetCurrentIndex(1);
  Stroke(random);
  journal.Clear();
  journal.Resize(25, 18);
  Document with = Capture(canvas.stack);
  ASSERT_EQ(journal.RecordLayerInserted(canvas.stack.GetLayer(1), 1), kResultSuccess);
  journal.Step(1);
  EXPECT_EQ(canvas.stack.GetCount(), 1);
  journal.Step(0);
  EXPECT_EQ(Capture(canvas.stack), with);
}

}  // namespace
