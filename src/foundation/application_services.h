#pragma once
// CApplicationServices: what the foundation needs of the application object (platform's CAppBase
// implements it): application messages for progress reports, the active flag and the cursors for
// the modal guards, and the resource pools and string table for the resource loaders. The
// application registers itself while it lives; without one, callers do without.

#include <cstdint>

#include "foundation/result.h"

class gCCmdTarget;
class gCStringTable;
class CResourcePool;

class CApplicationServices {
 public:
  static constexpr int32_t kPoolCount = 6;
  // Pools of loaded resources: text lists, images and image lists, fonts (2 to 4 stay empty).
  static constexpr int32_t kPoolTextLists = 0;
  static constexpr int32_t kPoolImages = 1;
  static constexpr int32_t kPoolFonts = 5;

  // The application's own handler, then its listeners, then its main window's content; the first
  // non-zero answer.
  virtual gResult SendAppMessage(uint32_t code, gCCmdTarget* sender, int64_t data) = 0;

  // While inactive, the heartbeat runs neither the tick work nor the windows' heartbeat.
  virtual int32_t IsActive() const = 0;
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;

  // The system cursor and the main window's cursor widget, one shown at a time.
  virtual int32_t IsSystemCursorShown() const = 0;
  virtual void ShowSystemCursor() = 0;
  virtual void HideSystemCursor() = 0;
  virtual int32_t IsCursorWidgetShown() = 0;
  virtual void ShowCursorWidget() = 0;
  virtual void HideAllCursors() = 0;

  // Unchecked: callers pass 0 to kPoolCount - 1.
  virtual CResourcePool& GetResourcePool(int32_t pool) = 0;
  virtual gCStringTable& GetStringTable() = 0;

 protected:
  ~CApplicationServices() = default;
};

// The living application object, or null.
CApplicationServices* GetApplicationServices();
// Set by the application object as it is made and cleared as it goes.
void SetApplicationServices(CApplicationServices* services);
