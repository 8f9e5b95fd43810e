// The tracing controls over the shipped records and a scripted canvas: the preview per fit mode,
// the fit-mode menu and its reset, the canvas drags in the placed modes, the cursors, the other
// panes stepping aside, closing, and the press on the empty preview.
#include "setup_panes/trace_controls.h"

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/command_messages.h"
#include "host/headless/headless_file_dialogs.h"
#include "host/keys.h"
#include "imaging/image.h"
#include "paint/canvas/canvas.h"
#include "paint/layers/layer_messages.h"
#include "pane_harness.h"
#include "panes/pie_widget.h"
#include "panes/radial_control.h"
#include "setup_panes/install_setup_panes.h"
#include "support/test_images.h"
#include "widgets/image_widget.h"

namespace lmtest {
namespace {

constexpr int32_t Row(int32_t n) { return static_cast<int32_t>(3000000000u + static_cast<uint32_t>(n)); }

CBackdropPane* NewTraceControls(const CPaneRow&) { return new CLM2TraceControls(); }

// An image whose every pixel tells where it is.
std::unique_ptr<CImage> Numbered(int32_t width, int32_t height) {
  auto image = std::make_unique<CImage>(width, height);
  imtest::Paint(*image, [](int32_t x, int32_t y) { return 0xFF000000u | static_cast<uint32_t>(x * 7 + y * 1000); });
  return image;
}

class TraceControlsTest : public PaneHarness {
 protected:
  void SetUp() override {
    PaneHarness::SetUp();
    host::GetHeadlessFileDialogs().Clear();
    Install(CStartPane::kPopupManager);
    Install(CStartPane::kTracingControls, NewTraceControls);
  }
  void TearDown() override {
    host::GetHeadlessFileDialogs().Clear();
    PaneHarness::TearDown();
  }
  void StartPane() {
    PaneHarnessOptions options;
    options.fades = false;
    ASSERT_EQ(Start(options), kResultSuccess);
    pane_ = dynamic_cast<CLM2TraceControls*>(backdrop()->GetPane(CStartPane::kTracingControls));
    ASSERT_NE(pane_, nullptr);
    core().project.width = 960;
    core().project.height = 720;
    core().handlers[MsgGetTracingImage] = [this](uint32_t, gCCmdTarget*, int64_t data, int32_t) {
      *MessageDataToPointer<CImage*>(data) = image_.get();
      return kResultSuccess;
    };
    core().handlers[MsgTracingMode] = [this](uint32_t, gCCmdTarget*, int64_t data, int32_t set) {
      if (set) mode_ = *MessageDataToPointer<int32_t>(data);
      else *MessageDataToPointer<int32_t>(data) = mode_;
      return kResultSuccess;
    };
    core().handlers[MsgTracingValue2] = [this](uint32_t, gCCmdTarget*, int64_t data, int32_t set) {
      if (set) scales_.push_back(*MessageDataToPointer<float>(data));
      else *MessageDataToPointer<float>(data) = scale_;
      return kResultSuccess;
    };
    core().handlers[MsgTracingOffset] = [this](uint32_t, gCCmdTarget*, int64_t data, int32_t set) {
      int32_t* pair = MessageDataToPointer<int32_t>(data);
      if (set) {
        offsets_.push_back({pair[0], pair[1]});
      } else {
        pair[0] = offset_.x;
        pair[1] = offset_.y;
      }
      return kResultSuccess;
    };
    core().handlers[MsgThumbnailSize] = [this](uint32_t, gCCmdTarget*, int64_t data, int32_t) {
      auto* size = MessageDataToPointer<CLayerIndexRecord>(data);
      size->index = thumbnail_.x;
      size->value = thumbnail_.y;
      return kResultSuccess;
    };
    // The view is the canvas shifted by (10, 20) at zoom 2.
    core().handlers[MsgViewToCanvas] = [](uint32_t, gCCmdTarget*, int64_t data, int32_t) {
      float* pair = MessageDataToPointer<float>(data);
      pair[0] = pair[0] * 2.0f + 10.0f;
      pair[1] = pair[1] * 2.0f + 20.0f;
      return kResultSuccess;
    };
    target().handlers[MsgPanesShown] = [this](uint32_t, gCCmdTarget*, int64_t data, int32_t) {
      panes_shown_.push_back(*MessageDataToPointer<int64_t>(data));
      return kResultSuccess;
    };
  }
  void Show() {
    ASSERT_EQ(pane_->ShowPopup(1, 1, 0, nullptr), kResultSuccess);
    Run();
    ASSERT_TRUE(pane_->IsShown());
  }
  CImWidget* PreviewImage() const {
    return dynamic_cast<CImWidget*>(pane_->GetWidget()->FindChildById(CLM2TraceControls::kPreviewImageId));
  }
  CLM2Control* Button(int32_t id) const {
    for (int32_t i = 0; i < pane_->GetControls().GetCount(); ++i)
      if (pane_->GetControls()[i]->GetControlId() == id) return pane_->GetControls()[i];
    return nullptr;
  }
  // A point on the canvas away from the pane.
  CPoint OnCanvas() const { return {300, 600}; }
  // Chooses the row of the value in the open fit-mode menu.
  void ChooseRow(int32_t value) {
    const std::vector<MenuRowView> rows = OpenMenuRows(0);
    int32_t index = -1;
    for (size_t i = 0; i < rows.size(); ++i) index = rows[i].value == value ? static_cast<int32_t>(i) : index;
    ASSERT_GE(index, 0) << value;
    const CRect frame = RowFrame(0, index);
    Click({(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2});
    Run();
  }

  CLM2TraceControls* pane_ = nullptr;
  std::unique_ptr<CImage> image_;
  int32_t mode_ = 0;
  float scale_ = 0.5f;
  CPoint offset_;
  CPoint thumbnail_;
  std::vector<float> scales_;
  std::vector<CPoint> offsets_;
  std::vector<int64_t> panes_shown_;
};

TEST(TracingScale, TheScaleValueMapsOntoTheFactor) {
  const struct {
    float value;
    float factor;
  } cases[] = {{0.0f, 0.5f}, {0.5f, 1.0f}, {1.0f, 4.0f}, {0.25f, 0.625f}, {0.001f, 0.500002f}};
  for (const auto& c : cases) EXPECT_NEAR(CCanvas::TracingScaleFactor(c.value), c.factor, 1e-6f) << c.value;
}

TEST(TracingPreview, FittingAWideImageInsideOrFillingThePreview) {
  const struct {
    int32_t mode;
    CRect frame;
    bool whole;
  } cases[] = {// Stretched over the whole preview.
               {0, CRect(0, 0, 96, 72), true},
               // Inside: as wide as the preview, centred vertically.
               {1, CRect(0, 24, 96, 48), true},
               // Filling: as high as the preview, centred and cut at the sides.
               {2, CRect(-96, 0, 192, 72), true},
               // Placed and tiled draw into the preview's own size.
               {3, CRect(0, 0, 96, 72), false},
               {4, CRect(0, 0, 96, 72), false}};
  for (const auto& c : cases) {
    const CTracingPreviewPlan plan = PlanTracingPreview(c.mode, CPoint(96, 72), CPoint(40, 10));
    EXPECT_EQ(plan.frame, c.frame) << c.mode;
    EXPECT_EQ(plan.whole, c.whole) << c.mode;
  }
}

TEST(TracingPreview, PlacedAtFactorOneOnAPreviewOfCanvasSizeEveryImagePixelLandsWhole) {
  auto image = Numbered(6, 4);
  CImage target(20, 10);
  imtest::Paint(target, [](int32_t, int32_t) { return 0u; });
  ASSERT_EQ(DrawPlacedTracing(&target, image.get(), 3, 1.0f, CPoint(2, -1), 20), kResultSuccess);
  // Centred at (7, 3), moved by the offset to (9, 2).
  for (int32_t y = 0; y < 10; ++y) {
    for (int32_t x = 0; x < 20; ++x) {
      const bool inside = x >= 9 && x < 15 && y >= 2 && y < 6;
      EXPECT_EQ(imtest::Get(target, x, y), inside ? imtest::Get(*image, x - 9, y - 2) : 0u) << x << "," << y;
    }
  }
  // Moved off to the left, the part still over the preview is drawn from the image's right.
  imtest::Paint(target, [](int32_t, int32_t) { return 0u; });
  ASSERT_EQ(DrawPlacedTracing(&target, image.get(), 3, 1.0f, CPoint(-11, 0), 20), kResultSuccess);
  EXPECT_EQ(imtest::Get(target, 0, 3), imtest::Get(*image, 4, 0));
  EXPECT_EQ(imtest::Get(target, 1, 3), imtest::Get(*image, 5, 0));
  EXPECT_EQ(imtest::Get(target, 2, 3), 0u);
}

TEST(TracingPreview, TiledAtFactorOneAnOffsetOfOneImageWidthShowsTheSameTiling) {
  auto image = Numbered(7, 5);
  CImage plain(23, 17);
  CImage shifted(23, 17);
  ASSERT_EQ(DrawPlacedTracing(&plain, image.get(), 4, 1.0f, CPoint(0, 0), 23), kResultSuccess);
  ASSERT_EQ(DrawPlacedTracing(&shifted, image.get(), 4, 1.0f, CPoint(7, -5), 23), kResultSuccess);
  EXPECT_EQ(imtest::Snapshot(plain), imtest::Snapshot(shifted));
  // The tiling repeats the image without seams.
  for (int32_t x = 0; x + 7 < 23; ++x) EXPECT_EQ(imtest::Get(plain, x, 3), imtest::Get(plain, x + 7, 3)) << x;
  for (int32_t y = 0; y + 5 < 17; ++y) EXPECT_EQ(imtest::Get(plain, 4, y), imtest::Get(plain, 4, y + 5)) << y;
}

TEST_F(TraceControlsTest, ShowingStepsThePanesAsideDrawsThePreviewAndHidingBringsThemBack) {
  StartPane();
  image_ = Numbered(40, 10);
  mode_ = 1;
  core().values[MsgTracingValue1] = 0;
  Show();
  EXPECT_EQ(panes_shown_, std::vector<int64_t>{0});
  // The thumbnail size is still (0, 0): the preview keeps its resource size.
  EXPECT_EQ(Frame(CLM2TraceControls::kPreviewFrameId).Width(), 96);
  CImWidget* preview = PreviewImage();
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->IsVisible());
  EXPECT_EQ(preview->GetFrame(), CRect(0, 24, 96, 48));
  // The pane fits the preview and its controls.
  EXPECT_EQ(pane_->GetWidget()->GetWidth(), pane_->GetExtraWidth() + 96 + 30);
  // The drag buttons are off outside the placed modes.
  EXPECT_FALSE(Button(CLM2TraceControls::kMoveButtonId)->IsEnabled());
  EXPECT_FALSE(Button(CLM2TraceControls::kScaleButtonId)->IsEnabled());

