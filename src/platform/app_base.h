#pragma once
// CAppBase: the application object, one per process, reached through GetApp. It keeps the active
// flag that gates the heartbeat and the state of the system cursor and the canvas cursor widget.
// The members the modal guards use stay inline so that the foundation needs no platform library.

#include <cstdint>

#include "foundation/cmd_target.h"
#include "foundation/math_tables.h"
#include "platform/host/host.h"

class CAppBase : public gCCmdTarget {
 public:
  CAppBase() {
    app_ = this;
    BuildSinCosTable();
    BuildGammaTables(1.0f);
  }
  ~CAppBase() override {
    if (app_ == this) app_ = nullptr;
  }
  CAppBase(const CAppBase&) = delete;
  CAppBase& operator=(const CAppBase&) = delete;

  // The application object; null before it is constructed and after it is destroyed.
  static CAppBase* GetApp() { return app_; }

  // Hides the system cursor, then the cursor widget.
  virtual void HideAllCursors() {
    HideSystemCursor();
    HideCursorWidget();
  }
  virtual void HideSystemCursor() {
    host::GetBackend().SetSystemCursorVisible(false);
    system_cursor_shown_ = 0;
  }
  // The cursor widget goes away first, so that only one pointer is ever on screen.
  virtual void ShowSystemCursor() {
    HideCursorWidget();
    host::GetBackend().SetSystemCursorVisible(true);
    system_cursor_shown_ = 1;
  }
  // The cursor widget belongs to the main window's root backdrop; without one there is nothing to
  // show, hide or report.
  virtual void HideCursorWidget() {}
  virtual void ShowCursorWidget() {}
  virtual int32_t IsCursorWidgetShown() { return 0; }
  // While inactive, ticks run neither the application's tick work nor the windows' heartbeat.
  virtual void Activate() { active_ = 1; }
  virtual void Deactivate() { active_ = 0; }

  int32_t IsActive() const { return active_; }
  int32_t IsSystemCursorShown() const { return system_cursor_shown_; }

 private:
  inline static CAppBase* app_ = nullptr;

  int32_t active_ = 0;
  int32_t system_cursor_shown_ = 1;
};
