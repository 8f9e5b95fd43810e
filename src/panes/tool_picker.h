#pragma once
// CLM2ToolPicker: the bottom-left pane from which the painting tool is chosen. Twelve tool buttons,
// a live sample stroke of the current tool (its own small proxy canvas) and the size as a
// percentage: dragged across the sample, typed in the string prompt after a click on it, or stepped
// by two repeating buttons. It keeps no tool state: it selects and sizes by messages to the core and
// redraws from the core's echoes.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/wide_string.h"
#include "panes/pane.h"

class CLM2Button;
class CProxyCanvas;
class CTxWidget;

class CLM2ToolPicker : public CLM2Pane {
 public:
  static constexpr int32_t kResourceId = 100700;
  static constexpr int32_t kTabId = 100703;
  static constexpr int32_t kFirstToolButtonId = 100731;
  static constexpr int32_t kToolButtonCount = 12;
  static constexpr int32_t kPreviewId = 100770;
  static constexpr int32_t kSizeUpId = 100775;
  static constexpr int32_t kSizeDownId = 100776;
  static constexpr int32_t kSizeTextId = 100779;
  static constexpr int32_t kSizePromptStringId = static_cast<int32_t>(3000000175u);
  static constexpr int32_t kPreviewCursor = 31;
  // Pixels the pointer may move before a press on the sample becomes a drag; the drag's pixels per
  // step and the size a step adds.
  static constexpr int32_t kClickSlop = 2;
  static constexpr int32_t kDragPixelsPerStep = 2;
  static constexpr float kDragStep = 0.04f;
  static constexpr float kRepeatStep = 0.01f;
  // The typed size in percent is kept within 0..kMaxTypedPercent.
  static constexpr int32_t kMaxTypedPercent = 500;

  CLM2ToolPicker();
  ~CLM2ToolPicker() override;

  gResult Build() override;
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;

  // The button of the tool held in its hover look, every other enabled button following the
  // pointer again; a tool without a button leaves them all released.
  gResult HighlightTool(int32_t tool_id);
  static int32_t ToolForButton(int32_t index);
  static int32_t ButtonForTool(int32_t tool_id);
  // 22 without the preview.
  gResult RefreshPreview(int32_t present);
  // -1.0 asks the core for the size.
  gResult ShowToolSize(float value, int32_t present);
  // The size text and the steps shown only while the current tool has settings.
  gResult UpdateSizeControls();
  gResult TrackPreviewDrag();
  gResult RepeatSizeStep(int32_t up, CWidget* button);

  // The size in percent a typed text asks for, clamped to 0..kMaxTypedPercent (digits beyond 32
  // bits count as too many); -1 for a text that is no integer.
  static int32_t TypedPercent(const gCString& text);
  // The text of a size: the percentage rounded, at least 1, with "%".
  static gCString SizeText(float value);

  const CArrayT<CLM2Button*>& GetToolButtons() const { return tool_buttons_; }
  CLM2Button* GetPreviewButton() const { return other_buttons_.GetCount() ? other_buttons_[0] : nullptr; }
  CProxyCanvas* GetPreviewCanvas() const { return preview_canvas_; }
  CWidget* GetPreviewWidget() const { return preview_widget_; }
  CTxWidget* GetSizeText() const { return size_text_; }

 private:
  // A button on the child of the id, kept in `list`; 22 without the child. A button whose build
  // fails is dropped unless `required`, which makes its failure the answer.
  gResult AddButton(int32_t id, CArrayT<CLM2Button*>* list, bool required);
  // Absent tools' buttons disabled and dimmed, from the core's tool list.
  void DisableAbsentTools();
  // The size into `value`; the query's error.
  gResult AskSize(float* value);
  gResult SendSize(float value);
  // Opens the string prompt over the sample with the size in percent.
  gResult PromptSize(float size);

  CArrayT<CLM2Button*> tool_buttons_;
  CArrayT<CLM2Button*> other_buttons_;
  CProxyCanvas* preview_canvas_ = nullptr;
  CWidget* preview_widget_ = nullptr;
  CTxWidget* size_text_ = nullptr;
  uint16_t press_and_hold_atom_ = 0;
};
