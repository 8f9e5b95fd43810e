// A stencil record's sub-chunks (what follows its 12-byte header) read into a stencil of its own, as
// the journal reads one back; what was read is written again, picture and all, and read into a
// second stencil, so the writer meets every state the reader can leave.

#include "foundation/files/mem_file.h"
#include "fuzz_support.h"
#include "tools/frisket_widget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lmfuzz::Input input(data, size);
  CFrisketWidget stencil;
  if (stencil.ReadRecord(&input.file, static_cast<int64_t>(size)) != kResultSuccess) return 0;
  gCMemFile again;
  if (stencil.WriteRecord(&again, 1) != kResultSuccess) return 0;
  again.Seek(kStencilRecordHeaderSize);
  CFrisketWidget copy;
  copy.ReadRecord(&again, again.GetSize() - kStencilRecordHeaderSize);
  return 0;
}
