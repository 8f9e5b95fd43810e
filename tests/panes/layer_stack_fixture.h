#pragma once
// The layer panes over the real core: the program's layer stack (and, when asked, the layer
// properties panes) on the pane harness, with the core's canvas and layer manager answering and
// echoing every layer message, on the manual clock.

#include <cstdio>
#include <string>
#include <vector>

#include "app/project_info.h"
#include "paint/canvas/canvas.h"
#include "foundation/command_messages.h"
#include "paint/layers/layer_base.h"
#include "paint/layers/layer_messages.h"
#include "pane_harness.h"
#include "panes/button.h"
#include "panes/layer_commands.h"
#include "panes/layer_stack.h"
#include "widgets/image_widget.h"
#include "widgets/text_widget.h"

namespace lmtest {

class LayerPanesTest : public PaneHarness {
 protected:
  void SetUp() override {
    PaneHarness::SetUp();
    Install(CStartPane::kPopupManager);
    Install(CStartPane::kLayerStack);
    Install(CStartPane::kTextPrompt);
  }
  // Starts the program over the real core with a new picture of that size.
  void StartWithCanvas(int32_t width = 1000, int32_t height = 500, const PaneHarnessOptions& options = {}) {
    ASSERT_EQ(Start(options), kResultSuccess);
    core().pass_to_core = true;
    DecodeLayerRecords();
    ASSERT_EQ(core().HandleMessage(MsgCoreStart, nullptr, 0, 1), kResultSuccess);
    // The canvas looks for its widget through the backdrop target, which the harness records.
    ASSERT_NE(core().GetCanvas(), nullptr);
    ASSERT_EQ(core().GetCanvas()->AttachWidget(backdrop()->GetCanvasChild()), kResultSuccess);
    NewCanvas(width, height);
    stack_ = dynamic_cast<CLM2LayerStack*>(backdrop()->GetPane(CStartPane::kLayerStack));
    ASSERT_NE(stack_, nullptr);
    Advance(30);
  }
  // The records of the layer messages, as "index value" text, kept with each recorded message.
  void DecodeLayerRecords() {
    auto number = [](int64_t data) {
      const auto* r = MessageDataToPointer<CLayerIndexRecord>(data);
      char text[64];
      std::snprintf(text, sizeof text, "%d %g", r->index, static_cast<double>(r->number));
      return std::string(text);
    };
    auto value = [](int64_t data) {
      const auto* r = MessageDataToPointer<CLayerIndexRecord>(data);
      return std::to_string(r->index) + " " + std::to_string(r->value);
    };
    auto pair = [](int64_t data) {
      const auto* r = MessageDataToPointer<CLayerPairRecord>(data);
      return std::to_string(r->first) + " " + std::to_string(r->second);
    };
    auto name = [](int64_t data) {
      const auto* r = MessageDataToPointer<CLayerIndexRecord>(data);
      std::string text = std::to_string(r->index) + " ";
      if (r->text)
        for (int32_t i = 0; i < r->text->GetLength(); ++i) text += static_cast<char>(r->text->GetChar(i));
      return text;
    };
    core().decoders[MsgLayerVisible] = number;
    core().decoders[MsgLayerOpacity] = number;
    core().decoders[MsgGroupOpen] = value;
    core().decoders[MsgLayerBlendModeName] = value;
    core().decoders[MsgCurrentLayer] = [](int64_t data) { return std::to_string(*MessageDataToPointer<int32_t>(data)); };
    core().decoders[MsgMoveLayer] = pair;
    core().decoders[MsgMergeLayers] = pair;
    core().decoders[MsgDuplicateLayer] = pair;
    core().decoders[MsgLayerName] = name;
  }
  // The sets of the id sent to the core since the mark, by anyone but the test, as decoded.
  std::vector<std::string> Sets(uint32_t id, size_t since) const {
    std::vector<std::string> found;
    for (size_t i = since; i < core_->messages.size(); ++i) {
      const RecordedMessage& m = core_->messages[i];
      if (m.id == id && m.set && m.sender) found.push_back(m.record.empty() ? std::to_string(m.data) : m.record);
    }
    return found;
  }
  void NewCanvas(int32_t width, int32_t height) {
    CProjectInfo info;
    info.width = width;
    info.height = height;
    ASSERT_EQ(core().HandleMessage(MsgNewCanvas, nullptr, PointerToMessageData(&info), 1), kResultSuccess);
  }
  // A message to the core from the test (not from a pane).
  gResult Send(uint32_t id, int64_t data) { return core().HandleMessage(id, nullptr, data, 1); }
  gResult Ask(uint32_t id, int64_t data) { return core().HandleMessage(id, nullptr, data, 0); }
  int32_t AskInt(uint32_t id) {
    int32_t value = 0;
    Ask(id, PointerToMessageData(&value));
    return value;
  }
  int32_t Count() { return AskInt(MsgGetLayerCount); }
  int32_t Current() { return AskInt(MsgCurrentLayer); }
  CLayerGroupRecord Info(int32_t index) {
    CLayerGroupRecord info;
    info.word = index;
    Ask(MsgGetLayerInfo, PointerToMessageData(&info));
    return info;
  }
  void MakeCurrent(int32_t index) { ASSERT_EQ(Send(MsgCurrentLayer, PointerToMessageData(&index)), kResultSuccess); }
  void AddLayer(int32_t kind = 0) { ASSERT_EQ(Send(MsgAddLayer, kind), kResultSuccess); }
  void Name(int32_t index, const std::u16string& text) {
    gCString name(text.c_str());
    CLayerIndexRecord record;
    record.index = index;
    record.text = &name;
    ASSERT_EQ(Send(MsgLayerName, PointerToMessageData(&record)), kResultSuccess);
  }
  // 0 paint, 1 paint, 2 end of 4, 3 paint in 4, 4 open head, 5 end of 7, 6 paint in 7, 7 closed head.
  void BuildGroups() {
    AddLayer();
    MakeCurrent(1);
    AddLayer(kLayerKindOpenGroup);
    MakeCurrent(2);
    AddLayer();
    MakeCurrent(4);
    AddLayer(kLayerKindClosedGroup);
    MakeCurrent(5);
    AddLayer();
    CLayerIndexRecord closed;
    closed.index = 7;
    closed.value = kLayerKindClosedGroup;
    ASSERT_EQ(Send(MsgGroupOpen, PointerToMessageData(&closed)), kResultSuccess);
    MakeCurrent(1);
    Advance(30);
    ASSERT_EQ(Count(), 8);
    const int32_t kinds[] = {0, 0, 3, 0, 1, 3, 0, 2};
    std::string kinds_seen;
    for (int32_t i = 0; i < 8; ++i) kinds_seen += std::to_string(Info(i).kind) + "/" + std::to_string(Info(i).head) + " ";
    for (int32_t i = 0; i < 8; ++i) ASSERT_EQ(Info(i).kind, kinds[i]) << i << ": " << kinds_seen;
  }
  // The list's visible rows top first, as their layer indices.
  std::vector<int32_t> VisibleRows() const {
    std::vector<std::pair<int32_t, int32_t>> rows;
    CWidget* list = stack_->GetList();
    for (int32_t i = 0; i < list->GetChildCount(); ++i) {
      CWidget* row = list->GetChild(i);
      if (row->IsVisible()) rows.push_back({row->GetFrame().top, row->GetUserData(CLM2LayerStack::kIndexSlot)});
    }
    std::sort(rows.begin(), rows.end());
    std::vector<int32_t> indices;
    for (auto& row : rows) indices.push_back(row.second);
    return indices;
  }
  CWidget* Row(int32_t index) const { return stack_->FindRow(index); }
  CWidget* RowChild(int32_t index, int32_t id) const {
    CWidget* row = Row(index);
    CWidget* child = row ? row->FindChildById(id) : nullptr;
    return child == row ? nullptr : child;
  }
  int32_t Cell(CWidget* widget) const {
    auto* image = dynamic_cast<CImWidget*>(widget);
    return image ? image->GetImageListIndex() : -1;
  }
  CPoint CentreOf(CWidget* widget) const {
    const CRect frame = FrameInBackdrop(widget);
    return {(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
  }
  // The pane's messages to the core with the id since the mark.
  std::vector<RecordedMessage> FromStack(uint32_t id, size_t since = 0) const {
    std::vector<RecordedMessage> found;
    for (size_t i = since; i < core_->messages.size(); ++i)
      if (core_->messages[i].id == id && core_->messages[i].sender == stack_) found.push_back(core_->messages[i]);
    return found;
  }
  size_t Mark() const { return core_->messages.size(); }

  CLM2LayerStack* stack_ = nullptr;
};

}  // namespace lmtest
