/*
 * Reads and writes a paper preset as a text header followed by chunks, and turns the paper it
 * describes into pixels. Read checks the header, then walks the chunks by their stored lengths and
 * lets ReadTag fill the matching field; Write produces the same layout and SaveToFile wraps it in
 * a file replacement. LoadPaperTexture makes a colour picture from the texture path or, without a
 * path, from the grain image, and GetPaperGrain reduces that source to 8-bit grey. Both return a
 * new image that the caller must delete, or null.
 */
#include "paint/canvas/canvas_info.h"

#include <cstring>

#include "foundation/chunk.h"
#include "foundation/chunk_writer.h"
#include "foundation/files/file_dialogs.h"
#include "foundation/files/file_ref.h"
#include "foundation/files/file_system.h"
#include "foundation/resources/resource_lists_app.h"
#include "imaging/codecs/codecs.h"
#include "imaging/image.h"
#include "imaging/image_copy.h"
#include "imaging/image_loaders.h"
#include "imaging/image_nav.h"
#include "paint/preset_text.h"

namespace {

// One 4-byte value of a fixed-size record; 17 when the record is too short to hold it.
gResult ReadFixed(gCStream* stream, int64_t length, int32_t& field) {
  // Only a short record fails: with a length of 8 the first four bytes are taken, and Read's seek
  // passes over the other four.
  return length < 4 ? kResultInvalidFile : stream->ReadInt(field);
}
gResult ReadFixed(gCStream* stream, int64_t length, uint32_t& field) {
  return length < 4 ? kResultInvalidFile : stream->ReadUInt(field);
}
gResult ReadFixed(gCStream* stream, int64_t length, float& field) {
  return length < 4 ? kResultInvalidFile : stream->ReadFloat(field);
}

}  // namespace

