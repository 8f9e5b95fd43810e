// The stencil record: container 0xFF003800 holding one sub-chunk per field, in the order below.
// Without the image every sub-chunk has a fixed size, so the record is always 228 bytes.

#include <algorithm>
#include <memory>

#include "foundation/chunk_writer.h"
#include "imaging/codecs/codecs.h"
#include "imaging/image_chunk.h"
#include "imaging/image_nav.h"
#include "tools/frisket_widget.h"

namespace {

// The three flag tags must stay consecutive and in this order: ReadRecord finds the flag's slot as
// tag - kTagFlagA.
enum : uint32_t {
  kTagScale = 0xFF003801u,
  kTagRotation = 0xFF003802u,
  kTagPivot = 0xFF003803u,
  kTagPosition = 0xFF003804u,
  kTagFlagA = 0xFF003805u,
  kTagFlagB = 0xFF003806u,
  kTagFlagC = 0xFF003807u,
  kTagKind = 0xFF003808u,
  kTagMode = 0xFF003809u,
  kTagLength = 0xFF00380Au,
  kTagSecondUnit = 0xFF00380Bu,
  kTagMainUnit = 0xFF00380Cu,
  kTagImage = 0xFF00380Du,
  kTagShown = 0xFF00380Eu,
};

// The picture is small and written on every undoable deletion: a quick level.
constexpr int32_t kPngLevel = 3;

int32_t ClampUnit(int32_t unit) { return std::clamp(unit, 0, 4); }

// The picture as 8 bits: the mean of the colour channels (grey pictures read back unchanged).
std::unique_ptr<CImage8> GreyOf(CImage* picture) {
  auto grey = std::make_unique<CImage8>(picture->GetWidth(), picture->GetHeight());
  if (!grey->HasPixels()) return nullptr;
  CImNav in(picture);
  CImNav8 out(grey.get());
  if (!in.IsLocked() || !out.IsLocked()) return nullptr;
  for (int32_t y = 0; y < in.GetHeight(); ++y) {
    const CPixel* src = in.Row(y);
    uint8_t* dst = out.Row(y);
    for (int32_t x = 0; x < in.GetWidth(); ++x) {
      // The channel sum is at most 765, so the mean fits a byte; 30, 60 and 90 give 60.
      dst[x] = static_cast<uint8_t>((PixelRed(src[x]) + PixelGreen(src[x]) + PixelBlue(src[x])) / 3);
    }
  }
  return grey;
}

}  // namespace

// The fields are nested inside the container, each behind a 12-byte header (tag and 64-bit size).
// Thirteen of them with 60 bytes of values, plus the container's own header, make 13 x 12 + 60 +
// 12 = 228. The image goes last, after the kind.
gResult CFrisketWidget::WriteRecord(gCStream* stream, int32_t include_image) {
  int64_t field = 0;
  gCChunkWriter w(stream);
  w.Begin(kStencilRecordTag, field)
      .Float(kTagScale, scale_)
      .Float(kTagRotation, rotation_)
      .FloatPair(kTagPivot, pivot_)
      .FloatPair(kTagPosition, position_)
      .Int(kTagFlagA, flags_[0])
      .Int(kTagFlagB, flags_[1])
      .Int(kTagFlagC, flags_[2])
      .Int(kTagKind, kind_)
      .Int(kTagMode, mode_)
      .Float(kTagLength, length_)
      .Int(kTagSecondUnit, second_unit_)
      .Int(kTagMainUnit, main_unit_)
      .Int(kTagShown, IsVisible());
  // A ruler never writes a picture, even if it holds one, and other kinds do so only on request.
  if (include_image && kind_ != kStencilRuler && source_) {
    int64_t image_field = 0;
    w.Begin(kTagImage, image_field).Then([&] { return WritePngAtLevel(stream, source_.get(), kPngLevel); }).End(image_field);
  }
  return w.End(field).Result();
}

// Reads container and fields in one flat loop until `length` bytes, headers included, are
// consumed. Fields may come in any order and unknown tags are skipped. Values go straight into the
// members, so a failure midway leaves the earlier fields changed. A record without kTagShown
// counts as shown, because the flag is set to 1 first.
gResult CFrisketWidget::ReadRecord(gCStream* stream, int64_t length) {
  shown_flag_ = 1;
  const int64_t total = stream->GetLength();
  int64_t consumed = 0;
  while (!stream->IsAtEnd() && consumed < length) {
    const int64_t start = stream->GetPosition();
    uint32_t tag = 0;
    int64_t size = 0;
    gResult r = stream->ReadUInt(tag);
    if (r == kResultSuccess) r = stream->ReadInt64(size);
    if (r != kResultSuccess) return r;
    if (size < 1 || size > total) return kResultInvalidFile;
    int32_t value = 0;
    CPointF pair;
    switch (tag) {
      case kStencilRecordTag:
        // Counting the container as empty makes the seek below step over its header alone, so the
        // next pass reads its first field.
        size = 0;
        break;
      case kTagScale:
        r = stream->ReadFloat(scale_);
        break;
      case kTagRotation:
        r = stream->ReadFloat(rotation_);
        break;
      case kTagLength:
        r = stream->ReadFloat(length_);
        break;
      case kTagPivot:
      case kTagPosition:
        r = stream->ReadFloat(pair.x);
        if (r == kResultSuccess) r = stream->ReadFloat(pair.y);
        (tag == kTagPivot ? pivot_ : position_) = pair;
        break;
      case kTagFlagA:
      case kTagFlagB:
      case kTagFlagC:
        r = stream->ReadInt(flags_[tag - kTagFlagA]);
        break;
      case kTagShown:
        r = stream->ReadInt(shown_flag_);
        break;
      case kTagKind:
        r = stream->ReadInt(kind_);
        break;
      case kTagMode:
        r = stream->ReadInt(mode_);
        ApplyModeLook(mode_);
        break;
      case kTagSecondUnit:
      case kTagMainUnit:
        r = stream->ReadInt(value);
        (tag == kTagMainUnit ? main_unit_ : second_unit_) = ClampUnit(value);
        break;
      case kTagImage: {
        CChunkHeader header;
        header.tag = tag;
        header.length = size;
        CImage picture;
        // A picture that cannot be decoded does not fail the record: r stays successful and the
        // present source_ is kept. A good one also sets the kind, overriding a kTagKind read
        // before it.
        if (ReadChunkImage(stream, header, &picture) == kResultSuccess && picture.HasPixels()) {
          if (std::unique_ptr<CImage8> grey = GreyOf(&picture)) {
            source_ = std::move(grey);
            kind_ = kStencilImage;
            MakeFaceImage();
          }
        }
        break;
      }
      default:
        break;
    }
    if (r != kResultSuccess) return r;
    // The next field is found from the stated size, not from where the read stopped, so a field
    // longer than its value, or an unknown one, is passed over whole.
    if ((r = stream->Seek(start + kChunkHeaderSize + size)) != kResultSuccess) return r;
    consumed += kChunkHeaderSize + size;
  }
  dirty_ = 1;
  return kResultSuccess;
}
