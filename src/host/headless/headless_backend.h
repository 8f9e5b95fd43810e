#pragma once
// The headless backend: records what the program shows and answers from a script that a test sets.

#include <deque>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

struct RecordedMessageBox {
  NativeWindow* owner;
  std::u16string text;
  std::u16string caption;
  uint32_t buttons;
};

class HeadlessBackend : public Backend {
 public:
  int MessageBox(NativeWindow* owner, const std::u16string& text, const std::u16string& caption,
                 uint32_t buttons) override;

  // Answers for the next message boxes, in order; without one a box answers its first button
  // (OK or Yes).
  void QueueMessageBoxAnswer(int answer) { box_answers_.push_back(answer); }
  // Runs during the next message box, while it is "on screen" (to test re-entrancy and guards).
  void SetDuringMessageBox(void (*hook)(void* user), void* user) { during_box_ = hook; during_box_user_ = user; }

  const std::vector<RecordedMessageBox>& message_boxes() const { return boxes_; }
  void Clear();

 private:
  std::vector<RecordedMessageBox> boxes_;
  std::deque<int> box_answers_;
  void (*during_box_)(void*) = nullptr;
  void* during_box_user_ = nullptr;
};

// The built-in headless backend, installed by default.
HeadlessBackend& GetHeadless();

}  // namespace host
