#include "setup_panes/colour_picker.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "foundation/command_messages.h"
#include "imaging/image_loaders.h"
#include "imaging/image_nav.h"
#include "pane_harness.h"
#include "panes/popup_menu.h"
#include "setup_panes/install_setup_panes.h"
#include "widgets/colour_widget.h"
#include "widgets/image_widget.h"

namespace lmtest {
namespace {

constexpr int32_t kModeItem0 = CColPick::kFirstModeItem;
constexpr int32_t kTracingItem = CColPick::kTracingColourItem;

// A picker on another record of the fixture or with another template, for the damaged layouts.
class FixturePicker : public CColPick {
 public:
  FixturePicker(int32_t record, int32_t template_id) {
    widget_resource_id_ = record;
    template_id_ = template_id;
  }
};

class ColourPickerTest : public PaneHarness {
 protected:
  void SetUp() override {
    PaneHarness::SetUp();
    Install(CStartPane::kPopupManager);
    Install(CStartPane::kColourPicker, NewColourPicker);
  }
  void StartPicker(const PaneHarnessOptions& options = NoFades()) {
    ASSERT_EQ(Start(options), kResultSuccess);
    // The tracing setting travels by pointer (an int32 asked, an int64 set, which the core reads
    // as its int32): the log keeps the value.
    core().decoders[MsgTracingSetting] = [](int64_t data) {
      return std::to_string(*MessageDataToPointer<int32_t>(data));
    };
    picker_ = dynamic_cast<CColPick*>(backdrop()->GetPane(CStartPane::kColourPicker));
    ASSERT_NE(picker_, nullptr);
  }
  static PaneHarnessOptions NoFades() {
    PaneHarnessOptions options;
    options.fades = false;
    return options;
  }
  // A tracing image the core reports as loaded.
  void LoadTracingImage() {
    core().handlers[MsgGetTracingImage] = [this](uint32_t, gCCmdTarget*, int64_t data, int32_t set) {
      if (!set) *MessageDataToPointer<CImage*>(data) = &tracing_image_;
      return kResultSuccess;
    };
  }
  void PressAndRelease(CPoint point) {
    Click(point);
    Run();
  }
  uint32_t LastColourSent() const {
    const auto sent = CoreMessages(MsgColourChanged);
    return sent.empty() ? 0 : static_cast<uint32_t>(sent.back().data);
  }
  bool Visible(int32_t id) const { return Widget(id) && Widget(id)->IsVisible(); }

