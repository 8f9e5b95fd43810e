// The string table reader: a whole load, a few lookups, and the direct lookups on the file.

#include "foundation/resources/string_table.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lmfuzz::Input input(data, size);
  gCStringTable table;
  table.Load(&input.file, static_cast<int32_t>(size & 1));
  for (uint32_t id : {0u, 1u, 3000000001u}) table.GetText(id, 1);
  input.file.Seek(0);
  ReadStringFromTableFile(&input.file, 3000000001u, 0);
  input.file.Seek(0);
  ReadStringFromTableFileByKey(&input.file, gCString(u"key"), 2);
  return 0;
}