// Fields are stored as their chunks arrive, so a failure halfway leaves info partly updated. A
// field without a chunk keeps its earlier value, and a repeated chunk overwrites the first.
gResult CCanvasInfo::Read(gCStream* stream, CCanvasInfo* info) {
  if (!stream || !info) return kResultBadParameter;
  gResult result = stream->Rewind();
  if (result != kResultSuccess) return result;
  const gCString expected = GetAppString(kPaperPresetHeaderString, 0);
  gCString header;
  result = ReadPresetLine(stream, expected.GetLength() + 1, header);
  if (result == kResultInvalidFile) return kResultBadParameter;  // longer than the header: another file
  if (result != kResultSuccess) return result;
  if (!header.IsEqual(expected)) return kResultBadParameter;
  const int64_t length = stream->GetLength();
  while (!stream->IsAtEnd()) {
    const int64_t start = stream->GetPosition();
    CChunkHeader chunk;
    result = stream->ReadUInt(chunk.tag);
    if (result == kResultSuccess) result = stream->ReadInt64(chunk.length);
    if (result != kResultSuccess) return result;
    // The length is compared with what remains after the chunk's header, since adding a huge
    // stored length to start could overflow. With 20 bytes remaining, 20 passes and 21 fails; zero
    // and negative lengths fail too.
    if (chunk.length <= 0 || chunk.length > length - start - kChunkHeaderSize) return kResultInvalidFile;
    result = ReadTag(chunk.tag, info, stream, chunk.length);
    if (result != kResultSuccess) return result;
    // Seeking from the chunk's start, not from where ReadTag stopped, lands on the next chunk even
    // when the payload was read partly or not at all.
    result = stream->Seek(start + kChunkHeaderSize + chunk.length);
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}

gResult CCanvasInfo::ReadTag(uint32_t tag, CCanvasInfo* info, gCStream* stream, int64_t length) {
  switch (tag) {
    case kTagVersion:
      return ReadFixed(stream, length, info->version);
    case kTagName:
      return ReadPresetString(stream, length, info->name);
    case kTagTexturePath:
      return ReadPresetString(stream, length, info->texturePath);
    case kTagPaperColour:
      return ReadFixed(stream, length, info->paperColour);
    case kTagPaperOpacity:
      return ReadFixed(stream, length, info->paperOpacity);
    case kTagGrainScale:
      return ReadFixed(stream, length, info->grainScale);
    case kTagPaperValue:
      return ReadFixed(stream, length, info->paperValue);
    case kTagGrainDepth:
      return ReadFixed(stream, length, info->grainDepth);
    case kTagPaperGloss:
      return ReadFixed(stream, length, info->paperGloss);
    case kTagPaperSecondAttribute:
      return ReadFixed(stream, length, info->paperSecondAttribute);
    default:
      // An unknown tag counts as success, so a preset with extra chunks still loads.
      return kResultSuccess;
  }
}

// The version chunk is the constant 1, whatever info->version holds. grainImage and applyQuietly
// are not stored, so a grain held only in memory does not survive a save and a read.
gResult CCanvasInfo::Write(CCanvasInfo* info, gCStream* stream) {
  if (!stream || !info) return kResultBadParameter;
  const gCString header = GetAppString(kPaperPresetHeaderString, 0);
  if (IsMissingText(header)) return kResultCreateObject;
  return gCChunkWriter(stream)
      .Then([&] { return stream->Rewind(); })
      .Then([&] { return stream->WriteWideText(header, 1); })
      .Int(kTagVersion, 1)
      .String(kTagName, info->name)
      .String(kTagTexturePath, info->texturePath)
      .UInt(kTagPaperColour, info->paperColour)
      .Int(kTagPaperOpacity, info->paperOpacity)
      .Float(kTagGrainScale, info->grainScale)
      .Float(kTagPaperValue, info->paperValue)
      .Float(kTagGrainDepth, info->grainDepth)
      .Float(kTagPaperGloss, info->paperGloss)
      .Float(kTagPaperSecondAttribute, info->paperSecondAttribute)
      .Result();
}

gResult CCanvasInfo::SaveToFile(CCanvasInfo* info, gCFRef* file) {
  if (!file || !info) return kResultBadParameter;
  // Without its header nothing is written, so the old file must not even be opened for replacing.
  if (IsMissingText(GetAppString(kPaperPresetHeaderString, 0))) return kResultCreateObject;
  gCFile out;
  gResult result = OpenFileWithSaveDialog(out, *file, nullptr, gCFile::kAccessWrite);
  if (result != kResultSuccess) return result;
  result = Write(info, &out);
  // A failed write leaves the replacement incomplete, so closing keeps the previous file.
  const gResult closed = out.Close();
  // The write's error wins over the one from closing, because it is the earlier cause.
  return result != kResultSuccess ? result : closed;
}

// A texture path is tried as a resource name, then as a file, then by its file name alone in the
// application's texture folder. If all three fail the result is null; grainImage is used only when
// the path is empty.
CImage* CCanvasInfo::LoadPaperTexture(CCanvasInfo* info) {
  if (!info) return nullptr;
  if (!info->texturePath.IsEmpty()) {
    if (CImage* image = CreateImageFromResName(info->texturePath, nullptr, nullptr)) return image;
    gCFRef direct(info->texturePath);
    // Declared outside the branch because path may point to it until the image is loaded.
    gCFRelative beside;
    const gCFPath* path = &direct;
    if (!FileExists(direct)) {
      gCString text = GetAppString(kPaperTextureFolderString, 0);
      if (IsMissingText(text) || text.Append(direct.GetFileName()) != kResultSuccess) return nullptr;
      beside = gCFRelative(text, 0);
      if (!FileExists(beside)) return nullptr;
      path = &beside;
    }
    auto* image = new CImage();
    if (LoadImageFromFileRef(path, image) != kResultSuccess) {
      delete image;
      return nullptr;
    }
    return image;
  }
  if (!info->grainImage) return nullptr;
  auto* image = new CImage(info->grainImage->GetWidth(), info->grainImage->GetHeight());
  CImNav to(image);
  CImNav8 from(info->grainImage);
  if (CopyGrey8ToARGB(&to, &from) != kResultSuccess) {
    // The navigator outlives this block, so it must let go of the image before the delete.
    to.Unlock();
    delete image;
    return nullptr;
  }
  return image;
}

CImage8* CCanvasInfo::GetPaperGrain(CCanvasInfo* info) {
  if (!info) return nullptr;
  CImage8* grain = nullptr;
  // Starting as a failure makes an info with neither path nor grain image end in the null return.
  gResult result = kResultGenericFailure;
  if (!info->texturePath.IsEmpty()) {
    CImage* picture = LoadPaperTexture(info);
    if (!picture) return nullptr;
    grain = new CImage8(picture->GetWidth(), picture->GetHeight());
    {
      // The inner scope ends both navigators before picture is deleted.
      CImNav8 to(grain);
      CImNav from(picture);
      result = CopyARGBToGrey8(&to, &from);
    }
    delete picture;
  } else if (info->grainImage) {
    grain = new CImage8(info->grainImage->GetWidth(), info->grainImage->GetHeight());
    CImNav8 to(grain);
    CImNav8 from(info->grainImage);
    result = CopyImNav(&to, &from);
  }
  if (result == kResultSuccess) return grain;
  delete grain;
  return nullptr;
}

CCanvasInfo* CCanvasInfo::CopyFrom(CCanvasInfo* target, const CCanvasInfo* source) {
  if (!target || !source || target == source) return target;
  target->name = source->name;
  target->texturePath = source->texturePath;
  target->paperColour = source->paperColour;
  target->paperOpacity = source->paperOpacity;
  target->grainScale = source->grainScale;
  target->paperValue = source->paperValue;
  target->grainDepth = source->grainDepth;
  target->paperGloss = source->paperGloss;
  target->paperSecondAttribute = source->paperSecondAttribute;
  // Only the reference is assigned: both infos then share one grain image, and a change to its
  // pixels shows in both.
  target->grainImage = source->grainImage;
  target->version = source->version;
  target->applyQuietly = source->applyQuietly;
  return target;
}
