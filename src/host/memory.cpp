/*
 * Rounds a block inward to whole 2 MB pages and asks the kernel to back them with huge pages.
 */
#include "host/memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace host {

namespace {
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
}  // namespace

void AdviseHugePages(void* data, size_t bytes) {
  // Two pages' worth holds one whole aligned page wherever the block starts.
  if (!data || bytes < 2 * kHugePage) return;
  const auto start = reinterpret_cast<uintptr_t>(data);
  const uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (start + bytes) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace host