  CColPick* picker_ = nullptr;
  CImage tracing_image_{4, 4};
};

TEST_F(ColourPickerTest, BuildsFromTheShippedRecordsWithATemplateOfTheWheelsSize) {
  StartPicker();
  for (int32_t id : {5007, 5015, 5017, 5020, 5022, 5030, 5052, 5054, 5060, 5070, 5072, 5073, 5074})
    EXPECT_NE(Widget(id), nullptr) << id;
  std::unique_ptr<CImage> shape(CreateImageFromResId(CColPick::kTemplateId, nullptr, nullptr));
  ASSERT_NE(shape, nullptr);
  CImage* wheel = dynamic_cast<CImWidget*>(Widget(CColPick::kWheelId))->GetImage();
  EXPECT_EQ(shape->GetWidth(), wheel->GetWidth());
  EXPECT_EQ(shape->GetHeight(), wheel->GetHeight());
  // Docked in the bottom-right corner, closed: the wheel shows, the small swatch waits.
  const CRect pane = FrameInBackdrop(picker_->GetWidget());
  EXPECT_EQ(pane.right, backdrop()->GetWidth() + 3);
  EXPECT_EQ(pane.bottom, backdrop()->GetHeight() + 3);
  EXPECT_TRUE(Visible(CColPick::kWheelId));
  EXPECT_FALSE(Visible(CColPick::kSmallPreviewId));
  EXPECT_FALSE(Visible(CColPick::kIndicatorId));
  // The core's colour at start-up, in both swatches.
  uint32_t swatch = 0;
  dynamic_cast<CCoWidget*>(Widget(CColPick::kLargePreviewId))->GetColour(&swatch);
  EXPECT_EQ(swatch, CColPick::kDefaultColour);
  EXPECT_EQ(picker_->GetMode(), 1);
}

TEST_F(ColourPickerTest, DamagedLayoutsFailTheirBuild) {
  StartPicker();
  // A template of another size than the wheel's picture (the strip's); a layout without its
  // mode button.
  FixturePicker other_size(CColPick::kPaneId, 5021);
  EXPECT_EQ(other_size.Create(nullptr, backdrop()), kResultCreateObject);
  FixturePicker no_button(791, CColPick::kTemplateId);
  EXPECT_EQ(no_button.Create(nullptr, backdrop()), kResultResourceNotFound);
}

TEST_F(ColourPickerTest, AMissingChildStopsTheStartUp) {
  Install(CStartPane::kColourPicker, [](const CPaneRow&) -> CBackdropPane* { return new FixturePicker(791, CColPick::kTemplateId); });
  EXPECT_EQ(Start(NoFades()), kResultResourceNotFound);
}

struct PressCase {
  int32_t mode;
  uint32_t centre;  // the bottom-right pixel: angle 0, radius 0
  uint32_t bottom;  // the bottom row's far end: angle 0, radius 1
  uint32_t right;   // the right column's top: angle 1, radius 1
};

TEST_F(ColourPickerTest, PressesAtTheWheelsCornerBottomRowAndRightColumnPerMode) {
  StartPicker();
  // From the default colour 0xFF80A0FF (hue 0.6246719, saturation 1, lightness 0.7509804).
  const PressCase cases[] = {
      {0, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}, {1, 0xFFC0C0C0, 0xFFFF8080, 0xFFFF8080},
      {2, 0xFF000000, 0xFF000000, 0xFFFFFFFF}, {3, 0xFF0000FF, 0xFF00FFFF, 0xFFFFFFFF},
      {4, 0xFF00A000, 0xFF00A0FF, 0xFFFFA0FF}, {5, 0xFF800000, 0xFF80FF00, 0xFF80FFFF},
  };
  const CRect wheel = Frame(CColPick::kWheelId);
  const CPoint points[] = {{wheel.right - 1, wheel.bottom - 1}, {wheel.left, wheel.bottom - 1}, {wheel.right - 1, wheel.top}};
  for (const PressCase& c : cases) {
    const uint32_t expected[] = {c.centre, c.bottom, c.right};
    for (int32_t k = 0; k < 3; ++k) {
      // Each press starts from the default colour, taken over from elsewhere.
      picker_->HandleMessage(MsgColourChanged, &core(), CColPick::kDefaultColour, 1);
      picker_->SetMode(c.mode);
      PressAndRelease(points[k]);
      EXPECT_EQ(LastColourSent(), expected[k]) << "mode " << c.mode << " point " << k;
      EXPECT_EQ(picker_->GetColour(), expected[k]) << "mode " << c.mode << " point " << k;
    }
  }
}

TEST_F(ColourPickerTest, DragsBeyondTheWheelOrStripKeepTheirClampedEdge) {
  StartPicker();
  const CRect wheel = Frame(CColPick::kWheelId);
  picker_->SetMode(0);
  Drag(CPoint(wheel.left + 80, wheel.top + 80), CPoint(wheel.right + 60, wheel.bottom + 60), 4);
  Run();
  EXPECT_EQ(LastColourSent(), 0xFF000000u);
  // The strip in mode 1 is lightness: above its top is white, below its bottom black; the band
  // beside it takes the press too.
  picker_->SetMode(1);
  const CRect strip = Frame(CColPick::kStripId);
  Drag(CPoint(strip.left + 4, strip.top + 40), CPoint(strip.left + 4, strip.top - 50), 3);
  Run();
  EXPECT_EQ(LastColourSent(), 0xFFFFFFFFu);
  Drag(CPoint(strip.right + 3, strip.top + 40), CPoint(strip.right + 3, strip.bottom + 50), 3);
  Run();
  EXPECT_EQ(LastColourSent(), 0xFF000000u);
}

TEST_F(ColourPickerTest, ADragSendsEveryPassAndARefusalEndsIt) {
  StartPicker();
  const CRect wheel = Frame(CColPick::kWheelId);
  const CPoint at(wheel.left + 100, wheel.top + 100);
  Press(at);
  for (int32_t i = 0; i < 4; ++i) MoveTo(at);
  Release(at);
  Run();
  // Unmoved passes still announce the colour.
  EXPECT_GE(core().Count(MsgColourChanged), 5);
  for (const RecordedMessage& sent : CoreMessages(MsgColourChanged)) EXPECT_EQ(sent.sender, picker_);

  core().messages.clear();
  core().results[MsgColourChanged] = kResultReadWrite;
  Press(at);
  for (int32_t i = 0; i < 4; ++i) MoveTo(CPoint(at.x - i, at.y));
  Release(at);
  Run();
  EXPECT_EQ(core().Count(MsgColourChanged), 1);
}

TEST_F(ColourPickerTest, ItsOwnChangeKeepsTheHslValuesAndOthersRecomputeThem) {
  StartPicker();
  const CRect wheel = Frame(CColPick::kWheelId);
  // Mode 1, inside the inner margin on the diagonal: hue 0.5 at saturation 0, a grey.
  PressAndRelease(CPoint(wheel.right - 11, wheel.bottom - 11));
  EXPECT_EQ(picker_->GetColour(), 0xFFC0C0C0u);
  EXPECT_FLOAT_EQ(picker_->GetHsl().hue, 0.5f);
  EXPECT_EQ(picker_->GetHsl().saturation, 0.0f);
  // The same word from elsewhere redraws only.
  picker_->HandleMessage(MsgColourChanged, &core(), 0xFFC0C0C0, 1);
  EXPECT_FLOAT_EQ(picker_->GetHsl().hue, 0.5f);
  // Another word is taken over: a grey has hue 0.
  picker_->HandleMessage(MsgColourChanged, &core(), 0xFF808080, 1);
  EXPECT_EQ(picker_->GetHsl().hue, 0.0f);
  EXPECT_EQ(picker_->GetHsl().lightness, 0.5019608f);
  uint32_t swatch = 0;
  dynamic_cast<CCoWidget*>(Widget(CColPick::kSmallPreviewId))->GetColour(&swatch);
  EXPECT_EQ(swatch, 0xFF808080u);
  // A translucent word shows opaque in the swatches.
  picker_->HandleMessage(MsgColourChanged, &core(), 0x20123456, 1);
  dynamic_cast<CCoWidget*>(Widget(CColPick::kLargePreviewId))->GetColour(&swatch);
  EXPECT_EQ(swatch, 0xFF123456u);
}

TEST_F(ColourPickerTest, APickedColourGoesToTheCoreInTheBackdropsName) {
  StartPicker();
  picker_->HandleMessage(MsgColourPicked, nullptr, 0xFF336699, 1);
  const auto sent = CoreMessages(MsgColourChanged);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].sender, static_cast<gCCmdTarget*>(backdrop()));
  EXPECT_EQ(sent[0].data, 0xFF336699);
  // It comes back as a change from elsewhere: taken over.
  EXPECT_EQ(picker_->GetColour(), 0xFF336699u);
  EXPECT_EQ(picker_->GetHsl().hue, ArgbToHsl(0xFF336699).hue);
  EXPECT_EQ(picker_->GetHsl().lightness, ArgbToHsl(0xFF336699).lightness);
}

