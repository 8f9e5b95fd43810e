/*
 * Reads the chunks that name a picture or an image list into a holder, turns those names into
 * images for a widget, and keeps the ownership of both straight afterwards. ParseChunk fills the
 * holder chunk by chunk; Load runs once the holder is complete and passes what it loaded to the
 * widget's own setters. The other templates work on the widget's picture and list pointers, taken
 * by reference so that they can be replaced or nulled. IsShared decides whether a picture may be
 * deleted or resized, and it looks through the list, so the list must still be alive whenever a
 * picture is dropped.
 */
#include "widgets/widget_picture.h"

#include "foundation/error_report.h"
#include "foundation/resources/resource_file.h"
#include "imaging/image.h"
#include "imaging/image_list.h"
#include "imaging/image_loaders.h"
#include "imaging/image_nav.h"
#include "imaging/resample.h"
#include "platform/app_base.h"
#include "widgets/image_widget.h"
#include "widgets/mask_widget.h"

namespace {

// Load looks a shared image up and adds it under this same pool number; were the two to differ, a
// second widget would not find the first one's image.
constexpr int32_t kImagePool = 1;

// The navigator, list and loaders of each depth.
template <class Image>
struct PictureKind;

// The primary template has no body, so an image type without a specialization fails to compile
// instead of picking a wrong loader.
template <>
struct PictureKind<CImage> {
  using Nav = CImNav;
  using List = gCImageList;
  static CImage* LoadImage(const gCString& name, gCStream* stream) {
    return CreateImageFromResName(name, stream, nullptr);
  }
  static List* LoadList(const gCString& name, gCStream* stream) {
    return gCImageList::NewFromName(name, stream, nullptr);
  }
};

template <>
struct PictureKind<CImage8> {
  using Nav = CImNav8;
  using List = gCImageList8;
  static CImage8* LoadImage(const gCString& name, gCStream* stream) {
    return CreateImage8FromResName(name, stream, nullptr);
  }
  static List* LoadList(const gCString& name, gCStream* stream) {
    // The 8-bit list comes from a free function, the 32-bit one from a static member; wrapping
    // both under one name lets Load be written once.
    return CreateImageList8FromResName(name, stream, nullptr);
  }
};

}  // namespace

