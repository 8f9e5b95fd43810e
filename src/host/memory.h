#pragma once
// Hints to the system about how the program's memory will be used.

#include <cstddef>

namespace host {

// Asks for huge pages behind the 2 MB-aligned part of a large block that is about to be filled
// (a save's coded planes, a whole picture): its first touches then fault once per 2 MB instead of
// once per 4 KB. Small blocks and a refusing system are left as they are.
void AdviseHugePages(void* data, size_t bytes);

}  // namespace host
