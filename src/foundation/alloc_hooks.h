#pragma once
// Every heap block of the framework goes through these three replaceable hooks. A request for
// 0 bytes yields a valid one-byte block.

#include <cstddef>

using gMallocFn = void* (*)(size_t size);
using gReallocFn = void* (*)(void* block, size_t size);
using gFreeFn = void (*)(void* block);

extern gMallocFn gMallocHook;
extern gReallocFn gReallocHook;
extern gFreeFn gFreeHook;

void* DefaultMalloc(size_t size);
void* DefaultRealloc(void* block, size_t size);
void DefaultFree(void* block);

// Class-level allocation for the framework's root classes: a failed allocation yields null
// instead of throwing, and callers answer kResultOutOfMemory.
#define LM_HOOKED_NEW                                                                              \
  static void* operator new(size_t size) noexcept { return gMallocHook(size); }                   \
  static void* operator new[](size_t size) noexcept { return gMallocHook(size); }                 \
  static void operator delete(void* block) noexcept { gFreeHook(block); }                         \
  static void operator delete[](void* block) noexcept { gFreeHook(block); }                       \
  static void* operator new(size_t, void* place) noexcept { return place; }                       \
  static void operator delete(void*, void*) noexcept {}
