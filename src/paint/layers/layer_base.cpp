/*
 * Stores a layer's shared properties as tagged chunks, reads them back, and merges layer groups
 * one pixel row at a time. Writing works out the container's length first, emits the chunks and
 * compares the two. Reading walks nested containers by their end positions and passes the other
 * chunks to ReadTag, which stores the values. In a merge the group's end marker must come before
 * its head on the same row: the marker parks the destination or opacity factor in the head, and
 * the head takes it back. That parked state holds one row at a time, so a row has to be finished
 * before the next starts.
 */
#include "paint/layers/layer_base.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/chunk.h"
#include "foundation/chunk_writer.h"
#include "foundation/progress.h"
#include "foundation/stream.h"
#include "paint/layers/layer_blend.h"
#include "paint/compose/linear_light.h"
#include "paint/cells/paint_cell_map.h"

namespace {

// A 4-byte tag, an 8-byte length and a 4-byte value. The five are blend, relief, visibility,
// opacity and kind.
constexpr int32_t kValueChunkBytes = 16;
constexpr int32_t kValueChunkCount = 5;
// A stored name is one line of at most 250 characters; more bytes than this are never read.
constexpr int64_t kNameReadLimit = 4 * (kMaxLayerNameLength + 4);

bool IsContainerTag(uint32_t tag) {
  return tag == kTagLayer || tag == kTagGroupLayerProperties || tag == kTagPaintLayerProperties;
}

// The payload bytes the string writer gives a name on this stream (CR LF and, on memory streams,
// the terminator included).
int64_t NamePayloadBytes(gCStream* stream, const gCString& name) {
  // Without a terminator, a two-letter ASCII name takes 2 + 2 = 4 bytes in 8-bit mode and 2 * (2 +
  // 2) = 8 in UTF-16.
  const int64_t terminator = stream->WritesTextTerminator() ? 1 : 0;
  if (stream->IsAsciiMode()) return name.GetUtf8Length() + 2 + terminator;
  return 2 * (name.GetLength() + 2 + terminator);
}

}  // namespace

gResult CLayerBase::Write(gCStream* stream, int32_t, gCProgress*) { return WriteProperties(stream, false); }

gResult CLayerBase::WriteState(gCStream* stream) { return WriteProperties(stream, true); }

gResult CLayerBase::WriteProperties(gCStream* stream, bool padded) {
  // This shortens the layer's own name, not a copy; a longer name would make the filler length
  // below negative.
  if (name_.GetLength() > kMaxLayerNameLength) {
    const gResult cut = name_.Set(name_.Left(kMaxLayerNameLength));
    if (cut != kResultSuccess) return cut;
  }
  // On a UTF-16 stream without terminators, 10 characters give 24 + 480 bytes and 250 give 504 +
  // 0, so the container keeps one size.
  const int64_t filler = padded ? 2 * static_cast<int64_t>(kMaxLayerNameLength - name_.GetLength()) : 0;
  const int64_t announced = kChunkHeaderSize + NamePayloadBytes(stream, name_) + (padded ? kChunkHeaderSize + filler : 0) +
                            kValueChunkBytes * kValueChunkCount;
  gCChunkWriter out(stream);
  if (!out.Header(kind_ == kLayerKindPaint ? kTagPaintLayerProperties : kTagGroupLayerProperties, announced).Ok())
    return out.Result();
  // Taken after the container's header, because the announced length covers the payload alone.
  const int64_t start = stream->GetPosition();
  out.String(kTagLayerName, name_);
  if (padded) {
    const uint8_t zeros[2 * kMaxLayerNameLength] = {};
    out.Header(kTagLayerNameFiller, filler);
    if (filler > 0) out.PutData(zeros, filler);
  }
  out.Int(kTagLayerBlend, blend_mode_)
      .Int(kTagLayerRelief, relief_mode_)
      .Int(kTagLayerVisible, visible_)
      .Float(kTagLayerOpacity, opacity_)
      .Int(kTagLayerKind, kind_);
  if (!out.Ok()) return out.Result();
  // A length that differs from the announced one would mislead Read, so it is reported as a write
  // failure.
  return stream->GetPosition() - start == announced ? kResultSuccess : kResultReadWrite;
}

