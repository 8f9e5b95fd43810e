/*
 * Loads pictures from resource records into images and builds the factories and pooled lookups on
 * top of that. LoadFromRes checks the image and its depth, lets a callback locate the record by id
 * or by name, and hands the payload to ReadPicture, which checks the size, copies the bytes and
 * decodes them. The Create functions run this on a new image. The FindOrLoad functions call them
 * only when the pool has no match.
 */
#include "imaging/image_loaders.h"

#include "foundation/array.h"
#include "foundation/error_report.h"
#include "foundation/resources/resource_lists_app.h"
#include "foundation/resources/resource_lists_payload.h"
#include "imaging/codecs/codecs.h"

namespace {

// What a failed load of each depth reports.
struct CLoadTexts {
  const char* size_failed;
  const char* load_failed;
};
constexpr CLoadTexts kImageTexts{"Image load size failed.", "Image failed to load from resources."};
constexpr CLoadTexts kImage8Texts{"Image8 load size failed.", "Image8 failed to load from resources."};

// The report carries kResultResourceRead whatever went wrong, while the caller still gets the
// original code and can tell the causes apart.
gResult Reported(gResult result, const char* message) {
  ReportError(kResultResourceRead, message);
  return result;
}

// The picture of the record whose payload was found, decoded from its own copy so that no
// decoder runs on into the next record.
gResult ReadPicture(CImageBase& image, CResourcePayload& payload, const CLoadTexts& texts) {
  int32_t size = 0;
  gResult result = payload.ReadInt(size);
  // Checked before any memory is taken, so a bad count can neither cause a huge allocation nor
  // reach into the next record. With 100 bytes remaining, 100 passes while 101 and -1 are refused.
  if (result == kResultSuccess && (size < 0 || size > payload.GetRemaining())) result = kResultResourceRead;
  if (result != kResultSuccess) return Reported(result, texts.size_failed);
  CMemBlock picture;
  // A size of 0 needs no memory and still goes on to the decoder as an empty block. Running out of
  // memory is answered without a report.
  if (size > 0 && !picture.Resize(size, 0)) return kResultOutOfMemory;
  result = payload.GetStream()->ReadData(picture.GetData(), size);
  if (result == kResultSuccess) result = LoadImageFromMemBlock(&picture, &image);
  return result == kResultSuccess ? result : Reported(result, texts.load_failed);
}

// The depth is tested before the record is located, so a refused image changes neither itself nor
// the stream. A locate failure is passed on unreported; only ReadPicture's failures use the texts
// chosen by depth.
template <class Locate>
gResult LoadFromRes(CImageBase* image, Locate locate) {
  if (!image) return kResultBadParameter;
  const int32_t bits = image->GetBitsPerPixel();
  if (bits == 16) {
    ReportError(kResultNotWritten, "CImage16::GetFromRes");
    return kResultNotWritten;
  }
  if (bits != 32 && bits != 8) return kResultBadParameter;
  CResourcePayload payload;
  const gResult result = locate(payload, *image);
  return result == kResultSuccess ? ReadPicture(*image, payload, bits == 32 ? kImageTexts : kImage8Texts) : result;
}

// The 8-bit factories start from a 10 by 10 image, which the load replaces.
CImage8* NewImage8() { return new CImage8(10, 10); }

}  // namespace

gResult LoadFromResId(CImageBase* image, int32_t id, gCStream* stream, CResourceIndex* index) {
  // The callback can take the image by reference because LoadFromRes has refused a null one before
  // calling it.
  return LoadFromRes(
      image, [&](CResourcePayload& payload, CImageBase& into) { return payload.LocateById(into, id, stream, index); });
}

gResult LoadFromResName(CImageBase* image, const gCString& name, gCStream* stream, CResourceIndex* index) {
  return LoadFromRes(image, [&](CResourcePayload& payload, CImageBase& into) {
    return payload.LocateByName(into, name, stream, index);
  });
}

CImage* CreateImageFromResId(int32_t id, gCStream* stream, CResourceIndex* index) {
  return KeepIfLoaded(new CImage, [&](CImageBase& image) { return LoadFromResId(&image, id, stream, index); });
}

CImage* CreateImageFromResName(const gCString& name, gCStream* stream, CResourceIndex* index) {
  return KeepIfLoaded(new CImage, [&](CImageBase& image) { return LoadFromResName(&image, name, stream, index); });
}

CImage8* CreateImage8FromResId(int32_t id, gCStream* stream, CResourceIndex* index) {
  return KeepIfLoaded(NewImage8(), [&](CImageBase& image) { return LoadFromResId(&image, id, stream, index); });
}

CImage8* CreateImage8FromResName(const gCString& name, gCStream* stream, CResourceIndex* index) {
  return KeepIfLoaded(NewImage8(), [&](CImageBase& image) { return LoadFromResName(&image, name, stream, index); });
}

CImage* FindOrLoadImageRes(int32_t id, gCStream* stream, CResourceIndex* index) {
  // The lookup goes by id and depth alone, so the stream and index matter only on a miss: an id
  // pooled from one file is answered with that image even when another file is passed.
  return FindOrAddPooled<CImage>(GetAppResourcePool(kImagePool), id,
                                 [&] { return CreateImageFromResId(id, stream, index); });
}

CImage8* FindOrLoadImage8Res(int32_t id, gCStream* stream, CResourceIndex* index) {
  // Uses the same pool as the 32-bit images. The template type keeps them apart, so id 5 can name
  // both a CImage and a CImage8.
  return FindOrAddPooled<CImage8>(GetAppResourcePool(kImagePool), id,
                                  [&] { return CreateImage8FromResId(id, stream, index); });
}
