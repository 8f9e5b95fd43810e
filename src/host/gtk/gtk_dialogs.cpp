// Message boxes as GTK message dialogs, modal over the program's window. gtk_dialog_run turns
// GLib's loop inside; our signal handlers only post, so the program's own messages wait.

#include "host/gtk/gtk_dialogs.h"

#include "host/gtk/gtk_window_system.h"
#include "host/text_convert.h"
#include "host/window_system.h"

namespace host {
namespace {

GtkButtonsType ButtonsOf(uint32_t buttons) {
  switch (buttons) {
    case kMbOkCancel: return GTK_BUTTONS_OK_CANCEL;
    case kMbYesNo:
    case kMbYesNoCancel: return GTK_BUTTONS_YES_NO;
    default: return GTK_BUTTONS_OK;
  }
}

// Closing the dialog (Escape, the window manager) answers like its Cancel button, or No, or OK
// for a box that has only that one.
int AnswerOf(int response, uint32_t buttons) {
  switch (response) {
    case GTK_RESPONSE_OK: return kIdOk;
    case GTK_RESPONSE_YES: return kIdYes;
    case GTK_RESPONSE_NO: return kIdNo;
    default: break;
  }
  switch (buttons) {
    case kMbOkCancel:
    case kMbYesNoCancel: return kIdCancel;
    case kMbYesNo: return kIdNo;
    default: return kIdOk;
  }
}

}  // namespace

int GtkDialogBackend::MessageBox(NativeWindow* owner, const std::u16string& text, const std::u16string& caption,
                                 uint32_t buttons) {
  auto* system = static_cast<GtkWindowSystem*>(&GetWindowSystem());
  GtkNativeWindow* parent = system->Live(owner);
  GtkWidget* dialog = gtk_message_dialog_new(parent ? GTK_WINDOW(parent->window) : nullptr, GTK_DIALOG_MODAL,
                                             buttons == kMbOk ? GTK_MESSAGE_ERROR : GTK_MESSAGE_QUESTION,
                                             ButtonsOf(buttons), "%s", ToUtf8(text).c_str());
  if (buttons == kMbYesNoCancel) gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL);
  gtk_window_set_title(GTK_WINDOW(dialog), ToUtf8(caption).c_str());
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return AnswerOf(response, buttons);
}


}  // namespace host