gResult CLayerBase::Read(gCStream* stream, int64_t length, gCProgress* progress) {
  const int64_t total = stream->GetLength();
  // A payload without a blend chunk thus ends with mode 0, while other absent properties keep
  // their old values.
  blend_mode_ = 0;
  if (total <= 0) return kResultSuccess;
  const int64_t begin = stream->GetPosition();
  // The ends of the containers the walk is inside, the outermost being the given payload.
  int64_t ends[4] = {std::min(begin + length, total), 0, 0, 0};
  int32_t depth = 0;
  int64_t consumed = 0;
  while (consumed < length) {
    const int64_t start = stream->GetPosition();
    while (depth > 0 && start >= ends[depth]) --depth;
    uint32_t tag = 0;
    int64_t size = 0;
    gResult result = stream->ReadUInt(tag);
    if (result == kResultSuccess) result = stream->ReadInt64(size);
    if (result != kResultSuccess) return result;
    // A padded name of full length has an empty filler; every other chunk has a payload.
    const bool empty_allowed = tag == kTagLayerNameFiller;
    // The size is compared with the room left, not added to the position, so a huge value cannot
    // overflow. With an end at 100 and a chunk at 80, at most 8 bytes may follow the header.
    if (size < 0 || (size == 0 && !empty_allowed) || size > total || size > ends[depth] - start - kChunkHeaderSize) {
      return kResultInvalidFile;
    }
    if (IsContainerTag(tag)) {
      if (depth == 3) return kResultInvalidFile;
      ends[++depth] = start + kChunkHeaderSize + size;
      // Only the header counts here, since the chunks inside add themselves: a 32-byte container
      // of two 16-byte chunks gives 12 + 16 + 16 = 44.
      consumed += kChunkHeaderSize;
      continue;
    }
    result = ReadTag(stream, tag, &size, progress);
    if (result != kResultSuccess) return result;
    // A value read past its chunk took bytes of the next one: the chunk was too short for it.
    if (stream->GetPosition() > start + kChunkHeaderSize + size) return kResultInvalidFile;
    // Checked again because ReadTag may have enlarged the size.
    if (size > ends[depth] - start - kChunkHeaderSize) return kResultInvalidFile;
    // Skips whatever the handler left unread, such as an unknown chunk or the tail of a long name.
    result = stream->Seek(start + kChunkHeaderSize + size);
    if (result != kResultSuccess) return result;
    consumed += kChunkHeaderSize + size;
    if (progress) progress->SetFraction(static_cast<float>(static_cast<double>(stream->GetPosition()) / static_cast<double>(total)));
    if (stream->IsAtEnd()) break;
  }
  // The data ended before the bytes the caller expects: a truncated file.
  return consumed < length ? kResultReadWrite : kResultSuccess;
}

gResult CLayerBase::ReadTag(gCStream* stream, uint32_t tag, int64_t* length, gCProgress*) {
  int32_t value = 0;
  float number = 0.0f;
  gResult result = kResultSuccess;
  switch (tag) {
    case kTagLayerName: {
      // One line, read within the chunk: UTF-16, or UTF-8 on a stream in 8-bit mode.
      const bool utf8 = stream->IsAsciiMode() != 0;
      // UTF-16 reads are rounded down to an even count so that no half unit enters the buffer.
      const int64_t bytes = utf8 ? std::min(*length, kNameReadLimit) : std::min(*length, kNameReadLimit) & ~int64_t{1};
      char16_t units[kNameReadLimit / 2];
      result = stream->ReadData(units, bytes);
      if (result != kResultSuccess) return result;
      gCString name;
      if (utf8) {
        const auto* text = reinterpret_cast<const char*>(units);
        int32_t n = 0;
        while (n < bytes && text[n] != '\n' && text[n] != 0) ++n;
        result = name.SetAsciiN(text, n);
      } else {
        int32_t n = 0;
        while (n < bytes / 2 && units[n] != u'\n' && units[n] != 0) ++n;
        result = name.SetTextN(units, n);
      }
      if (result != kResultSuccess) return result;
      // The scan stops at LF, so the CR written before it is still at the end of the name.
      name.TrimRight(gCString(u"\t\n\r"));
      return name_.Set(name.GetLength() > kMaxLayerNameLength ? name.Left(kMaxLayerNameLength) : name);
    }
    case kTagLayerBlend:
      result = stream->ReadInt(value);
      // Out-of-range modes move to the nearest end, so -1 becomes 0.
      if (result == kResultSuccess) blend_mode_ = std::clamp(value, 0, static_cast<int32_t>(eBlendPassThrough));
      return result;
    case kTagLayerRelief:
      result = stream->ReadInt(value);
      if (result == kResultSuccess) relief_mode_ = std::clamp(value, 0, static_cast<int32_t>(eReliefAdd));
      return result;
    case kTagLayerVisible:
      result = stream->ReadInt(value);
      if (result == kResultSuccess) visible_ = value ? 1 : 0;
      return result;
    case kTagLayerOpacity:
      result = stream->ReadFloat(number);
      if (result != kResultSuccess) return result;
      // A clamp lets NaN through: a non-finite opacity is a damaged file.
      if (!std::isfinite(number)) return kResultInvalidFile;
      opacity_ = std::clamp(number, 0.0f, 1.0f);
      return kResultSuccess;
    case kTagLayerKind:
      result = stream->ReadInt(value);
      if (result == kResultSuccess) kind_ = value;
      return result;
    default:
      return kResultSuccess;
  }
}

