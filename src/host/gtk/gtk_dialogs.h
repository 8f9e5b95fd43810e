#pragma once
// The desktop's dialogs: message boxes as GTK dialogs.

#include "host/host.h"

namespace host {

class GtkDialogBackend : public Backend {
 public:
  int MessageBox(NativeWindow* owner, const std::u16string& text, const std::u16string& caption,
                 uint32_t buttons) override;
};

}  // namespace host
