#pragma once
// gCImageList and gCImageList8: series of images named by an 'imlt' or 'iml8' record of the
// resource file (32-bit and 8-bit images). An exclusive list loads and owns its own copies; a
// shared one takes its images from the application's image pool, which owns them, loading and
// pooling the ones the pool lacks.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/resources/resource_object.h"
#include "foundation/stream.h"
#include "foundation/wide_string.h"
#include "imaging/image.h"

class CResourceIndex;
class CResourcePayload;

template <class Image>
class CImageListT : public gCResourceObject {
 public:
  ~CImageListT() override { Clear(); }
  CImageListT(const CImageListT&) = delete;
  CImageListT& operator=(const CImageListT&) = delete;

  // Reads the record's exclusive flag and image names, then adds the images in order. A null stream means the
  // system resource file with its index; the images are loaded from the same file. kResultSuccess;
  // kResultInvalidFile, kResultResourceNotFound or the stream's code from the seek; the flag's or count's
  // failure, reported with kResultResourceRead (also kResultResourceRead for a count that the record cannot
  // hold); a name's read error, or kResultResourceRead for a name that runs past the record, unreported;
  // kResultResourceRead when an image cannot be loaded, after a report of kResultResourceNotFound with its
  // name; AddImage's failure. The images added before a failure stay.
  virtual gResult LoadByName(const gCString& name, gCStream* stream, CResourceIndex* index);
  virtual gResult LoadById(int32_t id, gCStream* stream, CResourceIndex* index);

  // Appends the image and marks it pooled. A shared list first puts an image that no pool holds into the
  // application's image pool: that pool's failure is answered, and kResultInvalidObject while there is no
  // application. kResultOutOfMemory when the list cannot grow, kResultBadParameter for a null image.
  gResult AddImage(Image* image);
  // Deletes the images of an exclusive list and empties the list; kResultSuccess.
  gResult Clear();

  int32_t GetCount() const { return images_.GetCount(); }
  // Null outside the list.
  Image* GetImage(int32_t index) const { return index >= 0 && index < GetCount() ? images_[index] : nullptr; }
  int32_t IsExclusive() const { return exclusive_; }

 protected:
  CImageListT(int32_t tag, int32_t exclusive) : gCResourceObject(tag), exclusive_(exclusive ? 1 : 0) {}

 private:
  gResult Load(CResourcePayload& payload, gResult located);
  gResult AddNamedImage(const gCString& name, gCStream* stream, CResourceIndex* index);

  CArrayT<Image*> images_;
  int32_t exclusive_;
};

extern template class CImageListT<CImage>;
extern template class CImageListT<CImage8>;

class gCImageList : public CImageListT<CImage> {
 public:
  static constexpr int32_t kTypeTag = 0x696D6C74;  // 'imlt'

  explicit gCImageList(int32_t exclusive) : CImageListT(kTypeTag, exclusive) {}

  // A new list loaded by id or by name; null when it cannot be made or loaded (an exclusive list
  // takes the images it loaded with it).
  static gCImageList* NewFromId(int32_t id, gCStream* stream, CResourceIndex* index);
  static gCImageList* NewFromName(const gCString& name, gCStream* stream, CResourceIndex* index);
};

class gCImageList8 : public CImageListT<CImage8> {
 public:
  static constexpr int32_t kTypeTag = 0x696D6C38;  // 'iml8'

  explicit gCImageList8(int32_t exclusive) : CImageListT(kTypeTag, exclusive) {}
};

// A new 8-bit list loaded by name; null when it cannot be made or loaded.
gCImageList8* CreateImageList8FromResName(const gCString& name, gCStream* stream, CResourceIndex* index);
