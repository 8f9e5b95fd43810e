/*
 * Fills image lists from resource records and settles who owns the images. Both load methods
 * locate the record in their own way and meet in Load, which reads the list head and names, then
 * adds the images one by one. A shared list looks in the application's pool before loading, and
 * AddImage pools a new image before listing it. The exclusive flag steers all of this, and Clear
 * deletes images only when it is set.
 */
#include "imaging/image_list.h"

#include <string>
#include <utility>

#include "foundation/error_report.h"
#include "foundation/resources/resource_lists_app.h"
#include "foundation/resources/resource_lists_payload.h"
#include "imaging/image_loaders.h"

namespace {

// A new image of the list's depth loaded by name.
template <class Image>
Image* LoadNamedImage(const gCString& name, gCStream* stream, CResourceIndex* index);
template <>
CImage* LoadNamedImage<CImage>(const gCString& name, gCStream* stream, CResourceIndex* index) {
  return CreateImageFromResName(name, stream, index);
}
template <>
CImage8* LoadNamedImage<CImage8>(const gCString& name, gCStream* stream, CResourceIndex* index) {
  return CreateImage8FromResName(name, stream, index);
}

// A name is at least its line end.
constexpr int32_t kLeastNameBytes = 2;

}  // namespace

template <class Image>
gResult CImageListT<Image>::LoadByName(const gCString& name, gCStream* stream, CResourceIndex* index) {
  CResourcePayload payload;
  return Load(payload, payload.LocateByName(*this, name, stream, index));
}

template <class Image>
gResult CImageListT<Image>::LoadById(int32_t id, gCStream* stream, CResourceIndex* index) {
  CResourcePayload payload;
  return Load(payload, payload.LocateById(*this, id, stream, index));
}

template <class Image>
gResult CImageListT<Image>::Load(CResourcePayload& payload, gResult located) {
  if (located != kResultSuccess) return located;
  int32_t count = 0;
  // The record's flag replaces the constructor's and must be known before any image is added. The
  // least name size bounds the count: 100 names need at least 200 bytes.
  gResult result = payload.ReadListHead(exclusive_, count, kLeastNameBytes);
  if (result != kResultSuccess) return result;
  // Every name is read before any image: loading an image moves the stream.
  CArrayT<gCString> names;
  for (int32_t i = 0; i < count; ++i) {
    gCString name;
    result = payload.ReadName(name);
    if (result != kResultSuccess) return result;
    if (names.Append(std::move(name)) != kResultSuccess) return kResultOutOfMemory;
  }
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    // The payload's stream and index are passed on rather than the caller's, whose stream may be
    // null to mean the system resource file.
    result = AddNamedImage(names[i], payload.GetStream(), payload.GetIndex());
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}

template <class Image>
gResult CImageListT<Image>::AddNamedImage(const gCString& name, gCStream* stream, CResourceIndex* index) {
  // Only an image of the list's own depth is shared: the pool holds both depths under one name.
  if (!exclusive_) {
    if (Image* shared = FindPooledByName<Image>(GetAppResourcePool(kImagePool), name)) return AddImage(shared);
  }
  Image* image = LoadNamedImage<Image>(name, stream, index);
  if (!image) {
    const std::string utf8 = name.GetAscii();
    ReportError(kResultResourceNotFound, utf8.c_str());
    return kResultResourceRead;
  }
  // If the pool took the image but the list could not grow, the image stays alive, because the
  // pool owns it.
  const gResult result = AddImage(image);
  // Neither the pool nor the list took it.
  if (result != kResultSuccess && !image->IsPooled()) delete image;
  return result;
}

template <class Image>
gResult CImageListT<Image>::AddImage(Image* image) {
  if (!image) return kResultBadParameter;
  // Pooling comes before appending, so a shared list holds no image that the pool refused.
  if (!exclusive_ && !image->IsPooled()) {
    CResourcePool* pool = GetAppResourcePool(kImagePool);
    if (!pool) return kResultInvalidObject;
    const gResult result = pool->Add(image);
    if (result != kResultSuccess) return result;
  }
  if (images_.Append(image) != kResultSuccess) return kResultOutOfMemory;
  // An exclusive list's images are marked too, although no pool holds them: the mark shows that
  // the image has an owner. It is set only after the append, so AddNamedImage can still delete an
  // image that an exclusive list failed to take.
  image->SetPooled(1);
  return kResultSuccess;
}

template <class Image>
gResult CImageListT<Image>::Clear() {
  // Every entry is deleted, so an exclusive list must not hold the same image twice. A shared list
  // only drops its pointers, since the pool owns the images.
  if (exclusive_) {
    for (int32_t i = 0; i < images_.GetCount(); ++i) delete images_[i];
  }
  images_.Free();
  return kResultSuccess;
}

// The template's bodies are in this source file and the header declares these instantiations
// extern, so a list of another image type needs its own line here.
template class CImageListT<CImage>;
template class CImageListT<CImage8>;

gCImageList* gCImageList::NewFromId(int32_t id, gCStream* stream, CResourceIndex* index) {
  // The 1 is only a starting value: reading the list head replaces it, and until then the list is
  // empty.
  return KeepIfLoaded(new gCImageList(1), [&](gCImageList& list) { return list.LoadById(id, stream, index); });
}

gCImageList* gCImageList::NewFromName(const gCString& name, gCStream* stream, CResourceIndex* index) {
  return KeepIfLoaded(new gCImageList(1), [&](gCImageList& list) { return list.LoadByName(name, stream, index); });
}

gCImageList8* CreateImageList8FromResName(const gCString& name, gCStream* stream, CResourceIndex* index) {
  return KeepIfLoaded(new gCImageList8(1), [&](gCImageList8& list) { return list.LoadByName(name, stream, index); });
}
