#pragma once
// CMessageHub: the application's listeners for notifications that are addressed to no one in
// particular (progress, focus changes...). Listeners are not owned, keep the order they were added
// in, and may be listed more than once. A listener may add or remove listeners, itself included,
// while a broadcast runs: the broadcast reaches each listener that was listed when it started and
// is still listed when its turn comes, once per entry, and none that was added meanwhile.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/cmd_target.h"

class CMessageHub : public gCCmdTarget {
 public:
  CMessageHub() = default;
  CMessageHub(const CMessageHub&) = delete;
  CMessageHub& operator=(const CMessageHub&) = delete;
  ~CMessageHub() override = default;

  // 0, or 5 when the list cannot grow (the target is then not added).
  gResult AddListener(gCCmdTarget* target);
  // Removes the first entry of the target, keeping the others' order; nothing when it is not listed.
  void RemoveListener(gCCmdTarget* target);
  // The broadcast: every listener in order hears the notification; the first non-zero answer
  // ends it and is the answer.
  gResult HandleNotification(uint32_t code, gCCmdTarget* sender, int64_t data) override;

  int32_t GetListenerCount() const { return listeners_.GetCount(); }

 private:
  // One running broadcast: the entry being called and the end of the entries it started with.
  // Broadcasts nest when a listener broadcasts in turn.
  struct CBroadcast {
    int32_t index;
    int32_t end;
    CBroadcast* outer;
  };

  CArrayT<gCCmdTarget*> listeners_;
  CBroadcast* broadcasts_ = nullptr;
};
