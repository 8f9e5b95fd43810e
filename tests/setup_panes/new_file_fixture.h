#pragma once
// The new-canvas dialog over the pane harness, with the program's pop-up manager, and helpers
// that read and write its fields as a user sees them.

#include <string>

#include "pane_harness.h"
#include "setup_panes/new_file.h"
#include "widgets/text_edit_widget.h"
#include "widgets/text_widget.h"

namespace lmtest {

class NewFileHarness : public PaneHarness {
 public:
  using PaneHarness::Widget;

  void StartDialog(const PaneHarnessOptions& options = {}) {
    Install(CStartPane::kNewCanvas, [](const CPaneRow&) -> CBackdropPane* { return new CNewFile(); });
    Install(CStartPane::kPopupManager);
    ASSERT_EQ(Start(options), kResultSuccess);
    dialog_ = dynamic_cast<CNewFile*>(backdrop()->GetPane(CStartPane::kNewCanvas));
    ASSERT_NE(dialog_, nullptr);
    // The start-up's own painting is no concern of the tests.
    core().new_canvases.clear();
  }
  // As after the save prompt: the painting's changes are answered for.
  void Open() {
    ASSERT_EQ(backdrop()->NewDocument(1), kResultSuccess);
    Run();
    ASSERT_TRUE(dialog_->IsShown());
  }
  std::u16string FieldText(int32_t id) const {
    gCString text;
    if (CTxEdWidget* field = dialog_->Field(id)) field->GetTextString(text);
    return Text(text);
  }
  void SetField(int32_t id, const std::u16string& text) {
    dialog_->Field(id)->SetTextString(gCString(text.c_str()), 1, 0);
  }
  std::u16string LabelText(int32_t id) const {
    gCString text;
    if (auto* label = dynamic_cast<CTxWidget*>(Widget(id))) label->GetTextString(text);
    return Text(text);
  }
  static CPoint CentreOf(CWidget* widget) {
    const CRect frame = FrameInBackdrop(widget);
    return CPoint(frame.left + frame.Width() / 2, frame.top + frame.Height() / 2);
  }

  CNewFile* dialog_ = nullptr;
};

}  // namespace lmtest
