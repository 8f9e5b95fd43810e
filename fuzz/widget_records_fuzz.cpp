// Widget records and text lists through the factory: the input is a resource file; each record it
// indexes is made into its widget (with the children its hierarchy names) and read as a text list,
// then freed.

#include "foundation/resources/resource_index.h"
#include "foundation/resources/resource_file.h"
#include "foundation/resources/resource_lists.h"
#include "fuzz_support.h"
#include "host/headless/headless_backend.h"
#include "widgets/widget.h"
#include "widgets/widget_data.h"

namespace {

// Enough for every record of the seeds; past it an input only repeats the same work.
constexpr int32_t kMaxRecords = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lmfuzz::Input input(data, size);
  CResourceIndex index;
  index.Build(&input.file);
  SetSystemResourceSource({&input.file, &index});
  for (int32_t i = 0; i < index.GetCount() && i < kMaxRecords; ++i) {
    const CResourceIndexEntry* entry = index.GetEntry(i);
    delete CreateWidgetFromEntry(entry->name);
    delete CWidget::NewFromResId(entry->id, nullptr, nullptr);
    CTextList list;
    list.LoadById(entry->id, nullptr, nullptr);
  }
  SetSystemResourceSource({});
  // Damaged records are reported: the headless record of them is dropped after each input.
  host::GetHeadless().Clear();
  return 0;
}