TEST_F(ColourPickerTest, TheKnobShowsThePaintValueOnItsTrack) {
  StartPicker();
  core().handlers[MsgPaintValue] = [](uint32_t, gCCmdTarget*, int64_t data, int32_t set) {
    if (!set) *MessageDataToPointer<float>(data) = 0.25f;
    return kResultSuccess;
  };
  CWidget* knob = Widget(CColPick::kKnobId);
  const int32_t travel = knob->GetParent()->GetWidth() - knob->GetWidth();
  const struct {
    float value;
    int32_t x;
  } cases[] = {{0.5f, static_cast<int32_t>(std::nearbyint(travel * 0.5f))},
               {1.0f, travel},
               {2.5f, travel},
               {-1.0f, static_cast<int32_t>(std::nearbyint(travel * 0.25f))},
               {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& c : cases) {
    float value = c.value;
    picker_->HandleMessage(MsgPaintValue, &core(), PointerToMessageData(&value), 1);
    EXPECT_EQ(knob->GetFrame().left, c.x) << c.value;
  }
}

TEST_F(ColourPickerTest, TheModeMenuChecksTheModeAndGreysTracingColourWithoutAnImage) {
  StartPicker();
  picker_->SetMode(4);
  Click(Centre(CColPick::kModeButtonId));
  Run();
  ASSERT_EQ(popups()->calls.size(), 1u);
  const OpenMenuCall& call = popups()->calls[0];
  EXPECT_EQ(call.list_id, CColPick::kModeListId);
  EXPECT_EQ(call.placement, CLM2PopupManager::kBottomRight);
  EXPECT_EQ(call.owner, picker_);
  EXPECT_EQ(call.disabled, std::vector<int32_t>{kTracingItem});
  EXPECT_EQ(call.checked, std::vector<int32_t>{kModeItem0 + 4});
  const CRect button = Frame(CColPick::kModeButtonId);
  EXPECT_EQ(call.point, CPoint(button.right, button.top));
  EXPECT_TRUE(Capture("colour_picker_menu"));
  // Choosing a row sets the mode.
  const auto rows = OpenMenuRows(0);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].value != kModeItem0 + 2) continue;
    const CRect row = RowFrame(0, static_cast<int32_t>(i));
    PressAndRelease(CPoint((row.left + row.right) / 2, (row.top + row.bottom) / 2));
  }
  EXPECT_EQ(picker_->GetMode(), 2);

  // With an image and the switch on: enabled and checked; choosing it switches it off.
  LoadTracingImage();
  core().values[MsgTracingSetting] = 1;
  Click(Centre(CColPick::kModeButtonId));
  Run();
  ASSERT_EQ(popups()->calls.size(), 2u);
  EXPECT_TRUE(popups()->calls[1].disabled.empty());
  EXPECT_EQ(popups()->calls[1].checked, (std::vector<int32_t>{kTracingItem, kModeItem0 + 2}));
  CLM2PopupMenu* menu = popups()->GetOpenMenus()[0];
  EXPECT_EQ(picker_->OnModeMenuItem(menu, kTracingItem), kResultSuccess);
  ASSERT_FALSE(CoreMessages(MsgTracingSetting).empty());
  EXPECT_EQ(CoreMessages(MsgTracingSetting).back().set, 1);
  EXPECT_EQ(CoreMessages(MsgTracingSetting).back().record, "0");
}

