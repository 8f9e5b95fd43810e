#pragma once
// Test helper: while alive, lets `allowed` more allocations through gMallocHook/gReallocHook and
// fails every one after them; restores the previous hooks when it goes.

#include "foundation/alloc_hooks.h"

class FailingAllocHooks {
 public:
  explicit FailingAllocHooks(int allowed = 0)
      : saved_malloc_(gMallocHook), saved_realloc_(gReallocHook) {
    allowed_ = allowed;
    gMallocHook = [](size_t size) { return allowed_-- > 0 ? DefaultMalloc(size) : nullptr; };
    gReallocHook = [](void* block, size_t size) {
      return allowed_-- > 0 ? DefaultRealloc(block, size) : nullptr;
    };
  }
  FailingAllocHooks(const FailingAllocHooks&) = delete;
  FailingAllocHooks& operator=(const FailingAllocHooks&) = delete;
  ~FailingAllocHooks() {
    gMallocHook = saved_malloc_;
    gReallocHook = saved_realloc_;
  }

 private:
  static inline int allowed_ = 0;
  gMallocFn saved_malloc_;
  gReallocFn saved_realloc_;
};
