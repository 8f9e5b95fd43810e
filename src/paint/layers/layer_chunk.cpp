// A paint layer's storage: the layer chunk with its paper record, texture, five cell planes and
// grain flag, read back through CLayerBase::Read, and the snapshot the undo journal keeps.

#include <cmath>
#include <cstring>

#include "foundation/chunk.h"
#include "foundation/chunk_writer.h"
#include "foundation/command_messages.h"
#include "foundation/files/mem_file.h"
#include "foundation/progress.h"
#include "foundation/stream.h"
#include "imaging/codecs/codecs.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_messages.h"
#include "paint/cells/plane_buffer.h"

namespace {

// These tags name the chunks inside a layer. The plane count is followed by the plane chunks as
// its siblings, yet ReadTag consumes them all while handling the count.
enum : uint32_t {
  kTagLayerPaper = 0xff003087,
  kTagLayerPlaneCount = 0xff003089,
  kTagLayerPlane = 0xff00308a,
  kTagLayerGrainInverted = 0xff003200,
  kTagLayerTextureRef = 0xff00330a,
};

// One 32-bit colour, seven floats and two 32-bit integers: 4 + 28 + 8 = 40. It must change
// together with WritePaperRecord.
constexpr int32_t kPaperRecordBytes = 40;
constexpr int32_t kPlanes = 5;
// Progress units after planes 0..4 (one more after the estimates).
constexpr int32_t kPlaneWork[kPlanes] = {4, 2, 2, 1, 1};

// A null progress is allowed. Write reports 1 + 4 + 2 + 2 + 1 + 1 = 11 units in all.
void Advance(gCProgress* progress, int32_t units) {
  if (progress) progress->Add(units);
}

// A chunk of the block's bytes.
void WriteBlock(gCChunkWriter& out, uint32_t tag, gCMemFile& block) {
  out.Header(tag, block.GetSize());
  // An empty block still gets its header, with length 0.
  if (block.GetSize() > 0) out.PutData(block.GetData(), block.GetSize());
}

}  // namespace

// Writes the fields in the exact order in which ReadTag takes them back, so the two must change
// together. With a nonzero file_form the grain depth loses its sign, which Write stores in a chunk
// of its own; with 0 the sign stays in the record.
gResult CLayer::WritePaperRecord(gCStream* stream, int32_t file_form) {
  gCChunkWriter out(stream);
  out.PutUInt(paper_colour_);
  const float floats[7] = {paper_gloss_, file_form ? std::fabs(grain_depth_) : grain_depth_, paper_attribute2_, grain_scale_,
                           paper_value_, opacity_, paper_opacity_};
  for (float f : floats) out.PutFloat(f);
  return out.PutInt(visible_).PutInt(paper_flag_).Result();
}

// Everything with a variable size is built in memory first, because the layer's header carries the
// total length ahead of the content. A failure while preparing the record or texture therefore
// returns before anything reaches the stream.
gResult CLayer::Write(gCStream* stream, int32_t unused, gCProgress* progress) {
  gCMemFile record;
  gResult result = WritePaperRecord(&record, 1);
  if (result != kResultSuccess) return result;
  gCMemFile texture;
  if (paper_texture_) {
    result = WriteImageByTypeName(&texture, paper_texture_, gCString(u"PNG"));
    if (result != kResultSuccess) return result;
  }
  // Each plane is coded once: the chunk lengths come first, so the coded rows wait in memory.
  CCodedPlane planes[kPlanes];
  cells_.CodePlanes(planes);
  Advance(progress, 1);
  const bool inverted = grain_depth_ < 0.0f;
  // The sum must mirror the chunks written below, term by term. With no texture and a depth of
  // zero or more it is 40 + 4 bytes, seven headers (paper, count, five planes) and the coded plane
  // sizes; a negative depth adds one header and 4 bytes.
  int64_t announced = (record.GetSize() + kChunkHeaderSize) + kChunkHeaderSize + 4;
  if (paper_texture_) announced += texture.GetSize() + kChunkHeaderSize;
  for (const CCodedPlane& plane : planes) announced += plane.size + kChunkHeaderSize;
  if (inverted) announced += kChunkHeaderSize + 4;

  gCChunkWriter out(stream);
  if (!out.Header(kTagLayer, announced).Ok()) return out.Result();
  // Taken after the layer's own header, since the announced length does not include it.
  const int64_t start = stream->GetPosition();
  WriteBlock(out, kTagLayerPaper, record);
  if (paper_texture_) WriteBlock(out, kTagLayerPaperTexture, texture);
  out.Int(kTagLayerPlaneCount, kPlanes);
  for (int32_t i = 0; i < kPlanes && out.Ok(); ++i) {
    out.Header(kTagLayerPlane, planes[i].size).Then([&] { return cells_.WriteCodedPlane(stream, i, &planes[i]); });
    Advance(progress, kPlaneWork[i]);
  }
  // Has to follow the paper record: on reading, this flag negates whatever grain depth the layer
  // holds at that moment.
  if (inverted) out.Int(kTagLayerGrainInverted, 1);
  if (!out.Ok()) return out.Result();
  // Catches a plane or block whose written size differs from its announced one. The check comes
  // before the base class writes, as its data is not part of this length.
  if (stream->GetPosition() - start != announced) return kResultReadWrite;
  return CLayerBase::Write(stream, unused, progress);
}

