#include "platform/window_icon.h"

#include "foundation/array.h"
#include "foundation/resources/resource_file.h"
#include "foundation/stream.h"
#include "imaging/codecs/codecs.h"
#include "imaging/image.h"
#include "platform/host_image.h"

namespace {

// The payload of an image record: its byte count, then a whole picture file. The count is
// checked against the file before anything is allocated.
bool ReadPicture(gCStream& stream, CImage& image) {
  int32_t size = 0;
  if (stream.ReadInt(size) != kResultSuccess || size <= 0) return false;
  const int64_t position = stream.GetPosition(), length = stream.GetLength();
  if (position < 0 || length < position || size > length - position) return false;
  CMemBlock block(size, 0);
  if (block.GetCount() != size || stream.ReadData(block.GetData(), size) != kResultSuccess) return false;
  return LoadImageFromMemBlock(&block, &image) == kResultSuccess;
}

}  // namespace

bool LoadWindowIcon(int32_t icon_id, host::Image32& icon) {
  CImage image;
  CResourceSource used;
  if (LocateResourceById(image, icon_id == -1 ? kDefaultWindowIconId : icon_id, nullptr, nullptr, used) !=
          kResultSuccess ||
      !used.stream || !ReadPicture(*used.stream, image))
    return false;
  return CopyImageToHost(&image, icon);
}
