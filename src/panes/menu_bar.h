#pragma once
// CLM2MenuBar: the menu bar pane. The pop-up manager asks it which title lies under a press that
// ends an activation, so that a press on another title opens that title's menu.

#include <cstdint>

#include "panes/pane.h"

class CLM2MenuBar : public CLM2Pane {
 public:
  static constexpr int32_t kResourceId = 8000;
  static constexpr int32_t kTabId = 8010;

  CLM2MenuBar() : CLM2Pane(kResourceId, kTabId, kKindImage, 0) {}
  ~CLM2MenuBar() override = default;

  // The id of the title whose widget frame (backdrop coordinates, edges included) holds the
  // point, or -1.
  virtual int32_t TitleAt(int32_t, int32_t) { return -1; }
};