// Leaves out the cell planes and stores the texture as an address, not as pixels. The record keeps
// the signed grain depth, so no inverted chunk is needed.
gResult CLayer::WriteState(gCStream* stream) {
  gCMemFile record;
  gCChunkWriter out(stream);
  out.Then([&] { return WritePaperRecord(&record, 0); });
  WriteBlock(out, kTagLayerPaper, record);
  out.UInt64(kTagLayerTextureRef, reinterpret_cast<uintptr_t>(paper_texture_));
  if (!out.Ok()) return out.Result();
  return WriteProperties(stream, true);
}

// The flag makes ReadTag accept a texture address, and it is cleared whether or not the read
// succeeds, so that a later file read ignores such chunks.
gResult CLayer::ReadSnapshot(gCStream* stream, int64_t length) {
  reading_snapshot_ = 1;
  const gResult result = Read(stream, length, nullptr);
  reading_snapshot_ = 0;
  return result;
}

// A read can succeed without ever meeting a plane count chunk; here that counts as an invalid
// file. ReadTag sets planes_read_ only once all five planes are in.
gResult CLayer::ReadEntry(gCStream* stream, int64_t length, gCProgress* progress) {
  planes_read_ = 0;
  const gResult result = Read(stream, length, progress);
  return result == kResultSuccess && !planes_read_ ? kResultInvalidFile : result;
}

// Collects the extents of the five chunks first, then decodes them in a single call. Length and
// progress change only after full success, so after a false return the caller can start over
// without counting bytes twice.
bool CLayer::ReadPlanesInOneWalk(gCStream* stream, int64_t* length, gCProgress* progress) {
  const int64_t total = stream->GetLength();
  int64_t starts[kPlanes];
  int64_t lengths[kPlanes];
  int64_t at = stream->GetPosition();
  for (int32_t i = 0; i < kPlanes; ++i) {
    uint32_t plane_tag = 0;
    if (stream->Seek(at) != kResultSuccess || stream->ReadUInt(plane_tag) != kResultSuccess ||
        stream->ReadInt64(lengths[i]) != kResultSuccess)
      return false;
    starts[i] = stream->GetPosition();
    // Comparing with the remaining bytes avoids overflow in start + length. With a total of 1000
    // and a start of 900, a length of 100 passes and 101 fails.
    if (plane_tag != kTagLayerPlane || lengths[i] <= 0 || lengths[i] > total - starts[i]) return false;
    at = starts[i] + lengths[i];
  }
  if (cells_.ReadPlanes(stream, starts, lengths) != kResultSuccess || stream->Seek(at) != kResultSuccess) return false;
  for (int32_t i = 0; i < kPlanes; ++i) {
    const int64_t end = starts[i] + lengths[i];
    if (progress && total > 0) progress->SetFraction(static_cast<float>(static_cast<double>(end) / static_cast<double>(total)));
    *length += kChunkHeaderSize + lengths[i];
  }
  return true;
}

gResult CLayer::ReadPlaneChunks(gCStream* stream, int64_t* length, gCProgress* progress) {
  const int64_t first = stream->GetPosition();
  if (first < 0) return kResultInvalidFile;
  // The single walk is tried only on empty cells, because its fallback frees every tile and would
  // discard tiles that were there before.
  if (cells_.CountTiles() == 0) {
    if (ReadPlanesInOneWalk(stream, length, progress)) return kResultSuccess;
    // Whatever the walk made goes; the planes are read again one by one.
    cells_.FreeAllTiles();
    const gResult back = stream->Seek(first);
    if (back != kResultSuccess) return back;
  }
  const int64_t total = stream->GetLength();
  for (int32_t i = 0; i < kPlanes; ++i) {
    uint32_t plane_tag = 0;
    int64_t plane_length = 0;
    gResult result = stream->ReadUInt(plane_tag);
    if (result == kResultSuccess) result = stream->ReadInt64(plane_length);
    if (result != kResultSuccess) return result;
    const int64_t plane_start = stream->GetPosition();
    if (plane_tag != kTagLayerPlane || plane_length <= 0 || plane_length > total - plane_start) return kResultInvalidFile;
    result = cells_.ReadPlane(stream, i, plane_length);
    if (result != kResultSuccess) return result;
    // Moves to the declared end of the chunk, however many bytes the plane reader consumed.
    result = stream->Seek(plane_start + plane_length);
    if (result != kResultSuccess) return result;
    if (progress && total > 0) progress->SetFraction(static_cast<float>(static_cast<double>(plane_start + plane_length) / static_cast<double>(total)));
    *length += kChunkHeaderSize + plane_length;
  }
  return kResultSuccess;
}

