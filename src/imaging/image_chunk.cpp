/*
 * Stores one encoded picture as a tagged chunk and reads it back, leaving the picture format to
 * the codec layer and keeping only the length and stream position here.
 */
#include "imaging/image_chunk.h"

#include "foundation/array.h"
#include "foundation/chunk_writer.h"
#include "foundation/stream.h"
#include "imaging/codecs/codecs.h"

gResult WriteChunkImage(gCStream* stream, uint32_t tag, CImageBase* image, const gCString& type_name) {
  if (!stream) return kResultBadParameter;
  int64_t field = 0;
  return gCChunkWriter(stream)
      .Begin(tag, field)
      .Then([&] { return SaveImageByTypeName(stream, image, type_name); })
      .End(field)
      .Result();
}

gResult ReadChunkImage(gCStream* stream, const CChunkHeader& header, CImageBase* image) {
  if (!stream || !image) return kResultBadParameter;
  const int64_t start = stream->GetPosition();
  // Comparing with the bytes left avoids the overflow that start + length could have, and the
  // INT32_MAX limit keeps the later cast exact.
  if (start < 0 || header.length < 0 || header.length > stream->GetLength() - start || header.length > INT32_MAX)
    return kResultInvalidFile;
  // The picture is decoded from its own copy, so no decoder can run on into the next chunk.
  CMemBlock payload;
  if (header.length > 0 && !payload.Resize(static_cast<int32_t>(header.length), 0)) return kResultOutOfMemory;
  gResult result = stream->ReadData(payload.GetData(), header.length);
  if (result == kResultSuccess) result = LoadImageFromMemBlock(&payload, image);
  // Seeks even after a failed read or decode, so the next chunk can still be read; the earlier
  // error wins over the seek's.
  const gResult moved = stream->Seek(start + header.length);
  return result != kResultSuccess ? result : moved;
}
