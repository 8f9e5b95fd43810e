/*
 * Drives the grain picker pop-up through the pane harness: its rows, the ways it closes, its
 * place, its sounds and its glow. SetUp installs the factory, StartPicker starts the program and
 * adds the probe that acts as opener, and Open shows the picker on the probe's behalf, so a test
 * calls them in that order. A picked name comes back as MsgGrainPicked and gathers in names_,
 * while the sounds are read from the harness's event log.
 */
#include "setup_panes/grain_picker.h"

#include <memory>
#include <string>
#include <vector>

#include "foundation/command_messages.h"
#include "host/keys.h"
#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "pane_harness.h"
#include "setup_panes/install_setup_panes.h"
#include "widgets/widget_effect.h"

namespace lmtest {
namespace {

// Puts another record id in place before Create runs, so that the same pane is built from a
// different widget tree.
class FixtureGrainPicker : public CLM2GrainPicker {
 public:
  explicit FixtureGrainPicker(int32_t record) { widget_resource_id_ = record; }
};

// The opener: a probe that keeps the names it is handed.
class GrainPickerTest : public PaneHarness {
 protected:
  void SetUp() override {
    PaneHarness::SetUp();
    Install(CStartPane::kGrainPicker, NewGrainPicker);
  }
  void StartPicker() {
    PaneHarnessOptions options;
    // Shown is read straight after Run, with no time advanced for a fade to end.
    options.fades = false;
    ASSERT_EQ(Start(options), kResultSuccess);
    picker_ = dynamic_cast<CLM2GrainPicker*>(backdrop()->GetPane(CStartPane::kGrainPicker));
    ASSERT_NE(picker_, nullptr);
    opener_ = AddProbe("opener", fixture::kPane);
    ASSERT_NE(opener_, nullptr);
    opener_->on_message = [this](uint32_t id, int64_t data) {
      // The message carries only a pointer to the name, so the text is taken while the message is
      // being handled.
      if (id == MsgGrainPicked) names_.push_back(Text(*MessageDataToPointer<gCString>(data)));
    };
  }
  void Open(const CPoint* at) {
    ASSERT_EQ(picker_->ShowPopup(1, 1, PointerToMessageData(at), opener_), kResultSuccess);
    Run();
  }
  bool Shown() const { return picker_->GetWidget()->IsVisible() != 0; }
  int32_t Glow() const { return picker_->GetWidget()->GetFrontEffect(CLM2GrainPicker::kGlowEffect)->GetOpacity(); }
  // The log is not cleared here, so the list runs from the start of the test and includes the
  // opening sound.
  std::vector<int64_t> Sounds() const {
    std::vector<int64_t> sounds;
    for (const HarnessEvent& event : log_)
      if (event.who == "backdrop" && event.id == MsgPlaySound) sounds.push_back(event.data);
    return sounds;
  }
  // Reads the expected name from the picture itself; a picture that does not load gives an empty
  // string.
  static std::u16string GrainName(int32_t image) {
    std::unique_ptr<CImage> grain(CreateImageFromResId(image, nullptr, nullptr));
    return grain ? Text(grain->GetName()) : u"";
  }

