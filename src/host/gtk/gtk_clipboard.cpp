// The clipboard: text as UTF-8, images as pixbufs (GTK offers and reads every image type it has a
// loader for). Reads wait for the owner in a nested GTK loop, whose signals only post messages.

#include "host/gtk/gtk_pixbuf.h"
#include "host/gtk/gtk_window_system.h"
#include "host/text_convert.h"

namespace host {
namespace {

GtkClipboard* Clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

// Lets a clipboard manager keep what we put there after the program ends; X11 clipboard contents
// otherwise die with their owner.
void OfferToStore(GtkClipboard* clipboard) { gtk_clipboard_set_can_store(clipboard, nullptr, 0); }

}  // namespace

ClipboardStatus GtkWindowSystem::SetClipboardText(const std::u16string& text) {
  const std::string utf8 = ToUtf8(text);
  GtkClipboard* clipboard = Clipboard();
  gtk_clipboard_set_text(clipboard, utf8.data(), static_cast<gint>(utf8.size()));
  OfferToStore(clipboard);
  return ClipboardStatus::kOk;
}

ClipboardStatus GtkWindowSystem::GetClipboardText(std::u16string& text) {
  gchar* utf8 = gtk_clipboard_wait_for_text(Clipboard());
  if (!utf8) return ClipboardStatus::kEmpty;
  text = ToUtf16(utf8);
  g_free(utf8);
  return ClipboardStatus::kOk;
}

ClipboardStatus GtkWindowSystem::SetClipboardImage(const Image32& image) {
  GdkPixbuf* pixbuf = PixbufFromImage(image);
  if (!pixbuf) return ClipboardStatus::kFailed;
  GtkClipboard* clipboard = Clipboard();
  gtk_clipboard_set_image(clipboard, pixbuf);
  g_object_unref(pixbuf);
  OfferToStore(clipboard);
  return ClipboardStatus::kOk;
}

ClipboardStatus GtkWindowSystem::GetClipboardImage(Image32& image) {
  GdkPixbuf* pixbuf = gtk_clipboard_wait_for_image(Clipboard());
  if (!pixbuf) return ClipboardStatus::kEmpty;
  const bool ok = ImageFromPixbuf(pixbuf, image);
  g_object_unref(pixbuf);
  return ok ? ClipboardStatus::kOk : ClipboardStatus::kFailed;
}

bool GtkWindowSystem::ClipboardHasImage() { return gtk_clipboard_wait_is_image_available(Clipboard()) != FALSE; }

bool GtkWindowSystem::ClipboardOffers(const std::string& type) {
  return !type.empty() && gtk_clipboard_wait_is_target_available(Clipboard(), gdk_atom_intern(type.c_str(), FALSE)) != FALSE;
}

void GtkWindowSystem::StoreClipboard() { gtk_clipboard_store(Clipboard()); }

}  // namespace host
