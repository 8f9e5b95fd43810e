// The update session reading a reply from a memory transport, in reads of the sizes the input's
// first bytes choose: the head, the update headers, the body's routing and progress, then the
// close. The first byte also chooses a check (body in memory) or a download (the save dialog is
// the headless one, which refuses, so nothing is written).

#include <algorithm>
#include <cstring>

#include "app/update_session.h"
#include "app/update_transfers.h"
#include "fuzz_support.h"

namespace {

class Transport : public CHTTPTransport {
 public:
  Transport(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  gResult Send(int32_t& count, CMemBlockT<uint8_t>& buffer) override {
    buffer.Resize(0, 0);
    (void)count;
    return kResultSuccess;
  }
  gResult Receive(int32_t& count, CMemBlockT<uint8_t>& buffer) override {
    const auto n = static_cast<int32_t>(std::min<size_t>({static_cast<size_t>(count), size_ - at_, read_size}));
    if (n > 0) std::memcpy(buffer.GetData(), data_ + at_, static_cast<size_t>(n));
    at_ += static_cast<size_t>(n);
    count = n;
    return kResultSuccess;
  }
  int32_t IsWritable() override { return 1; }
  bool AtEnd() const { return at_ >= size_; }
  size_t read_size = 1;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool download = data[0] & 1;
  Transport transport(data + 2, size - 2);
  transport.read_size = 1 + (data[1] & 0x3F) * 37;
  CLMUTransferManager manager;
  manager.SetKind(download ? CLMUTransferManager::kKindDownload : CLMUTransferManager::kKindQuery);
  CLMUHTTPSession session;
  session.SetOwner(&manager);
  session.SetTransport(&transport);
  session.SetTimeouts(0, 0);
  session.SendGetRequest(gCString(u"/x"), gCString(), download ? gCString(u"lmu.tmp") : gCString(), 0);
  for (int guard = 0; !transport.AtEnd() && guard < 100000; ++guard) {
    if (session.OnReceive() != kResultSuccess) break;
  }
  session.OnClosed();
  gCString value;
  session.FindHeader(gCString(u"lmu-file"), value);
  return 0;
}
