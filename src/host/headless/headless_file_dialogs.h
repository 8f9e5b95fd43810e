#pragma once
// The headless file dialogs: every request is recorded, and answered by the next scripted answer
// (a path and a filter, a cancel or a failure), or cancelled when none is queued.

#include <deque>
#include <functional>
#include <vector>

#include "host/file_dialogs.h"

namespace host {

class HeadlessFileDialogs : public FileDialogs {
 public:
  FileDialogAnswer Run(const FileDialogRequest& request) override;

  void QueueChoice(std::string path, int32_t filter_index);
  void QueueCancel();
  void QueueFailure();
  // Runs during the next dialog, while it is "on screen" (to test what holds while one is up).
  void SetDuringDialog(std::function<void()> hook) { during_ = std::move(hook); }

  const std::vector<FileDialogRequest>& requests() const { return requests_; }
  void Clear();

 private:
  std::vector<FileDialogRequest> requests_;
  std::deque<FileDialogAnswer> answers_;
  std::function<void()> during_;
};

HeadlessFileDialogs& GetHeadlessFileDialogs();

}  // namespace host
