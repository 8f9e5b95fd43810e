#pragma once
// CLM2Progress: the progress pane (106500), centred in the window while a long operation reports
// how far it has come: its title (106501), the percentage (106502) and a bar (106512 in its frame
// 106510) that reveals a full bar picture from the left. It redraws only when the shown fraction
// changes.

#include <cstdint>

#include "panes/report_pane.h"

class CImage;
class CTxWidget;

class CLM2Progress : public CLM2ReportPane {
 public:
  static constexpr int32_t kResourceId = 106500;
  static constexpr int32_t kTitleId = 106501;
  static constexpr int32_t kPercentId = 106502;
  static constexpr int32_t kFrameId = 106510;
  static constexpr int32_t kFrameImage = 106511;
  static constexpr int32_t kBarId = 106512;
  static constexpr int32_t kBarImage = 106513;
  static constexpr uint32_t kPercentSign = 3000000021u;
  static constexpr int32_t kMinimumWidth = 220;
  static constexpr int32_t kRoom = 30;
  static constexpr int32_t kBarInset = 3;

  CLM2Progress();
  ~CLM2Progress() override;

  gResult Build() override;
  // The fraction (clamped to 0 ... 1) as percentage and bar; the same fraction again does nothing.
  gResult SetFraction(float fraction, int32_t refresh);
  float GetLastFraction() const { return last_fraction_; }
  CWidget* GetBar() const { return bar_; }

 protected:
  gResult PrepareShow(int32_t fade, int32_t refresh, int64_t data) override;
  void OnStep(int64_t data) override;

 private:
  // The frame's skin and the full bar picture for the pane's width.
  gResult DrawBar();

  CTxWidget* percent_ = nullptr;
  CWidget* bar_ = nullptr;
  CImage* bar_source_ = nullptr;
  CImage* bar_fill_ = nullptr;
  float last_fraction_ = -1.0f;
};
