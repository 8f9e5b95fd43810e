// The chunk readers: every chunk of the input is read as one payload kind chosen by its tag,
// containers are walked a few levels deep, and picture chunks are decoded.

#include "foundation/chunk_reader.h"
#include "fuzz_support.h"
#include "imaging/codecs/codecs.h"
#include "imaging/image.h"
#include "imaging/image_chunk.h"

namespace {

void Walk(gCStream* stream, CChunkReader& reader, int depth) {
  CChunkHeader header;
  for (int32_t i = 0; i < 1000 && reader.Next(header) == kResultSuccess; ++i) {
    switch (header.tag % 8) {
      case 0: {
        int32_t value = 0;
        ReadChunkInt(stream, header, value);
        break;
      }
      case 1: {
        CPointF point;
        ReadChunkFloatPair(stream, header, point);
        break;
      }
      case 2: {
        uint64_t value = 0;
        ReadChunkUInt64(stream, header, value);
        break;
      }
      case 3: {
        CMemBlock block;
        ReadChunkData(stream, header, block);
        break;
      }
      case 4: {
        gCString text;
        ReadChunkString(stream, header, text);
        break;
      }
      case 5: {
        CImage image;
        ReadChunkImage(stream, header, &image);
        break;
      }
      default:
        if (depth < 4) {
          CChunkReader inner(stream, header);
          Walk(stream, inner, depth + 1);
        }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lmfuzz::Input input(data, size);
  CChunkReader reader(&input.file);
  Walk(&input.file, reader, 0);
  return 0;
}
