#pragma once
// CLM2Busy: the busy pane (106000), centred in the window while a long operation without a
// measurable amount of work runs: its title (106001) and a spinner (image 106002) turning once a
// second in one-degree steps, moved on at every step of the report.

#include <cstdint>

#include "panes/report_pane.h"

class CRotaterWidget;

class CLM2Busy : public CLM2ReportPane {
 public:
  static constexpr int32_t kResourceId = 106000;
  static constexpr int32_t kTitleId = 106001;
  static constexpr int32_t kSpinnerImage = 106002;
  static constexpr int32_t kRoom = 30;

  CLM2Busy();

  gResult Build() override;
  CRotaterWidget* GetSpinner() const { return spinner_; }

 protected:
  gResult PrepareShow(int32_t fade, int32_t refresh, int64_t data) override;
  void OnStep(int64_t data) override;

 private:
  CRotaterWidget* spinner_ = nullptr;
};
