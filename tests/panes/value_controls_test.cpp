/*
 * Drives the dial, selector, toggle and text field through a probe pane, with real pointer input
 * and with direct messages. A control is attached to a widget and kept by the fixture; when it
 * reports a change, the pane's handler copies the float into values_, so tests can check what was
 * sent as well as what the control now holds. Values set by message are expected not to come back
 * that way. The round widgets' pictures are compared pixel by pixel with slow floating-point
 * models written here, which share the disc geometry, the blending and the rim handling.
 */
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/command_messages.h"
#include "foundation/math_tables.h"
#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "imaging/image_nav.h"
#include "imaging/skin.h"
#include "pane_harness.h"
#include "panes/pie_widget.h"
#include "panes/rad_selector_control.h"
#include "panes/rad_widget.h"
#include "panes/radial_control.h"
#include "panes/text_edit.h"
#include "panes/toggle_control.h"
#include "tools/tool_base.h"
#include "widgets/text_edit_widget.h"
#include "widgets/text_widget.h"

namespace lmtest {
namespace {

constexpr int32_t kValuePane = 760;
constexpr int32_t kTextEditWidget = 762;
constexpr int32_t kDialTemplate = 4140;
constexpr int32_t kToggleTemplate = 4160;
// Serves both as the id of the label text, which reads "Opacity", and as the id the controls are
// attached under.
constexpr int32_t kOpacityLabel = 100753;
constexpr int32_t kTwoRowList = 758;  // rows 7520 "A", 7521 "B"
// Two cells against the selector's usual five segments, so that selections with no picture of
// their own are covered.
constexpr int32_t kTwoCellImages = 4101;
constexpr double kPi = 3.14159265358979323846;

// A null widget or one that is not a text widget gives an empty string, so a missing label shows
// up as a failed comparison instead of a crash.
std::u16string TextOf(CWidget* widget) {
  gCString text;
  if (auto* label = dynamic_cast<CTxWidget*>(widget)) label->GetTextString(text);
  return std::u16string(text.GetText());
}

class ValueControlsTest : public PaneHarness {
 protected:
  void SetUp() override {
    PaneHarness::SetUp();
    Install(CStartPane::kPopupManager);
    ASSERT_EQ(Start(), kResultSuccess);
    pane_ = AddProbe("pane", kValuePane);
    ASSERT_NE(pane_, nullptr);
    pane_->on_message = [this](uint32_t id, int64_t data) {
      // The message carries a pointer to the float, so the value is copied out at once and not the
      // pointer kept.
      if (id == MsgControlChanged) values_.push_back(*MessageDataToPointer<float>(data));
    };
  }
  void TearDown() override {
    // The controls are attached to the harness's pane and widgets, so they must go first. Left to
    // the member destructors they would outlive the harness's own TearDown.
    controls_.clear();
    PaneHarness::TearDown();
  }

  // The template loaded into the pane at (x, y) of the pane.
  CWidget* AddTemplate(int32_t id, int32_t x, int32_t y) {
    CWidget* widget = CWidget::NewFromResId(id, nullptr, nullptr);
    if (!widget) return nullptr;
    widget->SetPosition(x, y, 0);
    if (pane_->GetWidget()->AddChild(widget, 0) != kResultSuccess) return nullptr;
    return widget;
  }
  template <class Control>
  Control* AttachTo(CWidget* widget, int32_t id, const void* argument, gResult* result = nullptr) {
    auto control = std::make_unique<Control>();
    // The result is handed out before the failure return, so a test expecting a refusal can see
    // the reason. A control that fails to attach is destroyed on return and never enters
    // controls_.
    const gResult attached = control->Attach(widget, pane_, id, argument);
    if (result) *result = attached;
    if (attached != kResultSuccess) return nullptr;
    controls_.push_back(std::move(control));
    return static_cast<Control*>(controls_.back().get());
  }
  CLM2RadialControl* AddDial(int32_t x = 20, int32_t y = 30, int32_t label = kOpacityLabel) {
    dial_widget_ = AddTemplate(kDialTemplate, x, y);
    return dial_widget_ ? AttachTo<CLM2RadialControl>(dial_widget_, kOpacityLabel, &label) : nullptr;
  }
  // A point at `radius` from the round widget's centre at the clockwise turn fraction t.
  static CPoint OnDisc(CWidget* round, double t, double radius = 15.0) {
    // The default radius of 15 stays well inside a 50 pixel disc, whose model radius is 23. Turn 0
    // is straight up and 0.25 is to the right; rounding to whole pixels shifts the angle slightly,
    // so tests that derive values from it need a tolerance.
    const CRect frame = FrameInBackdrop(round);
    const double cx = frame.left + frame.Width() / 2.0;
    const double cy = frame.top + frame.Height() / 2.0;
    return CPoint(static_cast<int32_t>(std::lround(cx + radius * std::sin(2 * kPi * t))),
                  static_cast<int32_t>(std::lround(cy - radius * std::cos(2 * kPi * t))));
  }
  static float Query(CLM2Control* control) {
    // No control here can hold -99, so a query that goes unanswered cannot pass for a value. The
    // last argument 0 asks for the value to be written through the pointer; 1, as in SetValue,
    // hands one in.
    float value = -99.0f;
    control->HandleMessage(MsgSetControlValue, nullptr, PointerToMessageData(&value), 0);
    return value;
  }
  static void SetValue(CLM2Control* control, float value) {
    control->HandleMessage(MsgSetControlValue, nullptr, PointerToMessageData(&value), 1);
  }
  static gResult Enter(CLM2Control* control, const char16_t* text) {
    gCString string(text);
    return control->HandleMessage(MsgStringEntered, nullptr, PointerToMessageData(&string), 1);
  }

