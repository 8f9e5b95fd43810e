// The journal with real stencils: the stencil manager answers its queries and a core passes the
// stencil commands on as the main core does. Every change undone and redone gives back the same
// record bytes.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "app/undo_manager.h"
#include "foundation/files/mem_file.h"
#include "journal_core.h"
#include "tools/stencil_fixture.h"

namespace {

// Records the stencil changes in the journal and hands the stencil commands to the manager.
class StencilJournalCore : public lmtest::JournalCore {
 public:
  // The first three messages go to the journal, with the stencil pointer in the data, and a null
  // pointer there stands for every stencil. The next four go to the manager, which carries them
  // out. Anything else falls through to the base core, so the layer side of the journal still gets
  // its answers.
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override {
    switch (id) {
      case MsgUndoRecordStencil:
      case MsgUndoRecordStencilDelete:
        // Changes and deletes share this path. The comparison yields 1 for a delete and 0 for a
        // change, which is the flag RecordStencils takes.
        return journal->RecordStencils(MessageDataToPointer<CFrisketWidget>(data), id == MsgUndoRecordStencilDelete);
      case MsgUndoRecordStencilAdd:
        return journal->RecordStencilAdded(MessageDataToPointer<CFrisketWidget>(data));
      case MsgDeleteStencil:
      case MsgStencilMode:
      case MsgStencilChanged:
      case MsgResetStencilPivot:
        return manager->HandleMessage(id, sender, data, set);
      default:
        return JournalCore::HandleMessage(id, sender, data, set);
    }
  }
  // Not owned, and used without a null check, so it has to be set before a stencil command reaches
  // this core. SetUp does that.
  CLM3FrisketManager* manager = nullptr;
};

class UndoCanvas : public CUndoCanvas {
 public:
  // Hands out the same stack that SetUp gives to journal_core, so the journal and the core work on
  // one set of layers.
  CLayerManager* GetLayerManager() override { return &stack; }
  int32_t GetCanvasWidth() const override { return 300; }
  int32_t GetCanvasHeight() const override { return 200; }
  void InvalidateLayerRect(int32_t, const CRect&) override {}
  gResult SetCanvasSize(int32_t, int32_t) override { return kResultSuccess; }
  CLayerManager stack;
};

class UndoRealStencilsTest : public stencil_test::StencilTest {
 protected:
  // The base fixture comes first because Build and manager() depend on it. The core target is set
  // after it, so that the record messages reach the journal of this test, and Init comes last,
  // once the layer it works with is in place.
  void SetUp() override {
    stencil_test::StencilTest::SetUp();
    Build();
    // mkdtemp writes the final name over the X's, so the pattern must be a writable array and is
    // copied to folder only after the call.
    char pattern[] = "/tmp/lm-undo-real-stencils-XXXXXX";
    folder = mkdtemp(pattern) ? pattern : "";
    journal.SetFolderParent(folder);
    journal_core.journal = &journal;
    journal_core.stack = &undo_canvas.stack;
    journal_core.manager = &manager();
    gCCmdTarget::SetCoreTarget(&journal_core);
    gCCmdTarget::SetBackdropTarget(&manager());
    // The size has to match the getters of UndoCanvas and the numbers given to Init, and it is set
    // before the layer is inserted.
    undo_canvas.stack.SetLayerSize(300, 200);
    ASSERT_EQ(undo_canvas.stack.InsertNewLayer(0), kResultSuccess);
    ASSERT_EQ(journal.Init(300, 200, &undo_canvas), kResultSuccess);
  }
  void TearDown() override {
    // rmdir removes only an empty folder, so the journal is cleared before it.
    journal.Clear();
    rmdir(folder.c_str());
    gCCmdTarget::SetBackdropTarget(nullptr);
    stencil_test::StencilTest::TearDown();
  }
  // Writes the record without its image (the 0) and copies it out, because the memory file and its
  // buffer end with this call. Two states count as equal when these bytes are equal.
  static std::vector<uint8_t> Bytes(CFrisketWidget* s) {
    gCMemFile file;
    s->WriteRecord(&file, 0);
    const auto* data = static_cast<const uint8_t*>(file.GetData());
    return std::vector<uint8_t>(data, data + file.GetSize());
  }
  // Fills the float side of the value, which the turn uses. The mode command reads the integer
  // side instead and is filled by hand in its test.
  CStencilValueRecord Value(CFrisketWidget* s, float f) {
    CStencilValueRecord r;
    r.stencil = s;
    r.value.f = f;
    return r;
  }

