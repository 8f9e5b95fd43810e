#pragma once
// What every fuzz target shares: the input as a memory file of its own (the block is copied, so a
// reader that writes never touches libFuzzer's buffer).

#include <cstddef>
#include <cstdint>

#include "foundation/array.h"
#include "foundation/files/mem_file.h"

namespace lmfuzz {

struct Input {
  CMemBlock block;
  gCMemFile file;
  Input(const uint8_t* data, size_t size) : file(Load(block, data, size)) {}

 private:
  static CMemBlock* Load(CMemBlock& block, const uint8_t* data, size_t size) {
    block.Resize(static_cast<int32_t>(size), 0);
    if (size > 0) block.CopyIn(data, static_cast<int32_t>(size));
    return &block;
  }
};

}  // namespace lmfuzz
