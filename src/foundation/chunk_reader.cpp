/*
 * Walks a run of tagged chunks and decodes their payloads. Next yields a header and leaves the
 * stream at the payload, where the matching ReadChunk function must be called before anything else
 * moves the position. The reader keeps its own offsets and seeks for each header, so a caller may
 * skip a payload or read only part of it. Lengths come from the file and are checked before a
 * payload is read or memory is allocated for it.
 */
#include "foundation/chunk_reader.h"

#include <algorithm>

#include "foundation/text_scan.h"

namespace {

// Bytes from the stream's position to its end.
int64_t RemainingBytes(gCStream* stream) {
  const int64_t length = stream->GetLength();
  const int64_t position = stream->GetPosition();
  // An unusable length or position counts as nothing left, so CheckVariable then refuses all but
  // empty payloads.
  return length < 0 || position < 0 || position > length ? 0 : length - position;
}

gResult CheckFixed(gCStream* stream, const CChunkHeader& header, int64_t size) {
  if (!stream) return kResultBadParameter;
  return header.length == size ? kResultSuccess : kResultInvalidFile;
}

// A payload of `header.length` bytes that must lie within the data.
gResult CheckVariable(gCStream* stream, const CChunkHeader& header) {
  if (!stream) return kResultBadParameter;
  // The upper limit lets callers cast the length to the int32_t count of a CMemBlock.
  if (header.length < 0 || header.length > RemainingBytes(stream) || header.length > INT32_MAX) return kResultInvalidFile;
  return kResultSuccess;
}

bool EndsWith(const gCString& text, const char16_t* tail) {
  const gCString end(tail);
  return text.GetLength() >= end.GetLength() && text.Right(end.GetLength()) == end;
}

}  // namespace

CChunkReader::CChunkReader(gCStream* stream, int64_t end) : stream_(stream) {
  if (!stream_) return;
  next_ = payload_ = std::max<int64_t>(stream_->GetPosition(), 0);
  const int64_t length = stream_->GetLength();
  // A negative end means the whole stream, and one past the data is lowered to its length.
  end_ = end < 0 || end > length ? length : end;
}

// Reads the chunks nested in a container. The stream must stand at the container's payload, as it
// does right after Next returned its header.
CChunkReader::CChunkReader(gCStream* stream, const CChunkHeader& container) : CChunkReader(stream, -1) {
  // The parent's reader has already kept the container inside it; this keeps it inside the data.
  if (stream_) end_ = next_ + std::clamp<int64_t>(container.length, 0, end_ - next_);
}

gResult CChunkReader::Next(CChunkHeader& header) {
  if (!stream_) return kResultBadParameter;
  if (IsDone()) return kResultReadWrite;
  // Seeking each time makes the walk independent of how much of the last payload was consumed.
  gResult result = stream_->Seek(next_);
  if (result == kResultSuccess && end_ - next_ < kChunkHeaderSize) result = kResultReadWrite;
  CChunkHeader read;
  if (result == kResultSuccess) result = stream_->ReadUInt(read.tag);
  if (result == kResultSuccess) result = stream_->ReadInt64(read.length);
  payload_ = next_ + kChunkHeaderSize;
  // Comparing with the space left, instead of adding the length to an offset, keeps a huge length
  // from overflowing. A chunk at 100 with length 8 has its payload at 112 and needs end_ to be at
  // least 120.
  if (result == kResultSuccess && (read.length < 0 || read.length > end_ - payload_)) result = kResultInvalidFile;
  if (result != kResultSuccess) {
    // After a bad header the next boundary is unknown, so the walk ends here and a further call
    // fails too; the caller's header keeps its old value.
    next_ = end_;
    return result;
  }
  next_ = payload_ + read.length;
  header = read;
  return kResultSuccess;
}

gResult ReadChunkInt(gCStream* stream, const CChunkHeader& header, int32_t& value) {
  const gResult result = CheckFixed(stream, header, 4);
  return result != kResultSuccess ? result : stream->ReadInt(value);
}

