// The tool picker over the shipped records: choosing a tool through the core and following its
// echo, absent tools, the typed size, the size drag across the sample and the repeating steps.
#include "panes/tool_picker.h"

#include <cmath>
#include <memory>
#include <tuple>

#include "app/backbone.h"
#include "foundation/command_messages.h"
#include "host/clock.h"
#include "host/keys.h"
#include "pane_harness.h"
#include "panes/button.h"
#include "panes/string_prompt.h"
#include "tools/tool_base.h"
#include "widgets/text_edit_widget.h"
#include "widgets/text_widget.h"

namespace lmtest {
namespace {

std::u16string TextOf(CWidget* widget) {
  gCString text;
  if (auto* shown = dynamic_cast<CTxWidget*>(widget)) shown->GetTextString(text);
  if (auto* field = dynamic_cast<CTxEdWidget*>(widget)) field->GetTextString(text);
  return Text(text);
}

class ToolPickerTest : public PaneHarness {
 protected:
  void SetUp() override {
    PaneHarness::SetUp();
    Install(CStartPane::kTextPrompt);
    Install(CStartPane::kToolPicker);
  }
  void StartPicker() {
    ASSERT_EQ(Start(), kResultSuccess);
    backdrop()->SetPaneFadesOn(0);
    picker_ = dynamic_cast<CLM2ToolPicker*>(backdrop()->GetPane(CStartPane::kToolPicker));
    ASSERT_NE(picker_, nullptr);
    ASSERT_EQ(picker_->GetToolButtons().GetCount(), CLM2ToolPicker::kToolButtonCount + 2);
    // The core keeps one size; sets are timed.
    core().handlers[MsgToolSize] = [this](uint32_t, gCCmdTarget*, int64_t data, int32_t set) {
      float* value = MessageDataToPointer<float>(data);
      if (!set) {
        *value = size_;
        return kResultSuccess;
      }
      sent_.push_back(*value);
      sent_at_.push_back(host::GetClock().Milliseconds());
      return kResultSuccess;
    };
  }
  CLM2Button* ToolButton(int32_t index) const { return picker_->GetToolButtons()[index]; }
  // A tool chosen elsewhere, as the core passes it on.
  void Echo(uint32_t id, int64_t data) { backdrop()->HandleMessage(id, &core(), data, 1); }
  std::vector<int32_t> Highlighted() const {
    std::vector<int32_t> held;
    for (int32_t i = 0; i < CLM2ToolPicker::kToolButtonCount; ++i) {
      if (ToolButton(i)->GetHighlightMode() == CLM2Control::kHeldHover) held.push_back(i);
    }
    return held;
  }
  void Hold(CPoint point, uint32_t ms) {
    Press(point);
    for (uint32_t t = 0; t < ms; t += kTickMs) MoveTo(point);
    Release(point);
    Run();
  }