CLayerBase* GroupHeadOfMarker(const CLayerList& layers, int32_t index) {
  if (index < 0 || index >= layers.GetCount() || !layers[index]) return nullptr;
  const int32_t head_index = layers[index]->GetGroupHead();
  // A head of -1, meaning no group, also fails this test because the index is at least 0.
  if (head_index <= index || head_index >= layers.GetCount()) return nullptr;
  CLayerBase* head = layers[head_index];
  return head && IsGroupHead(head->GetKind()) ? head : nullptr;
}

void CLayerBase::CompositePixelRow(const CLayerList& layers, int32_t index, int32_t row, CPixel*& destination, float& factor) {
  const int32_t width = GetWidth();
  if (kind_ == kLayerKindGroupEnd) {
    CLayerBase* head = GroupHeadOfMarker(layers, index);
    if (!head) return;
    if (head->GetBlendMode() == eBlendPassThrough) {
      // With a factor of 0.8 and a group opacity of 0.5, the members get 0.4 and the head later
      // restores 0.8.
      head->SetRunningOpacity(factor);
      factor *= head->GetOpacity();
      return;
    }
    head->SetRowPointer(destination);
    destination = head->GetPixelRow();
    // Members blend onto this row, so pixels left from the previous row must go first.
    if (destination && head->GetWidth() > 0) std::memset(destination, 0, sizeof(CPixel) * static_cast<size_t>(head->GetWidth()));
    return;
  }
  if (!IsGroupHead(kind_)) return;
  // Variant 2 is the base that respects the lower pixel's alpha. The selection stays in force on
  // this thread after the call.
  SelectLayerBlend(2, blend_mode_);
  const int32_t seed = DissolveRowSeed(width, row, index);
  if (blend_mode_ == eBlendPassThrough) {
    factor = running_opacity_;
    return;
  }
  // Restored before the early return, so that a hidden group still gives the layers above it the
  // right row.
  destination = row_pointer_;
  const CPixel* source = row_.GetData();
  // Opacity in 256ths: 0.5 with a factor of 1 gives 128.
  const auto q = static_cast<uint32_t>(std::max(0.0f, std::nearbyint(opacity_ * 256.0f * factor)));
  if (q == 0 || !visible_ || width <= 0 || !destination || !source) return;
  for (int32_t x = 0; x < width; ++x) {
    const CPixel p = source[x];
    // The shift leaves room for the multiplication, which brings alpha back to the top byte: alpha
    // 200 with q = 128 becomes 100. A result below 1 is skipped.
    const uint32_t scaled = q * (p >> 8);
    if (scaled <= 0xFFFFFF) continue;
    // Set from x for each pixel, since skipped pixels would otherwise shift the noise pattern.
    if (blend_mode_ == eBlendDissolve) gDissolveCounter = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(seed));
    gLayerBlend(&destination[x], destination[x], (p & kPixelRGB) | (scaled & kPixelAlpha), &gLinearLightTables);
  }
}