  ProbePane* pane_ = nullptr;
  CWidget* dial_widget_ = nullptr;
  std::vector<float> values_;
  std::vector<std::unique_ptr<CLM2Control>> controls_;
};

// ---- Slow models of the round widgets, straight from their formulas.

struct ModelDisc {
  bool outside;
  int coverage;
  // Distance from the centre and radius in pixels, then the clockwise turn from the top, then half
  // the width of a softened edge, also in turns.
  double d, r, t, u;
};

ModelDisc DiscModel(int w, int h, int x, int y) {
  ModelDisc m{};
  // Two pixels are left free round the disc: 50 by 50 gives a radius of 23.
  m.r = std::min(w, h) / 2.0 - 2.0;
  const double dx = w / 2.0 - x, dy = h / 2.0 - y;
  const double d2 = dx * dx + dy * dy;
  // The rim fades over one pixel beyond the radius, so a point counts as outside from r + 1. At
  // distance 23.4 the coverage is 255 - 0.4 * 255 = 153.
  m.outside = d2 > (m.r + 1) * (m.r + 1);
  m.d = std::sqrt(d2);
  m.coverage = d2 < m.r * m.r ? 255 : static_cast<int>(std::lround(255.0 - (m.d - m.r) * 255.0));
  // The result lies above 0 and reaches 1. A point exactly above the centre has dx = 0 and a
  // negative second argument, so atan2 gives pi and the turn is 1, not 0. Right of the centre
  // gives 0.25, below it 0.5.
  m.t = std::atan2(dx, -dy) / (2 * kPi) + 0.5;
  // Turns cover more pixels further out, so the softened edge narrows in angle with distance:
  // 0.008 at the centre, about 0.003 at the rim.
  m.u = 0.008 / std::exp(m.d / m.r);
  return m;
}

uint32_t ModelBlend(uint32_t a, uint32_t b, int w) {
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) {
    const int ca = (a >> s) & 255, cb = (b >> s) & 255;
    // Weight 256 reaches b exactly, while 255 can stop one short when a channel rises: 80 towards
    // 221 gives 80 + (141 * 255 >> 8) = 220. The other three bytes are treated alike, alpha
    // included.
    out |= static_cast<uint32_t>(ca + ((cb - ca) * w >> 8)) << s;
  }
  return out;
}

// Past the far side of an edge the colour is the target's exactly.
uint32_t ModelEdge(uint32_t a, uint32_t b, double distance, double width) {
  // Needed because the weight below stops at 255, which would leave some channels one step off the
  // target.
  if (distance >= width) return b;
  return ModelBlend(a, b, std::clamp(static_cast<int>(std::lround(255.0 * distance / width)), 0, 255));
}

int ModelWeight(double distance, double width) {
  return std::clamp(static_cast<int>(std::lround(255.0 * distance / width)), 0, 255);
}

uint32_t ModelPixel(uint32_t colour, int coverage) {
  // Coverage scales the alpha and leaves the colour bytes as they are, so the pixel is not
  // premultiplied. Adding 1 keeps an opaque colour at 255 under full coverage; coverage 0 gives
  // alpha 0.
  const uint32_t alpha = static_cast<uint32_t>((static_cast<uint64_t>(colour >> 8) * (coverage + 1)) >> 24);
  return alpha << 24 | (colour & 0xFFFFFF);
}

uint32_t PieModel(int w, int h, int x, int y, double value, double gap) {
  const ModelDisc m = DiscModel(w, h, x, y);
  if (m.outside) return 0;
  // The value is spread over the arc left by the gap, which is centred on the top. With a gap of
  // 0.08, the value 0.3 ends at 0.04 + 0.92 * 0.3 = 0.316 of a turn.
  const double e = gap / 2 + (1 - gap) * value, u = m.u, t = m.t;
  uint32_t c = 0xFF999999;
  if (t > e - u) c = ModelEdge(c, 0xFF505054, t - (e - u), 2 * u);
  // The gap is painted after the value edge so that it wins where they meet: at value 1 both edges
  // lie at 0.96. It takes two steps because the gap straddles the point where the turn jumps from
  // 1 to 0.
  if (t > 1 - gap / 2 - u) c = ModelEdge(c, 0xFFDDDDDD, t - (1 - gap / 2 - u), 2 * u);
  if (t < gap / 2 + u) c = ModelEdge(c, 0xFFDDDDDD, gap / 2 + u - t, 2 * u);
  return ModelPixel(c, m.coverage);
}

// The channel-wise distance of two pixels.
int PixelDistance(uint32_t a, uint32_t b) {
  // The worst channel counts, alpha included, so an error in one channel is not averaged away by
  // the others.
  int worst = 0;
  for (int s = 0; s < 32; s += 8) worst = std::max(worst, std::abs(static_cast<int>((a >> s) & 255) - static_cast<int>((b >> s) & 255)));
  return worst;
}

// ---- The dial.

TEST_F(ValueControlsTest, TheDialBuildsItsPieLabelAndPercentage) {
  CLM2RadialControl* dial = AddDial();
  ASSERT_NE(dial, nullptr);
  CLM2PieWidget* pie = dial->GetPie();
  ASSERT_NE(pie, nullptr);
  EXPECT_EQ(dial->GetKind(), CLM2Control::kDial);
  EXPECT_EQ(pie->GetFrame(), CRect(2, 14, 52, 64));
  // The 50 pixel pie plus 2 pixels on each side.
  EXPECT_EQ(dial_widget_->GetWidth(), 54);
  EXPECT_EQ(TextOf(dial_widget_->FindChildById(CLM2RadialControl::kLabelId)), u"Opacity");
  EXPECT_EQ(TextOf(dial_widget_->FindChildById(CLM2RadialControl::kPercentId)), u"0%");
  EXPECT_EQ(dial_widget_->GetChild(dial_widget_->GetChildCount() - 1), pie);

  // A label wider than 54 widens the control; a narrow one leaves it at 54.
  dial->SetLabel(gCString(u"A much longer label than fits"), 0);
  EXPECT_GT(dial_widget_->GetWidth(), 54);
  dial->SetLabel(gCString(u"Op"), 0);
  EXPECT_EQ(dial_widget_->GetWidth(), 54);
}

TEST_F(ValueControlsTest, TheDialSetsAndAnswersItsValueWithoutNotifying) {
  CLM2RadialControl* dial = AddDial();
  ASSERT_NE(dial, nullptr);
  SetValue(dial, 0.42f);
  EXPECT_FLOAT_EQ(Query(dial), 0.42f);
  EXPECT_EQ(TextOf(dial_widget_->FindChildById(CLM2RadialControl::kPercentId)), u"42%");
  SetValue(dial, 3.0f);
  // Out-of-range values are pulled to the nearest end, not refused.
  EXPECT_FLOAT_EQ(Query(dial), 1.0f);
  EXPECT_TRUE(values_.empty());
}

TEST_F(ValueControlsTest, TypedTextSetsTheDialOnlyWhenItIsAWholeNumber) {
  CLM2RadialControl* dial = AddDial();
  ASSERT_NE(dial, nullptr);
  struct Case {
    const char16_t* text;
    int32_t bipolar;
    float expected;
    bool sent;
  } cases[] = {{u"150", 0, 1.0f, true},  {u"-20", 0, 0.0f, true},  {u"-20", 1, -0.2f, true},
               {u"42", 0, 0.42f, true},  {u"12a", 0, 0.5f, false}, {u"", 0, 0.5f, false},
               {u"-150", 1, -1.0f, true}, {u"4.5", 0, 0.5f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    dial->SetBipolar(c.bipolar, 0);
    // Set after the mode, so each case starts from 0.5 whatever the last one left. Setting sends
    // nothing, but the list is cleared anyway before the typed text is judged.
    SetValue(dial, 0.5f);
    values_.clear();
    // Text that is not a whole number still returns success; the refusal shows only in the
    // unchanged 0.5 and the missing notification. Numbers are percentages, so 150 becomes 1.5 and
    // is held at 1.
    EXPECT_EQ(Enter(dial, c.text), kResultSuccess);
    EXPECT_FLOAT_EQ(Query(dial), c.expected);
    EXPECT_EQ(values_.size(), c.sent ? 1u : 0u);
    if (c.sent) {
      EXPECT_FLOAT_EQ(values_[0], c.expected);
    }
  }
}

TEST_F(ValueControlsTest, BipolarAndRangeEdges) {
  CLM2RadialControl* dial = AddDial();
  ASSERT_NE(dial, nullptr);
  dial->SetBipolar(1, 0);
  SetValue(dial, -0.4f);
  EXPECT_FLOAT_EQ(Query(dial), -0.4f);
  dial->SetBipolar(0, 0);
  // Leaving bipolar mode turns -0.4 into its magnitude; it is not clamped to 0.
  EXPECT_FLOAT_EQ(Query(dial), 0.4f);
  CLM2PieWidget* pie = dial->GetPie();
  // An empty or reversed range is refused and must leave the old limits of 0 and 1 in place.
  EXPECT_EQ(pie->SetRange(0, 0.5f, 0.5f), kResultBadParameter);
  EXPECT_EQ(pie->SetRange(0, 0.7f, 0.2f), kResultBadParameter);
  EXPECT_EQ(pie->GetMinimum(), 0.0f);
  EXPECT_EQ(pie->GetMaximum(), 1.0f);
  EXPECT_EQ(pie->SetRange(0, 0.5f, 2.0f), kResultSuccess);
  // The value was 0.4, below the new minimum, so accepting the range lifts it to 0.5.
  EXPECT_FLOAT_EQ(pie->GetValue(), 0.5f);
}

TEST_F(ValueControlsTest, DraggingRoundThePieAcrossTheGapPinsTheEnds) {
  CLM2RadialControl* dial = AddDial();
  ASSERT_NE(dial, nullptr);
  CLM2PieWidget* pie = dial->GetPie();
  struct Case {
    std::vector<double> turns;  // the press, then the moves
    std::vector<float> expected_after;  // the value after each move
  };
  // The inverse of the pie's layout with its 0.08 gap: turn 0.7 gives 0.66 / 0.92, about 0.717,
  // and turns inside the gap clamp to an end. It ignores the drag's past, so the pinned moves are
  // written out as 1 or 0. Turn 0.1, for instance, would give 0.065, but it stays at 1 when
  // reached over the top.
  auto at = [](double t) { return static_cast<float>(std::clamp((t - 0.04) / 0.92, 0.0, 1.0)); };
  const Case cases[] = {
      // Clockwise past the end, over the top and on: the maximum; back into the arc resumes.
      {{0.5, 0.7, 0.85, 0.97, 0.02, 0.1, 0.8}, {at(0.7), at(0.85), 1.0f, 1.0f, 1.0f, at(0.8)}},
      // Counter-clockwise from the start over the top: the minimum; back into the arc resumes.
      {{0.2, 0.1, 0.98, 0.9, 0.3}, {at(0.1), 0.0f, 0.0f, at(0.3)}},
  };
  for (const Case& c : cases) {
    values_.clear();
    Press(OnDisc(pie, c.turns[0]));
    for (size_t i = 1; i < c.turns.size(); ++i) MoveTo(OnDisc(pie, c.turns[i]));
    Release(OnDisc(pie, c.turns.back()));
    Run();
    // One value for each move, none for the press or the release.
    ASSERT_EQ(values_.size(), c.expected_after.size());
    for (size_t i = 0; i < values_.size(); ++i) EXPECT_NEAR(values_[i], c.expected_after[i], 0.02) << i;
    EXPECT_EQ(backdrop()->GetModalCount(), 0);
  }
}

TEST_F(ValueControlsTest, WithoutLiveNotificationAPieDragSendsOnceAfterRelease) {
  CLM2RadialControl* dial = AddDial();
  ASSERT_NE(dial, nullptr);
  dial->SetNotifyWhileDragging(0);
  CLM2PieWidget* pie = dial->GetPie();
  Press(OnDisc(pie, 0.3));
  MoveTo(OnDisc(pie, 0.4));
  MoveTo(OnDisc(pie, 0.6));
  Release(OnDisc(pie, 0.6));
  Run();
  ASSERT_EQ(values_.size(), 1u);
  // Only the last position counts: 0.56 / 0.92 is about 0.609, and the stop at 0.4 leaves no
  // trace.
  EXPECT_NEAR(values_[0], (0.6 - 0.04) / 0.92, 0.02);
}

TEST_F(ValueControlsTest, ThePercentageDragsOnlyPastFourPixels) {
  CLM2RadialControl* dial = AddDial();
  ASSERT_NE(dial, nullptr);
  const CPoint text = Centre(CLM2RadialControl::kTextAreaId);
  // Four pixels is a click: without a string prompt nothing happens.
  Press(text);
  MoveTo(CPoint(text.x, text.y - 4));
  Release(CPoint(text.x, text.y - 4));
  Run();
  EXPECT_TRUE(values_.empty());
  EXPECT_FLOAT_EQ(Query(dial), 0.0f);
  // Five starts the drag there; each move after it sends, one percent a pixel, up increases.
  Press(text);
  MoveTo(CPoint(text.x, text.y - 5));
  MoveTo(CPoint(text.x, text.y - 15));
  MoveTo(CPoint(text.x, text.y - 35));
  MoveTo(CPoint(text.x, text.y + 200));
  Release(CPoint(text.x, text.y + 200));
  Run();
  ASSERT_EQ(values_.size(), 3u);
  // Counted from where the drag began, not from the press: 15 - 5 = 10 pixels is 0.10, and 35 - 5
  // = 30 is 0.30. The move that starts the drag sends nothing, so four moves give three values.
  EXPECT_NEAR(values_[0], 0.10f, 1e-5);
  EXPECT_NEAR(values_[1], 0.30f, 1e-5);
  EXPECT_FLOAT_EQ(values_[2], 0.0f);
  EXPECT_EQ(backdrop()->GetModalCount(), 0);
}

TEST_F(ValueControlsTest, PiePixelsFollowTheModel) {
  CLM2RadialControl* dial = AddDial();
  ASSERT_NE(dial, nullptr);
  CLM2PieWidget* pie = dial->GetPie();
  for (float value : {0.0f, 0.3f, 0.77f, 1.0f}) {
    pie->SetValue(0, value);
    ASSERT_EQ(pie->RenderImage(), kResultSuccess);
    EXPECT_EQ(pie->IsDirty(), 0);
    CImNav nav(pie->GetImage());
    ASSERT_TRUE(nav.IsLocked());
    int worst = 0;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 50; ++x) worst = std::max(worst, PixelDistance(nav.Row(y)[x], PieModel(50, 50, x, y, value, 0.08)));
    // One step per channel is allowed for rounding between the model's floating-point arithmetic
    // and the widget's own.
    EXPECT_LE(worst, 1) << value;
    // Outside the rim clear, the value arc in its colour, the rest of the arc in the pie's own.
    EXPECT_EQ(nav.Row(0)[0], 0u);
  }
  pie->SetValue(0, 0.5f);
  pie->RenderImage();
  CImNav nav(pie->GetImage());
  EXPECT_EQ(nav.Row(25)[40], 0xFF999999u);  // right: a quarter turn, inside the value
  EXPECT_EQ(nav.Row(25)[10], 0xFF505054u);  // left: three quarters, beyond it
  EXPECT_EQ(nav.Row(8)[25], 0xFFDDDDDDu);   // top: the gap
}

TEST_F(ValueControlsTest, ThePieGlowsWhileHovered) {
  CLM2RadialControl* dial = AddDial();
  ASSERT_NE(dial, nullptr);
  CLM2PieWidget* pie = dial->GetPie();
  MoveTo(OnDisc(pie, 0.5));
  Run();
  Advance(120);
  const uint32_t midway = pie->GetValueColour();
  EXPECT_NE(midway, CLM2PieWidget::kValueColour);
  // Neither end colour may show yet, which proves a gradual change and not a switch.
  EXPECT_NE(midway, 0xFFA8C100u);
  Advance(300);
  // The formula's full blend: c + ((T - c) * 255 >> 8).
  EXPECT_EQ(pie->GetValueColour(), 0xFFA8C100u);
  MoveTo(CPoint(900, 700));
  Run();
  Advance(400);
  EXPECT_EQ(pie->GetValueColour(), CLM2PieWidget::kValueColour);
}

// ---- The selector.

class SelectorTest : public ValueControlsTest {
 protected:
  CLM3RadSelectorControl* AddSelector(int32_t count = 5, int32_t menu = kTwoRowList, gResult* result = nullptr) {
    selector_widget_ = AddTemplate(kDialTemplate, 100, 30);
    // Held in the fixture because the control is given its address. TearDown drops the controls
    // before this member is destroyed.
    property_ = std::make_unique<CToolProperty>(kOpacityLabel, CToolProperty::kImageSelector, count, menu, kTwoCellImages);
    return selector_widget_ ? AttachTo<CLM3RadSelectorControl>(selector_widget_, kOpacityLabel, property_.get(), result)
                            : nullptr;
  }
  CWidget* selector_widget_ = nullptr;
  std::unique_ptr<CToolProperty> property_;
};

uint32_t WheelModel(int w, int h, int x, int y, int selected, int count, int hover, uint32_t hover_colour) {
  const ModelDisc m = DiscModel(w, h, x, y);
  if (m.outside) return 0;
  const double u = m.u, t = m.t;
  auto band = [&](double lo, double hi) {
    // Weight of a segment at this turn: 0 outside, a ramp 2u wide centred on each border, and 256
    // inside so that ModelBlend lands on the target colour exactly.
    if (t < lo - u || t > hi + u) return 0;
    if (t < lo + u) return ModelWeight(t - (lo - u), 2 * u);
    if (t > hi - u) return ModelWeight(hi + u - t, 2 * u);
    return 256;
  };
  uint32_t c = ModelBlend(0xFF505054, 0xFFDDDDDD, band(double(selected) / count, double(selected + 1) / count));
  for (int k = 0; k < count; ++k) {
    // The first divider sits at the top, where the turn jumps from 1 to 0. Without the wrap, its
    // half on the left of the top would be missing.
    const double tt = k == 0 && t > 1 - 2 * u ? t - 1 : t;
    const double distance = std::fabs(tt - double(k) / count);
    if (distance < 2 * u) c = ModelBlend(c, 0xFF999999, 255 - ModelWeight(distance, 2 * u));
  }
  // The marker dot lies 4 pixels inside the rim, at the middle of the selected segment. For
  // segment 0 of 5 that is 36 degrees, about (36.2, 9.6) in a 50 pixel wheel. It is solid to 1.5
  // pixels and fades out by 2.5.
  const double a = 2 * kPi * (selected + 0.5) / count, reach = m.r - 4.0;
  const double md = std::hypot(x - (w / 2.0 + reach * std::sin(a)), y - (h / 2.0 - reach * std::cos(a)));
  if (md < 2.5) c = ModelBlend(c, 0xFF808080, md <= 1.5 ? 255 : ModelWeight(2.5 - md, 1.0));
  if (hover >= 0) {
    const int weight = band(double(hover) / count, double(hover + 1) / count);
    // Adding 1 keeps a full tint full: 255 * 257 >> 8 is 255 inside the segment, and 128 stays
    // 128.
    const int alpha = static_cast<int>(((hover_colour >> 24) * (weight + 1)) >> 8);
    if (weight > 0 && alpha > 0) {
      uint32_t product = c & 0xFF000000;
      // The tint multiplies the colour beneath, so dividers and the marker still show through it:
      // 221 under 169 becomes 221 * 169 >> 8 = 145. The pixel's own alpha is kept in both
      // branches.
      for (int s = 0; s < 24; s += 8) product |= ((((c >> s) & 255) * ((hover_colour >> s) & 255)) >> 8) << s;
      if (alpha < 255) product = (ModelBlend(c, product, alpha) & 0xFFFFFF) | (c & 0xFF000000);
      c = product;
    }
  }
  return ModelPixel(c, m.coverage);
}

TEST_F(SelectorTest, BuildNeedsARecordAndTakesItsCountMenuAndPictures) {
  CWidget* widget = AddTemplate(kDialTemplate, 200, 30);
  gResult result = kResultSuccess;
  // The selector needs its property record, so a null argument is refused.
  EXPECT_EQ(AttachTo<CLM3RadSelectorControl>(widget, -1, nullptr, &result), nullptr);
  EXPECT_EQ(result, kResultBadParameter);

  CLM3RadSelectorControl* selector = AddSelector();
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(selector->GetKind(), CLM2Control::kSelector);
  EXPECT_EQ(selector->GetWheel()->GetSegmentCount(), 5);
  EXPECT_EQ(selector->GetMenuListId(), kTwoRowList);
  EXPECT_EQ(selector_widget_->FindChildById(CLM3RadSelectorControl::kPercentId), nullptr);
  EXPECT_EQ(TextOf(selector_widget_->FindChildById(CLM3RadSelectorControl::kLabelId)), u"Opacity");
  auto* picture = dynamic_cast<CImWidget*>(selector_widget_->FindChildById(CLM3RadSelectorControl::kPictureAreaId)->GetChild(0));
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(picture->GetImageList(), nullptr);
  EXPECT_EQ(picture->GetImageListIndex(), 0);

  CLM3RadWidget* wheel = selector->GetWheel();
  EXPECT_EQ(wheel->SetSegmentCount(1), kResultBadParameter);
  // Counts that are too small or too large are refused, and the previous five segments stay.
  EXPECT_EQ(wheel->SetSegmentCount(1000), kResultBadParameter);
  EXPECT_EQ(wheel->GetSegmentCount(), 5);

  // 2.6 selects 3; the picture shows a cell only where the list has one.
  SetValue(selector, 2.6f);
  EXPECT_EQ(wheel->GetSelected(), 3);
  EXPECT_EQ(Query(selector), 3.0f);
  SetValue(selector, 1.0f);
  EXPECT_EQ(picture->GetImageListIndex(), 1);
  SetValue(selector, 9.0f);
  EXPECT_EQ(wheel->GetSelected(), 4);
  // Segment 4 has no cell in the two-cell list, so the picture keeps showing cell 1 from the
  // selection before.
  EXPECT_EQ(picture->GetImageListIndex(), 1);
  EXPECT_TRUE(values_.empty());
}

TEST_F(SelectorTest, ClickingStraightAboveTheCentreSelectsTheLastSegment) {
  CLM3RadSelectorControl* selector = AddSelector();
  ASSERT_NE(selector, nullptr);
  CLM3RadWidget* wheel = selector->GetWheel();
  const CRect frame = FrameInBackdrop(wheel);
  // Straight up is a full turn, and 1 * 5 is 5, one past the last segment. The click below must
  // bring that back to 4 before selecting.
  EXPECT_EQ(wheel->SegmentAt(CPoint(25, 5)), 5);
  Click(CPoint(frame.left + 25, frame.top + 5));
  Run();
  EXPECT_EQ(wheel->GetSelected(), 4);
  EXPECT_EQ(values_, std::vector<float>{4.0f});
  // Dragging round sends each new segment once.
  values_.clear();
  Press(OnDisc(wheel, 0.05));
  MoveTo(OnDisc(wheel, 0.1));
  MoveTo(OnDisc(wheel, 0.3));
  MoveTo(OnDisc(wheel, 0.35));
  MoveTo(OnDisc(wheel, 0.5));
  Release(OnDisc(wheel, 0.5));
  Run();
  // Each segment is 0.2 of a turn wide: 0.05 and 0.1 fall in segment 0, 0.3 and 0.35 in 1, and 0.5
  // in 2. Moves within a segment add nothing.
  EXPECT_EQ(values_, (std::vector<float>{0.0f, 1.0f, 2.0f}));
  EXPECT_EQ(backdrop()->GetModalCount(), 0);
}

TEST_F(SelectorTest, DraggingThePictureUpAHundredPixelsReachesTheLastSegment) {
  CLM3RadSelectorControl* selector = AddSelector();
  ASSERT_NE(selector, nullptr);
  const CPoint area = Centre(CLM3RadSelectorControl::kPictureAreaId);
  Press(area);
  MoveTo(CPoint(area.x, area.y - 5));
  // Measured from the drag's start at 5 pixels, these moves and the next lie 10, 30, 50, 70 and
  // 100 pixels up, and they reach segments 0 to 4 in turn.
  for (int32_t dy = 15; dy <= 75; dy += 20) MoveTo(CPoint(area.x, area.y - dy));
  MoveTo(CPoint(area.x, area.y - 105));
  Release(CPoint(area.x, area.y - 105));
  Run();
  EXPECT_EQ(values_, (std::vector<float>{0.0f, 1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(selector->GetWheel()->GetSelected(), 4);
  // A press that became a drag must not also count as the click that opens the menu.
  EXPECT_TRUE(popups()->calls.empty());
}

TEST_F(SelectorTest, AClickOnThePictureOpensTheMenuWithTheCurrentRowChecked) {
  CLM3RadSelectorControl* selector = AddSelector();
  ASSERT_NE(selector, nullptr);
  SetValue(selector, 1.0f);
  const CPoint area = Centre(CLM3RadSelectorControl::kPictureAreaId);
  Click(area);
  Run();
  ASSERT_EQ(popups()->calls.size(), 1u);
  const OpenMenuCall& call = popups()->calls[0];
  EXPECT_EQ(call.list_id, kTwoRowList);
  // Rows follow the segments in order, so selection 1 checks the second row, 7521.
  EXPECT_EQ(call.checked, std::vector<int32_t>{7521});
  EXPECT_EQ(call.owner, selector);
  EXPECT_EQ(call.point, FrameInBackdrop(selector_widget_->FindChildById(CLM3RadSelectorControl::kPictureAreaId)).TopLeft());
  ASSERT_EQ(OpenMenuRows(0).size(), 2u);
  EXPECT_TRUE(OpenMenuRows(0)[1].checked);
  Advance(200);
  Click(RowFrame(0, 0).Centre());
  Run();
  EXPECT_EQ(selector->GetWheel()->GetSelected(), 0);
  EXPECT_EQ(values_, std::vector<float>{0.0f});

  // A selection beyond the list's rows opens it with nothing checked.
  SetValue(selector, 3.0f);
  Click(area);
  Run();
  ASSERT_EQ(popups()->calls.size(), 2u);
  EXPECT_TRUE(popups()->calls[1].checked.empty());
  Key(host::kVkEscape);
  Run();
}

TEST_F(SelectorTest, WithoutAMenuListAClickOpensNothing) {
  CLM3RadSelectorControl* selector = AddSelector(5, 0);
  ASSERT_NE(selector, nullptr);
  Click(Centre(CLM3RadSelectorControl::kPictureAreaId));
  Run();
  EXPECT_TRUE(popups()->calls.empty());
  EXPECT_TRUE(values_.empty());
}

TEST_F(SelectorTest, WheelPixelsFollowTheModel) {
  CLM3RadSelectorControl* selector = AddSelector();
  ASSERT_NE(selector, nullptr);
  CLM3RadWidget* wheel = selector->GetWheel();
  struct Case {
    // The cases cover no hover, a full tint away from the selection, a half tint with the last
    // segment selected, and a faint tint on the selected segment itself.
    int32_t count, selected, hover, alpha;
  } cases[] = {{5, 0, -1, 0}, {5, 3, 1, 255}, {7, 6, 2, 128}, {2, 1, 1, 40}};
  for (const Case& c : cases) {
    // The count goes first: segment 6 of the third case exists only once the wheel has seven.
    wheel->SetSegmentCount(c.count);
    wheel->SetSelected(c.selected, 0);
    wheel->SetHover(c.hover);
    wheel->SetHoverAlpha(c.alpha);
    ASSERT_EQ(wheel->RenderImage(), kResultSuccess);
    CImNav nav(wheel->GetImage());
    ASSERT_TRUE(nav.IsLocked());
    int worst = 0;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 50; ++x)
        worst = std::max(worst, PixelDistance(nav.Row(y)[x], WheelModel(50, 50, x, y, c.selected, c.count, c.hover,
                                                                         wheel->GetHoverColour())));
    // One step more than the pie is allowed, as up to four blends can follow one another here,
    // each rounding down.
    EXPECT_LE(worst, 2) << c.count << " " << c.selected;
  }
}

TEST_F(SelectorTest, TheHoverTintFadesInAndOutAndIsForgotten) {
  CLM3RadSelectorControl* selector = AddSelector();
  ASSERT_NE(selector, nullptr);
  CLM3RadWidget* wheel = selector->GetWheel();
  MoveTo(OnDisc(wheel, 0.3));
  Run();
  Advance(30);
  EXPECT_EQ(wheel->GetHover(), 1);
  const uint32_t early = wheel->GetHoverColour() >> 24;
  EXPECT_GT(early, 0u);
  EXPECT_LT(early, 255u);
  Advance(300);
  EXPECT_EQ(wheel->GetHoverColour(), 0xFFA9C240u);
  MoveTo(OnDisc(wheel, 0.7));
  Run();
  Advance(30);
  // Moving between segments switches the hovered one at once; it does not wait for the old tint to
  // fade.
  EXPECT_EQ(wheel->GetHover(), 3);
  MoveTo(CPoint(900, 700));
  Run();
  Advance(60);
  // The segment is remembered while its tint fades out, since the wheel must still know where to
  // paint it. It becomes -1 once the alpha has reached 0.
  EXPECT_EQ(wheel->GetHover(), 3);
  Advance(400);
  EXPECT_EQ(wheel->GetHoverColour() >> 24, 0u);
  EXPECT_EQ(wheel->GetHover(), -1);
}

// ---- The toggle and the text field.

TEST_F(ValueControlsTest, AToggleFlipsOnEachClickAndTellsTheOwner) {
  CWidget* widget = AddTemplate(kToggleTemplate, 200, 30);
  ASSERT_NE(widget, nullptr);
  const int32_t label = kOpacityLabel;
  auto* toggle = AttachTo<CLM2ToggleControl>(widget, kOpacityLabel, &label);
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->GetKind(), CLM2Control::kToggle);
  EXPECT_EQ(TextOf(widget->FindChildById(CLM2ToggleControl::kLabelId)), u"Opacity");
  CWidget* caption = widget->FindChildById(CLM2ToggleControl::kButtonId)->FindChildById(4123);
  EXPECT_EQ(TextOf(caption), u"Off");
  EXPECT_EQ(widget->FindChildById(CLM2ToggleControl::kButtonId)->GetWidth(), widget->GetWidth() - 10);
  const CPoint button = Centre(CLM2ToggleControl::kButtonId);
  Click(button);
  Run();
  EXPECT_EQ(TextOf(caption), u"On");
  Click(button);
  Run();
  EXPECT_EQ(values_, (std::vector<float>{1.0f, 0.0f}));
  EXPECT_EQ(TextOf(caption), u"Off");
  // A value other than 0 or 1 can be set, but the toggle keeps just on or off, so 2.5 is answered
  // as 1.
  SetValue(toggle, 2.5f);
  EXPECT_EQ(TextOf(caption), u"On");
  EXPECT_EQ(Query(toggle), 1.0f);
  SetValue(toggle, 0.0f);
  EXPECT_EQ(Query(toggle), 0.0f);
  EXPECT_EQ(values_.size(), 2u);
}

TEST_F(ValueControlsTest, AToggleNeedsItsButtonArea) {
  gResult result = kResultSuccess;
  const int32_t label = kOpacityLabel;
  // The text field's widget stands in for a template without a button, and the attach must fail
  // instead of going on without one.
  EXPECT_EQ(AttachTo<CLM2ToggleControl>(Widget(kTextEditWidget), -1, &label, &result), nullptr);
  EXPECT_EQ(result, kResultResourceNotFound);
}

TEST_F(ValueControlsTest, TheTextFieldIsSkinnedAndItsTextSitsHalfAPixelDown) {
  auto* field = AttachTo<CLM2TextEdit>(Widget(kTextEditWidget), -1, nullptr);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetKind(), CLM2Control::kTextEdit);
  CTxEdWidget* edit = field->GetEditWidget();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetTextRenderer()->offset_x, 0.0f);
  EXPECT_EQ(edit->GetTextRenderer()->offset_y, 0.5f);
  // The widget's picture is the skin three-sliced to its size.
  auto* widget = static_cast<CImWidget*>(Widget(kTextEditWidget));
  // The expected picture is built at the widget's real size, because the three-slice result
  // depends on the width it is stretched to.
  CImage expected(widget->GetWidth(), widget->GetHeight());
  ASSERT_EQ(StretchThreeSlice(&expected, FindOrLoadImageRes(CLM2TextEdit::kSkinId, nullptr, nullptr), 1, 1), kResultSuccess);
  // The pixels are read directly below, so the widget's image has to be decompressed first.
  widget->DecompressImage();
  CImNav got(widget->GetImage());
  CImNav want(&expected);
  ASSERT_TRUE(got.IsLocked());
  for (int32_t y = 0; y < expected.GetHeight(); ++y)
    for (int32_t x = 0; x < expected.GetWidth(); ++x) ASSERT_EQ(got.Row(y)[x], want.Row(y)[x]) << x << "," << y;
}

}  // namespace
}  // namespace lmtest
