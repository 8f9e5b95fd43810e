#include "platform/message_hub.h"

gResult CMessageHub::AddListener(gCCmdTarget* target) { return listeners_.Append(target); }

void CMessageHub::RemoveListener(gCCmdTarget* target) {
  for (int32_t i = 0; i < listeners_.GetCount(); ++i) {
    if (listeners_[i] != target) continue;
    listeners_.RemoveAt(i);
    // The entries behind the gap moved down one place: running broadcasts follow them, so that
    // none is skipped or heard twice.
    for (CBroadcast* b = broadcasts_; b; b = b->outer) {
      if (i < b->end) --b->end;
      if (i <= b->index) --b->index;
    }
    return;
  }
}

gResult CMessageHub::HandleNotification(uint32_t code, gCCmdTarget* sender, int64_t data) {
  CBroadcast broadcast{0, listeners_.GetCount(), broadcasts_};
  broadcasts_ = &broadcast;
  gResult result = kResultSuccess;
  for (; broadcast.index < broadcast.end; ++broadcast.index) {
    result = listeners_[broadcast.index]->HandleNotification(code, sender, data);
    if (result != kResultSuccess) break;
  }
  broadcasts_ = broadcast.outer;
  return result;
}
