#pragma once
// The desktop's open and save dialogs: GtkFileChooserNative, which is the desktop portal's dialog
// where a portal runs and GTK's own file chooser otherwise.

#include "host/file_dialogs.h"

namespace host {

class GtkFileDialogs : public FileDialogs {
 public:
  FileDialogAnswer Run(const FileDialogRequest& request) override;
};

}  // namespace host
