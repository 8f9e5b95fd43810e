#pragma once
// The desktop's side of the host backend: message boxes as GTK dialogs, and the pointer over our
// windows through the window system.

#include "host/host.h"

namespace host {

class GtkDialogBackend : public Backend {
 public:
  int MessageBox(NativeWindow* owner, const std::u16string& text, const std::u16string& caption,
                 uint32_t buttons) override;
  void SetSystemCursorVisible(bool visible) override;
};

}  // namespace host
