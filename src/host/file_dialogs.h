#pragma once
// Open and save dialogs: the desktop shows the system's file chooser, modal over the program's
// window; the headless backend answers from a script that a test sets and records what was asked.

#include <cstdint>
#include <string>
#include <vector>

namespace host {

class NativeWindow;

struct FileFilter {
  std::u16string name;                 // what the dialog shows
  std::vector<std::u16string> patterns;  // star patterns such as u"*.psd"; u"*.*" matches every file
};

struct FileDialogRequest {
  bool save = false;                // a save dialog, else an open dialog
  NativeWindow* owner = nullptr;    // null: the program's active window (or its first visible one)
  std::vector<FileFilter> filters;  // none: every file
  int32_t filter_index = 0;         // the filter shown first, 0 the first
  std::string folder;               // UTF-8; empty for the dialog's own choice
  std::string file_name;            // UTF-8 name in that folder to start with; empty for none
  bool overwrite_prompt = false;    // a save asks before it replaces a file
};

enum class FileDialogStatus { kChosen, kCancelled, kFailed };

struct FileDialogAnswer {
  FileDialogStatus status = FileDialogStatus::kCancelled;
  std::string path;          // UTF-8, when chosen
  int32_t filter_index = 0;  // the filter in use when the dialog closed, 0 the first
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  virtual FileDialogAnswer Run(const FileDialogRequest& request) = 0;
};

// The installed dialogs (host::Services); the headless ones until a backend installs its own.
FileDialogs& GetFileDialogs();

}  // namespace host