gResult CLayer::ReadTag(gCStream* stream, uint32_t tag, int64_t* length, gCProgress* progress) {
  switch (tag) {
    case kTagLayerPaper: {
      // A longer record is accepted, and only its first 40 bytes are read. Values go to locals
      // first, so a failed read or non-finite float leaves the layer's fields untouched.
      if (*length < kPaperRecordBytes) return kResultInvalidFile;
      uint32_t colour = 0;
      float floats[7];
      int32_t visible = 0;
      int32_t flag = 0;
      gResult result = stream->ReadUInt(colour);
      for (float& f : floats) {
        if (result == kResultSuccess) result = stream->ReadFloat(f);
      }
      if (result == kResultSuccess) result = stream->ReadInt(visible);
      if (result == kResultSuccess) result = stream->ReadInt(flag);
      if (result != kResultSuccess) return result;
      // Clamps further on let NaN through: a non-finite value is a damaged record.
      for (float f : floats) {
        if (!std::isfinite(f)) return kResultInvalidFile;
      }
      paper_colour_ = colour;
      paper_gloss_ = floats[0];
      grain_depth_ = floats[1];
      paper_attribute2_ = floats[2];
      grain_scale_ = floats[3];
      paper_value_ = floats[4];
      opacity_ = floats[5];
      paper_opacity_ = floats[6];
      visible_ = visible;
      paper_flag_ = flag;
      return kResultSuccess;
    }
    case kTagLayerPaperTexture: {
      CMemBlock block(static_cast<int32_t>(std::min<int64_t>(*length, INT32_MAX)), 0);
      // A length beyond INT32_MAX was clamped above, so the counts differ and the chunk is refused
      // instead of being read in part.
      if (block.GetCount() != *length) return kResultOutOfMemory;
      gResult result = stream->ReadData(block.GetData(), *length);
      if (result != kResultSuccess) return result;
      auto* image = new CImage8();
      if (!image) return kResultOutOfMemory;
      result = LoadImageFromMemBlock(&block, image);
      if (result == kResultSuccess) {
        SetPaperTexture(image);
      } else {
        // A texture that does not decode is dropped; the layer keeps its own.
        delete image;
      }
      return kResultSuccess;
    }
    case kTagLayerPlaneCount: {
      int32_t count = 0;
      gResult result = stream->ReadInt(count);
      if (result != kResultSuccess) return result;
      if (count != kPlanes) return kResultInvalidFile;
      // Adds the headers and bytes of the planes to the length, which then covers the count and
      // all that was consumed after it.
      result = ReadPlaneChunks(stream, length, progress);
      if (result == kResultSuccess) planes_read_ = 1;
      return result;
    }
    case kTagLayerGrainInverted: {
      int32_t flag = 0;
      const gResult result = stream->ReadInt(flag);
      // Taking the magnitude first makes a repeat harmless: 0.5 becomes -0.5, and -0.5 stays -0.5.
      if (result == kResultSuccess && flag) grain_depth_ = -std::fabs(grain_depth_);
      return result;
    }
    case kTagLayerTextureRef: {
      // An address is meaningful only inside the running program: never taken from a file.
      if (!reading_snapshot_) return kResultSuccess;
      uint64_t address = 0;
      if (stream->ReadUInt64(address) != kResultSuccess) return kResultSuccess;
      auto* image = reinterpret_cast<CImage8*>(static_cast<uintptr_t>(address));
      if (!image) return kResultSuccess;
      CLayerIndexRecord known;
      QueryCore(MsgIsKnownTexture, image, PointerToMessageData(&known));
      // The address is used only if the core reports index 1 for it; otherwise the layer keeps its
      // current texture and the read still succeeds.
      if (known.index == 1) SetPaperTexture(image);
      return kResultSuccess;
    }
    default:
      return CLayerBase::ReadTag(stream, tag, length, progress);
  }
}