  // A new mode from the canvas redraws the preview at once.
  mode_ = 2;
  backdrop()->HandleMessage(MsgTracingMode, &core(), 0, 1);
  EXPECT_EQ(preview->GetFrame(), CRect(-96, 0, 192, 72));
  image_.reset();
  backdrop()->HandleMessage(MsgRemoveTracingImage, &core(), 0, 1);
  EXPECT_FALSE(preview->IsVisible());

  Key(host::kVkEscape);
  Run();
  EXPECT_FALSE(pane_->IsShown());
  EXPECT_EQ(panes_shown_, (std::vector<int64_t>{0, 1}));

  // A thumbnail size set by the layer stack sizes the preview; Return closes too.
  thumbnail_ = CPoint(64, 48);
  Show();
  EXPECT_EQ(Frame(CLM2TraceControls::kPreviewFrameId).Width(), 64);
  EXPECT_EQ(pane_->GetWidget()->GetWidth(), pane_->GetExtraWidth() + 64 + 30);
  EXPECT_GE(Frame(CLM2TraceControls::kFitModeButtonId).left, Frame(CLM2TraceControls::kPreviewFrameId).right + 10);
  Key(host::kVkReturn);
  Run();
  EXPECT_FALSE(pane_->IsShown());

  // The close button closes it as well.
  Show();
  Click(Centre(CLM2TraceControls::kCloseId));
  Run();
  EXPECT_FALSE(pane_->IsShown());
  EXPECT_EQ(panes_shown_, (std::vector<int64_t>{0, 1, 0, 1, 0, 1}));
}

TEST_F(TraceControlsTest, TheFitModeMenuChecksTheModeAndOffersTheResetOnlyWhenPlaced) {
  StartPane();
  image_ = Numbered(40, 30);
  Show();
  for (int32_t mode = 0; mode < 5; ++mode) {
    mode_ = mode;
    popups()->calls.clear();
    Click(Centre(CLM2TraceControls::kFitModeButtonId));
    Run();
    ASSERT_EQ(popups()->calls.size(), 1u) << mode;
    const OpenMenuCall& call = popups()->calls[0];
    EXPECT_EQ(call.list_id, CLM2TraceControls::kFitModeList);
    EXPECT_EQ(call.placement, 2);
    EXPECT_EQ(call.checked, std::vector<int32_t>{Row(0x90) + mode});
    EXPECT_EQ(call.disabled, mode < 3 ? std::vector<int32_t>{Row(0x95)} : std::vector<int32_t>{}) << mode;
    const CRect button = Frame(CLM2TraceControls::kFitModeButtonId);
    EXPECT_EQ(call.point, CPoint(button.right, button.bottom));
    Key(host::kVkEscape);
    Run();
  }
  // A mode row sets the mode; the reset puts the image at its pixel size in the middle.
  mode_ = 3;
  Click(Centre(CLM2TraceControls::kFitModeButtonId));
  Run();
  ChooseRow(Row(0x95));
  EXPECT_EQ(scales_, std::vector<float>{0.5f});
  EXPECT_EQ(offsets_, std::vector<CPoint>{CPoint(0, 0)});
  std::vector<uint32_t> order;
  for (const RecordedMessage& m : core().messages)
    if (m.set && (m.id == MsgTracingValue2 || m.id == MsgTracingOffset)) order.push_back(m.id);
  EXPECT_EQ(order, (std::vector<uint32_t>{MsgTracingValue2, MsgTracingOffset}));
  Click(Centre(CLM2TraceControls::kFitModeButtonId));
  Run();
  ChooseRow(Row(0x91));
  EXPECT_EQ(mode_, 1);
}

TEST_F(TraceControlsTest, InThePlacedModesADragOnTheCanvasMovesOrScalesTheImage) {
  StartPane();
  image_ = Numbered(40, 30);
  mode_ = 3;
  offset_ = CPoint(5, -5);
  scale_ = 0.5f;
  Show();
  // Placed: the move button is chosen first.
  EXPECT_EQ(pane_->GetDragMode(), CLM2TraceControls::kDragMove);
  EXPECT_TRUE(Button(CLM2TraceControls::kMoveButtonId)->IsEnabled());
  EXPECT_EQ(Button(CLM2TraceControls::kMoveButtonId)->GetHighlightMode(), CLM2Control::kHeldHover);
  EXPECT_TRUE(Capture("tracing_controls_placed"));

  // Move: the offset follows the pointer in canvas pixels (the view's zoom is 2).
  Drag(OnCanvas(), OnCanvas().Add(CPoint(15, 10)), 3);
  Run();
  ASSERT_FALSE(offsets_.empty());
  EXPECT_EQ(offsets_.back(), CPoint(5 + 30, -5 + 20));
  EXPECT_TRUE(pane_->IsShown());

  // Scale: a thousandth per pixel to the right, held within 0.001..1.0.
  Click(Centre(CLM2TraceControls::kScaleButtonId));
  Run();
  EXPECT_EQ(pane_->GetDragMode(), CLM2TraceControls::kDragScale);
  EXPECT_EQ(Button(CLM2TraceControls::kScaleButtonId)->GetHighlightMode(), CLM2Control::kHeldHover);
  const struct {
    int32_t dx;
    float scale;
  } drags[] = {{100, 0.6f}, {-600, 0.001f}, {700, 1.0f}};
  for (const auto& d : drags) {
    scales_.clear();
    const CPoint from(d.dx < 0 ? 700 : 50, 600);
    Drag(from, from.Add(CPoint(d.dx, 0)), 4);
    Run();
    ASSERT_FALSE(scales_.empty()) << d.dx;
    EXPECT_NEAR(scales_.back(), d.scale, 1e-5f) << d.dx;
  }

  // Outside the placed modes a press on the canvas sends nothing.
  mode_ = 1;
  scales_.clear();
  offsets_.clear();
  Drag(OnCanvas(), OnCanvas().Add(CPoint(40, 0)), 3);
  Run();
  EXPECT_TRUE(scales_.empty());
  EXPECT_TRUE(offsets_.empty());
}

TEST_F(TraceControlsTest, OverTheCanvasThePointerShowsTheDragModesCursorOnlyWhenPlaced) {
  StartPane();
  image_ = Numbered(40, 30);
  mode_ = 3;
  Show();
  // As the canvas makes its view hit-testable when it attaches.
  backdrop()->GetCanvasChild()->SetOpaqueThreshold(1);
  auto cursor_at = [this](CPoint point) {
    MoveTo(point);
    Run();
    int32_t cursor = -1;
    pane_->HandleMessage(MsgQueryCursor, pane_->GetWidget(), PointerToMessageData(&cursor), 0);
    return cursor;
  };
  EXPECT_EQ(cursor_at(OnCanvas()), CLM2TraceControls::kMoveCursor);
  EXPECT_EQ(cursor_at(Centre(CLM2TraceControls::kPreviewFrameId)), -1);
  Click(Centre(CLM2TraceControls::kScaleButtonId));
  Run();
  EXPECT_EQ(cursor_at(OnCanvas()), CLM2TraceControls::kZoomCursor);
  mode_ = 4;
  EXPECT_EQ(cursor_at(OnCanvas()), CLM2TraceControls::kZoomCursor);
  for (int32_t mode : {0, 1, 2}) {
    mode_ = mode;
    EXPECT_EQ(cursor_at(OnCanvas()), -1) << mode;
  }
  // Another sender's question is not the pane's.
  mode_ = 3;
  MoveTo(OnCanvas());
  Run();
  int32_t cursor = -1;
  pane_->HandleMessage(MsgQueryCursor, &core(), PointerToMessageData(&cursor), 0);
  EXPECT_EQ(cursor, -1);
}

TEST_F(TraceControlsTest, APressOnTheEmptyPreviewReleasedOverItAsksForAPicture) {
  StartPane();
  Show();
  auto& dialogs = host::GetHeadlessFileDialogs();
  // Released elsewhere: nothing.
  Drag(Centre(CLM2TraceControls::kPreviewFrameId), OnCanvas(), 2);
  Run();
  EXPECT_TRUE(dialogs.requests().empty());
  // Released over it: the dialog, then the picture loaded and shown.
  dialogs.QueueChoice("/tmp/tracing.png", 0);
  Click(Centre(CLM2TraceControls::kPreviewFrameId));
  Run();
  ASSERT_EQ(dialogs.requests().size(), 1u);
  ASSERT_EQ(CoreMessages(MsgLoadTracingImage).size(), 1u);
  ASSERT_EQ(CoreMessages(MsgTracingVisible).size(), 1u);
  EXPECT_EQ(CoreMessages(MsgTracingVisible)[0].data, 1);
  // A refused picture is told and not shown.
  core().results[MsgLoadTracingImage] = kResultInvalidFile;
  dialogs.QueueChoice("/tmp/bad.png", 0);
  const size_t boxes = MessageBoxTexts().size();
  Click(Centre(CLM2TraceControls::kPreviewFrameId));
  Run();
  EXPECT_EQ(MessageBoxTexts().size(), boxes + 1);
  EXPECT_EQ(CoreMessages(MsgTracingVisible).size(), 1u);
  // With an image the press does nothing.
  image_ = Numbered(8, 8);
  Click(Centre(CLM2TraceControls::kPreviewFrameId));
  Run();
  EXPECT_EQ(dialogs.requests().size(), 2u);
}

TEST_F(TraceControlsTest, TheDialSetsTheOpacityAndShowsTheCanvasValue) {
  StartPane();
  float opacity = 0.25f;
  core().handlers[MsgTracingValue1] = [&opacity](uint32_t, gCCmdTarget*, int64_t data, int32_t set) {
    if (set) opacity = *MessageDataToPointer<float>(data);
    else *MessageDataToPointer<float>(data) = opacity;
    return kResultSuccess;
  };
  Show();
  auto* dial = dynamic_cast<CLM2RadialControl*>(Button(CLM2TraceControls::kDialId));
  ASSERT_NE(dial, nullptr);
  EXPECT_FLOAT_EQ(dial->GetPie()->GetValue(), 0.25f);
  float value = 0.75f;
  pane_->HandleMessage(MsgControlChanged, dial, PointerToMessageData(&value), 1);
  EXPECT_FLOAT_EQ(opacity, 0.75f);
}

}  // namespace
}  // namespace lmtest