TEST_F(ColourPickerTest, AnotherMenusChoiceIsIgnored) {
  StartPicker();
  // The menu bar's colour modes carry the same rows under another name.
  CIdList none;
  ASSERT_EQ(popups()->OpenMenu(50510, 0, CLM2PopupManager::kTopLeft, &none, &none, 300, 200, picker_), kResultSuccess);
  CLM2PopupMenu* menu = popups()->GetOpenMenus()[0];
  EXPECT_EQ(picker_->OnModeMenuItem(menu, kModeItem0 + 3), kResultSuccess);
  EXPECT_EQ(picker_->GetMode(), 1);
  EXPECT_EQ(picker_->OnModeMenuItem(nullptr, kModeItem0 + 3), kResultSuccess);
  EXPECT_EQ(picker_->GetMode(), 1);
}

TEST_F(ColourPickerTest, TheModeListsNameIsItsStringInEveryLanguage) {
  for (int32_t language = 0; language < 3; ++language) {
    PaneHarnessOptions options = NoFades();
    options.language = language;
    StartPicker(options);
    Click(Centre(CColPick::kModeButtonId));
    Run();
    ASSERT_EQ(popups()->GetOpenMenus().GetCount(), 1);
    gCString name;
    CAppBase::GetApp()->GetString(name, CColPick::kModeListId, 0);
    EXPECT_EQ(Text(name), u"ColourWheelModes");
    EXPECT_EQ(Text(popups()->GetOpenMenus()[0]->GetName()), Text(name));
    for (uint32_t id : {5073u, 3000000072u}) {
      CAppBase::GetApp()->GetString(name, id, 0);
      EXPECT_NE(name.GetChar(0), u'%') << id << " language " << language;
    }
    CAppBase::GetApp()->GetString(name, CColPick::kIndicatorText, 1);
    EXPECT_NE(name.GetChar(0), u'%') << "second line, language " << language;
    // The indicator with its label in the language, for a look.
    LoadTracingImage();
    int32_t on = 1;
    picker_->HandleMessage(MsgTracingSetting, &core(), PointerToMessageData(&on), 1);
    EXPECT_TRUE(Capture("colour_picker_language_" + std::to_string(language)));
    TearDown();
    SetUp();
  }
}