  CLM2ToolPicker* picker_ = nullptr;
  float size_ = 0.5f;
  std::vector<float> sent_;
  std::vector<uint32_t> sent_at_;
};

TEST_F(ToolPickerTest, AClickSelectsThroughTheCoreAndTheHighlightFollowsTheEcho) {
  StartPicker();
  Echo(MsgSelectTool, 4900);
  EXPECT_EQ(Highlighted(), std::vector<int32_t>{0});
  core().messages.clear();
  // Refused: the core answers an error and passes nothing on, so the highlight stays.
  core().results[MsgSelectTool] = kResultResourceNotFound;
  Click(Centre(CLM2ToolPicker::kFirstToolButtonId + 2));
  Run();
  ASSERT_EQ(CoreMessages(MsgSelectTool).size(), 1u);
  EXPECT_EQ(CoreMessages(MsgSelectTool)[0].data, 4905);
  EXPECT_EQ(Highlighted(), std::vector<int32_t>{0});
  // Accepted: the echo moves the highlight.
  core().results.erase(MsgSelectTool);
  Click(Centre(CLM2ToolPicker::kFirstToolButtonId + 2));
  Run();
  EXPECT_EQ(Highlighted(), std::vector<int32_t>{2});
  // Every button maps to its tool and back; the view tools and 4907 have none.
  for (int32_t i = 0; i < CLM2ToolPicker::kToolButtonCount; ++i)
    EXPECT_EQ(CLM2ToolPicker::ButtonForTool(CLM2ToolPicker::ToolForButton(i)), i);
  for (int32_t tool : {4907, 4910, 4911, 4912}) {
    EXPECT_EQ(CLM2ToolPicker::ButtonForTool(tool), -1);
    Echo(MsgSelectTool, tool);
    EXPECT_TRUE(Highlighted().empty()) << tool;
  }
}

TEST_F(ToolPickerTest, ToolsTheCoreLacksAreDisabledAndStaySo) {
  StartPicker();
  CGSBBackbone real;
  ASSERT_EQ(real.CreateCanvas(), kResultSuccess);
  CToolList* tools = nullptr;
  ASSERT_EQ(real.HandleMessage(MsgGetToolList, nullptr, PointerToMessageData(&tools), 0), kResultSuccess);
  ASSERT_NE(tools, nullptr);
  core().handlers[MsgGetToolList] = [tools](uint32_t, gCCmdTarget*, int64_t data, int32_t) {
    *MessageDataToPointer<CToolList*>(data) = tools;
    return kResultSuccess;
  };
  // A second picker built against the core's real list.
  auto owned = std::make_unique<CLM2ToolPicker>();
  CLM2ToolPicker& picker = *owned;
  ASSERT_EQ(picker.Create(nullptr, backdrop()), kResultSuccess);
  CWidget* widget = picker.GetWidget();
  for (int32_t i = 0; i < CLM2ToolPicker::kToolButtonCount; ++i) {
    const int32_t tool = CLM2ToolPicker::ToolForButton(i);
    bool present = false;
    for (int32_t t = 0; t < tools->GetCount(); ++t) present = present || (*tools)[t]->GetToolId() == tool;
    CLM2Button* button = picker.GetToolButtons()[i];
    EXPECT_EQ(button->IsEnabled(), present ? 1 : 0) << tool;
    picker.HighlightTool(tool);
    EXPECT_EQ(button->IsEnabled(), present ? 1 : 0) << tool;
    if (!present) {
      EXPECT_LT(button->GetWidget()->GetOpacity(), 128) << tool;
    }
  }
  // A disabled button sends nothing.
  const size_t before = CoreMessages(MsgSelectTool).size();
  picker.HandleMessage(MsgControlClick, picker.GetToolButtons()[3], 0, 1);
  if (!picker.GetToolButtons()[3]->IsEnabled()) {
    EXPECT_EQ(CoreMessages(MsgSelectTool).size(), before);
  }
  // The pane goes before its widget, as the backdrop deletes them.
  owned.reset();
  backdrop()->DeleteChild(widget, 0);
}

TEST_F(ToolPickerTest, AClickOnTheSampleOpensThePromptAndTheTypedPercentIsTheSize) {
  StartPicker();
  size_ = 0.37f;
  Click(Centre(CLM2ToolPicker::kPreviewId));
  Run();
  auto* prompt = dynamic_cast<CStringPrompt*>(backdrop()->GetPane(CStartPane::kTextPrompt));
  ASSERT_NE(prompt, nullptr);
  ASSERT_TRUE(prompt->GetWidget()->IsVisible());
  EXPECT_EQ(TextOf(prompt->GetField()), u"37");
  EXPECT_EQ(CoreMessages(MsgToolSize).size(), 1u);  // the query only
  // The field starts selected: typing replaces it.
  Type(u"150");
  Key(host::kVkReturn);
  Run();
  EXPECT_EQ(sent_, std::vector<float>{1.5f});

  const struct {
    std::u16string typed;
    std::vector<float> sent;
  } cases[] = {{u"900", {5.0f}}, {u"-20", {0.0f}}, {u"0", {0.0f}}, {u"x", {}},
               {u"", {}},        {u"4294967346", {5.0f}}, {u"99999999999999999999", {5.0f}}};
  for (const auto& c : cases) {
    sent_.clear();
    gCString text(c.typed.c_str());
    picker_->HandleMessage(MsgStringEntered, prompt, PointerToMessageData(&text), 1);
    EXPECT_EQ(sent_, c.sent) << std::string(c.typed.begin(), c.typed.end());
  }
}

TEST_F(ToolPickerTest, DraggingTheSampleStepsTheSizeByTwoPixelsPerFourPercent) {
  StartPicker();
  const CPoint centre = Centre(CLM2ToolPicker::kPreviewId);
  const struct {
    float from;
    int32_t travel;  // past the point where the drag begins (3 px from the press)
    float expected;
  } cases[] = {{0.3f, 10, 0.5f}, {0.3f, -10, 0.1f}, {0.9f, 40, 1.0f}, {0.1f, -40, 0.0f},
               {3.0f, 20, 3.0f}, {3.0f, -10, 2.8f}, {0.5f, 1, 0.5f}};
  for (const auto& c : cases) {
    size_ = c.from;
    sent_.clear();
    const int32_t sign = c.travel < 0 ? -1 : 1;
    Press(centre);
    MoveTo({centre.x + sign * 3, centre.y});
    for (int32_t step = 1; step <= std::abs(c.travel); ++step) MoveTo({centre.x + sign * (3 + step), centre.y + step});
    Release({centre.x + sign * 3 + c.travel, centre.y});
    Run();
    ASSERT_FALSE(sent_.empty()) << c.from << " " << c.travel;
    EXPECT_NEAR(sent_.back(), c.expected, 1e-5) << c.from << " " << c.travel;
    for (float v : sent_) EXPECT_LE(v, std::max(1.0f, c.from) + 1e-6f);
  }
  // A press that moves no more than 2 pixels is a click: no size, the prompt.
  sent_.clear();
  Press(centre);
  MoveTo({centre.x + 2, centre.y});
  MoveTo({centre.x - 2, centre.y});
  Release({centre.x - 2, centre.y});
  Run();
  EXPECT_TRUE(sent_.empty());
  EXPECT_TRUE(backdrop()->GetPane(CStartPane::kTextPrompt)->GetWidget()->IsVisible());
}

TEST_F(ToolPickerTest, HeldStepsComeAtOnceThenFasterUntilEveryTick) {
  StartPicker();
  size_ = 0.2f;
  Hold(Centre(CLM2ToolPicker::kSizeUpId), 4000);
  ASSERT_GT(sent_at_.size(), 20u);
  std::vector<uint32_t> gaps;
  for (size_t i = 1; i < sent_at_.size(); ++i) gaps.push_back(sent_at_[i] - sent_at_[0]);
  // 340 ms, then 240, 220, 200 ... (each rounded up to the 3-ms tick).
  const uint32_t due[] = {340, 580, 800, 1000, 1180};
  for (size_t i = 0; i < std::size(due); ++i) {
    EXPECT_GE(gaps[i], due[i]) << i;
    EXPECT_LT(gaps[i], due[i] + 3 * (i + 1) + 1) << i;
  }
  // At the end every tick steps.
  EXPECT_EQ(sent_at_[sent_at_.size() - 1] - sent_at_[sent_at_.size() - 2], kTickMs);
  // Each step adds 0.01 to the size at the press, never past 1.
  EXPECT_NEAR(sent_[0], 0.21f, 1e-6);
  EXPECT_NEAR(sent_[1], 0.22f, 1e-6);
  EXPECT_NEAR(sent_.back(), 1.0f, 1e-6);

  // Down from above 100 % clamps at 0; up from 250 % never lowers it.
  for (const auto& [id, from, last] : {std::tuple{CLM2ToolPicker::kSizeDownId, 0.02f, 0.0f},
                                       std::tuple{CLM2ToolPicker::kSizeUpId, 2.5f, 2.5f}}) {
    size_ = from;
    sent_.clear();
    Hold(Centre(id), 1200);
    ASSERT_FALSE(sent_.empty());
    EXPECT_NEAR(sent_.back(), last, 1e-6);
  }
}

TEST_F(ToolPickerTest, TheSizeTextShowsWholePercentsAndAtLeastOne) {
  StartPicker();
  const struct {
    float value;
    std::u16string text;
  } cases[] = {{0.001f, u"1%"}, {0.0f, u"1%"}, {0.004f, u"1%"}, {0.25f, u"25%"}, {0.255f, u"26%"}, {5.0f, u"500%"}};
  for (const auto& c : cases) {
    float value = c.value;
    Echo(MsgToolSize, PointerToMessageData(&value));
    EXPECT_EQ(TextOf(picker_->GetSizeText()), c.text) << c.value;
  }
}

TEST_F(ToolPickerTest, AToolWithoutSettingsHidesTheSizeAndDisablesTheSteps) {
  StartPicker();
  int32_t settings = 0;
  core().handlers[MsgGetToolControls] = [&settings](uint32_t, gCCmdTarget*, int64_t data, int32_t) {
    auto* list = MessageDataToPointer<CToolPropertyList>(data);
    for (int32_t i = 0; i < settings; ++i) list->Append(new CToolProperty(static_cast<int32_t>(3000000154u), 0));
    return kResultSuccess;
  };
  CLM2Button* up = picker_->GetToolButtons()[CLM2ToolPicker::kToolButtonCount];
  CLM2Button* down = picker_->GetToolButtons()[CLM2ToolPicker::kToolButtonCount + 1];
  Echo(MsgSelectTool, 4910);
  EXPECT_FALSE(picker_->GetSizeText()->IsVisible());
  EXPECT_EQ(up->IsEnabled(), 0);
  EXPECT_EQ(down->IsEnabled(), 0);
  settings = 2;
  Echo(MsgSelectTool, 4900);
  EXPECT_TRUE(picker_->GetSizeText()->IsVisible());
  EXPECT_EQ(up->IsEnabled(), 1);
  EXPECT_EQ(down->IsEnabled(), 1);
}

// A picker over a record without its children: start-up stops at the first missing one.
class BarePicker : public CLM2ToolPicker {
 public:
  BarePicker(int32_t record, int32_t tab) {
    widget_resource_id_ = record;
    tab_child_id_ = tab;
  }
};

TEST_F(ToolPickerTest, ARecordWithoutItsButtonsFailsToBuild) {
  StartPicker();
  BarePicker bare(fixture::kPane, fixture::kPaneTab);
  bare.SetPositions({0.0f, 0.0f}, {0.0f, 0.0f});
  EXPECT_EQ(bare.Create(nullptr, backdrop()), kResultResourceNotFound);
  EXPECT_EQ(bare.GetWidget(), nullptr);
}

}  // namespace
}  // namespace lmtest
