/*
 * Supplies the malloc-based defaults with which the three hooks start out.
 */
#include "foundation/alloc_hooks.h"

#include <cstdlib>

void* DefaultMalloc(size_t size) { return std::malloc(size ? size : 1); }
// Size 0 becomes 1, since realloc with 0 may free the block.
void* DefaultRealloc(void* block, size_t size) { return std::realloc(block, size ? size : 1); }
void DefaultFree(void* block) { std::free(block); }

gMallocFn gMallocHook = DefaultMalloc;
gReallocFn gReallocHook = DefaultRealloc;
gFreeFn gFreeHook = DefaultFree;