TEST_F(ColourPickerTest, TracingColourSwapsTheWheelForTheIndicatorWhileAnImageIsLoaded) {
  StartPicker();
  int32_t on = 1;
  // Without an image the switch shows nothing.
  picker_->HandleMessage(MsgTracingSetting, &core(), PointerToMessageData(&on), 1);
  EXPECT_TRUE(Visible(CColPick::kWheelId));
  LoadTracingImage();
  picker_->HandleMessage(MsgTracingSetting, &core(), PointerToMessageData(&on), 1);
  EXPECT_FALSE(Visible(CColPick::kWheelId));
  EXPECT_FALSE(Visible(CColPick::kStripId));
  EXPECT_TRUE(Visible(CColPick::kIndicatorId));
  EXPECT_TRUE(Visible(CColPick::kOverlayId));
  EXPECT_TRUE(Capture("colour_picker_tracing"));
  // A click on the indicator switches it off at the core.
  PressAndRelease(Centre(CColPick::kIndicatorId));
  ASSERT_FALSE(CoreMessages(MsgTracingSetting).empty());
  EXPECT_EQ(CoreMessages(MsgTracingSetting).back().record, "0");
  // The image removed: the wheel and strip come back.
  picker_->HandleMessage(MsgRemoveTracingImage, &core(), 0, 1);
  EXPECT_TRUE(Visible(CColPick::kWheelId));
  EXPECT_TRUE(Visible(CColPick::kStripId));
  EXPECT_FALSE(Visible(CColPick::kIndicatorId));
  // A loaded image asks for the setting; a setting without data counts as off.
  core().values[MsgTracingSetting] = 1;
  picker_->HandleMessage(MsgLoadTracingImage, &core(), 0, 1);
  EXPECT_TRUE(Visible(CColPick::kIndicatorId));
  picker_->HandleMessage(MsgTracingSetting, &core(), 0, 1);
  EXPECT_FALSE(Visible(CColPick::kIndicatorId));
}

TEST_F(ColourPickerTest, SlidesSwapTheWheelAndSmallSwatchOnlyWhileTheIndicatorIsHidden) {
  StartPicker();
  picker_->SetOpen(1, 1);
  Advance(600);
  EXPECT_FALSE(Visible(CColPick::kWheelId));
  EXPECT_TRUE(Visible(CColPick::kSmallPreviewId));
  picker_->SetOpen(0, 1);
  EXPECT_TRUE(Visible(CColPick::kWheelId));
  EXPECT_FALSE(Visible(CColPick::kSmallPreviewId));
  Advance(600);
  // With the indicator up, nothing swaps.
  LoadTracingImage();
  int32_t on = 1;
  picker_->HandleMessage(MsgTracingSetting, &core(), PointerToMessageData(&on), 1);
  picker_->SetOpen(1, 1);
  Advance(600);
  EXPECT_FALSE(Visible(CColPick::kWheelId));
  EXPECT_FALSE(Visible(CColPick::kSmallPreviewId));
  EXPECT_TRUE(Visible(CColPick::kIndicatorId));
}

TEST_F(ColourPickerTest, AModeOutsideTheSixIsTakenAsOne) {
  StartPicker();
  for (int32_t mode : {9, -1}) {
    picker_->SetMode(3);
    picker_->SetMode(mode);
    EXPECT_EQ(picker_->GetMode(), 1) << mode;
  }
  // Through the interface the menu bar and the preferences use.
  CColourWheelModes* modes = picker_;
  modes->SetMode(5);
  EXPECT_EQ(modes->GetMode(), 5);
}

}  // namespace
}  // namespace lmtest
