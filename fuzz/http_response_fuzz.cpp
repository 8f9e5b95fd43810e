// HTTP responses to a client session over a memory transport: status line, header fields, sized,
// chunked and read-to-close bodies. The first two input bytes split the rest into three reads, so
// that every place a response can arrive cut is tried.

#include <cstring>
#include <deque>
#include <string>

#include "platform/net/http_session.h"

namespace {

class MemoryTransport : public CHTTPTransport {
 public:
  gResult Send(int32_t& count, CMemBlockT<uint8_t>& buffer) override {
    (void)count;
    buffer.Resize(0, 0);
    return kResultSuccess;
  }
  gResult Receive(int32_t& count, CMemBlockT<uint8_t>& buffer) override {
    if (reads.empty()) {
      count = 0;
      return kResultNetwork;
    }
    std::string& next = reads.front();
    const auto n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(count), next.size()));
    std::memcpy(buffer.GetData(), next.data(), static_cast<size_t>(n));
    next.erase(0, static_cast<size_t>(n));
    if (next.empty()) reads.pop_front();
    count = n;
    return kResultSuccess;
  }
  int32_t IsWritable() override { return 1; }
  std::deque<std::string> reads;
};

gCString Text(const char* text) {
  gCString out;
  out.SetAscii(text);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string response(reinterpret_cast<const char*>(data) + 2, size - 2);
  const size_t first = response.empty() ? 0 : data[0] % (response.size() + 1);
  const size_t second = first + (response.size() - first == 0 ? 0 : data[1] % (response.size() - first + 1));
  MemoryTransport transport;
  CHTTPSession session;
  session.SetTransport(&transport);
  session.SetTimeouts(0, 0);
  session.SetReadUntilClose(data[1] & 1);
  if (session.SendGetRequest(Text("/x"), gCString(), gCString(), 0) != kResultSuccess) return 0;
  for (const std::string& read : {response.substr(0, first), response.substr(first, second - first), response.substr(second)}) {
    if (read.empty()) continue;
    transport.reads.push_back(read);
    session.OnReceive();
  }
  session.OnClosed();
  session.SetTransport(nullptr);
  return 0;
}
