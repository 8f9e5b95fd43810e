#include "imaging/psd/psd_resources.h"

#include "foundation/files/file_types.h"
#include "imaging/psd/psd_read_support.h"

namespace {

// Signature, id, the shortest name (its length byte and a pad) and the data length.
constexpr int64_t kBlockHead = 4 + 2 + 2 + 4;

int64_t Even(int64_t n) { return (n + 1) & ~int64_t{1}; }

}  // namespace

bool PsdMergedImageIsReal(gCStream* stream, int64_t end) {
  using psdread::Get16;
  using psdread::Get32;
  while (stream->GetPosition() + kBlockHead <= end) {
    uint32_t signature = 0, id = 0, length = 0;
    uint8_t name_length = 0;
    if (Get32(stream, signature) != kResultSuccess || Get16(stream, id) != kResultSuccess ||
        stream->ReadData(&name_length, 1) != kResultSuccess)
      return true;
    // The name and its length byte fill an even count of bytes.
    const int64_t name_end = stream->GetPosition() + Even(name_length + 1) - 1;
    if (name_end + 4 > end || psdread::MoveTo(stream, name_end) != kResultSuccess || Get32(stream, length) != kResultSuccess)
      return true;
    const int64_t data = stream->GetPosition();
    if (static_cast<int64_t>(length) > end - data) return true;
    if (signature == FourCharCode("8BIM") && id == kPsdVersionInfoResource && length >= 5) {
      uint8_t head[5];
      return stream->ReadData(head, 5) != kResultSuccess || head[4] != 0;
    }
    if (psdread::MoveTo(stream, data + Even(length)) != kResultSuccess) return true;
  }
  return true;
}
