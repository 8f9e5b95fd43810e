/*
 * Logs each message box, runs a one-shot hook, then answers from the queue's front or with a
 * default.
 */
#include "host/headless/headless_backend.h"

namespace host {

int HeadlessBackend::MessageBox(NativeWindow* owner, const std::u16string& text, const std::u16string& caption,
                                uint32_t buttons) {
  boxes_.push_back({owner, text, caption, buttons});
  if (during_box_) {
    // Clearing the member first keeps a box opened inside the hook from running it again; such a
    // box takes its queued answer before this one.
    auto hook = during_box_;
    during_box_ = nullptr;
    hook(during_box_user_);
  }
  if (!box_answers_.empty()) {
    const int answer = box_answers_.front();
    box_answers_.pop_front();
    return answer;
  }
  return (buttons == kMbYesNo || buttons == kMbYesNoCancel) ? kIdYes : kIdOk;
}

void HeadlessBackend::Clear() {
  boxes_.clear();
  box_answers_.clear();
  during_box_ = nullptr;
  during_box_user_ = nullptr;
}

HeadlessBackend& GetHeadless() {
  static HeadlessBackend backend;
  return backend;
}

}  // namespace host