gResult ReadChunkUInt(gCStream* stream, const CChunkHeader& header, uint32_t& value) {
  const gResult result = CheckFixed(stream, header, 4);
  return result != kResultSuccess ? result : stream->ReadUInt(value);
}

gResult ReadChunkFloat(gCStream* stream, const CChunkHeader& header, float& value) {
  const gResult result = CheckFixed(stream, header, 4);
  return result != kResultSuccess ? result : stream->ReadFloat(value);
}

gResult ReadChunkUInt64(gCStream* stream, const CChunkHeader& header, uint64_t& value) {
  const gResult result = CheckFixed(stream, header, 8);
  return result != kResultSuccess ? result : stream->ReadUInt64(value);
}

gResult ReadChunkIntPair(gCStream* stream, const CChunkHeader& header, CPoint& point) {
  // Read into a local first, so a failure on the second half does not leave the caller's point
  // half changed.
  CPoint read;
  gResult result = CheckFixed(stream, header, 8);
  if (result == kResultSuccess) result = stream->ReadInt(read.x);
  if (result == kResultSuccess) result = stream->ReadInt(read.y);
  if (result == kResultSuccess) point = read;
  return result;
}

gResult ReadChunkFloatPair(gCStream* stream, const CChunkHeader& header, CPointF& point) {
  CPointF read;
  gResult result = CheckFixed(stream, header, 8);
  if (result == kResultSuccess) result = stream->ReadFloat(read.x);
  if (result == kResultSuccess) result = stream->ReadFloat(read.y);
  if (result == kResultSuccess) point = read;
  return result;
}

gResult ReadChunkData(gCStream* stream, const CChunkHeader& header, CMemBlock& block) {
  // Must come before Resize, so that a corrupt length is refused without allocating for it.
  const gResult result = CheckVariable(stream, header);
  if (result != kResultSuccess) return result;
  // A zero length frees the block's old storage and still counts as success.
  if (!block.Resize(static_cast<int32_t>(header.length), 0)) return kResultOutOfMemory;
  return stream->ReadData(block.GetData(), header.length);
}

gResult ReadChunkString(gCStream* stream, const CChunkHeader& header, gCString& text) {
  gResult result = CheckVariable(stream, header);
  if (result != kResultSuccess) return result;
  const bool ascii = stream->IsAsciiMode() != 0;
  // UTF-16 units take two bytes each, so an odd length cannot be a text payload.
  if (!ascii && header.length % 2 != 0) return kResultInvalidFile;
  CMemBlock bytes;
  if (header.length > 0 && !bytes.Resize(static_cast<int32_t>(header.length), 0)) return kResultOutOfMemory;
  result = stream->ReadData(bytes.GetData(), header.length);
  if (result != kResultSuccess) return result;
  // The text is built and trimmed in a local; the caller's string is set only once everything has
  // succeeded.
  gCString read(u"");
  const int32_t count = static_cast<int32_t>(header.length);
  if (ascii) {
    if (count > 0) result = read.SetAsciiN(reinterpret_cast<const char*>(bytes.GetData()), count);
  } else {
    CWideCollector units(read);
    // Low byte first whatever the machine's byte order: the bytes 41 00 give 0x0041, "A".
    for (int32_t i = 0; i + 1 < count; i += 2) units.Add(static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8));
    result = units.Finish();
  }
  if (result != kResultSuccess) return result;
  // What the writer added: a memory file's terminator, then the line end.
  if (read.GetLength() > 0 && read.GetChar(read.GetLength() - 1) == 0) read = read.Left(read.GetLength() - 1);
  // The terminator has to go first, because it follows the CR LF and would hide it from this test.
  // At most one line end is removed, so a text that itself ended in CR LF keeps its own.
  if (EndsWith(read, u"\r\n")) read = read.Left(read.GetLength() - 2);
  return text.Set(read);
}
