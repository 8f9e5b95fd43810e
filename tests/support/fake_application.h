#pragma once
// CFakeApplication: the application services the foundation calls (CApplicationServices), as
// plain state, so that the foundation's tests need no application base. It registers itself
// while it lives. Application messages go to its own HandleNotification; the system cursor is
// the window system's, as for the application base; it has no cursor widget unless a test
// overrides the cursor-widget members.

#include <cstdint>

#include "foundation/application_services.h"
#include "foundation/cmd_target.h"
#include "foundation/resources/resource_pool.h"
#include "foundation/resources/string_table.h"
#include "host/window_system.h"

class CFakeApplication : public gCCmdTarget, public CApplicationServices {
 public:
  CFakeApplication() { SetApplicationServices(this); }
  ~CFakeApplication() override {
    if (GetApplicationServices() == this) SetApplicationServices(nullptr);
  }
  CFakeApplication(const CFakeApplication&) = delete;
  CFakeApplication& operator=(const CFakeApplication&) = delete;

  gResult SendAppMessage(uint32_t code, gCCmdTarget* sender, int64_t data) override {
    return HandleNotification(code, sender, data);
  }

  int32_t IsActive() const override { return active_; }
  void Activate() override { active_ = 1; }
  void Deactivate() override { active_ = 0; }

  int32_t IsSystemCursorShown() const override { return system_cursor_shown_; }
  void ShowSystemCursor() override {
    HideCursorWidget();
    host::GetWindowSystem().SetCursorVisible(true);
    system_cursor_shown_ = 1;
  }
  void HideSystemCursor() override {
    host::GetWindowSystem().SetCursorVisible(false);
    system_cursor_shown_ = 0;
  }
  void HideAllCursors() override {
    HideSystemCursor();
    HideCursorWidget();
  }
  virtual void HideCursorWidget() {}
  void ShowCursorWidget() override {}
  int32_t IsCursorWidgetShown() override { return 0; }

  CResourcePool& GetResourcePool(int32_t pool) override { return pools_[pool]; }
  gCStringTable& GetStringTable() override { return string_table_; }

 private:
  int32_t active_ = 0;
  int32_t system_cursor_shown_ = 1;
  CResourcePool pools_[kPoolCount];
  gCStringTable string_table_;
};
