// The tool settings pane over the shipped records: one control per setting record of the current
// tool, stacked and sized by the pane; values to and from the tool; the reset button rebuilding the
// pane from inside its own click; hide-all; the tab drag and the backdrop's resize.
#include "panes/tool_controls.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "app/backbone.h"
#include "foundation/command_messages.h"
#include "pane_harness.h"
#include "panes/free_button.h"
#include "panes/rad_selector_control.h"
#include "widgets/image_widget.h"
#include "imaging/image_list.h"
#include "panes/tool_picker.h"
#include "tools/tool_base.h"

namespace lmtest {
namespace {

// The sum is made in uint32_t because 3000000000 does not fit in an int32_t; the cast then wraps
// it to a negative id. Setting(154) is 3000000154 unsigned and -1294967142 signed, so ids are to
// be compared for equality, not tested for being positive.
constexpr int32_t Setting(int32_t n) { return static_cast<int32_t>(3000000000u + static_cast<uint32_t>(n)); }

// One entry of a tool's settings list, its fields in the order of the CToolProperty constructor's
// arguments. The last three default to 0, so a plain setting is written as {name, kind}; the image
// selector in the mixed list below fills them all.
struct Record {
  int32_t name;
  int32_t kind;
  int32_t count = 0;
  int32_t first = 0;
  int32_t last = 0;
};

// The core's side of the pane is played by two handlers that answer from records_ and values_. A
// test calls StartPane, fills values_ where it matters, then calls Choose, which makes the pane
// ask for the list and build its controls.
class ToolControlsTest : public PaneHarness {
 protected:
  // The tool picker is installed as well because the layout and drag tests measure the pane's
  // lower limit from the picker's height.
  void SetUp() override {
    PaneHarness::SetUp();
    Install(CStartPane::kToolPicker);
    Install(CStartPane::kToolSettings);
  }
  // The handlers go in after Start, so a query sent during start-up does not see records_ or
  // values_. Choose needs them in place and comes after this call.
  void StartPane(const PaneHarnessOptions& options = {}) {
    ASSERT_EQ(Start(options), kResultSuccess);
    pane_ = dynamic_cast<CLM2ToolControls*>(backdrop()->GetPane(CStartPane::kToolSettings));
    ASSERT_NE(pane_, nullptr);
    core().handlers[MsgGetToolControls] = [this](uint32_t, gCCmdTarget*, int64_t data, int32_t) {
      // Each query gets newly allocated entries, so rebuilding the pane twice from the same
      // records_ does not hand out one object twice.
      auto* list = MessageDataToPointer<CToolPropertyList>(data);
      for (const Record& r : records_) list->Append(new CToolProperty(r.name, r.kind, r.count, r.first, r.last));
      return kResultSuccess;
    };
    // A nonzero set stores the value; zero asks for it, and the answer is written back into the
    // caller's record.
    core().handlers[MsgToolSetting] = [this](uint32_t, gCCmdTarget*, int64_t data, int32_t set) {
      auto* setting = MessageDataToPointer<CToolSettingRecord>(data);
      if (set) {
        values_[setting->string_id] = setting->value;
      } else {
        // count() is asked first because operator[] would insert a 0 for a missing id. The
        // fallback 0.25 differs from 0, so a control that took the tool's answer can be told from
        // one left at zero.
        setting->value = values_.count(setting->string_id) ? values_[setting->string_id] : 0.25f;
      }
      return kResultSuccess;
    };
  }
  // The records as the current tool's, chosen from elsewhere.
  void Choose(std::vector<Record> records) {
    // The records must be in place before the message goes out, since the pane fetches the list in
    // response to it. The tool id sent is the same for each list; the handler ignores it.
    records_ = std::move(records);
    backdrop()->HandleMessage(MsgSelectTool, &core(), 4900, 1);
  }
  CWidget* ControlWidget(int32_t i) const { return pane_->GetControls()[i]->GetWidget(); }
  // Asks the control for its value: the last argument 0 makes the message a query that writes
  // through the pointer. A result of -1 means that the control did not answer.
  float ControlValue(int32_t i) const {
    float value = -1.0f;
    pane_->GetControls()[i]->HandleMessage(MsgSetControlValue, nullptr, PointerToMessageData(&value), 0);
    return value;
  }