  std::string folder;
  // Members are destroyed in reverse order, so the journal goes before the canvas it was given.
  UndoCanvas undo_canvas;
  CGSBUndoManager journal;
  StencilJournalCore journal_core;
};

// The test makes no record call of its own: the steps back depend on the manager sending a record
// message while it handles each command.
TEST_F(UndoRealStencilsTest, TurnModeAndPivotAreUndoneAndRedoneToTheSameBytes) {
  CFrisketWidget* s = Ruler(CPointF(10, 5));
  // Moves the pivot off its place so that the later reset has something to change. Without it the
  // last two states could be equal.
  s->SetPivotOffset(CPointF(12, 0));
  const std::vector<uint8_t> start = Bytes(s);
  CStencilValueRecord turn = Value(s, 0.125f);
  manager().HandleMessage(MsgStencilChanged, nullptr, PointerToMessageData(&turn), 1);
  const std::vector<uint8_t> turned = Bytes(s);
  CStencilValueRecord mode;
  mode.stencil = s;
  mode.value.i = 2;
  manager().HandleMessage(MsgStencilMode, nullptr, PointerToMessageData(&mode), 1);
  const std::vector<uint8_t> guiding = Bytes(s);
  manager().HandleMessage(MsgResetStencilPivot, nullptr, PointerToMessageData(s), 1);
  const std::vector<uint8_t> centred = Bytes(s);
  // Each command must really change the bytes, or the comparisons after the steps would pass
  // without proving anything.
  ASSERT_NE(start, turned);
  ASSERT_NE(turned, guiding);
  ASSERT_NE(guiding, centred);

  // Step(1) undoes and Step(0) redoes. The stencil is now in the centred state, so three undos
  // should show guiding, turned and start in that order.
  for (const std::vector<uint8_t>* state : {&guiding, &turned, &start}) {
    journal.Step(1);
    EXPECT_EQ(Bytes(s), *state);
  }
  EXPECT_EQ(s->GetMode(), 1);
  // The masks follow the stencil back.
  EXPECT_TRUE(canvas->canvas.GetStencilsOn());
  for (const std::vector<uint8_t>* state : {&turned, &guiding, &centred}) {
    journal.Step(0);
    EXPECT_EQ(Bytes(s), *state);
  }
  // The redos leave the stencil in mode 2 again, and the canvas reports stencils off, where mode 1
  // had them on.
  EXPECT_FALSE(canvas->canvas.GetStencilsOn());
}

TEST_F(UndoRealStencilsTest, DeletedStencilComesBackWhereItWasAndGoesAgain) {
  CFrisketWidget* s = Ruler(CPointF(-20, 15), 2);
  s->SetRotation(0.3f, 0, 1);
  // Bytes and frame are copied before the delete. Nothing after it reads through s; the stencil
  // that comes back is fetched from the manager.
  const std::vector<uint8_t> before = Bytes(s);
  const CRect frame = s->GetFrame();
  manager().HandleMessage(MsgDeleteStencil, nullptr, PointerToMessageData(s), 1);
  ASSERT_EQ(manager().GetCount(), 0);
  journal.Step(1);
  ASSERT_EQ(manager().GetCount(), 1);
  CFrisketWidget* back = manager().GetStencil(0);
  EXPECT_EQ(Bytes(back), before);
  EXPECT_EQ(back->GetFrame(), frame);
  // The mask at the middle of the frame is 255 with the stencil there and 0 without it, which
  // shows that the mask is rebuilt and not just the list.
  EXPECT_EQ(EdgeMask(frame.Centre().x, frame.Centre().y), 255);
  journal.Step(0);
  EXPECT_EQ(manager().GetCount(), 0);
  EXPECT_EQ(EdgeMask(frame.Centre().x, frame.Centre().y), 0);
}

TEST_F(UndoRealStencilsTest, AddedStencilGoesOnUndoAndComesBackOnRedo) {
  CFrisketWidget* s = Ruler(CPointF(0, 0));
  // Ruler makes the stencil directly, so the test sends the add message itself, after the stencil
  // exists.
  journal_core.HandleMessage(MsgUndoRecordStencilAdd, nullptr, PointerToMessageData(s), 1);
  const std::vector<uint8_t> made = Bytes(s);
  journal.Step(1);
  EXPECT_EQ(manager().GetCount(), 0);
  journal.Step(0);
  ASSERT_EQ(manager().GetCount(), 1);
  EXPECT_EQ(Bytes(manager().GetStencil(0)), made);
}

TEST_F(UndoRealStencilsTest, HidingEveryStencilIsOneStepForAllOfThem) {
  CFrisketWidget* a = Ruler(CPointF(-50, -40));
  CFrisketWidget* b = Ruler(CPointF(50, 40));
  // As the show-all command does: one record for every stencil, then each hidden.
  journal_core.HandleMessage(MsgUndoRecordStencil, nullptr, 0, 1);
  a->SetShown(0, 0, 0);
  b->SetShown(0, 0, 0);
  // One step must bring both back. Had each SetShown been recorded separately, one of them would
  // still be hidden here.
  journal.Step(1);
  EXPECT_TRUE(a->IsVisible());
  EXPECT_TRUE(b->IsVisible());
  journal.Step(0);
  EXPECT_FALSE(a->IsVisible());
  EXPECT_FALSE(b->IsVisible());
}

}  // namespace
