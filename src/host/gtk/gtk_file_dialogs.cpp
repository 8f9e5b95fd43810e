// File dialogs, modal over the program's window. gtk_native_dialog_run turns GLib's loop inside;
// our signal handlers only post, so the program's own messages wait until it returns.

#include "host/gtk/gtk_file_dialogs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/gtk/gtk_window_system.h"
#include "host/text_convert.h"
#include "host/window_system.h"

namespace host {
namespace {

// Patterns match names case-sensitively here, so each goes in as given, in lower and in upper
// case. "*.*" means every file, as on the systems the patterns come from, names without a dot too.
void AddPatterns(GtkFileFilter* filter, const std::vector<std::u16string>& patterns) {
  std::vector<std::string> added;
  auto add = [&](std::string pattern) {
    if (std::find(added.begin(), added.end(), pattern) != added.end()) return;
    gtk_file_filter_add_pattern(filter, pattern.c_str());
    added.push_back(std::move(pattern));
  };
  for (const std::u16string& wide : patterns) {
    const std::string pattern = ToUtf8(wide);
    if (pattern == "*.*") {
      add("*");
      continue;
    }
    add(pattern);
    gchar* lower = g_utf8_strdown(pattern.c_str(), -1);
    gchar* upper = g_utf8_strup(pattern.c_str(), -1);
    add(lower);
    add(upper);
    g_free(lower);
    g_free(upper);
  }
}

}  // namespace

GtkWindow* DialogParent(NativeWindow* owner) {
  auto* system = static_cast<GtkWindowSystem*>(&GetWindowSystem());
  if (GtkNativeWindow* w = system->Live(owner)) return GTK_WINDOW(w->window);
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* parent = nullptr;
  for (GList* item = windows; item && !parent; item = item->next)
    if (gtk_window_is_active(GTK_WINDOW(item->data))) parent = GTK_WINDOW(item->data);
  for (GList* item = windows; item && !parent; item = item->next)
    if (gtk_widget_get_mapped(GTK_WIDGET(item->data))) parent = GTK_WINDOW(item->data);
  g_list_free(windows);
  return parent;
}

FileDialogAnswer GtkFileDialogs::Run(const FileDialogRequest& request) {
  FileDialogAnswer answer;
  GtkFileChooserNative* native =
      gtk_file_chooser_native_new(request.save ? "Save As" : "Open", DialogParent(request.owner),
                                  request.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
                                  nullptr, nullptr);
  if (!native) {
    answer.status = FileDialogStatus::kFailed;
    return answer;
  }
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, request.overwrite_prompt);
  std::vector<GtkFileFilter*> filters;  // owned by the chooser
  for (const FileFilter& wanted : request.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, ToUtf8(wanted.name).c_str());
    AddPatterns(filter, wanted.patterns);
    gtk_file_chooser_add_filter(chooser, filter);
    filters.push_back(filter);
  }
  const int32_t first = request.filter_index;
  if (first >= 0 && static_cast<size_t>(first) < filters.size()) gtk_file_chooser_set_filter(chooser, filters[first]);
  if (!request.folder.empty()) gtk_file_chooser_set_current_folder(chooser, request.folder.c_str());
  if (!request.file_name.empty()) {
    if (request.save) {
      gtk_file_chooser_set_current_name(chooser, request.file_name.c_str());
    } else {
      gchar* path = g_build_filename(request.folder.c_str(), request.file_name.c_str(), nullptr);
      gtk_file_chooser_set_filename(chooser, path);
      g_free(path);
    }
  }

  answer.filter_index = first;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(native)) == GTK_RESPONSE_ACCEPT) {
    gchar* path = gtk_file_chooser_get_filename(chooser);
    // A name that is not UTF-8 cannot be held as text, so it could never be opened again.
    if (path && g_utf8_validate(path, -1, nullptr)) {
      answer.status = FileDialogStatus::kChosen;
      answer.path = path;
    } else {
      answer.status = FileDialogStatus::kFailed;
    }
    g_free(path);
    const auto chosen = std::find(filters.begin(), filters.end(), gtk_file_chooser_get_filter(chooser));
    if (chosen != filters.end()) answer.filter_index = static_cast<int32_t>(chosen - filters.begin());
  }
  g_object_unref(native);
  return answer;
}

}  // namespace host
