// The resource file reader: the index over every record, then a walk of the frames one by one.

#include "foundation/resources/resource_file.h"
#include "foundation/resources/resource_index.h"
#include "fuzz_support.h"
#include "host/headless/headless_backend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lmfuzz::Input input(data, size);
  CResourceIndex index;
  index.Build(&input.file);
  // A damaged record is reported: the headless record of it is dropped after each input.
  host::GetHeadless().Clear();
  input.file.Seek(0);
  CResourceRecordReader reader(input.file);
  for (int32_t i = 0; i < 10000 && input.file.GetPosition() < reader.GetFileLength(); ++i) {
    CResourceRecordHeader header;
    if (reader.ReadHeader(header) != kResultSuccess) break;
    if (header.tag == kResourceTagVersion) {
      int32_t version = 0;
      reader.ReadVersion(version);
    } else {
      int32_t id = 0;
      gCString name;
      if (reader.ReadId(id) == kResultSuccess) reader.ReadName(header, name);
    }
    if (reader.Skip(header) != kResultSuccess) break;
  }
  return 0;
}