  CLM2GrainPicker* picker_ = nullptr;
  ProbePane* opener_ = nullptr;
  std::vector<std::u16string> names_;
};

TEST_F(GrainPickerTest, BuildsItsThreeRowsFromTheGrainPictures) {
  StartPicker();
  EXPECT_NE(picker_->GetCloseWidget(), nullptr);
  EXPECT_NE(picker_->GetWidget()->GetFrontEffect(CLM2GrainPicker::kGlowEffect), nullptr);
  EXPECT_EQ(picker_->GetControls().GetCount(), 3);
  // One name is pinned literally, because the loop below compares against GrainName, which would
  // give empty text for a picture that failed to load.
  EXPECT_EQ(GrainName(80), u"PP_FinePaper");
  for (int32_t i = 0; i < 3; ++i) {
    CWidget* row = Widget(CLM2GrainPicker::kFirstRowId + i);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Text(row->GetName()), GrainName(80 + i));
    EXPECT_EQ(Text(row->FindChildById(CLM2GrainPicker::kButtonId)->GetName()), GrainName(80 + i));
  }
  const CPoint at(200, 120);
  Open(&at);
  EXPECT_TRUE(Capture("grain_picker"));
}

TEST_F(GrainPickerTest, WithoutItsCloseWidgetTheBuildFails) {
  StartPicker();
  FixtureGrainPicker bare(792);
  EXPECT_EQ(bare.Create(nullptr, backdrop()), kResultResourceNotFound);
}

TEST_F(GrainPickerTest, WithoutItsCloseWidgetTheStartUpStops) {
  // A second Install for the same pane, made before Start, takes the place of the factory from
  // SetUp.
  Install(CStartPane::kGrainPicker, [](const CPaneRow&) -> CBackdropPane* { return new FixtureGrainPicker(792); });
  PaneHarnessOptions options;
  options.fades = false;
  EXPECT_EQ(Start(options), kResultResourceNotFound);
}

TEST_F(GrainPickerTest, ARowClickHandsTheGrainsNameOnceAndCloses) {
  StartPicker();
  const CPoint at(200, 120);
  Open(&at);
  EXPECT_EQ(Sounds(), std::vector<int64_t>{CLM2GrainPicker::kSoundOpen});
  Click(Centre(CLM2GrainPicker::kFirstRowId + 1));
  Run();
  // Comparing the whole list also catches a name sent twice. Row 1 stands for picture 80 + 1 = 81.
  EXPECT_EQ(names_, std::vector<std::u16string>{GrainName(81)});
  EXPECT_FALSE(Shown());
}

TEST_F(GrainPickerTest, TheCloseWidgetClosesOnlyWhenReleasedOverIt) {
  StartPicker();
  const CPoint at(200, 120);
  Open(&at);
  const CPoint close = Centre(CLM2GrainPicker::kCloseId);
  Press(close);
  // The press began on the close widget but ends 100 pixels to the left and below, so it must not
  // close the picker.
  Release(CPoint(close.x - 100, close.y + 100));
  Run();
  EXPECT_TRUE(Shown());
  Click(close);
  Run();
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(names_.empty());
  // The abandoned press adds no sound of its own: one opening and one close are all that is
  // logged.
  EXPECT_EQ(Sounds(), (std::vector<int64_t>{CLM2GrainPicker::kSoundOpen, CLM2GrainPicker::kSoundClose}));
}

TEST_F(GrainPickerTest, ReturnAndEscapeCloseWithoutAName) {
  StartPicker();
  for (uint32_t key : {host::kVkReturn, host::kVkEscape}) {
    const CPoint at(200, 120);
    Open(&at);
    Key(key);
    Run();
    EXPECT_FALSE(Shown()) << key;
  }
  EXPECT_TRUE(names_.empty());
}

TEST_F(GrainPickerTest, APointPlacesItAndNoneKeepsItsPlace) {
  StartPicker();
  const CPoint at(150, 90);
  Open(&at);
  EXPECT_EQ(FrameInBackdrop(picker_->GetWidget()).left, 150);
  EXPECT_EQ(FrameInBackdrop(picker_->GetWidget()).top, 90);
  Key(host::kVkEscape);
  Run();
  Open(nullptr);
  EXPECT_EQ(FrameInBackdrop(picker_->GetWidget()).left, 150);
  EXPECT_EQ(FrameInBackdrop(picker_->GetWidget()).top, 90);
}

TEST_F(GrainPickerTest, HoveringTheCloseWidgetRaisesTheGlowAndEachOpeningClearsIt) {
  StartPicker();
  const CPoint at(200, 120);
  Open(&at);
  EXPECT_EQ(Glow(), 0);
  MoveTo(Centre(CLM2GrainPicker::kCloseId));
  Run();
  // The glow is animated, so time has to pass before it reaches its full 80.
  Advance(400);
  EXPECT_EQ(Glow(), 80);
  MoveTo(CPoint(at.x + 60, at.y + 120));
  Run();
  Advance(500);
  EXPECT_EQ(Glow(), 0);
  MoveTo(Centre(CLM2GrainPicker::kCloseId));
  Run();
  Advance(400);
  // Closes with the glow still raised, so the next opening has to start from 0 and not from what
  // the last one left.
  Key(host::kVkEscape);
  Run();
  Open(&at);
  EXPECT_EQ(Glow(), 0);
}

}  // namespace
}  // namespace lmtest
