// The stencil picker over the shipped records, the shipped default collection and a user
// collection in the test's own folder, with the backdrop's real stencil manager: opening and the
// default view, a pick as a click or a drag, a stencil that cannot be made, the canvas view and
// its rows, label fitting, reopening, the pane's drags and the scroll thumbs.
#include "setup_panes/frisket_picker.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/project_info.h"
#include "foundation/command_messages.h"
#include "paint/canvas/canvas.h"
#include "foundation/resources/resource_lists_app.h"
#include "host/keys.h"
#include "pane_harness.h"
#include "panes/button.h"
#include "setup_panes/install_setup_panes.h"
#include "tools/frisket_widget.h"
#include "widgets/text_widget.h"

namespace lmtest {
namespace {

namespace fs = std::filesystem;

constexpr char kPng[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x03\x08\x06\x00"
    "\x00\x00\xb4\xf4\xae\xc6\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63\x60\x60\x60\xf8\x8f\x86\x09\x08\x00\x00"
    "\x1f\x22\x0b\xf5\x17\xa6\xbb\x4a\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

void Write(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Utf8Of(const std::u16string& text) {
  gCString wide(text.c_str());
  return wide.GetAscii();
}

class FrisketPickerTest : public PaneHarness {
 protected:
  void SetUp() override {
    PaneHarness::SetUp();
    Install(CStartPane::kPopupManager);
    Install(CStartPane::kTextPrompt);
    InstallLater(CLaterPane::kStencilPicker, NewStencilPicker);
  }
  void StartPicker(const std::string& user_folder = "Zoo") {
    PaneHarnessOptions options;
    options.fades = false;
    options.width = 1280;
    options.height = 800;
    ASSERT_EQ(Start(options), kResultSuccess);
    // The real core with a picture, so that the stencil manager has a canvas to put stencils on.
    core().pass_to_core = true;
    ASSERT_EQ(core().HandleMessage(MsgCoreStart, nullptr, 0, 1), kResultSuccess);
    ASSERT_NE(core().GetCanvas(), nullptr);
    ASSERT_EQ(core().GetCanvas()->AttachWidget(backdrop()->GetCanvasChild()), kResultSuccess);
    CProjectInfo info;
    info.width = 800;
    info.height = 600;
    ASSERT_EQ(core().HandleMessage(MsgNewCanvas, nullptr, PointerToMessageData(&info), 1), kResultSuccess);
    Advance(30);
    const std::string user = config_.ProgramFolder() + "Stencils/" + user_folder + "/";
    Write(user + "cat.png", std::string(kPng, sizeof kPng - 1));
    Write(user + "notes.txt", "not a picture");
    for (const auto& [path, bytes] : extra_files_) Write(config_.ProgramFolder() + "Stencils/" + path, bytes);
    backdrop()->SetPaneFadesOn(0);
    PressKey('F');
    picker_ = dynamic_cast<CLM3FrisketPicker*>(backdrop()->GetLaterPane(CLaterPane::kStencilPicker));
    ASSERT_NE(picker_, nullptr) << (MessageBoxTexts().empty() ? std::string("no box") : Utf8Of(MessageBoxTexts().back()));
    ASSERT_TRUE(picker_->IsShown());
  }
  // The backdrop's key table, as a key the window does not take first reaches it.
  void PressKey(int32_t key) {
    intptr_t taken = 0;
    backdrop()->OnKeyDown(&taken, key);
    EXPECT_NE(taken, 0) << key;
    Run();
  }
  int32_t Stencils() {
    int32_t count = 0;
    backdrop()->HandleMessage(MsgGetStencilCount, &core(), PointerToMessageData(&count), 0);
    return count;
  }
  CRect RowFrameOf(const CArrayT<CLM2Button*>& rows, int32_t i) const { return FrameInBackdrop(rows[i]->GetWidget()); }
  static CPoint Middle(const CRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  int32_t CollectionIndex(const char16_t* name) const { return picker_->FindCollectionByName(gCString(name)); }
  void ChooseCollection(int32_t index) {
    Click(Middle(RowFrameOf(picker_->GetCollectionRows(), index)));
    Run();
  }

  CLM3FrisketPicker* picker_ = nullptr;
  // Files the test's user stencil folder holds besides the collection, made once it exists.
  std::vector<std::pair<std::string, std::string>> extra_files_;
};

TEST_F(FrisketPickerTest, FShowsThePickerOnTheDefaultCollectionWithTheRulerFirstAndHidesItAgain) {
  StartPicker();
  const CRect frame = FrameInBackdrop(picker_->GetWidget());
  // Centred, about 560 x 420 at 1280 x 800.
  EXPECT_EQ(frame.Width(), 560);
  EXPECT_EQ(frame.Height(), 420);
  EXPECT_EQ(frame.left, 1280 / 2 - 280);
  EXPECT_EQ(picker_->GetCurrentView(), 0);
  EXPECT_EQ(Text(picker_->GetCurrentCollectionName()), Text(GetAppString(CLM3FrisketPicker::kDefaultCollectionText, 0)));
  ASSERT_EQ(picker_->GetStencilRows().GetCount(), 4);
  auto label = [this](int32_t i) {
    auto* text = dynamic_cast<CTxWidget*>(picker_->GetStencilRows()[i]->GetWidget()->FindChildById(CLM3FrisketPicker::kStencilLabelId));
    gCString out;
    if (text) text->GetTextString(out);
    return Text(out);
  };
  EXPECT_EQ(label(0), Text(GetAppString(CLM3FrisketPicker::kBuiltInText, 1)));
  EXPECT_EQ(label(1), u"Circle");
  // The built-in stencil shows its picture in place of a thumbnail.
  EXPECT_NE(picker_->GetStencilRows()[0]->GetWidget()->FindChildById(CLM3FrisketPicker::kBuiltInPictureId), nullptr);
  // Rows fill the list left to right, then the next line.
  const CRect first = RowFrameOf(picker_->GetStencilRows(), 0);
  const CRect second = RowFrameOf(picker_->GetStencilRows(), 1);
  EXPECT_EQ(second.left, first.right);
  EXPECT_EQ(second.top, first.top);
  EXPECT_TRUE(Capture("stencil_picker_default"));

  // The user's collection: only its picture.
  ChooseCollection(CollectionIndex(u"Zoo"));
  EXPECT_EQ(picker_->GetStencilRows().GetCount(), 1);
  EXPECT_EQ(label(0), u"cat");
  EXPECT_TRUE(Capture("stencil_picker_user"));

  PressKey('f');
  EXPECT_FALSE(picker_->IsShown());
  // Closed, the collections are let go; reopened, the last collection is shown again.
  EXPECT_EQ(picker_->GetCollectionFolders().GetCount(), 0);
  PressKey('F');
  EXPECT_EQ(picker_->GetCurrentView(), CollectionIndex(u"Zoo"));
}

TEST_F(FrisketPickerTest, APressMovedFourPixelsIsAClickAndFiveADragThatStepsThePanesAside) {
  StartPicker();
  const CPoint ruler = Middle(RowFrameOf(picker_->GetStencilRows(), 0));
  int32_t panes_hidden = 0;
  picker_->GetWidget();
  core().messages.clear();
  Drag(ruler, ruler.Add(CPoint(4, 4)), 2);
  Run();
  EXPECT_EQ(Stencils(), 1);
  EXPECT_EQ(core().Count(MsgUndoRecordStencilAdd), 1);
  EXPECT_TRUE(picker_->IsShown());
  ASSERT_EQ(picker_->GetRecentStencils().GetCount(), 1);
  EXPECT_TRUE(CLM3FrisketPicker::IsBuiltIn(*picker_->GetRecentStencils()[0]));

  // A drag: the panes step aside while it runs and come back, the picker as it was.
  const int32_t view = picker_->GetCurrentView();
  const int32_t rows = picker_->GetStencilRows().GetCount();
  core().on_message = [&](const RecordedMessage& m) {
    if (m.id == MsgUndoRecordStencilAdd && m.sender == picker_ && !picker_->IsShown()) ++panes_hidden;
  };
  Drag(ruler, ruler.Add(CPoint(5, 0)), 3);
  Run();
  core().on_message = nullptr;
  EXPECT_EQ(Stencils(), 2);
  EXPECT_EQ(panes_hidden, 1);
  EXPECT_TRUE(picker_->IsShown());
  EXPECT_EQ(picker_->GetCurrentView(), view);
  EXPECT_EQ(picker_->GetStencilRows().GetCount(), rows);
  EXPECT_EQ(picker_->GetRecentStencils().GetCount(), 1);
}

TEST_F(FrisketPickerTest, AStencilThatCannotBeMadeIsToldAndStillJoinsTheRecentOnes) {
  // A truncated picture: listed (its header is a picture's), no thumbnail, no stencil, a message.
  extra_files_.push_back({"Broken/half.png", std::string(kPng, 40)});
  StartPicker();
  ChooseCollection(CollectionIndex(u"Broken"));
  ASSERT_EQ(picker_->GetStencilRows().GetCount(), 1);
  CWidget* row = picker_->GetStencilRows()[0]->GetWidget();
  CWidget* thumbnail = row->FindChildById(CLM3FrisketPicker::kStencilThumbnailId);
  ASSERT_NE(thumbnail, nullptr);
  EXPECT_FALSE(thumbnail->IsVisible());
  const size_t boxes = MessageBoxTexts().size();
  Click(Middle(FrameInBackdrop(row)));
  Run();
  EXPECT_EQ(Stencils(), 0);
  EXPECT_EQ(MessageBoxTexts().size(), boxes + 1);
  EXPECT_EQ(picker_->GetRecentStencils().GetCount(), 1);
  EXPECT_TRUE(picker_->IsShown());
}

TEST_F(FrisketPickerTest, TheCanvasViewFollowsTheStencilsAndItsRowsShowAndHideThem) {
  StartPicker();
  Click(Middle(RowFrameOf(picker_->GetViewRows(), 0)));
  Run();
  EXPECT_EQ(picker_->GetCurrentView(), CLM3FrisketPicker::kViewCanvas);
  EXPECT_TRUE(Widget(CLM3FrisketPicker::kEmptyTextId)->IsVisible());
  EXPECT_TRUE(Capture("stencil_picker_canvas_empty"));
  // Without stencils the menu's hide all, show all and delete all are off.
  Click(Centre(CLM3FrisketPicker::kMenuHolderId));
  Run();
  ASSERT_EQ(popups()->calls.size(), 1u);
  EXPECT_EQ(popups()->calls[0].list_id, CLM3FrisketPicker::kPickerMenuList);
  EXPECT_EQ(popups()->calls[0].disabled,
            (std::vector<int32_t>{static_cast<int32_t>(0xB2D05F55u), static_cast<int32_t>(0xB2D05F56u),
                                  static_cast<int32_t>(0xB2D05F5Au)}));
  Key(host::kVkEscape);
  Run();

  // A stencil made meanwhile (an undo, say) shows at once.
  CFrisketWidget* stencil = backdrop()->GetStencilManager()->CreateStencil(0, 1, 1, -1, -1);
  ASSERT_NE(stencil, nullptr);
  backdrop()->HandleMessage(MsgStencilAdded, &core(), PointerToMessageData(stencil), 1);
  ASSERT_EQ(picker_->GetStencilRows().GetCount(), 1);
  EXPECT_FALSE(Widget(CLM3FrisketPicker::kEmptyTextId)->IsVisible());
  auto shown_label = [this] {
    auto* text = dynamic_cast<CTxWidget*>(Widget(CLM3FrisketPicker::kShowLabelId));
    gCString out;
    if (text) text->GetTextString(out);
    return Text(out);
  };
  EXPECT_EQ(shown_label(), Text(GetAppString(3000000943u, 0)));
  EXPECT_TRUE(Capture("stencil_picker_canvas"));
  core().messages.clear();
  Click(Centre(CLM3FrisketPicker::kShowButtonId));
  Run();
  Advance(600);
  EXPECT_EQ(core().Count(MsgUndoRecordStencil), 1);
  EXPECT_FALSE(stencil->IsVisible());
  EXPECT_EQ(shown_label(), Text(GetAppString(3000000944u, 0)));
}

TEST_F(FrisketPickerTest, ALongCollectionNameIsDrawnSmallerDownToTenPointsAndLower) {
  StartPicker("A collection with a very long name indeed, longer than any row");
  const int32_t index = CollectionIndex(u"A collection with a very long name indeed, longer than any row");
  ASSERT_GE(index, 0);
  auto* label = dynamic_cast<CTxWidget*>(
      picker_->GetCollectionRows()[index]->GetWidget()->FindChildById(CLM3FrisketPicker::kRowLabelId));
  ASSERT_NE(label, nullptr);
  EXPECT_FLOAT_EQ(label->GetPointSize(), 10.0f);
  EXPECT_EQ(label->GetFrame().top, 9);
  auto* plain = dynamic_cast<CTxWidget*>(picker_->GetCollectionRows()[0]->GetWidget()->FindChildById(CLM3FrisketPicker::kRowLabelId));
  EXPECT_FLOAT_EQ(plain->GetPointSize(), CLM3FrisketPicker::kLabelStartSize);
}

TEST_F(FrisketPickerTest, ThePaneDragStopsAtTheEdgesAndTheHeightAtTwoHundred) {
  StartPicker();
  const CPoint tab = Middle(FrameInBackdrop(picker_->GetTabWidget()));
  Drag(tab, tab.Add(CPoint(-2000, -2000)), 3);
  Run();
  EXPECT_EQ(FrameInBackdrop(picker_->GetWidget()).TopLeft(), CPoint(0, 0));
  const CPoint moved = Middle(FrameInBackdrop(picker_->GetTabWidget()));
  Drag(moved, moved.Add(CPoint(3000, 3000)), 3);
  Run();
  EXPECT_EQ(FrameInBackdrop(picker_->GetWidget()).TopLeft(), CPoint(1280 - 560, 800 - 20));
  Drag(Middle(FrameInBackdrop(picker_->GetTabWidget())), CPoint(400, 100), 3);
  Run();
  const CRect at = FrameInBackdrop(picker_->GetWidget());
  const CPoint grip = Centre(CLM3FrisketPicker::kBottomGripId);
  Drag(grip, grip.Add(CPoint(0, -1000)), 3);
  Run();
  EXPECT_EQ(picker_->GetWidget()->GetHeight(), CLM3FrisketPicker::kMinHeight);
  const CPoint lower = Centre(CLM3FrisketPicker::kBottomGripId);
  Drag(lower, lower.Add(CPoint(0, 2000)), 3);
  Run();
  EXPECT_EQ(picker_->GetWidget()->GetHeight(), 800 - at.top);
}

TEST_F(FrisketPickerTest, AScrollThumbShowsHowMuchOfItsListIsInViewAndItsDragScrollsTheList) {
  for (int32_t i = 0; i < 24; ++i) extra_files_.push_back({"Many/shape" + std::to_string(i) + ".png", std::string(kPng, sizeof kPng - 1)});
  for (int32_t i = 0; i < 12; ++i) extra_files_.push_back({"More " + std::to_string(i) + "/shape.png", std::string(kPng, sizeof kPng - 1)});
  StartPicker();
  CWidget* stencil_thumb = picker_->GetThumb(CLM3FrisketPicker::kStencilTrackId);
  ASSERT_NE(stencil_thumb, nullptr);
  // The default collection fits its view: no thumb.
  EXPECT_FALSE(stencil_thumb->IsVisible());
  ChooseCollection(CollectionIndex(u"Many"));
  ASSERT_EQ(picker_->GetStencilRows().GetCount(), 24);

  for (const int32_t track_id : {CLM3FrisketPicker::kStencilTrackId, CLM3FrisketPicker::kCollectionTrackId}) {
    CWidget* thumb = picker_->GetThumb(track_id);
    CWidget* list = track_id == CLM3FrisketPicker::kStencilTrackId ? picker_->GetStencilList() : picker_->GetCollectionList();
    CWidget* viewport = list->GetParent();
    CWidget* track = thumb->GetParent();
    ASSERT_GT(list->GetHeight(), viewport->GetHeight()) << track_id;
    EXPECT_TRUE(thumb->IsVisible()) << track_id;
    // As long against the track (less its 5-pixel insets) as the view against the list.
    const int32_t length = track->GetHeight() - 10;
    EXPECT_EQ(thumb->GetHeight(), std::max(20, length * viewport->GetHeight() / list->GetHeight())) << track_id;

    // Dragged, the thumb keeps the grabbed point under the pointer between the insets, and the
    // list follows in proportion; past either end both stop there.
    const int32_t lowest = track->GetHeight() - thumb->GetHeight() - 5;
    const int32_t spare = list->GetHeight() - viewport->GetHeight();
    const int32_t half = (lowest - 5) / 2;
    const struct {
      int32_t dy;
      int32_t top;
    } drags[] = {{-2000, 5}, {-50, 5}, {half, 5 + half}, {2000, lowest}, {-2000, 5}};
    for (const auto& d : drags) {
      const CPoint from = Middle(FrameInBackdrop(thumb));
      Drag(from, from.Add(CPoint(0, d.dy)), 3);
      Run();
      EXPECT_EQ(thumb->GetFrame().top, d.top) << track_id << " " << d.dy;
      const double fraction = static_cast<double>(d.top - 5) / (lowest - 5);
      EXPECT_EQ(list->GetFrame().top, static_cast<int32_t>(std::lround(-fraction * spare))) << track_id << " " << d.dy;
    }
  }

  // Placed from the list's scroll (a new view, a resize): in proportion, and at the bottom once
  // within 5 pixels of it.
  CWidget* list = picker_->GetStencilList();
  const int32_t spare = list->GetHeight() - list->GetParent()->GetHeight();
  const int32_t room = stencil_thumb->GetParent()->GetHeight() - 10 - stencil_thumb->GetHeight();
  ASSERT_LT(room, spare);
  const struct {
    int32_t list_top;
    int32_t low;
    int32_t high;
  } places[] = {{0, 5, 5}, {-spare / 2, 5 + room / 2 - 1, 5 + room / 2 + 1}, {-(spare - 1), room + 5, room + 5}, {-spare, room + 5, room + 5}};
  for (const auto& p : places) {
    list->SetY(p.list_top, 0);
    picker_->UpdateThumbPosition(CLM3FrisketPicker::kStencilTrackId);
    EXPECT_GE(stencil_thumb->GetFrame().top, p.low) << p.list_top;
    EXPECT_LE(stencil_thumb->GetFrame().top, p.high) << p.list_top;
  }
}

}  // namespace
}  // namespace lmtest