namespace widget_picture {

// A true return means that the tag was recognized, not that the read worked: success or failure is
// only in `result`, so a caller has to look at both. A failed read is also reported here with the
// message for its chunk.
bool ParseChunk(int32_t tag, gCStream& block, CPictureDataHolder& holder, const CPictureChunkMessages& messages,
                gResult& result) {
  auto read_string = [&](gCString& text, const char* message) {
    result = ReadWidgetChunkString(block, text);
    if (result != kResultSuccess) ReportError(kResultResourceRead, message);
    return true;
  };
  auto read_int = [&](int32_t& value, const char* message) {
    result = block.ReadInt(value);
    if (result != kResultSuccess) ReportError(kResultResourceRead, message);
    return true;
  };
  int32_t value = 0;
  if (tag == ResourceTag("imag")) return read_string(holder.image_name, messages.imag);
  if (tag == ResourceTag("imls")) return read_string(holder.image_list_name, messages.imls);
  if (tag == ResourceTag("imlx")) return read_int(holder.image_list_index, messages.imlx);
  if (tag == ResourceTag("imsh")) {
    read_int(value, messages.imsh);
    // Only exactly 1 switches the flag on; 2 or -1 count as off, as 0 does. The lambda has already
    // stored the read's code in `result`.
    holder.shared_image = value == 1 ? 1 : 0;
    return true;
  }
  if (tag == ResourceTag("stim")) {
    read_int(value, messages.stim);
    holder.size_to_image = value == 1 ? 1 : 0;
    return true;
  }
  // Read and not kept.
  if (tag == ResourceTag("imcm")) return read_int(value, "ImWidget imcm.");
  return false;
}

template <class Image, class List>
bool IsCell(const Image* image, const List* list) {
  // The list is tested in the loop condition, so a null list gives no passes and the answer false.
  for (int32_t i = 0; list && i < list->GetCount(); ++i) {
    if (list->GetImage(i) == image) return true;
  }
  return false;
}

template <class Image, class List>
bool IsShared(const Image* image, const List* list) {
  // The null test comes first because IsCell would match a null image against an empty cell; a
  // missing picture is therefore not shared.
  return image && (image->IsPooled() || IsCell(image, list));
}

template <class Image>
int32_t Width(const Image* image) {
  if (!image) return 0;
  return image->IsCompressed() ? image->GetRLE()->GetWidth() : image->GetWidth();
}

template <class Image>
int32_t Height(const Image* image) {
  if (!image) return 0;
  return image->IsCompressed() ? image->GetRLE()->GetHeight() : image->GetHeight();
}

template <class Image>
gResult Compress(Image* image) {
  return image && !image->IsCompressed() ? image->Compress() : kResultSuccess;
}

template <class Image>
gResult Decompress(Image* image) {
  return image && image->IsCompressed() ? image->Decompress() : kResultSuccess;
}

template <class Image, class List>
void Drop(Image*& image, const List* list) {
  // Has to run while the list still exists, since IsShared compares the picture with its cells.
  if (image && !IsShared(image, list)) delete image;
  image = nullptr;
}

template <class Image, class List>
void Release(Image*& image, List*& list) {
  // The picture goes before the list: once the list is deleted, it could no longer be told whether
  // the picture was one of its cells.
  Drop(image, list);
  if (list && !list->IsPooled()) delete list;
  list = nullptr;
}

template <class Image, class List>
gResult Take(Image*& picture, const List* list, Image* image, int32_t scale, int32_t w, int32_t h) {
  using Nav = typename PictureKind<Image>::Nav;
  if (!image || (!image->HasPixels() && !image->IsCompressed())) return kResultBadParameter;
  // When the caller passes the picture already on show, dropping it here would destroy the source
  // of the resampling below.
  if (image != picture) Drop(picture, list);
  if (!scale) {
    picture = image;
    return kResultSuccess;
  }
  auto* fitted = new Image(w, h);
  if (!fitted->IsValid()) {
    delete fitted;
    // The source has not been deleted at this point, but a different previous picture has already
    // been dropped and `picture` is null.
    return kResultOutOfMemory;
  }
  gResult result = kResultSuccess;
  {
    // The enclosing braces end the life of both navigators before either image can be deleted
    // below.
    Nav to(fitted);
    if (!to.IsLocked()) {
      result = kResultOutOfMemory;
    } else if (image->IsCompressed()) {
      // A compressed source is resampled straight from its run-length data, so it needs no
      // navigator of its own and is not decompressed first.
      result = ResampleFromRLE(&to, image, 0);
    } else {
      Nav from(image);
      result = from.IsLocked() ? ResampleImNav(&to, &from, 0) : kResultOutOfMemory;
    }
  }
  if (!IsShared(image, list)) delete image;
  // Covers rescaling the picture on show: its pointer must not outlive the image, even when the
  // resampling failed and nothing replaces it.
  if (picture == image) picture = nullptr;
  if (result != kResultSuccess) {
    delete fitted;
    return result;
  }
  picture = fitted;
  return kResultSuccess;
}

template <class Image, class List>
gResult ReplaceList(Image*& picture, List*& list, List* next) {
  if (!next) return kResultBadParameter;
  // Setting the same list again must not delete it, and a pooled list belongs to its pool.
  if (list && list != next && !list->IsPooled()) {
    // The cell test has to come before the delete, while the list can still be searched. The
    // picture is only nulled, not deleted, because it goes with its list.
    if (IsCell(picture, list) && !(picture && picture->IsPooled())) picture = nullptr;
    delete list;
  }
  list = next;
  return kResultSuccess;
}

template <class Image, class List>
gResult FitToFrame(Image*& picture, const List* list, int32_t w, int32_t h, bool& render) {
  render = false;
  if (w <= 0 || h <= 0) return kResultSuccess;
  if (picture && Width(picture) == w && Height(picture) == h) return kResultSuccess;
  // Set before the work starts, so it is true even when the resize or the allocation fails.
  // Nothing is resampled here: the caller has to draw the content anew at the new size.
  render = true;
  if (picture && !IsShared(picture, list)) {
    if (picture->IsCompressed()) picture->FreePixels();
    return picture->SetSize(w, h);
  }
  // A picture a pool or the list holds is left to its owner.
  picture = new Image(w, h);
  // An image object can exist without usable storage, so validity is checked apart from the
  // allocation; the failed one is deleted and the widget is left without a picture.
  if (!picture->IsValid()) {
    delete picture;
    picture = nullptr;
    return kResultOutOfMemory;
  }
  return kResultSuccess;
}

template <class Widget, class Image>
gResult Load(Widget& widget, Image* const& picture, const CPictureDataHolder& holder, gCStream& stream,
             const CPictureLoadMessages& messages) {
  using Kind = PictureKind<Image>;
  // An image name takes precedence: when both names are set, the list is not loaded.
  if (holder.image_name.GetLength() > 0) {
    Image* image = nullptr;
    if (holder.shared_image) {
      CAppBase* app = CAppBase::GetApp();
      // The cast gives null both for an unknown name and for a pooled resource of another type,
      // and either case leads to a fresh load.
      image = app ? dynamic_cast<Image*>(app->FindResourceByName(kImagePool, holder.image_name)) : nullptr;
      if (!image) {
        image = app ? Kind::LoadImage(holder.image_name, &stream) : nullptr;
        // Without an application the image is null too, so the first test keeps AddResource from
        // being called through a null pointer. Deleting a null image does nothing.
        if (!image || app->AddResource(kImagePool, image) != kResultSuccess) {
          delete image;
          ReportError(kResultResourceNotFound, messages.shared_load);
          return kResultResourceRead;
        }
      }
    } else {
      image = Kind::LoadImage(holder.image_name, &stream);
      if (!image) {
        ReportError(kResultCreateObject, messages.load);
        return kResultResourceRead;
      }
    }
    gResult result = widget.SetImage(image, 0, 0);
    if (result != kResultSuccess) {
      // `picture` is a reference to the widget's member, so it shows the state after SetImage. If
      // the widget already holds the image, deleting it here would leave that member dangling.
      if (!image->IsPooled() && picture != image) delete image;
      ReportError(kResultCreateObject, messages.assign);
      return result;
    }
    // Compression applies to a picture loaded by name; the list branch does not look at this flag.
    if (holder.compress) {
      result = widget.CompressImage();
      if (result != kResultSuccess) return result;
    }
    if (holder.size_to_image) widget.SizeToImage(0);
    return kResultSuccess;
  }
  if (holder.image_list_name.GetLength() > 0) {
    typename Kind::List* list = Kind::LoadList(holder.image_list_name, &stream);
    if (!list) {
      ReportError(kResultCreateObject, messages.list_load);
      return kResultResourceRead;
    }
    gResult result = widget.SetImageList(list);
    if (result != kResultSuccess) {
      if (!list->IsPooled()) delete list;
      ReportError(kResultCreateObject, messages.list_assign);
      return result;
    }
    result = widget.SetImageListIndex(holder.image_list_index, 0, 0);
    if (result != kResultSuccess) {
      ReportError(kResultCreateObject, messages.list_index);
      // The widget has accepted the list by now, so unlike the failure above this one does not
      // delete it.
      return result;
    }
    if (holder.size_to_image) widget.SizeToImage(0);
  }
  return kResultSuccess;
}

#define LM_PICTURE_KIND(Image, List)                                                                 \
  template bool IsCell<Image, List>(const Image*, const List*);                                      \
  template bool IsShared<Image, List>(const Image*, const List*);                                    \
  template int32_t Width<Image>(const Image*);                                                       \
  template int32_t Height<Image>(const Image*);                                                      \
  template gResult Compress<Image>(Image*);                                                          \
  template gResult Decompress<Image>(Image*);                                                        \
  template void Drop<Image, List>(Image*&, const List*);                                             \
  template void Release<Image, List>(Image*&, List*&);                                               \
  template gResult Take<Image, List>(Image*&, const List*, Image*, int32_t, int32_t, int32_t);       \
  template gResult ReplaceList<Image, List>(Image*&, List*&, List*);                                 \
  template gResult FitToFrame<Image, List>(Image*&, const List*, int32_t, int32_t, bool&);

// The template bodies are in this source file, so other sources can link only to the pairs
// instantiated here. A new image type needs a line here and a PictureKind specialization.
LM_PICTURE_KIND(CImage, gCImageList)
LM_PICTURE_KIND(CImage8, gCImageList8)
#undef LM_PICTURE_KIND

template gResult Load<CImWidget, CImage>(CImWidget&, CImage* const&, const CPictureDataHolder&, gCStream&,
                                         const CPictureLoadMessages&);
// Load also depends on the widget class, so it is instantiated outside the macro, once for each
// widget.
template gResult Load<CMaskWidget, CImage8>(CMaskWidget&, CImage8* const&, const CPictureDataHolder&, gCStream&,
                                            const CPictureLoadMessages&);

}  // namespace widget_picture
