// The update check's reply parser, through its public entry point: the result list is built and
// published to nobody.

#include "app/update_transfers.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lmfuzz::Input input(data, size);
  CLMUTransferManager manager;
  ParseUpdateReply(&manager, &input.file);
  return 0;
}
