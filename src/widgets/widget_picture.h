#pragma once
// What the image widget (a 32-bit CImage) and the mask widget (an 8-bit CImage8) share about the
// picture they show and the image list it may be a cell of: the chunks naming them, the ownership
// rules, the cell cycling, the fit to a new frame and the loading at the end of a data block.
//
// A picture that a resource pool or the widget's list holds is shared: the widget never deletes
// or resizes it. The templates are instantiated for (CImage, gCImageList) and (CImage8,
// gCImageList8), with CImWidget and CMaskWidget as the widgets that load them.

#include <cstdint>

#include "foundation/result.h"
#include "foundation/wide_string.h"
#include "widgets/widget_data.h"

class gCStream;

// What a picture widget's block gathers besides the children.
struct CPictureDataHolder : CWidgetDataHolder {
  int32_t image_list_index = 0;
  gCString image_name;
  gCString image_list_name;
  int32_t shared_image = 0;
  int32_t size_to_image = 0;
  int32_t compress = 0;
};

// The messages reported when a chunk cannot be read.
struct CPictureChunkMessages {
  const char* imag;
  const char* imls;
  const char* imlx;
  const char* imsh;
  const char* stim;
};

// The messages of the loading steps.
struct CPictureLoadMessages {
  const char* shared_load;
  const char* load;
  const char* assign;
  const char* list_load;
  const char* list_assign;
  const char* list_index;
};

namespace widget_picture {

// The index after `index` in a list of `count`, the first after the last; -1 with fewer than 2.
inline int32_t NextInCycle(int32_t index, int32_t count) {
  if (count < 2) return -1;
  return index + 1 >= count ? 0 : index + 1;
}

// 'imag', 'imls', 'imlx', 'imsh', 'stim' and 'imcm' (read and not kept) into the holder, with the
// read's code in `result`; false for any other tag, `result` untouched.
bool ParseChunk(int32_t tag, gCStream& block, CPictureDataHolder& holder, const CPictureChunkMessages& messages,
                gResult& result);

// True when the image is a cell of the list (compared as stored, so a null image matches a null cell).
template <class Image, class List>
bool IsCell(const Image* image, const List* list);
// True for an image a pool or the list holds.
template <class Image, class List>
bool IsShared(const Image* image, const List* list);
// The picture's size, from its run-length copy when compressed; 0 without one.
template <class Image>
int32_t Width(const Image* image);
template <class Image>
int32_t Height(const Image* image);
// The picture's run-length copy; null without a picture or when it is not compressed.
template <class Image>
auto* RunLengthCopy(const Image* image) {
  return image && image->IsCompressed() ? image->GetRLE() : nullptr;
}
// Compress when not compressed, Decompress when compressed; kResultSuccess without a picture.
template <class Image>
gResult Compress(Image* image);
template <class Image>
gResult Decompress(Image* image);

// Deletes the picture unless it is shared; it becomes null.
template <class Image, class List>
void Drop(Image*& image, const List* list);
// The widget's end: the picture and the list go unless shared or pooled.
template <class Image, class List>
void Release(Image*& image, List*& list);
// `image` becomes the picture: as it is, or with `scale` resampled into a new one of w x h and
// then deleted unless shared. The previous picture is dropped. kResultBadParameter for none or one
// without pixels; kResultOutOfMemory; the resampling's code.
template <class Image, class List>
gResult Take(Image*& picture, const List* list, Image* image, int32_t scale, int32_t w, int32_t h);
// `next` becomes the list (kResultBadParameter for none). The old one goes unless pooled, and
// with it the picture on show when that is one of its cells and no pool holds it.
template <class Image, class List>
gResult ReplaceList(Image*& picture, List*& list, List* next);
// The picture fit to a w x h frame: kept at that size; resized in place when the widget owns
// it; else a new one. `render` tells whether the picture changed and must be drawn again.
// kResultSuccess for an empty frame; the resize's code; kResultOutOfMemory.
template <class Image, class List>
gResult FitToFrame(Image*& picture, const List* list, int32_t w, int32_t h, bool& render);

// The picture or list the holder names, given to the widget through its SetImage or SetImageList
// and SetImageListIndex (the holder's compress flag then compresses the picture; its size flag
// sizes the widget to it). A shared picture is found in the application's image pool, or loaded
// and put there. `picture` is the widget's member, to tell whether the widget took a loaded image.
template <class Widget, class Image>
gResult Load(Widget& widget, Image* const& picture, const CPictureDataHolder& holder, gCStream& stream,
             const CPictureLoadMessages& messages);

}  // namespace widget_picture
