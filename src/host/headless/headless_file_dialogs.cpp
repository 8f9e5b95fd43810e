/*
 * Logs each request, runs a one-shot hook, then hands out the oldest queued answer.
 */
#include "host/headless/headless_file_dialogs.h"

#include <utility>

namespace host {

FileDialogAnswer HeadlessFileDialogs::Run(const FileDialogRequest& request) {
  requests_.push_back(request);
  // The exchange empties the member before the call, so a nested dialog can't rerun the hook.
  // Answers are looked at afterwards, so the hook can still queue the one this dialog returns.
  if (during_) std::exchange(during_, nullptr)();
  if (answers_.empty()) return {};
  FileDialogAnswer answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

void HeadlessFileDialogs::QueueChoice(std::string path, int32_t filter_index) {
  answers_.push_back({FileDialogStatus::kChosen, std::move(path), filter_index});
}

void HeadlessFileDialogs::QueueCancel() { answers_.push_back({FileDialogStatus::kCancelled, {}, 0}); }

void HeadlessFileDialogs::QueueFailure() { answers_.push_back({FileDialogStatus::kFailed, {}, 0}); }

void HeadlessFileDialogs::Clear() {
  requests_.clear();
  answers_.clear();
  during_ = nullptr;
}

HeadlessFileDialogs& GetHeadlessFileDialogs() {
  static HeadlessFileDialogs dialogs;
  return dialogs;
}

}  // namespace host
