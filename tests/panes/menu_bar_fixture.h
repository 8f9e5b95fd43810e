#pragma once
// The menu bar suites' fixture: the program's pop-up manager and menu bar on the pane harness, and
// where the bar's controls are.

#include "pane_harness.h"
#include "panes/button.h"
#include "panes/menu_bar.h"

namespace lmtest {

inline constexpr int32_t Row(int32_t n) { return static_cast<int32_t>(3000000000u + static_cast<uint32_t>(n)); }

class MenuBarTest : public PaneHarness {
 protected:
  void SetUp() override {
    PaneHarness::SetUp();
    Install(CStartPane::kPopupManager);
    Install(CStartPane::kMenuBar);
  }
  void StartBar(const PaneHarnessOptions& options = {}) {
    ASSERT_EQ(Start(options), kResultSuccess);
    bar_ = dynamic_cast<CLM2MenuBar*>(backdrop()->GetPane(CStartPane::kMenuBar));
    ASSERT_NE(bar_, nullptr);
    ASSERT_EQ(bar_->GetTitleControls().GetCount(), 4);
  }
  CWidget* TitleWidget(int32_t index) const { return bar_->GetTitleControls()[index]->GetWidget(); }
  CPoint TitleCentre(int32_t index) const { return CentreOf(TitleWidget(index)); }
  static CPoint CentreOf(CWidget* widget) {
    const CRect frame = FrameInBackdrop(widget);
    return {(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
  }
  // The bar's control of the id, null when none.
  CLM2Button* BarControl(int32_t id) const {
    for (int32_t i = 0; i < bar_->GetBarControls().GetCount(); ++i)
      if (bar_->GetBarControls()[i]->GetControlId() == id) return bar_->GetBarControls()[i];
    return nullptr;
  }

  CLM2MenuBar* bar_ = nullptr;
};

}  // namespace lmtest