  CLM2ToolControls* pane_ = nullptr;
  std::vector<Record> records_;
  // Keyed by the setting's string id and kept across Choose calls, so a rebuilt control reads what
  // was stored before the rebuild.
  std::map<int32_t, float> values_;
};

// Each real tool's records, taken from the core's own tools.
std::vector<std::vector<Record>> RealToolLists() {
  // A separate core, with no panes attached, is asked for its tools, so the lists do not depend on
  // the harness's recorded answers.
  CGSBBackbone core;
  std::vector<std::vector<Record>> lists;
  // An empty result makes the callers' size assertions fail, so a core without a canvas does not
  // pass as one with no settings.
  if (core.CreateCanvas() != kResultSuccess) return lists;
  CToolList* tools = nullptr;
  core.HandleMessage(MsgGetToolList, nullptr, PointerToMessageData(&tools), 0);
  for (int32_t i = 0; tools && i < tools->GetCount(); ++i) {
    CToolPropertyList list;
    (*tools)[i]->HandleMessage(MsgGetToolControls, nullptr, PointerToMessageData(&list), 0);
    std::vector<Record> records;
    for (int32_t k = 0; k < list.GetCount(); ++k) {
      // The fields are copied before the entry is deleted on the next line; the list holds plain
      // pointers and the entries are freed here by hand.
      records.push_back({list[k]->name_id_, list[k]->kind_, list[k]->count_, list[k]->first_id_, list[k]->last_id_});
      delete list[k];
    }
    lists.push_back(records);
  }
  return lists;
}

// The expected layout is recomputed from the records with a running top and a widest width, then
// compared with the frames the pane gave. The same pane is reused for all the lists, so controls
// left over from the previous list would show in the count.
TEST_F(ToolControlsTest, EachRecordListGivesOneStackedControlPerRecordAndAPaneAroundThem) {
  StartPane();
  std::vector<std::vector<Record>> lists = RealToolLists();
  ASSERT_GE(lists.size(), 8u);
  // Every kind, kind 1 (no control) and an unknown kind among them; a lone toggle; none.
  lists.push_back({{Setting(154), 0}, {Setting(166), 1}, {Setting(167), 2}, {Setting(355), 4, 3, 50130, 50135},
                   {Setting(168), 3}, {Setting(170), 9}});
  lists.push_back({{Setting(167), 2}});
  lists.push_back({});
  for (const std::vector<Record>& records : lists) {
    Choose(records);
    std::vector<Record> made;
    for (const Record& r : records) {
      // Of the six mixed records, kinds 1 and 9 drop out and four controls remain, in the order of
      // the records.
      if (r.kind == 0 || r.kind == 2 || r.kind == 3 || r.kind == 4) made.push_back(r);
    }
    const std::string which = "list of " + std::to_string(records.size());
    ASSERT_EQ(pane_->GetControls().GetCount(), static_cast<int32_t>(made.size())) << which;
    CWidget* widget = pane_->GetWidget();
    EXPECT_EQ(pane_->CanOpen(), made.empty() ? 0 : 1) << which;
    EXPECT_EQ(widget->IsVisible(), !made.empty()) << which;
    // With no controls there is no last control to measure from, so the layout checks stop here.
    if (made.empty()) continue;
    int32_t widest = 0;
    int32_t y = CLM2ToolControls::kFirstTop;
    for (size_t i = 0; i < made.size(); ++i) {
      CWidget* control = ControlWidget(static_cast<int32_t>(i));
      const bool text = made[i].kind == 3;
      EXPECT_EQ(pane_->GetControls()[static_cast<int32_t>(i)]->GetControlId(), made[i].name) << which;
      // A text button has a gap of its own above it besides the one left by its predecessor: two
      // gaps after another control, one below kFirstTop when it comes first.
      if (text) y += CLM2ToolControls::kGap;
      EXPECT_EQ(control->GetFrame().top, y) << which << " control " << i;
      y += control->GetHeight() + CLM2ToolControls::kGap;
      // Right-aligned: 19 px from the pane's right edge, text buttons 24.
      EXPECT_EQ(widget->GetWidth() - control->GetFrame().right, text ? 24 : 19) << which << " control " << i;
      // Text buttons are 10 px narrower than the other controls, so they count with 10 added. If
      // the others are 100 wide, a text button is 90 wide and counts as 100; with its right margin
      // 5 px larger, it sits centred under them.
      widest = std::max(widest, control->GetWidth() + (text ? 10 : 0));
    }
    // The widths were read after the pane had sized its controls, so the widest alone proves
    // little; this loop requires the rest to have been stretched to it.
    for (size_t i = 0; i < made.size(); ++i)
      EXPECT_EQ(ControlWidget(static_cast<int32_t>(i))->GetWidth(), widest - (made[i].kind == 3 ? 10 : 0)) << which;
    CWidget* last = ControlWidget(static_cast<int32_t>(made.size()) - 1);
    // The 25 px are the 19 at the right and 6 at the left. A widest control of 57 gives just the
    // minimum of 82; one of 100 gives 125.
    EXPECT_EQ(widget->GetWidth(), std::max(82, widest + 25)) << which;
    // Eight pixels stay free below the last control, so the minimum of 92 holds until that
    // control's bottom passes 84.
    EXPECT_EQ(widget->GetHeight(), std::max(92, last->GetFrame().bottom + 8)) << which;
    // The position follows the width: at the minimum width of 82 it is -70, and a wider pane moves
    // it further left.
    EXPECT_EQ(pane_->GetOpenPosition().x, -static_cast<float>(widget->GetWidth() - 12)) << which;
    // Never over the tool picker.
    EXPECT_LE(widget->GetFrame().bottom, backdrop()->GetHeight() - Widget(CLM2ToolPicker::kResourceId)->GetHeight());
  }
  // A lone toggle with a short label.
  Choose({{Setting(168), 2}});
  // One short control reaches neither limit, so both minimum sizes show.
  EXPECT_EQ(pane_->GetWidget()->GetWidth(), 82);
  EXPECT_EQ(pane_->GetWidget()->GetHeight(), 92);
}

TEST_F(ToolControlsTest, TheKnifesModePictureShowsItsCellCentredAfterThePaneWidensIt) {
  std::vector<Record> knife;
  for (const std::vector<Record>& list : RealToolLists()) {
    for (const Record& r : list) {
      // The tool is found by the kind of its setting and not by its id. If none has an image
      // selector, knife stays empty and the size check below stops the test.
      if (r.kind == CToolProperty::kImageSelector) knife = list;
    }
  }
  ASSERT_GT(knife.size(), 1u) << "the knife lists the mode beside wider controls";
  StartPane();
  Choose(knife);
  CLM3RadSelectorControl* selector = nullptr;
  for (int32_t i = 0; i < pane_->GetControls().GetCount(); ++i) {
    if (auto* found = dynamic_cast<CLM3RadSelectorControl*>(pane_->GetControls()[i])) selector = found;
  }
  ASSERT_NE(selector, nullptr);
  CWidget* area = selector->GetWidget()->FindChildById(CLM3RadSelectorControl::kPictureAreaId);
  auto* picture = dynamic_cast<CImWidget*>(area->GetChild(0));
  ASSERT_NE(picture, nullptr);
  // The mode is also the index of the picture's cell. Going from 0 to 2 checks that a changed
  // value swaps the cell and centres it again, not just the first one shown.
  for (float mode : {0.0f, 2.0f}) {
    ASSERT_EQ(selector->HandleMessage(MsgSetControlValue, nullptr, PointerToMessageData(&mode), 1), kResultSuccess);
    CImage* cell = picture->GetImageList()->GetImage(static_cast<int32_t>(mode));
    EXPECT_EQ(picture->GetImage(), cell) << "the cell itself, not a blank picture of the frame";
    EXPECT_EQ(picture->GetWidth(), cell->GetWidth());
    // The half pixel allows for an odd remainder: a 20 px cell in a 41 px area has its ideal left
    // at 10.5, and both 10 and 11 pass.
    EXPECT_NEAR(picture->GetFrame().left, (area->GetWidth() - cell->GetWidth()) / 2.0, 0.5);
    EXPECT_NEAR(picture->GetFrame().top, (area->GetHeight() - cell->GetHeight()) / 2.0, 0.5);
  }
}

TEST_F(ToolControlsTest, ValuesGoToTheToolAndEchoesFromOthersMoveTheControls) {
  StartPane();
  // Stored before Choose, because the controls take their values while the pane is being built.
  values_[Setting(155)] = 0.4f;
  Choose({{Setting(154), 0}, {Setting(155), 0}, {Setting(167), 2}});
  EXPECT_FLOAT_EQ(ControlValue(1), 0.4f);
  EXPECT_FLOAT_EQ(ControlValue(0), 0.25f);
  core().messages.clear();
  float value = 0.7f;
  // The pane learns which setting changed from the sender, so the control itself is passed and not
  // just the value.
  pane_->HandleMessage(MsgControlChanged, pane_->GetControls()[1], PointerToMessageData(&value), 1);
  // The order matters: the tool has the new value before anyone is told that its settings changed.
  ASSERT_EQ(core().Ids(), (std::vector<uint32_t>{MsgToolSetting, MsgToolSettingsChanged}));
  EXPECT_EQ(core().messages[1].sender, nullptr);
  EXPECT_FLOAT_EQ(values_[Setting(155)], 0.7f);
  // Not a number: nothing goes out.
  core().messages.clear();
  value = std::nanf("");
  pane_->HandleMessage(MsgControlChanged, pane_->GetControls()[1], PointerToMessageData(&value), 1);
  EXPECT_TRUE(core().messages.empty());
  // A refused setting is answered and nothing follows it.
  core().handlers.erase(MsgToolSetting);
  core().results[MsgToolSetting] = kResultBadParameter;
  value = 0.1f;
  EXPECT_EQ(pane_->HandleMessage(MsgControlChanged, pane_->GetControls()[1], PointerToMessageData(&value), 1),
            kResultBadParameter);
  EXPECT_EQ(core().Count(MsgToolSettingsChanged), 0);
  // The same setting from elsewhere moves the control; the pane's own echo does not.
  CToolSettingRecord echo{Setting(154), 0.9f};
  backdrop()->HandleMessage(MsgToolSetting, &core(), PointerToMessageData(&echo), 1);
  EXPECT_FLOAT_EQ(ControlValue(0), 0.9f);
  // A value other than the 0.9 already shown, so that taking the pane's own echo would be noticed.
  echo.value = 0.3f;
  backdrop()->HandleMessage(MsgToolSetting, pane_, PointerToMessageData(&echo), 1);
  EXPECT_FLOAT_EQ(ControlValue(0), 0.9f);
}

TEST_F(ToolControlsTest, ResetRebuildsThePaneFromInsideItsOwnClick) {
  StartPane();
  Choose({{Setting(154), 0}, {Setting(168), 3}});
  // Kept for comparing addresses after the rebuild; it must not be dereferenced once the click has
  // run.
  CLM2Control* reset = pane_->GetControls()[1];
  ASSERT_EQ(reset->GetControlId(), CLM2ToolControls::kResetSettingId);
  // The tool's reset comes back through the backdrop and rebuilds with the reset values.
  core().handlers[MsgResetTool] = [this](uint32_t, gCCmdTarget*, int64_t, int32_t) {
    // Differs from the 0.25 given for an unset value, so the last value check proves that the new
    // control read the reset setting.
    values_[Setting(154)] = 0.5f;
    return kResultSuccess;
  };
  core().messages.clear();
  Click(Centre(CLM2ToolControls::kResetSettingId));
  Run();
  ASSERT_EQ(core().Count(MsgResetTool), 1);
  EXPECT_EQ(CoreMessages(MsgResetTool)[0].sender, pane_);
  EXPECT_EQ(core().Count(MsgToolSettingsChanged), 1);
  ASSERT_EQ(pane_->GetControls().GetCount(), 2);
  EXPECT_NE(pane_->GetControls()[1], reset);
  EXPECT_FLOAT_EQ(ControlValue(0), 0.5f);
  // The click's settings notice comes before the rebuild asks for the list again.
  std::vector<uint32_t> ids = core().Ids();
  const auto changed = std::find(ids.begin(), ids.end(), MsgToolSettingsChanged);
  // The search starts at the notice, so a list request before it does not count. If the notice is
  // missing, the search range is empty and this fails too.
  EXPECT_NE(std::find(changed, ids.end(), MsgGetToolControls), ids.end());
}

TEST_F(ToolControlsTest, WhileAllPanesAreHiddenThePaneOnlyWaitsToComeBack) {
  StartPane();
  backdrop()->SetHideAll(1);
  Choose({{Setting(154), 0}});
  // The second choice, with one more record, must not enter the pane in the hidden list again.
  Choose({{Setting(154), 0}, {Setting(155), 0}});
  EXPECT_FALSE(pane_->GetWidget()->IsVisible());
  ASSERT_EQ(backdrop()->GetHiddenPanes().GetCount(), 1);
  EXPECT_EQ(backdrop()->GetHiddenPanes()[0], pane_);
  backdrop()->SetHideAll(0);
  backdrop()->AddHiddenPane(pane_);
  EXPECT_EQ(backdrop()->GetHiddenPanes().GetCount(), 1);
  Choose({{Setting(154), 0}});
  EXPECT_TRUE(pane_->GetWidget()->IsVisible());
}

TEST_F(ToolControlsTest, FadingThePanesOutAndInBringsBackJustThoseItHid) {
  StartPane();
  Choose({{Setting(154), 0}});
  CWidget* picker = Widget(CLM2ToolPicker::kResourceId);
  CWidget* settings = pane_->GetWidget();
  ASSERT_TRUE(picker->IsVisible());
  // A tool without settings: the settings pane is already hidden and stays so.
  Choose({});
  int64_t shown = 0;
  ASSERT_EQ(backdrop()->HandleMessage(MsgPanesShown, &core(), PointerToMessageData(&shown), 1), kResultSuccess);
  // The panes fade, so visibility is read after enough time has passed for the fade to end.
  Advance(600);
  EXPECT_FALSE(picker->IsVisible());
  int64_t asked = -1;
  backdrop()->HandleMessage(MsgPanesShown, &core(), PointerToMessageData(&asked), 0);
  // The query answers the reverse of what was set: 1 while the panes are faded out, 0 once they
  // are back.
  EXPECT_EQ(asked, 1);
  // The picker alone is listed. The settings pane was hidden before the fade, so it is not brought
  // back with the rest.
  EXPECT_EQ(backdrop()->GetPanesShownList().GetCount(), 1);
  shown = 1;
  ASSERT_EQ(backdrop()->HandleMessage(MsgPanesShown, &core(), PointerToMessageData(&shown), 1), kResultSuccess);
  Advance(600);
  EXPECT_TRUE(picker->IsVisible());
  EXPECT_FALSE(settings->IsVisible());
  backdrop()->HandleMessage(MsgPanesShown, &core(), PointerToMessageData(&asked), 0);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(backdrop()->HandleMessage(MsgPanesShown, &core(), 0, 1), kResultBadParameter);
}

TEST_F(ToolControlsTest, TheTabDragsThePaneUpAndDownAboveTheToolPicker) {
  StartPane();
  Choose({{Setting(154), 0}});
  CWidget* widget = pane_->GetWidget();
  // The largest top that keeps the pane above the picker. With a backdrop of 600, a picker of 200
  // and a pane of 92 it would be 308.
  const int32_t lowest = backdrop()->GetHeight() - Widget(CLM2ToolPicker::kResourceId)->GetHeight() - widget->GetHeight();
  widget->SetY(100, 0);
  const CPoint tab = Centre(CLM2ToolControls::kTabId);
  // The travel is longer than the backdrop is high, so the pane's limit and not the pointer
  // decides where it stops.
  Drag(tab, {tab.x, tab.y + 2000}, 20);
  Run();
  EXPECT_EQ(widget->GetFrame().top, lowest);
  // The tab has moved with the pane, so its centre is asked for again before the second press.
  const CPoint moved = Centre(CLM2ToolControls::kTabId);
  Drag(moved, {moved.x, moved.y - 2000}, 20);
  Run();
  EXPECT_EQ(widget->GetFrame().top, 0);
  // A press released on the tab without a drag toggles the pane.
  const int32_t open = pane_->IsOpen();
  Click(Centre(CLM2ToolControls::kTabId));
  Run();
  EXPECT_EQ(pane_->IsOpen(), open ? 0 : 1);
}

TEST_F(ToolControlsTest, AResizeKeepsThePanesCentreAtTheSameFraction) {
  PaneHarnessOptions options;
  options.height = 600;
  StartPane(options);
  Choose({{Setting(154), 0}});
  CWidget* widget = pane_->GetWidget();
  // Puts the pane's centre at 300 of 600, one half, so after the resize to 900 it belongs at 450.
  widget->SetY(300 - widget->GetHeight() / 2, 0);
  backdrop()->SetSize(backdrop()->GetWidth(), 900, 0);
  EXPECT_EQ((widget->GetFrame().top + widget->GetFrame().bottom) / 2, 450);
}

}  // namespace
}  // namespace lmtest
